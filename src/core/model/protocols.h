#pragma once
// Product codes of units, protocols and radios, and the protocol list the
// editors show for a port.

#include <cstdint>
#include <string_view>

#include "bytes.h"

namespace sv {

namespace ProductCode {
// Protocols (offset 6 of a port block, offset 0 of its parameter record).
inline constexpr std::uint16_t ModbusRtu = 1040;
inline constexpr std::uint16_t ModbusAscii = 1041;
inline constexpr std::uint16_t Df1 = 1043;
// No dialog makes it; the RF side takes it for a data node like a Profibus proxy.
inline constexpr std::uint16_t DeviceNetMaster = 1154;
inline constexpr std::uint16_t ProfibusProxy = 1156;
inline constexpr std::uint16_t ProfibusSlave = 1157;
inline constexpr std::uint16_t ModbusTcp = 1159;
inline constexpr std::uint16_t DeviceNetSlave = 1184;
// Radios of an RF unit.
inline constexpr std::uint16_t Wit2410 = 1056;
inline constexpr std::uint16_t Ac5124c = 1057;
// Units; the high byte is the family.
inline constexpr std::uint16_t UnitRf = 0x0101;
inline constexpr std::uint16_t UnitRfEp = 0x0102;
inline constexpr std::uint16_t UnitRfEd = 0x0103;
inline constexpr std::uint16_t UnitDp = 0x0201;
inline constexpr std::uint16_t UnitEp = 0x0202;
inline constexpr std::uint16_t UnitDe = 0x0203;
inline constexpr std::uint8_t FamilyRf = 0x01;
inline constexpr std::uint8_t FamilyStandard = 0x02;
inline constexpr std::uint8_t FamilyCe = 0x03;
inline constexpr std::uint8_t FamilyAny = 0xFF;
} // namespace ProductCode

enum class ProtocolIndex : int {
    None = 0,
    Df1Master = 1,
    Df1Slave = 2,
    DeviceNetMaster = 3,
    DeviceNetProxy = 4,
    DeviceNetSlave = 5,
    ModbusMaster = 6,
    ModbusSlave = 7,
    ModbusTcpClient = 8,
    ModbusTcpServer = 9,
    ProfibusMaster = 10,
    ProfibusProxy = 11,
    ProfibusSlave = 12,
    Wit2410Radio = 13,
    Ac5124cRadio = 14,
};
inline constexpr int ProtocolIndexCount = 15;

enum class ProtocolKind { None, Master, Slave };

// "<Select Protocol>" .. "AC5124C 2.4GHz SS Radio".
std::string_view protocolName(ProtocolIndex index);
ProtocolKind protocolKind(ProtocolIndex index);
bool isValidProtocolIndex(int index);

// Name of a protocol code alone ("Modbus RTU", "Allen-Bradley DF1", ...), for listings.
std::string_view productCodeName(std::uint16_t code);

// The list index of a 512-byte port or protocol block: code at offset 6,
// role bytes at offsets 44 and 310.
ProtocolIndex ProtocolListIndex(CBytes block);

// Size of the parameter record that offset 40 of a port block states for a code.
std::uint16_t parameterRecordSize(std::uint16_t code);

} // namespace sv
