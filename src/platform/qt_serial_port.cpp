#include "platform/qt_serial_port.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QSerialPort>
#include <QThread>

#include <algorithm>

#if defined(Q_OS_UNIX)
#include <poll.h>
#endif

namespace sv::platform {

namespace {

// Waits are cut into slices so that interrupt() is seen promptly.
constexpr int SliceMs = 20;
// A purge gives up on a peer that never stops sending.
constexpr qint64 PurgeLimit = 0x10000;

// QSerialPort watches its device with socket notifiers, which need an event
// dispatcher in the current thread; a thread that Qt did not start gets one
// when it first makes an event loop.
void ensureEventDispatcher()
{
    if (QCoreApplication::instance() && !QThread::currentThread()->eventDispatcher()) {
        QEventLoop makesDispatcher;
    }
}

} // namespace

QtSerialPort::QtSerialPort() = default;

QtSerialPort::~QtSerialPort()
{
    close();
}

bool QtSerialPort::open(const std::string& device)
{
    close();
    ensureEventDispatcher();
    gone_ = false;
    device_ = QString::fromStdString(device);
    auto port = std::make_unique<QSerialPort>();
    port->setPortName(device_);
    // Applied by open(), which fails when the device refuses them.
    port->setBaudRate(QSerialPort::Baud115200);
    port->setDataBits(QSerialPort::Data8);
    port->setParity(QSerialPort::NoParity);
    port->setStopBits(QSerialPort::OneStop);
    port->setFlowControl(QSerialPort::NoFlowControl);
    if (!port->open(QIODevice::ReadWrite)) {
        error_ = port->errorString();
        return false;
    }
    // A pseudo-terminal has no modem lines and refuses these: not an error.
    port->setDataTerminalReady(false);
    port->setRequestToSend(false);
    port->clearError();
    error_.clear();
    port_ = std::move(port);
    return true;
}

bool QtSerialPort::failed()
{
    const QSerialPort::SerialPortError e = port_->error();
    if (e != QSerialPort::NoError && e != QSerialPort::TimeoutError)
        error_ = port_->errorString();
    // Qt's words for a device that was removed (EIO, ENXIO, ENODEV and the like);
    // its text may carry a stale errno, so ours where we see what happened.
    if (e == QSerialPort::ResourceError || e == QSerialPort::DeviceNotFoundError) {
        gone_ = true;
        sawDeviceGo();
    }
    port_->clearError();
    return e != QSerialPort::NoError && e != QSerialPort::TimeoutError;
}

void QtSerialPort::purgeReceive()
{
    if (!port_)
        return;
    port_->clear(QSerialPort::Input);
    qint64 dropped = 0;
    while (dropped < PurgeLimit && port_->waitForReadyRead(0))
        dropped += port_->readAll().size();
    port_->readAll();
    port_->clearError();
}

bool QtSerialPort::write(const std::uint8_t* data, std::size_t size)
{
    if (!port_ || interrupted_.load())
        return false;
    if (size == 0)
        return true;
    const auto length = static_cast<qint64>(size);
    if (port_->write(reinterpret_cast<const char*>(data), length) != length) {
        failed();
        return false;
    }
    // Done when the port has taken every byte; a pseudo-terminal whose other
    // end reads slowly may take a while.
    while (port_->bytesToWrite() > 0) {
        if (interrupted_.load())
            return false;
        if (!port_->waitForBytesWritten(SliceMs) && failed())
            return false;
    }
    return true;
}

long QtSerialPort::read(std::uint8_t* data, std::size_t size, int totalTimeoutMs)
{
    if (!port_)
        return -1;
    const QDeadlineTimer deadline(std::max(totalTimeoutMs, 0));
    std::size_t got = 0;
    for (;;) {
        const qint64 n = port_->read(reinterpret_cast<char*>(data + got), static_cast<qint64>(size - got));
        if (n < 0) {
            failed();
            return -1;
        }
        got += static_cast<std::size_t>(n);
        if (got >= size || interrupted_.load())
            break;
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            break;
        if (!port_->waitForReadyRead(static_cast<int>(std::min<qint64>(left, SliceMs))) && failed())
            return -1;
    }
    return static_cast<long>(got);
}

void QtSerialPort::close()
{
    if (port_) {
        port_->close();
        port_.reset();
    }
}

void QtSerialPort::interrupt()
{
    interrupted_.store(true);
}

bool QtSerialPort::gone()
{
    if (!port_ || gone_)
        return gone_;
    gone_ = sawDeviceGo();
    return gone_;
}

bool QtSerialPort::sawDeviceGo()
{
    bool seen = false;
#if defined(Q_OS_UNIX)
    // A terminal whose device was removed, or a pseudo-terminal whose other
    // end closed, is hung up: reads find nothing and never will.
    pollfd p{static_cast<int>(port_->handle()), 0, 0};
    // Qt's text for such a read carries whatever errno was left: say what we saw.
    if (p.fd >= 0 && ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        seen = true;
        error_ = "the device hung up";
    }
    if (device_.startsWith('/') && !QFileInfo::exists(device_)) {
        seen = true;
        error_ = "the device node is gone";
    }
#endif
    return seen;
}

std::unique_ptr<SerialPort> makeQtSerialPort()
{
    return std::make_unique<QtSerialPort>();
}

} // namespace sv::platform
