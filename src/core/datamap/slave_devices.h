#pragma once
// The devices the editor makes itself when both ports are slaves: one device
// for the module side, with modules cut from the slave's data sizes (DeviceNet
// Slave, Profibus Slave) or from the register count (Modbus TCP Server, Modbus
// Slave). They are made again at every data map evaluation.

#include <cstdint>

#include "model/standard_image.h"
#include "model/standard_rules.h"

namespace sv {

// Largest register count of a Modbus Slave + Modbus TCP Server pair.
inline constexpr std::uint16_t MaxPairRegisters = 400;
// Largest item a generator makes, in bytes: 200 bytes, 100 words or 100 registers.
inline constexpr std::uint16_t GeneratedItemBytes = 200;

// Makes the DeviceList the single generated device of `port` (or empties it when
// the sizes give no module). Ports whose protocol has no generator leave the
// list as it is and return false.
bool GenerateSlaveDevice(StandardConfig& cfg, int port);

// The register count of a Modbus Slave + Modbus TCP Server pair is not saved.
// After a load this takes it back from the saved generated device (the sum of
// its modules' registers; 0 for an empty list) so the next evaluation makes the
// same map again. Other pairs are left alone. Returns whether a count was set.
bool RecoverPairRegisterCount(StandardConfig& cfg);

// Ok of the register count dialog: stores the count (0..400) for the module side
// and makes the device again. The caller derives the map afterwards.
void SetPairRegisterCount(StandardConfig& cfg, const DataMapState& state, std::uint16_t count);

} // namespace sv
