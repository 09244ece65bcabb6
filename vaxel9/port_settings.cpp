/*
 * Checks the arguments of an open call and maps them to a PortSettings: a COM name to a device
 * path, the parity text, one or two stop bits, 5 to 8 data bits, a baud rate from a fixed list and
 * a time-out of at least 1 ms. The settings then configure a QSerialPort and give the time a
 * transfer needs on the wire.
 */
#include "vaxel9/port_settings.h"

#include <QByteArray>
#include <QFileInfo>
#include <algorithm>
#include <array>

namespace vaxel9 {

namespace {

constexpr std::array<qint32, 17> standardRates{50,   75,    110,   134,   150,   200,
                                               300,  600,   1200,  1800,  2400,  4800,
                                               9600, 19200, 38400, 57600, 115200};

std::optional<QSerialPort::Parity> parityFrom(const char* text) {
    const QByteArray name = QByteArray(text).toUpper();
    if (name == "NONE") return QSerialPort::NoParity;
    if (name == "ODD") return QSerialPort::OddParity;
    if (name == "EVEN") return QSerialPort::EvenParity;
    return std::nullopt;
}

} // namespace

qint64 PortSettings::transferMs(qint64 bytes) const {
    // One start bit, the data bits, a parity bit if any and one or two stop bits; 8 data bits with
    // no parity and one stop bit give 10 bits per character.
    const qint64 bitsPerChar = 1 + dataBits + (parity == QSerialPort::NoParity ? 0 : 1) +
                               (stopBits == QSerialPort::TwoStop ? 2 : 1);
    // Adding baudRate - 1 rounds up: 96 bytes of 10 bits at 9600 baud give (960000 + 9599) / 9600
    // = 100 ms, and 1 byte gives 2 ms, not 1.
    return (bytes * bitsPerChar * 1000 + baudRate - 1) / baudRate;
}

void PortSettings::applyTo(QSerialPort& port) const {
    // The port's lock file is named after the port: under the device's own name, another program
    // finds it whichever link either of them opened.
    const QString resolved = QFileInfo(device).canonicalFilePath();
    // canonicalFilePath is empty when the path does not resolve; the name as given is used then.
    port.setPortName(resolved.isEmpty() ? device : resolved);
    port.setBaudRate(baudRate);
    port.setParity(parity);
    port.setStopBits(stopBits);
    port.setDataBits(dataBits);
    port.setFlowControl(QSerialPort::NoFlowControl);
}

QString devicePathFor(const char* com) {
    if (com == nullptr) return {};
    const QByteArray name = QByteArray(com).toUpper();
    // Only "COM" plus one digit from 1 to 4 passes, so "COM0", "COM5" and "COM10" give an empty
    // path.
    if (name.size() != 4 || !name.startsWith("COM") || name[3] < '1' || name[3] > '4') return {};
    QString chosen = qEnvironmentVariable("VAXEL9_" + name);
    if (!chosen.isEmpty()) return chosen;
    // The digit minus '1' is the device number: "COM1" gives /dev/ttyS0.
    return QStringLiteral("/dev/ttyS%1").arg(name[3] - '1');
}

std::optional<PortSettings> portSettingsFor(const char* com, const char* parity, int32_t stopBits,
                                            int32_t dataBits, int32_t baudRate, int32_t timeoutMs) {
    PortSettings settings;
    settings.device = devicePathFor(com);
    if (settings.device.isEmpty() || parity == nullptr) return std::nullopt;
    const auto mappedParity = parityFrom(parity);
    if (!mappedParity) return std::nullopt;
    settings.parity = *mappedParity;
    if (stopBits != 1 && stopBits != 2) return std::nullopt;
    settings.stopBits = stopBits == 1 ? QSerialPort::OneStop : QSerialPort::TwoStop;
    if (dataBits < 5 || dataBits > 8) return std::nullopt;
    settings.dataBits = static_cast<QSerialPort::DataBits>(dataBits);
    if (std::find(standardRates.begin(), standardRates.end(), baudRate) == standardRates.end())
        return std::nullopt;
    settings.baudRate = baudRate;
    // A time-out of 0 asks for the shortest wait the line has, not for a line that never opens.
    if (timeoutMs < 0) return std::nullopt;
    // A time-out of 0 is raised to 1 ms here.
    settings.timeoutMs = std::max(timeoutMs, 1);
    return settings;
}

} // namespace vaxel9
