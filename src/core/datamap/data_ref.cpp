/*
 * Encodes the two ends of a data-map transfer entry into fixed DataRef byte layouts, with one
 * writer per protocol family. Each writeDataRef overload first zeroes the reference, then stores
 * its fields at the offsets of its layout, with 16-bit fields little-endian. writeDeviceRef picks
 * the layout from the device's protocol code and builds the matching struct from the item, so a
 * caller supplies only the device, the item, the direction and the count.
 */
#include "data_ref.h"

#include <algorithm>

#include "model/protocols.h"
#include "model/records.h"

namespace sv {

namespace {

// Word 4 of an area reference: 2 for a bit item with a bit number.
constexpr std::size_t AreaRefBitMark = 4;

// Keeps the low 16 bits, so a count of 70000 is stored as 4464.
std::uint16_t u16(std::uint32_t v) { return static_cast<std::uint16_t>(v); }

// Clamps to DataRefSize, so bytes past the reference in a longer span stay untouched. The returned
// span views the caller's bytes, so the writes that follow land in `ref`.
Bytes cleared(Bytes ref)
{
    Bytes r = ref.first(std::min(ref.size(), DataRefSize));
    std::fill(r.begin(), r.end(), 0);
    return r;
}

} // namespace

bool isModbusProtocol(std::uint16_t code)
{
    return code == ProductCode::ModbusRtu || code == ProductCode::ModbusAscii || code == ProductCode::ModbusTcp;
}

bool isAreaProtocol(std::uint16_t code)
{
    return code == ProductCode::ProfibusSlave || code == ProductCode::DeviceNetSlave;
}

void writeDataRef(Bytes ref, const RegisterRef& r)
{
    Bytes b = cleared(ref);
    b[ModbusRefOff::SlaveId] = r.slaveId;
    b[ModbusRefOff::RegisterType] = r.registerType;
    putLe16(b, ModbusRefOff::First, r.first);
    // Only a non-zero bit number sets the bit flag. With 0, both words stay as cleared, which is
    // the same as a whole-register reference.
    if (r.bitNumber != 0) {
        putLe16(b, ModbusRefOff::BitFlag, ModbusRefBitGiven);
        putLe16(b, ModbusRefOff::BitNumber, r.bitNumber);
    }
    putLe16(b, ModbusRefOff::Count, r.count);
}

void writeDataRef(Bytes ref, const Df1Ref& r)
{
    Bytes b = cleared(ref);
    b[Df1RefOff::SlaveId] = r.slaveId;
    b[Df1RefOff::RegisterType] = r.registerType;
    putLe16(b, Df1RefOff::DeviceWord, r.deviceWord);
    putLe16(b, Df1RefOff::FileNumber, r.fileNumber);
    putLe16(b, Df1RefOff::FirstElement, r.firstElement);
    // Unlike the Modbus layout, the bit number is always stored and has no separate flag.
    // writeDeviceRef passes 0 for items that are not bits.
    putLe16(b, Df1RefOff::BitNumber, r.bitNumber);
    putLe16(b, Df1RefOff::Count, r.count);
}

void writeDataRef(Bytes ref, const ProxyRef& r)
{
    Bytes b = cleared(ref);
    b[ProxyRefOff::Area] = r.area;
    b[ProxyRefOff::Flags] = r.flags;
    putLe16(b, ProxyRefOff::Offset, r.offset);
    putLe16(b, ProxyRefOff::Count, r.count);
}

void writeDataRef(Bytes ref, const AreaRef& r)
{
    Bytes b = cleared(ref);
    b[AreaRefOff::Area] = r.area;
    b[AreaRefOff::Flags] = r.flags;
    putLe16(b, AreaRefOff::Offset, r.offset);
    // writeDeviceRef always passes bitGiven as false, so this mark is written only when a caller
    // builds an AreaRef itself.
    if (r.bitGiven)
        putLe16(b, AreaRefBitMark, 2);
    putLe16(b, AreaRefOff::Count, r.count);
}

void writeDeviceRef(Bytes ref, const MapDevice& dev, const MapItem& it, bool deviceIsSource, std::uint32_t count)
{
    // A bit number is carried only into the Modbus and DF1 layouts. The word flag is carried only
    // into the proxy and area layouts.
    const bool bits = it.unit() == ItemUnit::Bits;
    const std::uint8_t words = it.unit() == ItemUnit::Words ? RefFlagWords : 0;
    const std::uint16_t code = dev.protocol();
    if (isModbusProtocol(code)) {
        writeDataRef(ref, RegisterRef{.slaveId = dev.slaveId(),
                                      .registerType = it.registerType(),
                                      .first = it.first(),
                                      .bitNumber = bits ? it.bitNumber() : std::uint8_t{0},
                                      .count = u16(count)});
    } else if (code == ProductCode::Df1) {
        writeDataRef(ref, Df1Ref{.slaveId = dev.slaveId(),
                                 .registerType = it.registerType(),
                                 .deviceWord = dev.df1Word(),
                                 .fileNumber = it.fileNumber(),
                                 .firstElement = it.first(),
                                 .bitNumber = bits ? it.bitNumber() : std::uint8_t{0},
                                 .count = u16(count)});
    } else if (code == ProductCode::ProfibusProxy) {
        // The two layouts number their directions oppositely. Data coming from the device uses a
        // proxy's area 1 (I) but a slave's area 2 (output).
        writeDataRef(ref, ProxyRef{.area = std::uint8_t(deviceIsSource ? 1 : 2),
                                   .flags = words,
                                   .offset = it.first(),
                                   .count = u16(count)});
    } else {
        // Every protocol code other than Modbus, DF1 and Profibus Proxy lands here, not only the
        // two codes that isAreaProtocol accepts.
        writeDataRef(ref, AreaRef{.area = std::uint8_t(deviceIsSource ? 2 : 1),
                                  .flags = words,
                                  .offset = it.first(),
                                  .bitGiven = false,
                                  .count = u16(count)});
    }
}

} // namespace sv
