#pragma once
// COM1..COM8 and the serial devices behind them.
//
// Defaults: on Linux COM1..COM4 are /dev/ttyS0../dev/ttyS3 and COM5..COM8 are
// /dev/ttyUSB0../dev/ttyUSB3; on Windows COMn is the device COMn. Each mapping is
// overridden by the setting "Devices/COMn" in the editor's settings group, and
// that by the environment variable SV_COMn (so a test or the demo can put a
// simulated unit on any item).

#include <QString>

namespace sv::platform {

QString defaultComDevice(int index);
// The device path of COM(index+1) after the overrides.
QString comDevice(int index);
// Opens the device for exclusive read and write and closes it again:
// 0 when that worked, 2 when the device does not exist, another code otherwise.
int probeComDevice(const QString& device);

} // namespace sv::platform
