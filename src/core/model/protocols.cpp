/*
 * Maps protocol list indexes and product codes to names, master/slave roles and parameter record
 * sizes. The table is indexed by ProtocolIndex values, so its order must follow that enum.
 * ProtocolListIndex turns a port block's code and role bytes into such an index, which
 * protocolName and protocolKind then look up.
 */
#include "protocols.h"

#include <array>

namespace sv {

namespace {
struct ProtocolInfo {
    std::string_view name;
    ProtocolKind kind;
};

// Entry 0 is the fallback for out-of-range indexes; entries with kind None, such as Profibus
// Master and the radios, are neither master nor slave.
constexpr std::array<ProtocolInfo, ProtocolIndexCount> protocols{{
    {"<Select Protocol>", ProtocolKind::None},
    {"Allen-Bradley DF1 Master", ProtocolKind::Master},
    {"Allen-Bradley DF1 Slave", ProtocolKind::Slave},
    {"DeviceNet Master", ProtocolKind::None},
    {"DeviceNet Proxy", ProtocolKind::Master},
    {"DeviceNet Slave", ProtocolKind::Slave},
    {"Modbus Master", ProtocolKind::Master},
    {"Modbus Slave", ProtocolKind::Slave},
    {"Modbus TCP Client", ProtocolKind::Master},
    {"Modbus TCP Server", ProtocolKind::Slave},
    {"Profibus Master", ProtocolKind::None},
    {"Profibus Proxy", ProtocolKind::Master},
    {"Profibus Slave", ProtocolKind::Slave},
    {"Wit2410 2.4GHz SS Radio", ProtocolKind::None},
    {"AC5124C 2.4GHz SS Radio", ProtocolKind::None},
}};
} // namespace

bool isValidProtocolIndex(int index) { return index >= 0 && index < ProtocolIndexCount; }

std::string_view protocolName(ProtocolIndex index)
{
    int i = static_cast<int>(index);
    // An index outside 0..14, such as -1 or 15, names "<Select Protocol>" instead of reading past
    // the table.
    return isValidProtocolIndex(i) ? protocols[static_cast<std::size_t>(i)].name : protocols[0].name;
}

ProtocolKind protocolKind(ProtocolIndex index)
{
    int i = static_cast<int>(index);
    return isValidProtocolIndex(i) ? protocols[static_cast<std::size_t>(i)].kind : ProtocolKind::None;
}

std::string_view productCodeName(std::uint16_t code)
{
    switch (code) {
    case ProductCode::ModbusRtu: return "Modbus RTU";
    case ProductCode::ModbusAscii: return "Modbus ASCII";
    case ProductCode::Df1: return "Allen-Bradley DF1";
    case ProductCode::ProfibusProxy: return "Profibus Proxy";
    case ProductCode::ProfibusSlave: return "Profibus Slave";
    case ProductCode::ModbusTcp: return "Modbus TCP";
    case ProductCode::DeviceNetSlave: return "DeviceNet Slave";
    case ProductCode::Wit2410: return "WIT2410";
    case ProductCode::Ac5124c: return "AC5124C";
    default: return "none";
    }
}

ProtocolIndex ProtocolListIndex(CBytes block)
{
    // The role byte differs by code: Modbus RTU/ASCII read offset 44 and DF1 offset 310, where 1
    // means slave; Modbus TCP reads offset 310, where any nonzero value means client. So a TCP
    // block with 1 there is a client, a DF1 block a slave. Codes without a case, DeviceNetMaster
    // included, give None.
    switch (le16(block, 6)) {
    case ProductCode::ModbusRtu:
    case ProductCode::ModbusAscii:
        return block[44] == 1 ? ProtocolIndex::ModbusSlave : ProtocolIndex::ModbusMaster;
    case ProductCode::Df1:
        return block[310] == 1 ? ProtocolIndex::Df1Slave : ProtocolIndex::Df1Master;
    case ProductCode::ProfibusProxy: return ProtocolIndex::ProfibusProxy;
    case ProductCode::ProfibusSlave: return ProtocolIndex::ProfibusSlave;
    case ProductCode::ModbusTcp:
        return block[310] != 0 ? ProtocolIndex::ModbusTcpClient : ProtocolIndex::ModbusTcpServer;
    case ProductCode::DeviceNetSlave: return ProtocolIndex::DeviceNetSlave;
    default: return ProtocolIndex::None;
    }
}

std::uint16_t parameterRecordSize(std::uint16_t code)
{
    switch (code) {
    case ProductCode::ModbusRtu:
    case ProductCode::ModbusAscii: return 219;
    case ProductCode::ProfibusProxy: return 414;
    case ProductCode::ProfibusSlave: return 10;
    case ProductCode::DeviceNetSlave: return 19;
    // DF1, Modbus TCP, the radios and any unknown code all land here at 430.
    default: return 430;
    }
}

} // namespace sv
