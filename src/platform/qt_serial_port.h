#pragma once
// The serial port on QSerialPort: COM ports on Windows, terminal devices
// elsewhere. Create, use and destroy it in the link thread (pass
// makeQtSerialPort to TSerialThread); only interrupt() may come from elsewhere.

#include <QString>

#include <atomic>
#include <memory>

#include "link/serial_port.h"

class QSerialPort;

namespace sv::platform {

class QtSerialPort final : public SerialPort {
public:
    QtSerialPort();
    ~QtSerialPort() override;

    // By device path ("/dev/ttyUSB0", "COM3"); exclusive, so a port another
    // program holds fails here.
    bool open(const std::string& device) override;
    void purgeReceive() override;
    bool write(const std::uint8_t* data, std::size_t size) override;
    long read(std::uint8_t* data, std::size_t size, int totalTimeoutMs) override;
    void close() override;
    void interrupt() override;
    // A resource error, a hang-up on the device, or its node gone.
    bool gone() override;
    std::string errorText() const override { return error_.toStdString(); }

    // Why the last open or transfer failed, for logs.
    QString errorString() const { return error_; }

private:
    bool failed(); // takes a real error (not a time-out) from the port
    std::unique_ptr<QSerialPort> port_;
    std::atomic<bool> interrupted_{false};
    QString error_;
    QString device_;
    // A hang-up or a missing node, seen now; names it in error_.
    bool sawDeviceGo();
    bool gone_ = false;
};

// The port factory for the link thread.
std::unique_ptr<SerialPort> makeQtSerialPort();

} // namespace sv::platform
