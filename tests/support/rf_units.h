/*
 * Builds the inputs of RF unit tests from a short spec: unitInput fills a header, station port
 * block and descriptor for one remote unit, and device builds a data node device with a single
 * one-item module. unitInput writes the radio fields first, then the protocol code with that
 * protocol's default record and mapping, then the description, the control node flag and the
 * descriptor's protocol, so station and descriptor name the same protocol.
 */
#pragma once
// Units of an RF network as the radio unit dialog leaves them, for tests.

#include <cstdint>
#include <string>

#include "model/defaults.h"
#include "rf/rf_editing.h"

namespace sv::test {

struct UnitSpec {
    std::uint8_t address = 2;
    std::uint16_t protocol = ProductCode::ModbusRtu;
    bool modbusSlave = false;   // Modbus: slave; Modbus TCP: client when false
    bool controlNode = false;
    std::uint16_t radioKind = ProductCode::Wit2410;
    std::string description = "Remote";
};

inline RfUnitInput unitInput(const UnitSpec& s)
{
    RfUnitInput in;
    // The radio kind goes both into the unit header and into its radio sub-block, with the same
    // value in each.
    putLe16(in.header, UnitHeaderOff::RadioKind, s.radioKind);
    putLe16(in.header, UnitHeaderOff::Radio + RadioOff::Kind, s.radioKind);
    in.header[UnitHeaderOff::Radio + RadioOff::Role] = RadioRoleRemote;
    in.header[UnitHeaderOff::Radio + RadioOff::Address] = s.address;
    // These are the regions of the station port block, at fixed offsets and sizes, that the
    // protocol defaults below fill.
    Bytes record = Bytes(in.station).subspan(PortBlockOff::Record, PortBlockOff::RecordRoom);
    Bytes mapping = Bytes(in.station).subspan(PortBlockOff::Mapping, PortBlockOff::MappingSize);
    putLe16(in.station, PortBlockOff::Protocol, s.protocol);
    switch (s.protocol) {
    case ProductCode::ModbusRtu:
    case ProductCode::ModbusAscii:
        defaultModbusParams(record, s.modbusSlave);
        // RTU and ASCII share one defaults routine, so the record's protocol field is set
        // afterwards to the code actually chosen.
        putLe16(record, ModbusOff::Protocol, s.protocol);
        defaultMappingSetup(mapping);
        break;
    case ProductCode::ModbusTcp:
        defaultModbusTcpParams(record, !s.modbusSlave);
        defaultMappingSetup(mapping);
        break;
    case ProductCode::ProfibusSlave: defaultProfibusSlaveParams(record); break;
    case ProductCode::ProfibusProxy: defaultProfibusProxyParams(record); break;
    case ProductCode::DeviceNetSlave: defaultDeviceNetSlaveParams(record); break;
    // Any other protocol keeps the default record and mapping and gets only its code and
    // description.
    default: break;
    }
    putText(in.station, PortBlockOff::Description, PortBlockOff::DescriptionWidth, s.description);
    if (s.controlNode)
        putLe16(in.station, StationOff::ControlNodeFlag, ControlNodeBit);
    putLe16(in.descriptor, DescriptorOff::Protocol, s.protocol);
    return in;
}

// A device of a data node with one module of one item.
inline MapDevice device(std::uint8_t address, std::uint16_t protocol, std::uint8_t slaveId, bool output = false,
                        std::uint16_t first = 40, std::uint16_t count = 10)
{
    MapDevice d;
    d.setName("Device");
    d.setPort(address);
    d.setProtocol(protocol);
    d.setSlaveId(slaveId);
    MapModule m;
    m.setName("New Module");
    m.setMarker(ModuleMarkerModbus);
    m.setItemCount(1);
    MapItem item = m.item(0);
    // A word item of register type 4 from `first` for `count` registers (40 and 10 by default)
    // with change of state 1; `output` picks its direction.
    item.setType(output, ItemUnit::Words);
    item.setRegisterType(4);
    item.setFirst(first);
    item.setCount(count);
    item.setChangeOfState(1);
    d.modules.push_back(m);
    return d;
}

} // namespace sv::test
