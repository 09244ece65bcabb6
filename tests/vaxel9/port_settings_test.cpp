/*
 * Checks vaxel9::portSettingsFor, which turns the open arguments (port name, parity text, stop
 * bits, word length, baud rate, time-out) into settings, or into no value when any argument is
 * refused. Each table row goes through it. The accepted rows are then applied to a QSerialPort and
 * read back, along with the device path, which comes from a VAXEL9_COMn variable or else from the
 * port's default device. Two separate tests cover an empty variable and the transfer-time
 * estimate.
 */
#include "vaxel9/port_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

// NOLINTNEXTLINE(clang-analyzer-optin.performance.Padding): a table, in the order it reads
struct SettingsCase {
    // gtest prints a case by its name through this, not as raw bytes.
    friend void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    const char* com;
    const char* parity;
    int32_t stopBits;
    int32_t dataBits;
    int32_t baudRate;
    int32_t timeoutMs;
    // When false, the fields below keep their defaults and are never checked, because the test
    // returns as soon as the settings come back empty.
    bool valid;
    const char* device = "";
    QSerialPort::Parity expectedParity = QSerialPort::NoParity;
    QSerialPort::StopBits expectedStop = QSerialPort::OneStop;
    QSerialPort::DataBits expectedData = QSerialPort::Data8;
};

// VAXEL9_COM3 is set for the whole table; the other ports keep their default devices.
const SettingsCase settingsCases[] = {
    {"Defaults", "COM1", "NONE", 1, 8, 19200, 100, true, "/dev/ttyS0"},
    {"Com2OddSevenTwo", "COM2", "ODD", 2, 7, 9600, 500, true, "/dev/ttyS1", QSerialPort::OddParity,
     QSerialPort::TwoStop, QSerialPort::Data7},
    {"Com3FromEnvironment", "COM3", "EVEN", 1, 8, 38400, 100, true, "/tmp/elsewhere",
     QSerialPort::EvenParity},
    {"Com4LowerCase", "com4", "even", 1, 5, 150, 1, true, "/dev/ttyS3", QSerialPort::EvenParity,
     QSerialPort::OneStop, QSerialPort::Data5},
    {"Fastest", "COM1", "None", 2, 6, 115200, 32767, true, "/dev/ttyS0", QSerialPort::NoParity,
     QSerialPort::TwoStop, QSerialPort::Data6},
    {"Com0", "COM0", "NONE", 1, 8, 19200, 100, false},
    {"Com5", "COM5", "NONE", 1, 8, 19200, 100, false},
    {"Com10", "COM10", "NONE", 1, 8, 19200, 100, false},
    {"DevicePathAsName", "/dev/ttyS0", "NONE", 1, 8, 19200, 100, false},
    {"EmptyPort", "", "NONE", 1, 8, 19200, 100, false},
    {"NullPort", nullptr, "NONE", 1, 8, 19200, 100, false},
    {"ParityMark", "COM1", "MARK", 1, 8, 19200, 100, false},
    {"ParityBlankPadded", "COM1", " NONE", 1, 8, 19200, 100, false},
    {"NullParity", "COM1", nullptr, 1, 8, 19200, 100, false},
    {"ZeroStopBits", "COM1", "NONE", 0, 8, 19200, 100, false},
    {"ThreeStopBits", "COM1", "NONE", 3, 8, 19200, 100, false},
    {"FourBits", "COM1", "NONE", 1, 4, 19200, 100, false},
    {"NineBits", "COM1", "NONE", 1, 9, 19200, 100, false},
    {"ZeroBaud", "COM1", "NONE", 1, 8, 0, 100, false},
    {"NegativeBaud", "COM1", "NONE", 1, 8, -9600, 100, false},
    {"OddBaud", "COM1", "NONE", 1, 8, 12345, 100, false},
    {"ZeroTimeOutIsTheShortestWait", "COM1", "NONE", 1, 8, 19200, 0, true, "/dev/ttyS0"},
    {"NegativeTimeOut", "COM1", "NONE", 1, 8, 19200, -1, false},
};

class PortSettingsTest : public ::testing::TestWithParam<SettingsCase> {
  protected:
    void SetUp() override {
        // COM3 is moved for every row, and the other variables are cleared so that a value left in
        // the environment cannot move COM1, COM2 or COM4 off /dev/ttyS0, /dev/ttyS1 or /dev/ttyS3.
        setenv("VAXEL9_COM3", "/tmp/elsewhere", 1);
        unsetenv("VAXEL9_COM1");
        unsetenv("VAXEL9_COM2");
        unsetenv("VAXEL9_COM4");
    }
    void TearDown() override { unsetenv("VAXEL9_COM3"); }
};

TEST_P(PortSettingsTest, MapsOpenArgumentsToThePort) {
    const SettingsCase& c = GetParam();
    const auto settings =
        vaxel9::portSettingsFor(c.com, c.parity, c.stopBits, c.dataBits, c.baudRate, c.timeoutMs);
    // A fatal assertion, so an unexpected empty value stops the test before it is dereferenced
    // below.
    ASSERT_EQ(settings.has_value(), c.valid);
    if (!c.valid) return;
    // 0 asks for the shortest wait, one millisecond.
    EXPECT_EQ(settings->timeoutMs, std::max(c.timeoutMs, 1));

    QSerialPort port;
    settings->applyTo(port);
    // The port may report only the last part of the path, such as ttyS0 for /dev/ttyS0, so the
    // name is matched as a suffix of the expected device.
    EXPECT_TRUE(QString(c.device).endsWith(port.portName()));
    EXPECT_EQ(settings->device, QString(c.device));
    EXPECT_EQ(port.baudRate(), c.baudRate);
    EXPECT_EQ(port.parity(), c.expectedParity);
    EXPECT_EQ(port.stopBits(), c.expectedStop);
    EXPECT_EQ(port.dataBits(), c.expectedData);
    EXPECT_EQ(port.flowControl(), QSerialPort::NoFlowControl);
}

INSTANTIATE_TEST_SUITE_P(Table, PortSettingsTest, ::testing::ValuesIn(settingsCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(PortSettings, EmptyVariableKeepsTheDefaultDevice) {
    setenv("VAXEL9_COM2", "", 1);
    // An empty value counts as unset: COM2 falls back to its default device.
    EXPECT_EQ(vaxel9::devicePathFor("COM2"), "/dev/ttyS1");
    unsetenv("VAXEL9_COM2");
}

TEST(PortSettings, TransferTimeCountsStartParityAndStopBits) {
    auto settings = *vaxel9::portSettingsFor("COM1", "NONE", 1, 8, 9600, 100);
    // The time counts one start bit besides data, parity and stop bits. At 9600 baud in 8N1, a
    // byte is 10 bits, so 96 bytes are 960 bits, which is 100 ms, and 0 bytes take 0 ms.
    EXPECT_EQ(settings.transferMs(0), 0);
    EXPECT_EQ(settings.transferMs(96), 100);
    settings = *vaxel9::portSettingsFor("COM1", "EVEN", 2, 7, 150, 100);
    // With even parity, 7 data bits and 2 stop bits, a byte is 1+7+1+2 = 11 bits. At 150 baud that
    // is 73.3 ms, which rounds up to 74.
    EXPECT_EQ(settings.transferMs(1), 74);
}

} // namespace
