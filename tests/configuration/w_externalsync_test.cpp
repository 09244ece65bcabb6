/*
 * Tests the trigger configuration window. Neither OK nor Cancel stores the chosen trigger mode or
 * delay, and each control sits at its set pixel place. Each radio button draws its whole text at
 * the left with the round indicator at the right. The parameter structs hold member pointers into
 * w_externalsync, so one test body runs against each button, and PrintTo and the name lambdas give
 * every case a readable name.
 */
#include "gui_fixture.h"

#include "configuration/w_externalsync.h"
#include "platform/globals.h"
#include "widgets/window_units.h"

#include <QStyle>
#include <QTest>

namespace {

// Names a button by member pointer, so the same test body can click OK or Cancel on whichever
// window it is given.
struct button_case {
    const char* name;
    QPushButton* w_externalsync::*button;
};

// Lets googletest print a case by its name rather than by its raw bytes.
void PrintTo(const button_case& c, std::ostream* os) {
    *os << c.name;
}

class ExternalSync : public gui_fixture, public ::testing::WithParamInterface<button_case> {};

TEST_P(ExternalSync, BothButtonsOnlyCloseAndTheNextOpeningStartsAgain) {
    write_ini("[SequenceView]\nScanning Period (msec)=1000\n");
    const auto before = ini_text();
    {
        // The window lives in the inner scope, so anything it does on destruction is also covered
        // by the checks after the scope.
        w_externalsync w;
        when_open(w, [&] {
            QTest::mouseClick(w.rb_fallingedge, Qt::LeftButton);
            EXPECT_TRUE(w.rb_fallingedge->isChecked());
            EXPECT_FALSE(w.rb_none->isChecked());
            // Selecting first makes the typed "40" replace the text instead of adding to it.
            w.sle_triggerdelay->selectAll();
            QTest::keyClicks(w.sle_triggerdelay, "40");
            (w.*GetParam().button)->click();
        });
        pb::Open(w);
        EXPECT_TRUE(w.is_closed());
    }
    // Whichever button closed the window, the file, the scan period and the message parameter keep
    // their earlier values.
    EXPECT_EQ(ini_text(), before);
    EXPECT_EQ(scanning_period, 1.0);
    EXPECT_EQ(message.DoubleParm, 0);
    // A new window starts from None and a zero delay, so nothing picked in the first one carries
    // over.
    w_externalsync again;
    EXPECT_TRUE(again.rb_none->isChecked());
    EXPECT_FALSE(again.rb_fallingedge->isChecked());
    EXPECT_EQ(again.sle_triggerdelay->Text(), "0");
}

INSTANTIATE_TEST_SUITE_P(Buttons, ExternalSync,
                         ::testing::Values(button_case{"Ok", &w_externalsync::cb_ok},
                                           button_case{"Cancel", &w_externalsync::cb_cancel}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(ExternalSyncLayout, ControlsStandWhereTheirUnitsSay) {
    w_externalsync w;
    EXPECT_EQ(w.windowTitle(), "Trigger configuration");
    EXPECT_TRUE(w.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(w.geometry(), pixels(1075, 485, 2268, 513));
    expect_placed({
        {w.sle_triggerdelay, "0", pixels(737, 253, 247, 93)},
        {w.st_delay, "Delay after trig (msec.)", pixels(74, 253, 618, 77)},
        {w.rb_fallingedge, "Falling Edge", pixels(1386, 65, 412, 77)},
        {w.rb_raisingedge, "Raising Edge", pixels(860, 65, 435, 77)},
        {w.rb_none, "None", pixels(522, 65, 247, 77)},
        {w.st_triggermode, "Trigger mode", pixels(69, 69, 357, 77)},
        {w.cb_cancel, "Cancel", pixels(1939, 233, 247, 109)},
        {w.cb_ok, "OK", pixels(1939, 65, 247, 109)},
    });
    // Radio buttons are kept out of Tab focus, which is why the chain below goes from OK straight
    // to the delay edit and then Cancel.
    for (auto* rb : {w.rb_fallingedge, w.rb_raisingedge, w.rb_none})
        EXPECT_FALSE(rb->focusPolicy() & Qt::TabFocus);
    EXPECT_TRUE(w.rb_none->isChecked());
    w.rb_raisingedge->click();
    EXPECT_FALSE(w.rb_none->isChecked());
    EXPECT_TRUE(w.cb_ok->isDefault());
    EXPECT_EQ(tab_chain(w.cb_ok),
              (std::vector<QWidget*>{w.cb_ok, w.sle_triggerdelay, w.cb_cancel}));
}

struct left_text_case {
    const char* name;
    QRadioButton* w_externalsync::*button;
    const char* text;
};

void PrintTo(const left_text_case& c, std::ostream* os) {
    *os << c.name;
}

class ExternalSyncTexts : public ::testing::TestWithParam<left_text_case> {};

// What the operator reads: the whole text at the left, the round button at the right.
TEST_P(ExternalSyncTexts, ShowWholeAtTheLeftOfTheirButton) {
    const auto& c = GetParam();
    w_externalsync w;
    QRadioButton* rb = w.*c.button;
    const QImage picture = rb->grab().toImage();
    // The indicator width splits the picture into a text part on the left and an indicator strip
    // on the right.
    const int box = rb->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, rb);
    // Ink left of the indicator, one pixel short of it; the same size as the ink of the whole text
    // means nothing is clipped.
    const QRect drawn = ink(picture, QRect(0, 0, picture.width() - box - 1, picture.height()));
    const QRect whole = text_ink(rb->font(), QString::fromLatin1(c.text));
    ASSERT_FALSE(drawn.isEmpty());
    EXPECT_EQ(drawn.width(), whole.width()) << "part of the text is cut off";
    EXPECT_EQ(drawn.height(), whole.height());
    EXPECT_LE(drawn.left(), 2) << "the text starts at the left edge";
    EXPECT_FALSE(ink(picture, QRect(picture.width() - box, 0, box, picture.height())).isEmpty())
        << "the button stands at the right";
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, ExternalSyncTexts,
    ::testing::Values(
        left_text_case{"None", &w_externalsync::rb_none, "None"},
        left_text_case{"RaisingEdge", &w_externalsync::rb_raisingedge, "Raising Edge"},
        left_text_case{"FallingEdge", &w_externalsync::rb_fallingedge, "Falling Edge"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(ExternalSyncTexts, AClickOnTheTextChoosesTheButton) {
    w_externalsync w;
    w.show();
    // x = 3 lies on the text, which starts within two pixels of the left edge.
    QTest::mouseClick(w.rb_fallingedge, Qt::LeftButton, {},
                      QPoint(3, w.rb_fallingedge->height() / 2));
    EXPECT_TRUE(w.rb_fallingedge->isChecked());
    EXPECT_FALSE(w.rb_none->isChecked());
}

} // namespace
