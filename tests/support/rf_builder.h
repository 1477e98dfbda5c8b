/*
 * Assembles an RfNetwork for tests. makeModule and makeDevice fill map modules and devices from
 * plain specs. RfBuilder writes units into successive slots of net.units, marks control nodes and
 * attaches devices to them. A device can be added only after control has run on that unit, because
 * control creates the device list that add dereferences.
 */
#pragma once
// Builds small RF networks for the data map tests: units by radio address and
// protocol, control nodes, and devices made of items.

#include <cstdint>
#include <string_view>
#include <vector>

#include "model/device_list.h"
#include "rf/rf_network.h"

namespace sv::test {

// The defaults describe a single input item in Words, with data type 4, starting at 1, with change
// of state 1.
struct ItemSpec {
    bool output = false;
    ItemUnit unit = ItemUnit::Words;
    std::uint8_t dataType = 4;
    std::uint16_t first = 1;
    std::uint16_t count = 1;
    std::uint8_t bit = 0;
    std::uint8_t startOffset = 0;
    std::uint16_t cos = 1;
};

inline MapModule makeModule(const std::vector<ItemSpec>& items)
{
    MapModule m;
    m.setName("New Module");
    m.setMarker(ModuleMarkerModbus);
    // Specs past MaxItems are not written into the module.
    for (std::size_t k = 0; k < items.size() && k < MaxItems; ++k) {
        const ItemSpec& s = items[k];
        MapItem it = m.item(k);
        it.setType(s.output, s.unit);
        it.setRegisterType(s.dataType);
        it.setFirst(s.first);
        it.setCount(s.count);
        it.setBitNumber(s.bit);
        it.setFirstOffset(s.startOffset);
        it.setChangeOfState(s.cos);
    }
    m.setItemCount(static_cast<std::uint8_t>(items.size()));
    return m;
}

// The address goes into the device's port field, and mode and order default to 0.
inline MapDevice makeDevice(std::uint8_t address, std::uint16_t protocol, std::uint8_t slaveId,
                            std::vector<MapModule> modules, std::uint8_t mode = 0, std::uint8_t order = 0)
{
    MapDevice d;
    d.setName("Device");
    d.setPort(address);
    d.setProtocol(protocol);
    d.setSlaveId(slaveId);
    d.setMappingMode(mode);
    d.setMappingOrder(order);
    d.modules = std::move(modules);
    return d;
}

class RfBuilder {
public:
    // Unit 0 is the base; each call takes the next slot. Summaries follow at once.
    std::size_t unit(std::uint8_t address, std::uint16_t protocol, std::string_view description = "",
                     std::uint8_t role = 0)
    {
        // next_ advances before the fields are written and unitCount follows it. After three
        // calls, unitCount is 3 and the units sit at slots 0, 1 and 2.
        const std::size_t i = next_++;
        RfUnit& u = net.units[i];
        putLe16(u.header, UnitHeaderOff::RadioKind, ProductCode::Wit2410);
        u.setRadio(RadioOff::Address, address);
        putLe16(u.station, PortBlockOff::Protocol, protocol);
        putText(u.station, PortBlockOff::Description, PortBlockOff::DescriptionWidth, description);
        // role sets the Modbus slave flag and the TCP client flag to the same byte.
        u.station[StationOff::ModbusSlaveFlag] = role;
        u.station[StationOff::TcpClientFlag] = role;
        net.unitCount = next_;
        // Summaries are rebuilt after every unit, so the network is usable between calls and not
        // only at the end.
        net.RebuildSummaries();
        return i;
    }

    // The "Use as Network Control Module" flag and the register setup.
    RfBuilder& control(std::size_t i, std::uint8_t slaveId = 1, std::uint16_t inputRegister = 0,
                       std::uint16_t outputRegister = 0)
    {
        RfUnit& u = net.units[i];
        // The flag is written as a 16-bit little-endian value holding ControlNodeBit.
        putLe16(u.station, StationOff::ControlNodeFlag, ControlNodeBit);
        u.station[StationOff::ControlSlaveId] = slaveId;
        putLe16(u.station, StationOff::ControlInputRegister, inputRegister);
        putLe16(u.station, StationOff::ControlOutputRegister, outputRegister);
        // An existing device list is kept, so calling control twice does not drop devices already
        // added.
        if (!u.devices)
            u.devices.emplace();
        return *this;
    }

    RfBuilder& add(std::size_t control, MapDevice d)
    {
        // Devices are appended in call order. control is the index that unit returned.
        net.units[control].devices->devices.push_back(std::move(d));
        return *this;
    }

    RfNetwork net;

private:
    std::size_t next_ = 0;
};

} // namespace sv::test
