#pragma once

#include <QSerialPort>
#include <QString>
#include <cstdint>
#include <optional>

namespace vaxel9 {

// What one open call asks of the port, checked and mapped to QSerialPort's terms.
struct PortSettings {
    QString device;
    qint32 baudRate = 0;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    int timeoutMs = 0;

    // How long `bytes` characters take on the wire at this rate, rounded up.
    qint64 transferMs(qint64 bytes) const;
    // The time-out plus that time: what a transfer of `bytes` may take.
    qint64 waitMs(qint64 bytes) const { return timeoutMs + transferMs(bytes); }
    void applyTo(QSerialPort& port) const;
};

// The device path of "COM1" to "COM4", honouring VAXEL9_COMn; empty for any other name.
QString devicePathFor(const char* com);

// Empty when any argument is invalid.
std::optional<PortSettings> portSettingsFor(const char* com, const char* parity, int32_t stopBits,
                                            int32_t dataBits, int32_t baudRate, int32_t timeoutMs);

} // namespace vaxel9
