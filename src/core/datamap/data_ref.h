#pragma once
// The two ends of a transfer entry are DataRefs (DataRefSize bytes) whose
// layout follows the protocol of their side: registers of a Modbus or Modbus TCP
// slave, elements of a DF1 file, bytes of a Profibus Proxy's I or Q area, or
// bytes of a Profibus Slave's or DeviceNet Slave's own area. Every data map
// generation writes its ends through these.

#include <cstdint>

#include "model/bytes.h"
#include "model/device_list.h"

namespace sv {

// Modbus RTU, Modbus ASCII and Modbus TCP.
bool isModbusProtocol(std::uint16_t code);
// Profibus Slave and DeviceNet Slave: the bridge's own input and output areas.
bool isAreaProtocol(std::uint16_t code);

struct RegisterRef {
    std::uint8_t slaveId = 0;
    std::uint8_t registerType = 0;
    std::uint16_t first = 0;
    std::uint8_t bitNumber = 0; // not 0: one bit of the first register, and the bit flag is set
    std::uint16_t count = 0;
};

struct Df1Ref {
    std::uint8_t slaveId = 0;
    std::uint8_t registerType = 0;
    std::uint16_t deviceWord = 0;
    std::uint16_t fileNumber = 0;
    std::uint16_t firstElement = 0;
    std::uint16_t bitNumber = 0;
    std::uint16_t count = 0;
};

struct ProxyRef {
    std::uint8_t area = 0;  // 1 I, 2 Q
    std::uint8_t flags = 0; // RefFlagWords for word data
    std::uint16_t offset = 0;
    std::uint16_t count = 0;
};

struct AreaRef {
    std::uint8_t area = 0;  // 1 input, 2 output
    std::uint8_t flags = 0;
    std::uint16_t offset = 0;
    bool bitGiven = false;  // a bit item with a bit number
    std::uint16_t count = 0;
};

// Each fills the whole DataRef (`ref` holds DataRefSize bytes): the fields of
// its layout, zeros elsewhere.
void writeDataRef(Bytes ref, const RegisterRef& r);
void writeDataRef(Bytes ref, const Df1Ref& r);
void writeDataRef(Bytes ref, const ProxyRef& r);
void writeDataRef(Bytes ref, const AreaRef& r);

// The device's end of an entry: `count` units of item `it` of `dev`, by the
// device's protocol (Modbus, DF1, Profibus Proxy, or a slave area for the
// other protocols). `deviceIsSource` chooses the area: a proxy's I area or a
// slave's output area when the data comes from the device.
void writeDeviceRef(Bytes ref, const MapDevice& dev, const MapItem& it, bool deviceIsSource, std::uint32_t count);

} // namespace sv
