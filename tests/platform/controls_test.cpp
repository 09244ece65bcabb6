/*
 * Tests the platform's widget wrappers by driving them through Qt's test helpers. It covers
 * drop-down list lookup, selection and its change event, and the single-line edit's modified event
 * and one-based selection. It also checks the check box's layout by reading the pixels it paints,
 * the wait pointer, and the main-window accessor. Tests that need a shown, active window with real
 * focus changes derive from gui_fixture; the others build widgets with no parent.
 */
#include "gui_fixture.h"

#include "main_window_interface/main_frame.h"
#include "platform/globals.h"
#include "platform/runtime_error.h"
#include "widgets/checkbox.h"
#include "widgets/dropdownlist.h"
#include "widgets/pointer.h"
#include "widgets/singlelineedit.h"
#include "widgets/window_units.h"

#include "fake_main_frame.h"

#include <QApplication>
#include <QPushButton>
#include <QStyle>
#include <QTest>

namespace {

// One FindItem row: the text sought, the one-based index the search starts after, and the
// one-based index expected, or -1 when no item matches.
struct find_case {
    const char* name;
    const char* text;
    int start;
    int found;
};

// Lets gtest print a failing case by its name instead of its bytes.
void PrintTo(const find_case& c, std::ostream* os) {
    *os << c.name;
}

class FindItem : public ::testing::TestWithParam<find_case> {};

TEST_P(FindItem, FirstItemFromTheStartThatBeginsWithTheText) {
    const auto& c = GetParam();
    pb::dropdownlist list(nullptr, "Baud rate selection", {"150", "300", "1200", "19200", "38400"});
    EXPECT_EQ(list.FindItem(c.text, c.start), c.found);
}

// Worked cases: "19" from 0 passes "150" and "1200", which begin with "1" but not "19", and finds
// "19200" at 4. "1" from 1 skips "150" and finds "1200" at 3. "20" appears only inside items,
// never at their start, so it gives -1.
INSTANTIATE_TEST_SUITE_P(Lists, FindItem,
                         ::testing::Values(find_case{"WholeText", "1200", 0, 3},
                                           find_case{"BeginningOfTheFirstMatch", "1", 0, 1},
                                           find_case{"BeginningOfALaterItem", "19", 0, 4},
                                           find_case{"NoItemBeginsWithIt", "5", 0, -1},
                                           find_case{"LongerThanEveryItem", "192000", 0, -1},
                                           find_case{"TextInsideAnItemOnly", "20", 0, -1},
                                           find_case{"AfterTheStart", "1", 1, 3},
                                           find_case{"NothingAfterTheLast", "1", 5, -1}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The match ignores letter case: "odd" finds "ODD" at 2.
TEST(FindItem, IgnoresLetterCase) {
    pb::dropdownlist list(nullptr, "Parity Selection", {"NONE", "ODD", "EVEN"});
    EXPECT_EQ(list.FindItem("odd", 0), 2);
}

// Until something is selected, Text shows the list's own label. SelectItem returns the one-based
// index it selected. An index past the last item returns -1 and leaves the current selection as it
// was.
TEST(DropDownList, ShowsItsTextUntilAnItemIsSelectedAndKeepsItsItemsInOrder) {
    pb::dropdownlist list(nullptr, "Parity Selection", {"NONE", "ODD", "EVEN"});
    EXPECT_EQ(list.Text(), "Parity Selection");
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.itemText(0), "NONE");
    EXPECT_EQ(list.itemText(2), "EVEN");
    EXPECT_EQ(list.SelectItem(3), 3);
    EXPECT_EQ(list.Text(), "EVEN");
    EXPECT_EQ(list.SelectItem(4), -1);
    EXPECT_EQ(list.Text(), "EVEN");
}

// SelectItem from code raises nothing. Key_Down moves from item 1 to item 2 and raises the event
// once, with the one-based index 2.
TEST(DropDownList, OnlyTheOperatorsChoiceRaisesSelectionChanged) {
    pb::dropdownlist list(nullptr, "Parity Selection", {"NONE", "ODD", "EVEN"});
    std::vector<int> raised;
    list.selectionchanged = [&](int index) { raised.push_back(index); };
    list.SelectItem(1);
    EXPECT_TRUE(raised.empty());
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(raised, std::vector<int>{2});
    EXPECT_EQ(list.Text(), "ODD");
}

// The text part takes no typing: after typing "EVEN" and pressing Return, item 2 stays selected.
// Qt's currentIndex counts from zero, so it is 1.
TEST(DropDownList, TypingInTheTextPartChangesNothing) {
    pb::dropdownlist list(nullptr, "Parity Selection", {"NONE", "ODD", "EVEN"});
    list.SelectItem(2);
    QTest::keyClicks(&list, "EVEN");
    QTest::keyClick(&list, Qt::Key_Return);
    EXPECT_EQ(list.Text(), "ODD");
    EXPECT_EQ(list.currentIndex(), 1);
}

// PostSelectionChanged only queues the event. It runs when the event loop processes events and
// carries the item selected at that time.
TEST(DropDownList, PostedSelectionChangeCarriesTheSelectedItemAndRunsLater) {
    pb::dropdownlist list(nullptr, "Parity Selection", {"NONE", "ODD", "EVEN"});
    std::vector<int> raised;
    list.selectionchanged = [&](int index) { raised.push_back(index); };
    list.SelectItem(1);
    list.PostSelectionChanged();
    EXPECT_TRUE(raised.empty());
    QApplication::processEvents();
    EXPECT_EQ(raised, std::vector<int>{1});
}

// A window holding an edit and a button to move the focus to.
class EditTest : public gui_fixture {
  protected:
    // The window must be shown and active, and the edit focused, so that moving the focus later
    // produces the real focus-out events the edit reacts to.
    void SetUp() override {
        gui_fixture::SetUp();
        edit = new pb::singlelineedit(&window, "100", true);
        other = new QPushButton("OK", &window);
        other->move(0, 40);
        // Counts each modified event for the tests to check.
        edit->modified = [this] { ++modified; };
        window.show();
        QApplication::setActiveWindow(&window);
        edit->setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    QWidget window;
    pb::singlelineedit* edit = nullptr;
    QPushButton* other = nullptr;
    int modified = 0;
};

// Typing alone raises nothing. Leaving the edit raises it once, and the "5" is appended to "100".
TEST_F(EditTest, ModifiedWhenTheOperatorLeavesTheEditAfterChangingIt) {
    QTest::keyClick(edit, Qt::Key_5);
    EXPECT_EQ(modified, 0);
    other->setFocus();
    EXPECT_EQ(modified, 1);
    EXPECT_EQ(edit->Text(), "1005");
}

// Enter raises the event after a change. Leaving afterwards raises no second one, because nothing
// changed since.
TEST_F(EditTest, ModifiedWhenTheOperatorPressesEnterAfterChangingIt) {
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(modified, 1);
    other->setFocus();
    EXPECT_EQ(modified, 1);
}

// Focusing in and out without typing raises nothing. ReplaceText is a change made by the program,
// so it stays silent even with Enter and a focus-out after it. SelectText(1, 3) covers all of
// "100", which gives "250".
TEST_F(EditTest, NotModifiedWithoutAChangeOrByReplaceText) {
    other->setFocus();
    edit->setFocus();
    edit->SelectText(1, 3);
    edit->ReplaceText("250");
    QTest::keyClick(edit, Qt::Key_Return);
    other->setFocus();
    EXPECT_EQ(modified, 0);
    EXPECT_EQ(edit->Text(), "250");
}

// SelectText takes a one-based start and a length: (2, 3) selects "bcd" of "abcdef", and replacing
// it gives "aXYef".
TEST(SingleLineEdit, SelectTextCountsFromOneAndReplaceTextReplacesTheSelection) {
    pb::singlelineedit edit(nullptr, "abcdef", true);
    edit.SelectText(2, 3);
    edit.ReplaceText("XY");
    EXPECT_EQ(edit.Text(), "aXYef");
}

// Without auto-scroll, the edit keeps only the characters that fit in 60 pixels. The checks bound
// how many are kept and that their width fits.
TEST(SingleLineEdit, WithoutAutoScrollTakesNoMoreThanItsWidthShows) {
    QWidget window;
    pb::singlelineedit edit(&window, "", false);
    edit.resize(60, 24);
    QTest::keyClicks(&edit, "12345678901234567890");
    const auto kept = edit.text();
    EXPECT_GT(kept.size(), 2);
    EXPECT_LT(kept.size(), 20);
    EXPECT_LE(edit.fontMetrics().horizontalAdvance(kept), 60);
}

// "Connect All" as the editing window places it: text at the left, whole, box at the right.
TEST(CheckBox, TextAtTheLeftShowsWholeBeforeTheBox) {
    QWidget window;
    window.setFont(pb::window_font());
    pb::checkbox box(&window, "Connect All", true);
    // Units are converted to pixels by place, as the editing window sizes the box.
    pb::place(box, 691, 1261, 389, 77);
    const QImage picture = box.grab().toImage();
    // The indicator's width splits the picture: text to its left, box in the right-most indicator
    // width.
    const int indicator = box.style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &box);
    const QRect drawn =
        ink(picture, QRect(0, 0, picture.width() - indicator - 1, picture.height()));
    // The ink left of the indicator must be exactly as wide as the text drawn freely by text_ink,
    // so no letter is clipped. It must also start within 2 pixels of the left edge.
    EXPECT_EQ(drawn.width(), text_ink(box.font(), "Connect All").width());
    EXPECT_LE(drawn.left(), 2);
    EXPECT_FALSE(
        ink(picture, QRect(picture.width() - indicator, 0, indicator, picture.height())).isEmpty());
    window.show();
    // Clicking at x = 3, on the text rather than the box, must toggle the check.
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(3, box.height() / 2));
    EXPECT_TRUE(box.isChecked()) << "the text takes the click too";
}

// The override cursor is not stacked. Two hour glasses need only one Arrow to remove it, and a
// further Arrow leaves none.
TEST(Pointer, OneArrowUndoesAnyNumberOfHourGlasses) {
    pb::SetPointer(pb::pointer::HourGlass);
    pb::SetPointer(pb::pointer::HourGlass);
    EXPECT_EQ(pb::Pointer(), pb::pointer::HourGlass);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    pb::SetPointer(pb::pointer::Arrow);
    EXPECT_EQ(pb::Pointer(), pb::pointer::Arrow);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    pb::SetPointer(pb::pointer::Arrow);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// With no main window registered, main_window throws object_error instead of returning a
// reference.
TEST(MainWindow, WithoutOneIsAnObjectModelError) {
    w_main_frame = nullptr;
    EXPECT_THROW(pb::main_window(), pb::object_error);
}

// The qualified calls run main_frame's own event bodies, not any override. With no script these do
// nothing, so the fake records no call. w_main_frame is reset so later tests do not see the local
// fake.
TEST(MainWindow, EventsWithoutAScriptDoNothing) {
    fake_main_frame fake;
    w_main_frame = &fake;
    auto& frame = static_cast<pb::main_frame&>(pb::main_window());
    EXPECT_EQ(&frame, &fake);
    frame.pb::main_frame::lv_sequence_updatetreeitem(3);
    frame.pb::main_frame::lv_sequence_deletetreeitem(3);
    frame.pb::main_frame::tv_treeview_hideunusedgroup(3);
    frame.pb::main_frame::tv_treeview_displayunusedgroup(3);
    frame.pb::main_frame::tv_treeview_selectionchanged(3, 4);
    EXPECT_TRUE(fake.calls.empty());
    w_main_frame = nullptr;
}

} // namespace
