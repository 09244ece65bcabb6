#include "configuration/w_comport.h"
#include "equipment/w_config_kyv.h"
#include "platform/pointer.h"
#include "platform/profile.h"
#include "tests/communication/config_line_fixture.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

namespace {

using namespace std::chrono_literals;

const char* const title = "TEST POINT SELECTOR: internal configuration";

const std::vector<Bytes> initial_sequence = {
    bytesOf("EE 09 01"), bytesOf("00"),          bytesOf("A0 00 04"), bytesOf("3C 00 30 00"),
    bytesOf("A0 09 03"), bytesOf("02 02 01"),    bytesOf("A0 14 04"), bytesOf("26 10 00 00"),
    bytesOf("A0 18 04"), bytesOf("10 00 00 10"), bytesOf("A0 1C 04"), bytesOf("00 00 10 00"),
    bytesOf("EE 22 01"), bytesOf("00"),          bytesOf("EF 08 01")};

// The window on the configuration port "COM1", run modally; each test acts once it shows.
class ConfigKyvTest : public ConfigLineFixture {
  protected:
    void SetUp() override {
        ConfigLineFixture::SetUp();
        saved_debug_ = debug_active;
        debug_active = false;
    }
    void TearDown() override {
        debug_active = saved_debug_;
        pb::SetPointer(pb::pointer::Arrow);
        ConfigLineFixture::TearDown();
    }

    void run(std::function<void()> actions) {
        QTimer::singleShot(0, &window, [this, actions] {
            actions();
            if (!window.is_closed()) window.cb_cancel->click();
        });
        pb::Open(window);
    }

    // Types the text in place of the edit's own, then leaves the edit.
    static void type(pb::singlelineedit* edit, const char* text) {
        edit->selectAll();
        QTest::keyClicks(edit, text);
        emit edit->editingFinished();
    }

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

struct edit_case {
    const char* name;
    bool group;
    const char* typed;
    const char* shown;
    pb::long_t value;
};

void PrintTo(const edit_case& c, std::ostream* os) {
    *os << c.name;
}

class Edit : public ConfigKyvTest, public ::testing::WithParamInterface<edit_case> {};

TEST_P(Edit, KeepsTheValueInRange) {
    const edit_case& c = GetParam();
    run([this, &c] {
        type(c.group ? window.sle_group : window.sle_timeout, c.typed);
        EXPECT_EQ((c.group ? window.sle_group : window.sle_timeout)->Text(), c.shown);
        EXPECT_EQ(c.group ? window.group_no : window.time_out, c.value);
    });
}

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
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConfigKyvTest, OkWritesTheImageAndCloses) {
    auto& device = startSelector();
    run([this] { window.cb_ok->click(); });
    EXPECT_TRUE(window.is_closed());
    ASSERT_TRUE(device.waitForReceived(initial_sequence.size(), 5s));
    EXPECT_EQ(device.received(), initial_sequence);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(window.rs232port, nullptr);
}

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

TEST_F(ConfigKyvTest, CancelSendsNothing) {
    auto& device = startSelector();
    run([this] { window.cb_cancel->click(); });
    EXPECT_TRUE(window.is_closed());
    EXPECT_FALSE(device.waitForReceived(1, 300ms));
}

// Answers the port settings window that the port button opens, once it shows.
void answerPortWindow(bool ok) {
    QTimer::singleShot(0, [ok] {
        auto* port = dynamic_cast<w_comport*>(QApplication::activeModalWidget());
        ASSERT_NE(port, nullptr);
        EXPECT_EQ(port->ok_mode, 3);
        (ok ? port->cb_ok : port->cb_cancel)->click();
    });
}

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

} // namespace
