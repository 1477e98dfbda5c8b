/*
 * Holds the radio unit dialog's rules that need no widget: which protocol rows are listed, which
 * radio and label a unit gets, and how each port dialog reads from and writes back into an
 * RfUnitInput. The unit* readers build a dialog's data from the station block, descriptor, option
 * word and proxy modules. The take* writers store the result back and then copy the port block's
 * protocol code into the station's protocol word; the DeviceNet and Profibus writers also set the
 * control node flag (1 for the slaves, 0 for the proxy). ApplyUnitChoices runs protocol defaults,
 * radio defaults and the description in that order, and unitChanged compares the five parts of two
 * units.
 */
#include "rf/unit_rules.h"

#include <algorithm>

#include "model/defaults.h"
#include "rf/radio_rules.h"

namespace sv {

namespace {

// A view of RecordRoom bytes starting at PortBlockOff::Record, so writes through it land in the
// station block itself.
Bytes portBlock(StationBlock& station)
{
    return Bytes(station).subspan(PortBlockOff::Record, PortBlockOff::RecordRoom);
}

// The station's protocol code follows the code the dialog left in the port block.
void takePortCode(StationBlock& station)
{
    // applyProtocolDefaults writes the code into this first record word as well, so after any
    // take* call the station's protocol word and the record's code agree.
    putLe16(station, PortBlockOff::Protocol, le16(station, PortBlockOff::Record));
}

void setControlNodeFlag(StationBlock& station, std::uint16_t value)
{
    putLe16(station, StationOff::ControlNodeFlag, value);
}

// The entry that routes every slave id to the base's own port: ids 1..250, radio 1, address 1, mode 3.
void firstRoute(Bytes entry)
{
    entry[SerialRouteOff::FirstId] = 1;
    entry[SerialRouteOff::IdCount] = 250;
    entry[SerialRouteOff::RadioId] = 1;
    entry[SerialRouteOff::Address] = 1;
    putLe16(entry, SerialRouteOff::Mode, 3);
}

// Per protocol, the product code a fresh station block starts with and the ControlNodeFlag it
// gets.
struct ProtocolDefaults {
    std::uint16_t code;
    std::uint16_t controlNode;
};

// Both Modbus serial entries start as RTU, though protocolMatchesCode also accepts ASCII. Indexes
// the list does not offer give code 0 and flag 0.
ProtocolDefaults defaultsOf(ProtocolIndex index)
{
    switch (index) {
    case ProtocolIndex::DeviceNetSlave: return {ProductCode::DeviceNetSlave, 1};
    case ProtocolIndex::ModbusMaster:
    case ProtocolIndex::ModbusSlave: return {ProductCode::ModbusRtu, 0};
    case ProtocolIndex::ModbusTcpClient:
    case ProtocolIndex::ModbusTcpServer: return {ProductCode::ModbusTcp, 0};
    case ProtocolIndex::ProfibusProxy: return {ProductCode::ProfibusProxy, 0};
    case ProtocolIndex::ProfibusSlave: return {ProductCode::ProfibusSlave, 1};
    default: return {0, 0};
    }
}

} // namespace

// Linear search of UnitProtocols: ModbusSlave gives row 3, and Df1Master gives -1.
int unitProtocolRow(ProtocolIndex index)
{
    const auto at = std::find(UnitProtocols.begin(), UnitProtocols.end(), index);
    return at == UnitProtocols.end() ? -1 : static_cast<int>(at - UnitProtocols.begin());
}

// Any other base kind, including 0 when the network has no base yet, gives the Wit2410 index.
ProtocolIndex unitRadioIndex(std::uint16_t baseRadioKind)
{
    return baseRadioKind == ProductCode::Ac5124c ? ProtocolIndex::Ac5124cRadio : ProtocolIndex::Wit2410Radio;
}

// Inverse of unitRadioIndex for the two radio entries. Any other index gives 0, which
// applyRadioDefaults then writes as the kind.
std::uint16_t radioKindOf(ProtocolIndex radio)
{
    switch (radio) {
    case ProtocolIndex::Wit2410Radio: return ProductCode::Wit2410;
    case ProtocolIndex::Ac5124cRadio: return ProductCode::Ac5124c;
    default: return 0;
    }
}

std::string unitRadioText(std::uint16_t baseRadioKind, const UnitHeaderBlock& header)
{
    // The role comes from the unit's own header; the base kind only picks the wording.
    const bool base = unitRole(header) == RadioRoleBase;
    if (baseRadioKind == ProductCode::Ac5124c)
        return base ? "AC5124C Base Station" : "AC5124C Remote Station";
    return base ? "Radio Base Station" : "Radio Remote Station";
}

// Both Modbus serial entries accept RTU and ASCII, and both TCP entries accept the TCP code. So
// switching master to slave, or client to server, keeps the parameters. Unlisted indexes return
// true, so a DF1 unit is never reset to defaults.
bool protocolMatchesCode(ProtocolIndex index, std::uint16_t code)
{
    switch (index) {
    case ProtocolIndex::None: return code == 0;
    case ProtocolIndex::DeviceNetSlave: return code == ProductCode::DeviceNetSlave;
    case ProtocolIndex::ModbusMaster:
    case ProtocolIndex::ModbusSlave: return code == ProductCode::ModbusRtu || code == ProductCode::ModbusAscii;
    case ProtocolIndex::ModbusTcpClient:
    case ProtocolIndex::ModbusTcpServer: return code == ProductCode::ModbusTcp;
    case ProtocolIndex::ProfibusProxy: return code == ProductCode::ProfibusProxy;
    case ProtocolIndex::ProfibusSlave: return code == ProductCode::ProfibusSlave;
    default: return true;
    }
}

UnitPortDialog unitPortDialog(ProtocolIndex index)
{
    switch (index) {
    // DF1 has a dialog although UnitProtocols does not list it, so a DF1 unit read from a file can
    // still be configured.
    case ProtocolIndex::Df1Master: return UnitPortDialog::Df1;
    case ProtocolIndex::DeviceNetSlave: return UnitPortDialog::DeviceNetSlave;
    case ProtocolIndex::ModbusMaster:
    case ProtocolIndex::ModbusSlave: return UnitPortDialog::Modbus;
    case ProtocolIndex::ModbusTcpClient:
    case ProtocolIndex::ModbusTcpServer: return UnitPortDialog::ModbusTcp;
    case ProtocolIndex::ProfibusProxy: return UnitPortDialog::ProfibusProxy;
    case ProtocolIndex::ProfibusSlave: return UnitPortDialog::ProfibusSlave;
    default: return UnitPortDialog::None;
    }
}

Df1PortData unitDf1Port(const RfUnitInput& unit) { return ReadDf1Port(unit.station); }

void takeDf1Port(RfUnitInput& unit, const Df1PortData& port)
{
    WriteDf1Port(unit.station, port);
    takePortCode(unit.station);
}

ModbusPortData unitModbusPort(const RfUnitInput& unit) { return ReadModbusPort(unit.station); }

void takeModbusPort(RfUnitInput& unit, const ModbusPortData& port)
{
    WriteModbusPort(unit.station, port);
    takePortCode(unit.station);
}

ModbusTcpPortData unitModbusTcpPort(const RfUnitInput& unit, ProtocolIndex index)
{
    ModbusTcpPortData port = ReadModbusTcpPort(unit.station, unit.descriptor);
    // Client and server share one code, so their parameters are kept across a switch. Overwriting
    // the client byte here lets the dialog show the role just chosen.
    port.record[TcpOff::Client] = index == ProtocolIndex::ModbusTcpClient ? 1 : 0;
    return port;
}

void takeModbusTcpPort(RfUnitInput& unit, const ModbusTcpPortData& port)
{
    WriteModbusTcpPort(unit.station, unit.descriptor, port);
    takePortCode(unit.station);
}

DeviceNetSlavePortData unitDeviceNetSlavePort(const RfUnitInput& unit)
{
    return ReadDeviceNetSlavePort(unit.station, unit.descriptor);
}

void takeDeviceNetSlavePort(RfUnitInput& unit, const DeviceNetSlavePortData& port)
{
    WriteDeviceNetSlavePort(unit.station, unit.descriptor, port);
    takePortCode(unit.station);
    // Matches the flag defaultsOf gives a fresh DeviceNet slave.
    setControlNodeFlag(unit.station, 1);
}

ProfibusSlavePortData unitProfibusSlavePort(const RfUnitInput& unit)
{
    ProfibusSlavePortData d;
    // Copies d.record.size() bytes from PortBlockOff::Record, so that record must fit in the
    // station block after that offset.
    std::copy_n(unit.station.begin() + PortBlockOff::Record, d.record.size(), d.record.begin());
    d.setupWord = le16(unit.station, PortBlockOff::Mapping);
    d.wordMode = unit.optionWord;
    d.descriptor = unit.descriptor;
    return d;
}

void takeProfibusSlavePort(RfUnitInput& unit, const ProfibusSlavePortData& port)
{
    std::copy(port.record.begin(), port.record.end(), unit.station.begin() + PortBlockOff::Record);
    putLe16(unit.station, PortBlockOff::Mapping, port.setupWord);
    unit.optionWord = port.wordMode;
    unit.descriptor = port.descriptor;
    takePortCode(unit.station);
    setControlNodeFlag(unit.station, 1);
}

ProfibusProxyPortData unitProfibusProxyPort(const RfUnitInput& unit)
{
    ProfibusProxyPortData d;
    std::copy_n(unit.station.begin() + PortBlockOff::Record, d.record.size(), d.record.begin());
    d.setupWord = le16(unit.station, PortBlockOff::Mapping);
    d.wordMode = unit.optionWord;
    d.descriptor = unit.descriptor;
    // A stored module list is copied whole. Otherwise a device is built from the station's proxy
    // address byte, the record's protocol word and the unit's radio address.
    if (unit.proxyModules) {
        d.device = *unit.proxyModules;
    } else {
        d.device.setSlaveId(unit.station[StationOff::ProxyAddress]);
        d.device.setProtocol(le16(unit.station, PortBlockOff::Record));
        d.device.setPort(unitRadioAddress(unit.header));
    }
    return d;
}

void takeProfibusProxyPort(RfUnitInput& unit, const ProfibusProxyPortData& port)
{
    std::copy(port.record.begin(), port.record.end(), unit.station.begin() + PortBlockOff::Record);
    putLe16(unit.station, PortBlockOff::Mapping, port.setupWord);
    unit.optionWord = port.wordMode;
    unit.descriptor = port.descriptor;
    takePortCode(unit.station);
    setControlNodeFlag(unit.station, 0);
    // An empty selection leaves the unit with no proxy modules at all, not an empty list.
    if (port.device.modules.empty())
        unit.proxyModules.reset();
    else
        unit.proxyModules = port.device;
}

// Parameters are kept when the station's code already fits the entry. Otherwise the station block
// and descriptor are zeroed, the code is written at Protocol, at the record start and in the
// descriptor, and the per-protocol defaults follow. Example: a base switched from DeviceNet to
// Modbus Master gets the RTU code, base Modbus defaults, and one route covering ids 1..250.
void applyProtocolDefaults(RfUnitInput& unit, ProtocolIndex index)
{
    if (!protocolMatchesCode(index, le16(unit.station, PortBlockOff::Protocol))) {
        const ProtocolDefaults d = defaultsOf(index);
        const bool base = unitRole(unit.header) == RadioRoleBase;
        unit.station.fill(0);
        putLe16(unit.station, PortBlockOff::Protocol, d.code);
        Bytes port = portBlock(unit.station);
        putLe16(port, 0, d.code);
        switch (index) {
        case ProtocolIndex::DeviceNetSlave: defaultDeviceNetSlaveParams(port); break;
        case ProtocolIndex::ModbusMaster:
        case ProtocolIndex::ModbusSlave:
            // The role decides, not the entry: a base's port answers the network's slave ids.
            defaultModbusParams(port, base);
            // A remote's Modbus port gets no route; its route count stays 0 from the clearing.
            if (base) {
                port[ModbusOff::RouteCount] = 1;
                firstRoute(port.subspan(ModbusOff::Routes, SerialRouteOff::Size));
            }
            break;
        case ProtocolIndex::ModbusTcpClient:
        // The flag passed is true for a remote.
        case ProtocolIndex::ModbusTcpServer: defaultModbusTcpParams(port, !base); break;
        case ProtocolIndex::ProfibusProxy:
            port[ProxyOff::Address] = 2;
            port[ProxyOff::BaudCode] = 7;
            break;
        case ProtocolIndex::ProfibusSlave:
            port[PbSlaveOff::Address] = 2;
            port[PbSlaveOff::Byte255] = 255;
            break;
        default: break;
        }
        // 1 for DeviceNet and Profibus slaves, 0 for every other entry.
        setControlNodeFlag(unit.station, d.controlNode);
        unit.optionWord = 0;
        unit.descriptor.fill(0);
        putLe16(unit.descriptor, DescriptorOff::Protocol, d.code);
    }
    // Runs whether or not the parameters were kept. In ApplyUnitChoices this reads the header
    // before applyRadioDefaults has changed it.
    if (index == ProtocolIndex::ProfibusProxy && unit.proxyModules && !unit.proxyModules->modules.empty())
        unit.proxyModules->setPort(unitRadioAddress(unit.header));
}

void applyRadioDefaults(UnitHeaderBlock& header, ProtocolIndex radio, std::uint16_t baseRadioKind,
                        const std::bitset<256>& addressMap)
{
    const std::uint16_t kind = radioKindOf(radio);
    // The same radio kind keeps the whole header, including the role and address.
    if (le16(header, UnitHeaderOff::RadioKind) == kind)
        return;
    // Another kind rebuilds it. A kind of 0 (from an index that is not a radio) is written as
    // well.
    header.fill(0);
    putLe16(header, UnitHeaderOff::RadioKind, kind);
    putLe16(header, UnitHeaderOff::Radio + RadioOff::Kind, kind);
    auto set = [&header](std::size_t off, std::uint8_t v) { header[UnitHeaderOff::Radio + off] = v; };
    // Band, hopping pattern and mode and range optimization stay 0 from the clearing.
    if (baseRadioKind != 0) {
        set(RadioOff::Role, RadioRoleRemote);
        set(RadioOff::Address, lowestFreeRadioAddress(addressMap));
    } else {
        set(RadioOff::Role, RadioRoleBase);
        set(RadioOff::Address, 1);
        set(RadioOff::Remotes, 1);
    }
}

void setStationDescription(StationBlock& station, std::string_view text)
{
    putText(station, PortBlockOff::Description, PortBlockOff::DescriptionWidth, text);
}

// Order matters: the protocol step reads the role and radio address from the header before the
// radio step may reset it.
void ApplyUnitChoices(RfUnitInput& unit, const UnitChoices& choices, const std::bitset<256>& addressMap)
{
    applyProtocolDefaults(unit, choices.protocol);
    applyRadioDefaults(unit.header, choices.radio, choices.baseRadioKind, addressMap);
    setStationDescription(unit.station, choices.description);
}

bool unitChanged(const RfUnitInput& given, const RfUnitInput& now)
{
    // A unit that gained or lost its proxy modules counts as changed, as does any byte of the
    // three blocks.
    return given.header != now.header || given.station != now.station || given.descriptor != now.descriptor ||
           given.optionWord != now.optionWord || given.proxyModules != now.proxyModules;
}

} // namespace sv
