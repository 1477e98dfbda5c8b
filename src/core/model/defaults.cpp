/*
 * Writes default values into parameter and mapping records that the caller passes as byte spans,
 * each field at its named offset and in the width of its put call. No function clears the record
 * first, so bytes a function does not name keep whatever the caller left in them. A record that
 * must be fully defined therefore has to be zeroed, or otherwise filled, before one of these
 * functions runs.
 */
#include "defaults.h"

#include "protocols.h"
#include "records.h"

namespace sv {

// `slave` picks 1 or 0 for the Slave byte. Baud rate and turnaround are 32-bit little-endian
// values and the timeout is 16-bit. The route count starts at 0, so a fresh record lists no route
// entries.
void defaultModbusParams(Bytes r, bool slave)
{
    putLe16(r, ModbusOff::Protocol, ProductCode::ModbusRtu);
    r[ModbusOff::Slave] = slave ? 1 : 0;
    r[ModbusOff::DataBits] = 8;
    r[ModbusOff::Parity] = 1;
    putLe32(r, ModbusOff::BaudRate, 9600);
    putLe32(r, ModbusOff::Turnaround, 10);
    r[ModbusOff::AlwaysOne] = 1;
    putLe16(r, ModbusOff::Timeout, 1000);
    r[ModbusOff::RouteCount] = 0;
}

// Unlike the Modbus record, the slave byte is always 0 here, the station id starts at 1, and no
// AlwaysOne byte is written.
void defaultDf1Params(Bytes r)
{
    putLe16(r, Df1Off::Protocol, ProductCode::Df1);
    r[Df1Off::Slave] = 0;
    r[Df1Off::DataBits] = 8;
    r[Df1Off::Parity] = 1;
    r[Df1Off::PortType] = 1;
    putLe32(r, Df1Off::BaudRate, 9600);
    putLe32(r, Df1Off::Turnaround, 10);
    putLe16(r, Df1Off::Timeout, 1000);
    r[Df1Off::StationId] = 1;
    r[Df1Off::RouteCount] = 0;
}

void defaultModbusTcpParams(Bytes r, bool client)
{
    putLe16(r, TcpOff::Protocol, ProductCode::ModbusTcp);
    const std::uint8_t ip[4] = {192, 168, 1, 1};
    const std::uint8_t mask[4] = {255, 255, 255, 0};
    for (int i = 0; i < 4; ++i) {
        r[TcpOff::IpAddress + i] = ip[i];
        r[TcpOff::SubnetMask + i] = mask[i];
    }
    r[TcpOff::Client] = client ? 1 : 0;
    putLe16(r, TcpOff::NoActivity, 0);
    putLe16(r, TcpOff::Response, 500);
    if (client) {
        r[TcpOff::RouteCount] = 0;
    } else {
        // A server answers every slave id through one entry: ids 1..250, radio 1, address 1, mode 3.
        r[TcpOff::RouteCount] = 1;
        // Only the first 8 bytes of the route table are written. Any bytes after this one entry
        // stay as the caller left them.
        const std::uint8_t entry[8] = {0x01, 0xFA, 0x01, 0x01, 0x03, 0x00, 0x00, 0x00};
        for (int i = 0; i < 8; ++i)
            r[TcpOff::Routes + i] = entry[i];
    }
}

void defaultDeviceNetSlaveParams(Bytes r)
{
    putLe16(r, DnetOff::Protocol, ProductCode::DeviceNetSlave);
    putLe16(r, DnetOff::Word11, 11);
    r[DnetOff::Mac] = 2;
    r[DnetOff::Baud] = 2;
    putLe16(r, DnetOff::InputSize, 8);
    putLe16(r, DnetOff::OutputSize, 8);
}

void defaultProfibusSlaveParams(Bytes r)
{
    putLe16(r, PbSlaveOff::Protocol, ProductCode::ProfibusSlave);
    putLe16(r, PbSlaveOff::Word0, 0);
    r[PbSlaveOff::Address] = 2;
    r[PbSlaveOff::Byte255] = 255;
    putLe16(r, PbSlaveOff::BaudMask, 0);
    putLe16(r, PbSlaveOff::DiagSize, 0);
}

void defaultProfibusProxyParams(Bytes r)
{
    putLe16(r, ProxyOff::Protocol, ProductCode::ProfibusProxy);
    putLe16(r, ProxyOff::Word2, 2);
    r[ProxyOff::Address] = 2;
    r[ProxyOff::BaudCode] = 7;
    putLe16(r, ProxyOff::Ident, 0);
    r[ProxyOff::ParamLength] = 0;
    r[ProxyOff::ConfigLength] = 0;
}

void defaultMappingSetup(Bytes m)
{
    m[MappingOff::SlaveId] = 1;
    putLe16(m, MappingOff::InputRegister, 1000);
    putLe16(m, MappingOff::OutputRegister, 2000);
}

// Both file numbers are set to 0, so this record differs from the Modbus mapping only in having
// file words beside the element numbers.
void defaultDf1MappingSetup(Bytes m)
{
    m[Df1MappingOff::SlaveId] = 1;
    putLe16(m, Df1MappingOff::InputFile, 0);
    putLe16(m, Df1MappingOff::InputElement, 1000);
    putLe16(m, Df1MappingOff::OutputFile, 0);
    putLe16(m, Df1MappingOff::OutputElement, 2000);
}

} // namespace sv
