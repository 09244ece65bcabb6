/*
 * Runs the configuration dialog for a test point selector on the "COM1" line, modally and against
 * a simulated selector. Each test schedules its actions on a zero-delay timer before the blocking
 * open, then checks the fields shown, the frames the device receives and the message boxes the
 * fixture records. A table covers how the group and time-out edits clamp typed text. A last test
 * checks each control's place, text, font and state, and the tab order, without opening the
 * window.
 */
#include "configuration/w_comport.h"
#include "equipment/w_config_kyv.h"
#include "platform/profile.h"
#include "tests/communication/config_line_fixture.h"
#include "tests/platform/gui_fixture.h"
#include "widgets/pointer.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

namespace {

using namespace std::chrono_literals;

// The window's title, which is also the title of the error boxes the window raises itself.
const char* const title = "TEST POINT SELECTOR: internal configuration";

// The frames the simulated selector must receive, in order, when OK is pressed on the initial
// values. Other tests index into it, and its first and last frames are also what a failed write
// leaves on the line.
const std::vector<Bytes> initial_sequence = {
    bytesOf("EE 09 01"), bytesOf("00"),          bytesOf("A0 00 04"), bytesOf("3C 00 30 00"),
    bytesOf("A0 09 03"), bytesOf("02 02 01"),    bytesOf("A0 14 04"), bytesOf("26 10 00 00"),
    bytesOf("A0 18 04"), bytesOf("10 00 00 10"), bytesOf("A0 1C 04"), bytesOf("00 00 10 00"),
    bytesOf("EE 22 01"), bytesOf("00"),          bytesOf("EF 08 01")};

// The window on the configuration port "COM1", run modally; each test acts once it shows.
class ConfigKyvTest : public ConfigLineFixture {
  protected:
    // Debug mode is switched off so the line's dumps do not show up in messages.shown, which most
    // tests expect to be empty.
    void SetUp() override {
        ConfigLineFixture::SetUp();
        saved_debug_ = debug_active;
        debug_active = false;
    }
    // Restores the debug flag and resets the pointer, since one test leaves an hourglass set.
    void TearDown() override {
        debug_active = saved_debug_;
        pb::SetPointer(pb::pointer::Arrow);
        ConfigLineFixture::TearDown();
    }

    // The timer must be set before pb::Open, which blocks in the modal loop; it fires once that
    // loop runs, so the actions see a shown window. If they left the window open, Cancel is
    // clicked so Open returns and the test does not hang.
    void run(const std::function<void()>& actions) {
        QTimer::singleShot(0, &window, [this, actions] {
            actions();
            if (!window.is_closed()) window.cb_cancel->click();
        });
        pb::Open(window);
    }

    // Types the text in place of the edit's own, then leaves the edit.
    static void type(pb::singlelineedit* edit, const char* text) {
        // Selecting everything first makes the keys replace the edit's text instead of appending
        // to it.
        edit->selectAll();
        QTest::keyClicks(edit, text);
        // Key clicks alone do not leave the edit, so the signal is emitted by hand to run the
        // window's handling of a finished entry.
        emit edit->editingFinished();
    }

    // Each box becomes "title | text", so one vector comparison checks both the order and the
    // content of every box shown.
    std::vector<std::string> texts() const {
        std::vector<std::string> t;
        for (const auto& box : messages.shown)
            t.push_back(box.title + " | " + box.text);
        return t;
    }

    w_config_kyv window;

  private:
    bool saved_debug_ = false;
};

// Showing the window alone must not open the line or raise any box.
TEST_F(ConfigKyvTest, OpensWithTheInitialValues) {
    run([this] {
        EXPECT_EQ(window.windowTitle(), title);
        EXPECT_EQ(window.ddlb_operationmode->Text(), "RS-232 Control & Manual");
        EXPECT_EQ(window.ddlb_baudrate->Text(), "19200 baud, 8 bits, 1 start/stop, no parity");
        EXPECT_EQ(window.ddlb_taps->Text(), "16");
        EXPECT_EQ(window.ddlb_tier->Text(), "B");
        EXPECT_FALSE(window.ddlb_tier->isEnabled());
        EXPECT_EQ(window.sle_group->Text(), "16");
        EXPECT_EQ(window.sle_timeout->Text(), "5");
        EXPECT_TRUE(window.cb_ok->isDefault());
        EXPECT_EQ(window.ddlb_baudrate->count(), 3);
        EXPECT_FALSE(window.rs232port->is_opened());
    });
    EXPECT_TRUE(messages.shown.empty());
}

// One edit case: group picks the group edit (otherwise the time-out), typed is the input, shown is
// the text left after leaving the edit, and value is the member expected to hold it.
struct edit_case {
    const char* name;
    bool group;
    const char* typed;
    const char* shown;
    pb::long_t value;
};

// gtest prints the case by its name instead of by its bytes.
void PrintTo(const edit_case& c, std::ostream* os) {
    *os << c.name;
}

class Edit : public ConfigKyvTest, public ::testing::WithParamInterface<edit_case> {};

// Taking c by reference inside the lambda is fine because run returns only after the window
// closes.
TEST_P(Edit, KeepsTheValueInRange) {
    const edit_case& c = GetParam();
    run([this, &c] {
        type(c.group ? window.sle_group : window.sle_timeout, c.typed);
        EXPECT_EQ((c.group ? window.sle_group : window.sle_timeout)->Text(), c.shown);
        EXPECT_EQ(c.group ? window.group_no : window.time_out, c.value);
    });
}

// Group is kept between 1 and 16383, and anything that is not a number becomes 1. The time-out is
// kept between 5 and 1275 and cut down to a multiple of five, so 1003 gives 1000, 1280 gives 1275,
// and 4 or text gives 5.
INSTANTIATE_TEST_SUITE_P(
    Table, Edit,
    ::testing::Values(edit_case{"GroupZeroIsOne", true, "0", "1", 1},
                      edit_case{"NegativeGroupIsOne", true, "-3", "1", 1},
                      edit_case{"GroupTextIsOne", true, "abc", "1", 1},
                      edit_case{"GroupAboveTheLargestIsTheLargest", true, "20000", "16383", 16383},
                      edit_case{"LargestGroupStays", true, "16383", "16383", 16383},
                      edit_case{"GroupOneStays", true, "1", "1", 1},
                      edit_case{"TimeOutCutToAMultipleOfFive", false, "1003", "1000", 1000},
                      edit_case{"MultipleOfFiveStays", false, "1000", "1000", 1000},
                      edit_case{"TimeOutBelowFiveIsFive", false, "4", "5", 5},
                      edit_case{"TimeOutAboveTheLargestIsTheLargest", false, "1280", "1275", 1275},
                      edit_case{"TimeOutTextIsFive", false, "soon", "5", 5}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// OK sends the whole sequence, closes the window and releases the line, leaving rs232port null.
TEST_F(ConfigKyvTest, OkWritesTheImageAndCloses) {
    auto& device = startSelector();
    run([this] { window.cb_ok->click(); });
    EXPECT_TRUE(window.is_closed());
    ASSERT_TRUE(device.waitForReceived(initial_sequence.size(), 5s));
    EXPECT_EQ(device.received(), initial_sequence);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(window.rs232port, nullptr);
}

// Choosing items and typing values changes the data frames at positions 3, 5, 7 and 9. Frame 11
// keeps its initial value.
TEST_F(ConfigKyvTest, ChosenItemsGoIntoTheImage) {
    auto& device = startSelector();
    run([this] {
        window.ddlb_taps->selectionchanged(2);
        window.ddlb_operationmode->selectionchanged(3);
        window.ddlb_baudrate->selectionchanged(1);
        type(window.sle_group, "65");
        type(window.sle_timeout, "1275");
        window.cb_ok->click();
    });
    ASSERT_TRUE(device.waitForReceived(initial_sequence.size(), 5s));
    const auto received = device.received();
    EXPECT_EQ(received[3], bytesOf("00 01 30 00"));
    EXPECT_EQ(received[5], bytesOf("03 01 FF"));
    EXPECT_EQ(received[7], bytesOf("26 10 00 26"));
    EXPECT_EQ(received[9], bytesOf("10 10 00 10"));
    EXPECT_EQ(received[11], bytesOf("00 00 10 00"));
}

// With debug on, the last box is the window's log of each header and its data. With 15 frames that
// makes 32 boxes: the 30 dumps, one more box and the log.
TEST_F(ConfigKyvTest, DebugShowsTheLogAfterACompleteSequence) {
    debug_active = true;
    startSelector();
    run([this] { window.cb_ok->click(); });
    EXPECT_TRUE(window.is_closed());
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.shown.back().title, "CONFIG_KYV");
    EXPECT_EQ(messages.shown.back().text,
              "MESSAGE:  \nA00004\n3C0030\n\nA00903\n020201\n\nA01404\n26100000\n\nA01804\n"
              "10000010\n\nA01C04\n00001000");
    // Before it, the line's own dumps: one per send and receive.
    EXPECT_EQ(messages.shown.size(), 1u + 1u + 2u * initial_sequence.size());
}

// A silent device raises one transmission error and leaves the window open with the line closed.
// The device sees only the first frame and then the closing frame sent as a reset.
TEST_F(ConfigKyvTest, NoSelectorIsATransmissionErrorFollowedByAReset) {
    devicesim::DeviceOptions options;
    options.silent = true;
    auto& device = startSelector(options);
    run([this] {
        window.cb_ok->click();
        EXPECT_FALSE(window.is_closed());
        EXPECT_FALSE(window.rs232port->is_opened());
    });
    EXPECT_EQ(texts(), std::vector<std::string>{std::string(title) + " | Transmission Error"});
    ASSERT_TRUE(device.waitForReceived(2, 5s));
    EXPECT_EQ(device.received(), (std::vector<Bytes>{bytesOf("EE 09 01"), bytesOf("EF 08 01")}));
}

// A refusal at that point stops the sequence. The device ends up with seven frames, the last being
// the reset, and the window stays open with the group unchanged.
TEST_F(ConfigKyvTest, RefusedRegisterWriteStopsTheSequence) {
    devicesim::DeviceOptions options;
    options.answerAt[6] = {0x00}; // the data block of the second register write
    auto& device = startSelector(options);
    run([this] {
        window.cb_ok->click();
        EXPECT_FALSE(window.is_closed());
        EXPECT_EQ(window.group_no, 16);
    });
    EXPECT_EQ(texts(), std::vector<std::string>{std::string(title) + " | Transmission Error"});
    ASSERT_TRUE(device.waitForReceived(7, 5s));
    EXPECT_EQ(device.received().back(), bytesOf("EF 08 01"));
    EXPECT_EQ(device.received().size(), 7u);
}

// Two boxes appear, in order: the line's own report that it could not open, then the window's.
TEST_F(ConfigKyvTest, PortThatCannotBeOpenedKeepsTheWindowOpen) {
    pointPortAt("COM1", "/nonexistent/tty");
    run([this] {
        window.cb_ok->click();
        EXPECT_FALSE(window.is_closed());
    });
    EXPECT_EQ(texts(),
              (std::vector<std::string>{
                  "KYV Configuration | Cannot open the Serial Port\nPlease, check the cable",
                  std::string(title) + " | Cannot open the configuration port"}));
}

// A line opened before OK is used as it is; the write succeeds with no box.
TEST_F(ConfigKyvTest, LineLeftOpenIsUsedWithoutReopening) {
    auto& device = startSelector();
    run([this] {
        ASSERT_TRUE(window.rs232port->open());
        window.cb_ok->click();
    });
    EXPECT_TRUE(window.is_closed());
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(device.waitForReceived(initial_sequence.size(), 5s));
}

// The run's closing Cancel must close the line opened during the run and clear rs232port.
TEST_F(ConfigKyvTest, ClosingTheWindowClosesAnOpenLine) {
    startSelector();
    pb::long_t handle = 0;
    run([this, &handle] {
        ASSERT_TRUE(window.rs232port->open());
        handle = window.rs232port->comm_id;
    });
    EXPECT_EQ(window.rs232port, nullptr);
    EXPECT_EQ(lib.rs232Close(handle), 0); // already closed
}

// Nothing reaches the device within 300 ms of a Cancel.
TEST_F(ConfigKyvTest, CancelSendsNothing) {
    auto& device = startSelector();
    run([this] { window.cb_cancel->click(); });
    EXPECT_TRUE(window.is_closed());
    EXPECT_FALSE(device.waitForReceived(1, 300ms));
}

// Answers the port settings window that the port button opens, once it shows.
void answerPortWindow(bool ok) {
    // The port button opens its own modal window and blocks, so the answer must be scheduled
    // before the click; the timer then fires inside that nested loop. The settings window is
    // expected to be opened in mode 3.
    QTimer::singleShot(0, [ok] {
        auto* port = dynamic_cast<w_comport*>(QApplication::activeModalWidget());
        ASSERT_NE(port, nullptr);
        EXPECT_EQ(port->ok_mode, 3);
        (ok ? port->cb_ok : port->cb_cancel)->click();
    });
}

// Cancelling the port settings leaves the hourglass pointer as it was, sends nothing and raises no
// box.
TEST_F(ConfigKyvTest, CancelledPortSettingsTouchNothing) {
    auto& device = startSelector();
    pb::SetPointer(pb::pointer::HourGlass);
    run([this] {
        answerPortWindow(false);
        window.cb_serialport->click();
        EXPECT_EQ(pb::Pointer(), pb::pointer::HourGlass);
    });
    EXPECT_FALSE(device.waitForReceived(1, 300ms));
    EXPECT_TRUE(messages.shown.empty());
}

// Accepted settings are tried with a short write of three frames, then the line is closed again
// and the pointer restored to the arrow. The time-out is saved in the profile as "500".
TEST_F(ConfigKyvTest, NewPortSettingsAreTestedWithAnEndWrite) {
    auto& device = startSelector();
    run([this] {
        answerPortWindow(true);
        window.cb_serialport->click();
        EXPECT_EQ(pb::Pointer(), pb::pointer::Arrow);
        EXPECT_FALSE(window.rs232port->is_opened());
    });
    EXPECT_TRUE(messages.shown.empty());
    ASSERT_TRUE(device.waitForReceived(3, 5s));
    EXPECT_EQ(device.received(),
              (std::vector<Bytes>{bytesOf("EE 22 01"), bytesOf("00"), bytesOf("EF 08 01")}));
    EXPECT_EQ(pb::ProfileString(inifile, "ZUN KO", "COM_TIME_OUT", ""), "500");
}

// When the device stays silent, the port test reports a communication error under the window's
// title.
TEST_F(ConfigKyvTest, SilentSelectorFailsThePortTest) {
    devicesim::DeviceOptions options;
    options.silent = true;
    startSelector(options);
    run([this] {
        answerPortWindow(true);
        window.cb_serialport->click();
        EXPECT_FALSE(window.rs232port->is_opened());
    });
    EXPECT_EQ(texts(), std::vector<std::string>{std::string(title) +
                                                " | Communication error\nPlease, check the cable"});
}

// Built without being opened, so layout, fonts and states are read as the constructor leaves them.
TEST(ConfigKyvLayout, ControlsStandWhereTheirUnitsSay) {
    w_config_kyv w;
    EXPECT_EQ(w.windowTitle(), title);
    EXPECT_TRUE(w.isModal());
    EXPECT_TRUE(w.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(w.geometry(), pixels(1075, 485, 1870, 797));
    expect_placed({
        {w.cb_serialport, "Configure the Serial Port", pixels(279, 545, 700, 109)},
        {w.cb_cancel, "Cancel", pixels(1550, 545, 247, 109)},
        {w.cb_ok, "OK", pixels(1230, 549, 247, 109)},
        {w.st_taps, "# Taps", pixels(74, 285, 220, 77)},
        {w.st_timeout, "Default Mode Recovery time-out", pixels(622, 289, 855, 85)},
        {w.sle_timeout, "", pixels(1486, 289, 311, 93)},
        {w.st_tier, "Tier", pixels(151, 409, 142, 77)},
        {w.st_group, "Group Number", pixels(1075, 421, 403, 77)},
        {w.st_baudrate, "Communication", pixels(28, 161, 471, 77)},
        {w.st_operationmode, "Control Mode", pixels(55, 37, 444, 77)},
        {w.sle_group, "", pixels(1491, 421, 311, 93)},
    });
    // Every label is disabled and uses Arial 10.
    for (auto* l :
         {w.st_taps, w.st_timeout, w.st_tier, w.st_group, w.st_baudrate, w.st_operationmode}) {
        EXPECT_FALSE(l->isEnabled()) << l->text().toStdString();
        EXPECT_EQ(l->font().family(), "Arial");
        EXPECT_EQ(l->font().pointSize(), 10);
    }
    for (auto* e : {w.sle_timeout, w.sle_group})
        EXPECT_EQ(e->palette().color(QPalette::Base), QColor(Qt::white));

    const QColor face = w.palette().color(QPalette::Button);
    // For each list: its items, where it stands, and whether it takes a choice. Only an upper
    // bound is checked on the height, because the expected value is the drop-down part's height.
    const struct {
        pb::dropdownlist* list;
        std::vector<std::string> items;
        QRect at; // the height is the drop-down part's
        bool enabled;
    } lists[] = {
        {w.ddlb_taps, {"16", "32", "48", "64"}, pixels(307, 285, 293, 493), true},
        {w.ddlb_tier, {"A", "B"}, pixels(307, 409, 293, 377), false},
        {w.ddlb_baudrate,
         {"9600 baud, 8 bits, 1 start/stop, no parity",
          "19200 baud, 8 bits, 1 start/stop, no parity",
          "38400 baud, 8 bits, 1 start/stop, no parity"},
         pixels(513, 161, 1285, 393),
         true},
        {w.ddlb_operationmode,
         {"Manual Only", "RS-232 Control & Manual", "FSK Control & Manual"},
         pixels(513, 37, 874, 445),
         true},
    };
    for (const auto& l : lists) {
        std::vector<std::string> items;
        items.reserve(l.list->count());
        for (int i = 0; i < l.list->count(); ++i)
            items.push_back(l.list->itemText(i).toStdString());
        EXPECT_EQ(items, l.items);
        EXPECT_EQ(l.list->pos(), l.at.topLeft()) << l.items[0];
        EXPECT_EQ(l.list->width(), l.at.width()) << l.items[0];
        EXPECT_LE(l.list->height(), l.at.height()) << l.items[0];
        EXPECT_EQ(l.list->isEnabled(), l.enabled) << l.items[0];
        // The field the operator sees: white where a choice is taken, the window's grey where not.
        EXPECT_EQ(l.list->palette().color(QPalette::Base), l.enabled ? QColor(Qt::white) : face)
            << l.items[0];
    }

    EXPECT_TRUE(w.cb_ok->isDefault());
    // Tab order runs from the operation mode list through the edits to OK and Cancel.
    EXPECT_EQ(tab_chain(w.ddlb_operationmode),
              (std::vector<QWidget*>{w.ddlb_operationmode, w.ddlb_baudrate, w.ddlb_taps,
                                     w.sle_timeout, w.sle_group, w.cb_ok, w.cb_cancel}));
}

} // namespace
