/*
 * Checks that an edit without auto-scroll raises its modified event with the shown text when the
 * operator leaves it by Tab, by a click elsewhere or by Enter on the default button. The event
 * must come before the button's click, for texts shorter than, exactly as wide as and wider than
 * the edit. It also checks that typing stops at the edit's width without locking a wider text.
 * edit_window builds the layout and sizes the edit so "ABCDEFGHIJ" just fits. gui_fixture's
 * when_open presses the keys once the modal window is open.
 */
#include "gui_fixture.h"

#include "widgets/singlelineedit.h"
#include "widgets/window.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <cstring>

#include <string>
#include <vector>

namespace {

// An edit without auto-scroll between two controls, in a window with a default button, as the
// editing windows have them.
class edit_window : public pb::window {
  public:
    edit_window() : pb::window({}) {
        edit = new pb::singlelineedit(this, "", false);
        // width_for makes fitting_text exactly fill the edit, so a single extra letter no longer
        // fits.
        edit->setGeometry(10, 10, width_for("ABCDEFGHIJ"), 24);
        other = new pb::singlelineedit(this, "", true);
        other->setGeometry(10, 50, 100, 24);
        ok = new QPushButton("OK", this);
        ok->setGeometry(10, 90, 60, 24);
        // The default button lets Return in the edit click OK. The tab order sends Tab from the
        // edit to the other edit.
        set_default_button(ok);
        pb::tab_order({edit, other, ok});
        // The click records the edit's text and closes the window with 1, which ends Open.
        connect(ok, &QPushButton::clicked, this, [this] {
            events.push_back("clicked:" + edit->Text());
            CloseWithReturn(1);
        });
        // Each modified event is recorded with the text the edit shows at that moment.
        edit->modified = [this] { events.push_back("modified:" + edit->Text()); };
        resize(200, 130);
    }

    // The narrowest width that still takes the whole text when it is typed.
    int width_for(const QString& text) {
        // A child of the window, so it measures with the window's font.
        pb::singlelineedit probe(this, "", false);
        // Grows the width one pixel at a time from 20 and returns the first width at which typing
        // the whole text keeps all of it.
        for (int width = 20;; ++width) {
            probe.resize(width, 24);
            // Cleared for each width, so each try types the full text afresh.
            probe.setText("");
            QTest::keyClicks(&probe, text);
            if (probe.text() == text) return width;
        }
    }

    pb::singlelineedit* edit;
    pb::singlelineedit* other;
    QPushButton* ok;
    // Records "modified:" and "clicked:" entries in the order they happen.
    std::vector<std::string> events;
};

enum class leaving { tab, click_elsewhere, enter_on_default_button };

struct leave_case {
    const char* name;
    const char* text; // as the record holds it when the window opens
    leaving how;
};

void PrintTo(const leave_case& c, std::ostream* os) {
    *os << c.name;
}

class LeavingTheEdit : public gui_fixture, public ::testing::WithParamInterface<leave_case> {};

// Backspace is an edit that every text takes, however wide; the operator's change must reach the
// change event before anything else happens, and the edit must show what the event received.
TEST_P(LeavingTheEdit, RaisesTheChangeEventWithTheTextShown) {
    const auto& c = GetParam();
    edit_window w;
    w.edit->setText(c.text);
    // The expected text after one Backspace: the text without its last character, e.g. "ABC"
    // becomes "AB".
    const std::string changed = std::string(c.text).substr(0, std::strlen(c.text) - 1);
    when_open(w, [&] {
        QApplication::setActiveWindow(&w);
        w.edit->setFocus();
        // Moves the cursor to the end without selecting, so Backspace removes the last character.
        w.edit->end(false);
        QTest::keyClick(w.edit, Qt::Key_Backspace);
        EXPECT_EQ(w.edit->Text(), changed);
        // The change alone raises nothing before the edit is left.
        EXPECT_TRUE(w.events.empty());
        switch (c.how) {
        case leaving::tab:
            QTest::keyClick(w.edit, Qt::Key_Tab);
            EXPECT_TRUE(w.other->hasFocus());
            break;
        case leaving::click_elsewhere:
            QTest::mouseClick(w.other, Qt::LeftButton);
            EXPECT_TRUE(w.other->hasFocus());
            break;
        case leaving::enter_on_default_button:
            // Return reaches the default button, whose click closes the window.
            QTest::keyClick(w.edit, Qt::Key_Return);
            break;
        }
    });
    // Open runs the modal loop in which when_open's action runs. The events are compared after it
    // returns, and modified must come before clicked.
    pb::Open(w);
    std::vector<std::string> expected{"modified:" + changed};
    if (c.how == leaving::enter_on_default_button) expected.push_back("clicked:" + changed);
    EXPECT_EQ(w.events, expected);
}

// short_text fits easily, fitting_text fills the edit exactly, and wide_text is far wider than the
// edit.
constexpr const char* short_text = "ABC";
constexpr const char* fitting_text = "ABCDEFGHIJ";
constexpr const char* wide_text =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789";

INSTANTIATE_TEST_SUITE_P(
    Edits, LeavingTheEdit,
    ::testing::Values(leave_case{"ShortTextByTab", short_text, leaving::tab},
                      leave_case{"ShortTextByClick", short_text, leaving::click_elsewhere},
                      leave_case{"ShortTextByEnter", short_text, leaving::enter_on_default_button},
                      leave_case{"FittingTextByTab", fitting_text, leaving::tab},
                      leave_case{"FittingTextByClick", fitting_text, leaving::click_elsewhere},
                      leave_case{"FittingTextByEnter", fitting_text,
                                 leaving::enter_on_default_button},
                      leave_case{"WiderTextByTab", wide_text, leaving::tab},
                      leave_case{"WiderTextByClick", wide_text, leaving::click_elsewhere},
                      leave_case{"WiderTextByEnter", wide_text, leaving::enter_on_default_button}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// text is set before typing, typed is the keys pressed, and shown is the text expected afterwards.
struct typing_case {
    const char* name;
    const char* text;
    const char* typed;
    const char* shown;
};

void PrintTo(const typing_case& c, std::ostream* os) {
    *os << c.name;
}

class TypingInTheEdit : public ::testing::TestWithParam<typing_case> {};

// Typing still stops at the edit's width, but never locks a text that is already wider.
TEST_P(TypingInTheEdit, StopsAtTheWidthButKeepsAWiderTextEditable) {
    const auto& c = GetParam();
    // No window is opened here: typing goes straight to the edit, with the cursor moved to the
    // end.
    edit_window w;
    w.edit->setText(c.text);
    w.edit->end(false);
    QTest::keyClicks(w.edit, c.typed);
    EXPECT_EQ(w.edit->text().toStdString(), c.shown);
}

// "\b" is pressed as Backspace: 16 letters less four gives the 12 in "ABCDEFGHIJKL". Adding "K" to
// the fitting text, or "X" to the wide one, is refused.
INSTANTIATE_TEST_SUITE_P(
    Edits, TypingInTheEdit,
    ::testing::Values(typing_case{"ShortTextTakesMore", short_text, "D", "ABCD"},
                      typing_case{"FittingTextTakesNoMore", fitting_text, "K", fitting_text},
                      typing_case{"WiderTextGrowsNoWider", wide_text, "X", wide_text},
                      typing_case{"WiderTextCanBeShortened", "ABCDEFGHIJKLMNOP", "\b\b\b\b",
                                  "ABCDEFGHIJKL"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// With the whole too-wide text selected, typing replaces it with the shorter text instead of being
// blocked.
TEST(TypingInTheEdit, AWiderTextCanBeReplacedByAShorterOne) {
    edit_window w;
    w.edit->setText(wide_text);
    w.edit->selectAll();
    QTest::keyClicks(w.edit, "Hall");
    EXPECT_EQ(w.edit->text(), "Hall");
}

} // namespace
