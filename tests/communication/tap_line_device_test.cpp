/*
 * Sends tap commands through the nrvx_dll and kyv_dll lines to a simulated control unit and checks
 * the exact frame it receives. Other tests check the error codes and boxes for a refusal, a silent
 * unit, an argument the command cannot carry and a port that cannot open, and that a time-out of 0
 * or a missing file still opens. Both lines read one INI file whose two sections both name COM1,
 * and gestion_base is replaced for each test and restored after it.
 */
#include "communication/kyv_dll.h"
#include "communication/nrvx_dll.h"
#include "platform/messagebox.h"
#include "tabulon/globals.h"
#include "tests/communication/expect_message.h"
#include "tests/communication/tap_input.h"
#include "tests/vaxel9/line_fixture.h"
#include "vaxel9/vaxel9.h"

#include <QTemporaryDir>

#include <fstream>

namespace {

using namespace std::chrono_literals;

// Both command lines on "COM1" of a test INI file, a simulated control unit behind it, and every
// message box recorded; lines left open are closed at the end.
class TapLineDeviceTest : public LineFixture {
  protected:
    void SetUp() override {
        LineFixture::SetUp();
        ASSERT_TRUE(dir_.isValid());
        const std::string ini = dir_.filePath("lines.ini").toStdString();
        std::ofstream(ini) << "[NRV-7/9]\nCOM_PORT=COM1\nCOM_TIME_OUT=300\n"
                              "[KYV]\nCOM_PORT=COM1\nCOM_TIME_OUT=300\n";
        // Both lines share the file, and each reads its own section.
        nrvx.filename = kyv.filename = ini;
        saved_base_ = gestion_base;
        gestion_base = &base_;
        previous_ = pb::set_message_service(&messages);
    }

    void TearDown() override {
        // Closes each line left open so that the shared port is free for the next test.
        if (nrvx.is_opened()) nrvx.close();
        if (kyv.is_opened()) kyv.close();
        pb::set_message_service(previous_);
        gestion_base = saved_base_;
        LineFixture::TearDown();
    }

    pb::recording_message_service messages;
    nrvx_dll nrvx;
    kyv_dll kyv;

  private:
    QTemporaryDir dir_;
    tabulon::db_adressable base_;
    tabulon::db_adressable* saved_base_ = nullptr;
    pb::message_service* previous_ = nullptr;
};

struct frame_case {
    const char* name;
    bool control_unit;
    const char* type;
    const char* status;
    const char* frame;
};

void PrintTo(const frame_case& c, std::ostream* os) {
    *os << c.name;
}

class TapFrame : public TapLineDeviceTest, public ::testing::WithParamInterface<frame_case> {};

TEST_P(TapFrame, ReachesTheDeviceExactly) {
    const frame_case& c = GetParam();
    startSequenceAtOne();
    auto& device = startDevice({});
    // qvm2 inputs carry group 3 and tap 1, others group 10 and tap 3; FSK control goes through
    // nrvx, RS232 through kyv.
    const bool modules = std::string(c.type) == "qvm2";
    const auto input = tapInput(c.type, c.control_unit ? "FSK" : "RS232", c.status,
                                modules ? 3 : 10, modules ? 1 : 3);
    if (c.control_unit) {
        ASSERT_TRUE(nrvx.open());
        EXPECT_TRUE(nrvx.set_tap(input));
        EXPECT_EQ(nrvx.erreur, 0);
    } else {
        ASSERT_TRUE(kyv.open());
        EXPECT_TRUE(kyv.set_tap(input));
        EXPECT_EQ(kyv.erreur, 0);
    }
    ASSERT_TRUE(device.waitForReceived(1, 5s));
    // The whole frame is compared byte for byte, and each command gives exactly one frame.
    EXPECT_EQ(device.received(), std::vector<Bytes>{bytesOf(c.frame)});
    EXPECT_TRUE(messages.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, TapFrame,
    ::testing::Values(
        frame_case{"ControlUnitSelectorOn", true, "kyv16", "ON", "A5 01 08 00 0A 00 03 02 01 42"},
        frame_case{"ControlUnitSelectorOff", true, "kyv16", "OFF", "A5 01 08 00 0A 00 03 00 01 44"},
        frame_case{"ControlUnitSelectorAtt", true, "kyv16", "ATT", "A5 01 08 00 0A 00 03 01 01 43"},
        frame_case{"ControlUnitModuleOn", true, "qvm2", "ON", "A5 01 09 00 03 00 01 02 01 4A"},
        frame_case{"ControlUnitModuleOff", true, "qvm2", "OFF", "A5 01 09 00 03 00 01 00 01 4C"},
        frame_case{"ControlUnitModuleAtt", true, "qvm2", "ATT", "A5 01 09 00 03 00 01 01 01 4B"},
        frame_case{"SelectorOn", false, "kyv16", "ON", "A5 01 08 00 0A 00 03 02 00 43"},
        frame_case{"SelectorOffCarriesTapZero", false, "kyv16", "OFF",
                   "A5 01 08 00 0A 00 00 00 00 48"},
        frame_case{"SelectorAtt", false, "kyv16", "ATT", "A5 01 08 00 0A 00 03 01 00 44"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(TapLineDeviceTest, DeviceRefusalIsShownWithItsCode) {
    devicesim::DeviceOptions options;
    // The device answers with status 5, which the line keeps negated as -5 in erreur and shows in
    // the box.
    options.status = 5;
    startDevice(options);
    ASSERT_TRUE(nrvx.open());
    EXPECT_FALSE(nrvx.set_tap(tapInput("kyv16", "FSK", "ON")));
    EXPECT_EQ(nrvx.erreur, -5);
    expectOnlyMessage(messages, "The Control Unit found and error:  (-5)", "NRV7/9 serial port");
}

TEST_F(TapLineDeviceTest, SilentControlUnitCostsTheTimeOutThenFails) {
    devicesim::DeviceOptions options;
    options.silent = true;
    startDevice(options);
    ASSERT_TRUE(nrvx.open());
    const auto start = Clock::now();
    EXPECT_FALSE(nrvx.set_tap(tapInput("qvm2", "FSK", "ATT")));
    // The 300 ms is the COM_TIME_OUT written in SetUp; failing within it plus slack shows that the
    // wait ends at the time-out.
    EXPECT_LT(Clock::now() - start, 300ms + slack);
    EXPECT_EQ(nrvx.erreur, VAXEL9_ERROR_NO_ANSWER);
    expectOnlyMessage(messages,
                      "The Control Unit found and error:  (" +
                          std::to_string(VAXEL9_ERROR_NO_ANSWER) + ")",
                      "NRV7/9 serial port");
}

TEST_F(TapLineDeviceTest, NumberTheCommandCannotCarryIsNotSent) {
    auto& device = startDevice({});
    ASSERT_TRUE(kyv.open());
    // Group 40000 is refused with the argument error, and so is a null group, before anything is
    // sent.
    EXPECT_FALSE(kyv.set_tap(tapInput("kyv16", "RS232", "ON", 40000, 3)));
    EXPECT_EQ(kyv.erreur, VAXEL9_ERROR_ARGUMENT);
    auto nullGroup = tapInput("kyv16", "RS232", "ON");
    nullGroup.group_no.reset();
    EXPECT_FALSE(kyv.set_tap(nullGroup));
    EXPECT_EQ(kyv.erreur, VAXEL9_ERROR_ARGUMENT);
    // No frame may reach the device, so waiting 300 ms for one must fail.
    EXPECT_FALSE(device.waitForReceived(1, 300ms));
}

TEST_F(TapLineDeviceTest, PortThatCannotBeOpenedAsksToCheckTheCableAndTheControlUnit) {
    pointPortAt("COM1", "/nonexistent/tty");
    // This box also asks to check the Control Unit, and its title names the NRV7/9 line.
    EXPECT_FALSE(nrvx.open());
    EXPECT_FALSE(nrvx.is_opened());
    expectOnlyMessage(messages,
                      "Cannot open the Serial Port\nPlease, check the cable and the Control Unit",
                      "NRV7/9 serial port");
}

// The port window takes a time-out of 0 and writes it; both lines must still open.
TEST_F(TapLineDeviceTest, TimeOutOfZeroOpensWithTheShortestWait) {
    auto& device = startDevice({});
    // Rewritten before either open, so both sections give a time-out of 0.
    std::ofstream(nrvx.filename) << "[NRV-7/9]\nCOM_PORT=COM1\nCOM_TIME_OUT=0\n"
                                    "[KYV]\nCOM_PORT=COM1\nCOM_TIME_OUT=0\n";
    ASSERT_TRUE(nrvx.open());
    // nrvx is closed before kyv opens, as both sections name COM1.
    ASSERT_TRUE(nrvx.close());
    ASSERT_TRUE(kyv.open());
    EXPECT_TRUE(kyv.set_tap(tapInput("kyv16", "RS232", "ON")));
    ASSERT_TRUE(device.waitForReceived(1, 5s));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(TapLineDeviceTest, DefaultsOpenTheLineWhenTheFileNamesNothing) {
    startDevice({});
    kyv.filename = "/nonexistent/lines.ini";
    ASSERT_TRUE(kyv.open());
    // Without a file the section name still comes out as KYV, and the handle is -1 after the
    // close.
    EXPECT_EQ(kyv.section, "KYV");
    ASSERT_TRUE(kyv.close());
    EXPECT_EQ(kyv.comm_id, -1);
    EXPECT_TRUE(messages.shown.empty());
}

} // namespace
