/*
 * Maps the numbered COM items to device paths and tests whether a device opens. comDevice tries
 * the SV_COMn environment variable first, then the stored setting, then the platform default;
 * probeComDevice turns one open attempt into a small code.
 */
#include "platform/com_ports.h"

#include <QFileInfo>
#include <QSerialPort>
#include <QSettings>

namespace sv::platform {

QString defaultComDevice(int index)
{
#if defined(_WIN32)
    return QStringLiteral("COM%1").arg(index + 1);
#else
    // On Linux, index 2 gives /dev/ttyS2 and index 5 gives /dev/ttyUSB1; on Windows, index 2 gives
    // COM3.
    return index < 4 ? QStringLiteral("/dev/ttyS%1").arg(index) : QStringLiteral("/dev/ttyUSB%1").arg(index - 4);
#endif
}

QString comDevice(int index)
{
    const QString name = QStringLiteral("COM%1").arg(index + 1);
    const QString env = qEnvironmentVariable(qPrintable(QStringLiteral("SV_") + name));
    if (!env.isEmpty())
        return env;
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "Morwen-Ax", "Editor");
    const QString stored = settings.value(QStringLiteral("SondreVale/Devices/") + name).toString();
    return stored.isEmpty() ? defaultComDevice(index) : stored;
}

int probeComDevice(const QString& device)
{
    constexpr int accessDenied = 5;
    constexpr int otherFailure = 31;
#if !defined(_WIN32)
    // A missing node is reported as 2 before any open is tried.
    if (!QFileInfo::exists(device))
        return 2;
#endif
    QSerialPort port;
    port.setPortName(device);
    if (port.open(QIODevice::ReadWrite)) {
        port.close();
        return 0;
    }
    switch (port.error()) {
    case QSerialPort::DeviceNotFoundError: return 2;
    case QSerialPort::PermissionError: return accessDenied;
    default: return otherFailure;
    }
}

} // namespace sv::platform
