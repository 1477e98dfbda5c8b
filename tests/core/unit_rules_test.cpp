// The rules of the "Configure Radio Unit" dialog: the protocol list, the
// defaults of a newly chosen protocol by role, the radio defaults, and what a
// port dialog's OK writes into the unit.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "model/defaults.h"
#include "model/project_header.h"
#include "rf/unit_rules.h"

using namespace sv;

namespace {

// Wit2410 radio header with the given role and radio address; the radio kind is written both at
// RadioKind and inside the radio record.
RfUnitInput unitWithRole(std::uint8_t role, std::uint8_t address = 5)
{
    RfUnitInput u;
    putLe16(u.header, UnitHeaderOff::RadioKind, ProductCode::Wit2410);
    putLe16(u.header, UnitHeaderOff::Radio + RadioOff::Kind, ProductCode::Wit2410);
    u.header[UnitHeaderOff::Radio + RadioOff::Role] = role;
    u.header[UnitHeaderOff::Radio + RadioOff::Address] = address;
    return u;
}

// Reads the port record, which sits inside the station block at PortBlockOff::Record; `port16`
// reads a little-endian word there.
std::uint8_t port(const RfUnitInput& u, std::size_t off) { return u.station[PortBlockOff::Record + off]; }
std::uint16_t port16(const RfUnitInput& u, std::size_t off) { return le16(u.station, PortBlockOff::Record + off); }

} // namespace

// The protocol list has eight rows in this order. Neither DF1 entry has a row (-1). A DF1 master
// still gets its port dialog, and a DF1 slave gets none.
TEST(UnitRules, ProtocolListOrderAndUnlistedDf1)
{
    const ProtocolIndex order[] = {ProtocolIndex::None,          ProtocolIndex::DeviceNetSlave,  ProtocolIndex::ModbusMaster,
                                   ProtocolIndex::ModbusSlave,   ProtocolIndex::ModbusTcpClient, ProtocolIndex::ModbusTcpServer,
                                   ProtocolIndex::ProfibusSlave, ProtocolIndex::ProfibusProxy};
    for (int row = 0; row < 8; ++row)
        EXPECT_EQ(unitProtocolRow(order[row]), row);
    EXPECT_EQ(unitProtocolRow(ProtocolIndex::Df1Master), -1);
    EXPECT_EQ(unitProtocolRow(ProtocolIndex::Df1Slave), -1);
    // A DF1 unit read from a file still opens the DF1 dialog.
    EXPECT_EQ(unitPortDialog(ProtocolIndex::Df1Master), UnitPortDialog::Df1);
    EXPECT_EQ(unitPortDialog(ProtocolIndex::Df1Slave), UnitPortDialog::None);
}

// Ac5124c maps to its own radio entry; Wit2410 and code 0 both map to Wit2410Radio. A
// default-built header (`fresh`) reads as a remote, and the non-AC5124C texts omit the product
// name.
TEST(UnitRules, RadioIndexAndText)
{
    const RfUnitInput base = unitWithRole(RadioRoleBase), remote = unitWithRole(RadioRoleRemote), fresh;
    EXPECT_EQ(unitRadioIndex(ProductCode::Ac5124c), ProtocolIndex::Ac5124cRadio);
    EXPECT_EQ(unitRadioIndex(ProductCode::Wit2410), ProtocolIndex::Wit2410Radio);
    EXPECT_EQ(unitRadioIndex(0), ProtocolIndex::Wit2410Radio);
    EXPECT_EQ(unitRadioText(ProductCode::Ac5124c, base.header), "AC5124C Base Station");
    EXPECT_EQ(unitRadioText(ProductCode::Ac5124c, fresh.header), "AC5124C Remote Station");
    EXPECT_EQ(unitRadioText(ProductCode::Wit2410, base.header), "Radio Base Station");
    EXPECT_EQ(unitRadioText(0, remote.header), "Radio Remote Station");
}

// `match` means applyProtocolDefaults left station, descriptor and option word alone because the
// stored code already fits the entry. Modbus master or slave accept ASCII or RTU but not TCP. The
// proxy does not accept the slave code. None fits only code 0. Both DF1 entries keep any code.
TEST(UnitRules, MatchingCodeKeepsTheStation)
{
    struct Case {
        ProtocolIndex index;
        std::uint16_t code;
        bool match;
    };
    const Case cases[] = {
        {ProtocolIndex::ModbusMaster, ProductCode::ModbusAscii, true},
        {ProtocolIndex::ModbusSlave, ProductCode::ModbusRtu, true},
        {ProtocolIndex::ModbusMaster, ProductCode::ModbusTcp, false},
        {ProtocolIndex::ModbusTcpServer, ProductCode::ModbusTcp, true},
        {ProtocolIndex::DeviceNetSlave, ProductCode::DeviceNetSlave, true},
        {ProtocolIndex::ProfibusProxy, ProductCode::ProfibusSlave, false},
        {ProtocolIndex::ProfibusSlave, ProductCode::ProfibusSlave, true},
        {ProtocolIndex::None, 0, true},
        {ProtocolIndex::None, ProductCode::ModbusRtu, false},
        {ProtocolIndex::Df1Master, ProductCode::Df1, true}, // not in the list: never replaced
        {ProtocolIndex::Df1Slave, 0, true},
    };
    for (const Case& c : cases) {
        RfUnitInput u = unitWithRole(RadioRoleRemote);
        putLe16(u.station, PortBlockOff::Protocol, c.code);
        // Marker bytes in station, option word and descriptor, so any rewrite shows in the
        // comparison below.
        u.station[300] = 0x5A;
        u.optionWord = NodeOptionWordData;
        u.descriptor[10] = 7;
        const RfUnitInput before = u;
        applyProtocolDefaults(u, c.index);
        EXPECT_EQ(u.station == before.station && u.descriptor == before.descriptor && u.optionWord == before.optionWord,
                  c.match)
            << int(c.index) << " code " << c.code;
    }
}

// The port values come from the unit's radio role, whichever entry was picked. Master and slave
// entries give the same record, and so do client and server.
TEST(UnitRules, ModbusAndTcpDefaultsFollowTheRoleNotTheEntry)
{
    for (const ProtocolIndex index : {ProtocolIndex::ModbusMaster, ProtocolIndex::ModbusSlave}) {
        RfUnitInput base = unitWithRole(RadioRoleBase), remote = unitWithRole(RadioRoleRemote);
        // Set so the check below shows that the Modbus defaults clear the control-node flag.
        base.station[StationOff::ControlNodeFlag] = 1;
        applyProtocolDefaults(base, index);
        applyProtocolDefaults(remote, index);
        for (const RfUnitInput* u : {&base, &remote}) {
            EXPECT_EQ(le16(u->station, PortBlockOff::Protocol), ProductCode::ModbusRtu);
            EXPECT_EQ(port16(*u, 0), ProductCode::ModbusRtu);
            EXPECT_EQ(port(*u, ModbusOff::DataBits), 8);
            EXPECT_EQ(port(*u, ModbusOff::Parity), 1);
            EXPECT_EQ(le32(u->station, PortBlockOff::Record + ModbusOff::BaudRate), 9600u);
            EXPECT_EQ(le32(u->station, PortBlockOff::Record + ModbusOff::Turnaround), 10u);
            EXPECT_EQ(port(*u, ModbusOff::AlwaysOne), 1);
            EXPECT_EQ(port16(*u, ModbusOff::Timeout), 1000);
            EXPECT_EQ(le16(u->station, StationOff::ControlNodeFlag), 0);
            EXPECT_EQ(le16(u->descriptor, 0), ProductCode::ModbusRtu);
        }
        // Base: slave 1 and one route entry {1, 250, 1, 1, 3, 0}; a remote gets slave 0 and no
        // routes.
        EXPECT_EQ(port(base, ModbusOff::Slave), 1);
        EXPECT_EQ(port(base, ModbusOff::RouteCount), 1);
        const std::uint8_t entry[6] = {1, 250, 1, 1, 3, 0};
        for (std::size_t i = 0; i < 6; ++i)
            EXPECT_EQ(port(base, ModbusOff::Routes + i), entry[i]);
        EXPECT_EQ(port(remote, ModbusOff::Slave), 0);
        EXPECT_EQ(port(remote, ModbusOff::RouteCount), 0);
        EXPECT_EQ(port(remote, ModbusOff::Routes), 0);
    }
    for (const ProtocolIndex index : {ProtocolIndex::ModbusTcpClient, ProtocolIndex::ModbusTcpServer}) {
        RfUnitInput base = unitWithRole(RadioRoleBase), remote = unitWithRole(RadioRoleRemote);
        applyProtocolDefaults(base, index);
        applyProtocolDefaults(remote, index);
        for (const RfUnitInput* u : {&base, &remote}) {
            EXPECT_EQ(le16(u->station, PortBlockOff::Protocol), ProductCode::ModbusTcp);
            EXPECT_EQ(port(*u, TcpOff::IpAddress), 192);
            EXPECT_EQ(port(*u, TcpOff::IpAddress + 3), 1);
            EXPECT_EQ(port(*u, TcpOff::SubnetMask + 2), 255);
            EXPECT_EQ(port(*u, TcpOff::SubnetMask + 3), 0);
            EXPECT_EQ(port16(*u, TcpOff::NoActivity), 0);
            EXPECT_EQ(port16(*u, TcpOff::Response), 500);
        }
        // On TCP a base gets Client 0 and one route, a remote Client 1 and no routes.
        EXPECT_EQ(port(base, TcpOff::Client), 0);
        EXPECT_EQ(port(base, TcpOff::RouteCount), 1);
        EXPECT_EQ(port(base, TcpOff::Routes + 1), 250);
        EXPECT_EQ(port(base, TcpOff::Routes + 4), 3);
        EXPECT_EQ(port(remote, TcpOff::Client), 1);
        EXPECT_EQ(port(remote, TcpOff::RouteCount), 0);
    }
}

// Each case replaces a DF1 port. DeviceNet slave and Profibus slave end with the control-node flag
// at 1; the proxy and None end with it at 0.
TEST(UnitRules, SlaveAndProxyDefaultsSetOrClearTheControlNode)
{
    struct Case {
        ProtocolIndex index;
        std::uint16_t code;
        std::uint16_t controlNode;
        // Expected bytes of the new port record, as offset and value pairs.
        std::vector<std::pair<std::size_t, std::uint8_t>> bytes; // port block offset, value
    };
    const Case cases[] = {
        {ProtocolIndex::DeviceNetSlave, ProductCode::DeviceNetSlave, 1, {{2, 11}, {3, 0}, {4, 2}, {5, 2}, {6, 8}, {8, 8}}},
        {ProtocolIndex::ProfibusProxy, ProductCode::ProfibusProxy, 0, {{2, 0}, {4, 2}, {5, 7}, {6, 0}, {8, 0}}},
        {ProtocolIndex::ProfibusSlave, ProductCode::ProfibusSlave, 1, {{2, 0}, {4, 2}, {5, 255}, {6, 0}}},
        {ProtocolIndex::None, 0, 0, {{0, 0}, {2, 0}}},
    };
    for (const Case& c : cases) {
        RfUnitInput u = unitWithRole(RadioRoleRemote);
        putLe16(u.station, PortBlockOff::Protocol, ProductCode::Df1);
        putLe16(u.station, PortBlockOff::Record, ProductCode::Df1);
        // Start with the flag opposite to the expected one, so each case proves a write.
        u.station[StationOff::ControlNodeFlag] = c.controlNode ? 0 : 1;
        setStationDescription(u.station, "Old");
        u.optionWord = NodeOptionWordData;
        // Filled with 0xEE so the code written at descriptor offset 0 and the zero at offset 2 are
        // visible.
        u.descriptor.fill(0xEE);
        applyProtocolDefaults(u, c.index);
        EXPECT_EQ(le16(u.station, PortBlockOff::Protocol), c.code) << int(c.index);
        EXPECT_EQ(port16(u, 0), c.code);
        EXPECT_EQ(le16(u.station, StationOff::ControlNodeFlag), c.controlNode) << int(c.index);
        for (const auto& [off, v] : c.bytes)
            EXPECT_EQ(port(u, off), v) << int(c.index) << " +" << off;
        EXPECT_EQ(u.station[PortBlockOff::Description], 0); // cleared; the description is put back afterwards
        EXPECT_EQ(u.optionWord, 0);
        EXPECT_EQ(le16(u.descriptor, 0), c.code);
        EXPECT_EQ(u.descriptor[2], 0);
    }
}

// The stored code already fits the proxy, so the station stays as it is. Even so, each apply sets
// the module map's port to the radio address (9), but only once the map holds a module.
TEST(UnitRules, ProxyModulesFollowTheRadioAddressOnEveryApply)
{
    RfUnitInput u = unitWithRole(RadioRoleRemote, 9);
    putLe16(u.station, PortBlockOff::Protocol, ProductCode::ProfibusProxy);
    u.proxyModules = MapDevice{};
    u.proxyModules->setPort(4);
    applyProtocolDefaults(u, ProtocolIndex::ProfibusProxy);
    EXPECT_EQ(u.proxyModules->port(), 4); // no modules: left alone
    u.proxyModules->modules.resize(1);
    const StationBlock station = u.station;
    applyProtocolDefaults(u, ProtocolIndex::ProfibusProxy);
    EXPECT_EQ(u.proxyModules->port(), 9);
    EXPECT_EQ(u.station, station);
}

// A new Wit2410 header gets role remote and the lowest free address from 1: with 1 and 2 used, 3.
TEST(UnitRules, RadioDefaults)
{
    std::bitset<256> used;
    used.set(1).set(2);
    UnitHeaderBlock fresh{};
    applyRadioDefaults(fresh, ProtocolIndex::Wit2410Radio, ProductCode::Wit2410, used);
    EXPECT_EQ(le16(fresh, UnitHeaderOff::RadioKind), ProductCode::Wit2410);
    EXPECT_EQ(le16(fresh, UnitHeaderOff::Radio + RadioOff::Kind), ProductCode::Wit2410);
    EXPECT_EQ(unitRole(fresh), RadioRoleRemote);
    EXPECT_EQ(unitRadioAddress(fresh), 3);

    // The current radio code is 0 and AC5124C is chosen, so the header is rebuilt from zero. Here
    // it gets role base, address 1 although 1 is marked used, one remote and hop pattern 0.
    UnitHeaderBlock base{};
    base[200] = 0x77; // a header of another radio kind is cleared whole
    applyRadioDefaults(base, ProtocolIndex::Ac5124cRadio, 0, used);
    EXPECT_EQ(le16(base, UnitHeaderOff::RadioKind), ProductCode::Ac5124c);
    EXPECT_EQ(unitRole(base), RadioRoleBase);
    EXPECT_EQ(unitRadioAddress(base), 1);
    EXPECT_EQ(base[UnitHeaderOff::Radio + RadioOff::Remotes], 1);
    EXPECT_EQ(base[UnitHeaderOff::Radio + RadioOff::HopPattern], 0);
    EXPECT_EQ(base[200], 0);

    // Same radio kind: the header, with its band 3 and address 40, is left exactly as it was.
    RfUnitInput same = unitWithRole(RadioRoleRemote, 40);
    same.header[UnitHeaderOff::Radio + RadioOff::Band] = 3;
    const UnitHeaderBlock kept = same.header;
    applyRadioDefaults(same.header, ProtocolIndex::Wit2410Radio, ProductCode::Wit2410, used);
    EXPECT_EQ(same.header, kept);
}

// The defaults clear the description, so it is written afterwards and cut to 31 characters plus a
// zero in its 32-byte field. With no used addresses, the radio gets address 1.
TEST(UnitRules, ApplyChoicesCutsTheDescriptionAfterTheDefaults)
{
    RfUnitInput u;
    const std::string forty(40, 'd');
    ApplyUnitChoices(u, {ProtocolIndex::ProfibusSlave, ProtocolIndex::Wit2410Radio, ProductCode::Wit2410, forty}, {});
    EXPECT_EQ(getText(u.station, PortBlockOff::Description, 32), forty.substr(0, 31));
    EXPECT_EQ(u.station[PortBlockOff::Description + 31], 0);
    EXPECT_EQ(le16(u.station, PortBlockOff::Protocol), ProductCode::ProfibusSlave);
    EXPECT_EQ(unitRadioAddress(u.header), 1); // address 0 is never handed out
    // unitChanged also compares the proxy module map, so adding an empty one counts as a change.
    EXPECT_FALSE(unitChanged(u, u));
    RfUnitInput other = u;
    other.proxyModules = MapDevice{};
    EXPECT_TRUE(unitChanged(u, other));
}

// Each port dialog's result is written into the unit, with the side effects checked below.
TEST(UnitRules, PortDialogResultsAndTheirSideEffects)
{
    RfUnitInput u = unitWithRole(RadioRoleRemote);
    applyProtocolDefaults(u, ProtocolIndex::ModbusTcpClient);
    const RfUnitInput before = u;
    // The server entry hands the dialog a server without touching the unit.
    ModbusTcpPortData tcp = unitModbusTcpPort(u, ProtocolIndex::ModbusTcpServer);
    EXPECT_EQ(tcp.record[TcpOff::Client], 0);
    EXPECT_EQ(u.station, before.station);
    tcp.descriptor[3] = 9;
    takeModbusTcpPort(u, tcp);
    EXPECT_EQ(port(u, TcpOff::Client), 0);
    EXPECT_EQ(u.descriptor[3], 9);

    ModbusPortData mb{};
    defaultModbusParams(mb.record, false);
    putLe16(mb.record, ModbusOff::Protocol, ProductCode::ModbusAscii);
    // Flags 1 on a Modbus result sets the unit's control-node flag to 1, and the protocol code is
    // taken from the record (ASCII).
    mb.flags = 1;
    takeModbusPort(u, mb);
    EXPECT_EQ(le16(u.station, PortBlockOff::Protocol), ProductCode::ModbusAscii);
    EXPECT_EQ(le16(u.station, StationOff::ControlNodeFlag), 1);

    DeviceNetSlavePortData dn = OpenDeviceNetSlavePort({});
    u.station[StationOff::ControlNodeFlag] = 0;
    // Taking a DeviceNet slave port sets the control-node flag again and writes its code at
    // descriptor offset 0.
    takeDeviceNetSlavePort(u, dn);
    EXPECT_EQ(le16(u.station, PortBlockOff::Protocol), ProductCode::DeviceNetSlave);
    EXPECT_EQ(le16(u.station, StationOff::ControlNodeFlag), 1);
    EXPECT_EQ(le16(u.descriptor, 0), ProductCode::DeviceNetSlave);

    Df1PortData df1 = OpenDf1Port({}, ProjectKind::RfNetwork, false);
    takeDf1Port(u, df1);
    EXPECT_EQ(le16(u.station, PortBlockOff::Protocol), ProductCode::Df1);
    EXPECT_EQ(le16(u.descriptor, 0), ProductCode::DeviceNetSlave); // the DF1 dialog does not own it
}
