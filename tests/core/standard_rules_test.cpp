/*
 * Tests the standard-project protocol rules. ProtocolTableRow lists the entries a port's protocol
 * box offers, in display order, for a project kind and the protocol on the other port.
 * OfferedProtocols returns that row and, when the port's own protocol is missing from it, appends
 * that protocol at the end. DataMapStateFor turns a protocol pair into the data map's sides,
 * button, purpose and enable flags. ChangePortProtocol writes one port's choice into a
 * StandardConfig, keeps or replaces its device list, and returns the state for the new pair. The
 * message helpers map data-map actions and purposes, and project file names, to dialog texts.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "model/project_file.h"
#include "model/standard_rules.h"

using namespace sv;
using PI = ProtocolIndex;

namespace {

// Turns a row into display names, so the first test reads as the user sees the box; index 0 shows
// as "<Select Protocol>".
std::vector<std::string> names(const std::vector<PI>& row)
{
    std::vector<std::string> out;
    for (PI i : row)
        out.emplace_back(protocolName(i));
    return out;
}

// Turns a row into plain numbers so long expected rows fit on one line and print readably when a
// check fails.
std::vector<int> ints(const std::vector<PI>& row)
{
    std::vector<int> out;
    for (PI i : row)
        out.push_back(static_cast<int>(i));
    return out;
}

// The three standard kinds the reachability walk covers. RfNetwork is not among them: with no
// other protocol its row holds only the placeholder, so a walk there would stop at once.
constexpr std::uint16_t Kinds[] = {ProjectKind::StandardDE, ProjectKind::StandardDP, ProjectKind::StandardEP};

} // namespace

TEST(ProtocolTable, NewDeProjectOffersTheDeProtocolsAndModbusMasterNarrowsTheOtherPort)
{
    // With nothing on the other port, a DE box offers the placeholder and six protocols. Once the
    // other port runs Modbus Master, only DeviceNet Slave and Modbus TCP Server stay beside the
    // placeholder.
    EXPECT_EQ(names(ProtocolTableRow(ProjectKind::StandardDE, PI::None)),
              (std::vector<std::string>{"<Select Protocol>", "Allen-Bradley DF1 Master", "DeviceNet Slave",
                                        "Modbus Master", "Modbus Slave", "Modbus TCP Client", "Modbus TCP Server"}));
    EXPECT_EQ(names(ProtocolTableRow(ProjectKind::StandardDE, PI::ModbusMaster)),
              (std::vector<std::string>{"<Select Protocol>", "DeviceNet Slave", "Modbus TCP Server"}));
}

TEST(ProtocolTable, RowsKeepTheirOrderForEachKind)
{
    struct Case {
        std::uint16_t kind;
        PI other;
        std::vector<int> row;
    };
    // Rows are compared as exact sequences, so order is part of the rule. In the DP and EP rows,
    // 12 comes before 11, so a row is not sorted by index. Index 0 is the placeholder and heads
    // every row.
    const Case cases[] = {
        {ProjectKind::StandardDE, PI::DeviceNetSlave, {0, 1, 6, 7, 8, 9}},
        {ProjectKind::StandardDE, PI::ModbusTcpClient, {0, 5, 7}},
        {ProjectKind::StandardDE, PI::ModbusTcpServer, {0, 1, 5, 6, 7}},
        {ProjectKind::StandardDP, PI::None, {0, 1, 5, 6, 7, 12, 11}},
        {ProjectKind::StandardDP, PI::ModbusSlave, {0, 5, 12, 11}},
        {ProjectKind::StandardDP, PI::ProfibusProxy, {0, 5, 7}},
        {ProjectKind::StandardDP, PI::ProfibusSlave, {0, 1, 5, 6, 7}},
        {ProjectKind::StandardEP, PI::None, {0, 1, 6, 7, 8, 9, 12, 11}},
        {ProjectKind::StandardEP, PI::Df1Master, {0, 9, 12}},
        {ProjectKind::StandardEP, PI::ModbusTcpServer, {0, 1, 6, 7, 12, 11}},
        {ProjectKind::StandardEP, PI::ProfibusSlave, {0, 1, 6, 7, 8, 9}},
        {ProjectKind::StandardEP, PI::Ac5124cRadio, {0, 1, 6, 7, 8, 9, 12, 11}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ints(ProtocolTableRow(c.kind, c.other)), c.row)
            << "kind " << c.kind << " other " << static_cast<int>(c.other);
}

// Anything the table does not cover falls back to the placeholder alone: a non-standard kind, an
// other-port index above the table (15), or a negative one (-1 cast to the enum).
TEST(ProtocolTable, UnknownKindOrIndexOffersOnlySelectProtocol)
{
    EXPECT_EQ(ints(ProtocolTableRow(ProjectKind::RfNetwork, PI::None)), std::vector<int>{0});
    EXPECT_EQ(ints(ProtocolTableRow(ProjectKind::StandardDE, static_cast<PI>(15))), std::vector<int>{0});
    EXPECT_EQ(ints(ProtocolTableRow(ProjectKind::StandardDE, static_cast<PI>(-1))), std::vector<int>{0});
}

// Walks every pair a user can reach from a new project by picking offered entries.
TEST(ProtocolTable, ReachablePairsNeverRepeatAProtocolOrPairTwoMasters)
{
    // Each kind starts from an empty project, the pair (None, None), and grows the set of pairs
    // one user pick at a time.
    for (std::uint16_t kind : Kinds) {
        std::set<std::pair<PI, PI>> seen{{PI::None, PI::None}};
        std::vector<std::pair<PI, PI>> todo{{PI::None, PI::None}};
        while (!todo.empty()) {
            auto [a, b] = todo.back();
            todo.pop_back();
            // Port 1 may take any entry offered while port 2 holds b, and port 2 any entry offered
            // while port 1 holds a. set::insert reports a new pair through .second, so each pair
            // is queued once and the walk ends.
            for (PI x : ProtocolTableRow(kind, b))
                if (seen.insert({x, b}).second)
                    todo.push_back({x, b});
            for (PI y : ProtocolTableRow(kind, a))
                if (seen.insert({a, y}).second)
                    todo.push_back({a, y});
        }
        // A floor on the number of pairs, so a table that offers almost nothing cannot pass the
        // checks below vacuously.
        EXPECT_GT(seen.size(), 20u);
        for (auto [a, b] : seen) {
            SCOPED_TRACE("kind " + std::to_string(kind) + " pair " + std::to_string(static_cast<int>(a)) + "," +
                         std::to_string(static_cast<int>(b)));
            // Two empty ports are allowed; otherwise a reachable pair never carries the same
            // protocol on both ports.
            if (a != PI::None) {
                EXPECT_NE(a, b);
            }
            // No reachable pair has a master on both ports.
            EXPECT_FALSE(protocolKind(a) == ProtocolKind::Master && protocolKind(b) == ProtocolKind::Master);
            // Each port's own protocol is in its list, so the box can show it.
            EXPECT_EQ(OfferedProtocols(kind, b, a), ProtocolTableRow(kind, b));
            EXPECT_EQ(OfferedProtocols(kind, a, b), ProtocolTableRow(kind, a));
            // Every complete pair has a data map.
            if (a != PI::None && b != PI::None) {
                // sendEnabled stands for having a data map here, since the DataMapState cases give
                // unoffered pairs sendEnabled false.
                EXPECT_TRUE(DataMapStateFor(a, b).sendEnabled);
            }
        }
    }
}

// For a DE port whose other port runs Modbus Master, the row is {0, 5, 9}. Its own Modbus Master
// (6) is not in it, so OfferedProtocols appends 6 after the row rather than placing it in table
// order.
TEST(ProtocolTable, ForeignPairStillListsThePortsOwnProtocolLast)
{
    // Two Modbus Masters can only come from a file; the box must still show them.
    EXPECT_EQ(ints(OfferedProtocols(ProjectKind::StandardDE, PI::ModbusMaster, PI::ModbusMaster)),
              (std::vector<int>{0, 5, 9, 6}));
}

TEST(DataMapState, FollowsThePair)
{
    using U = DataMapButtonUse;
    struct Case {
        PI p1, p2;
        int side;
        U button;
        int purpose;
        bool enabled;
    };
    // A pair with an empty port or an unoffered pair hides the button, disables everything and
    // puts both sides at -1. In the master, client and proxy cases, moduleSide is the port running
    // DF1 Master, Modbus Master, Modbus TCP Client or a proxy, on whichever port it sits. Modbus
    // Slave with Modbus TCP Server asks for a register count (purpose 6). Other slave-only pairs
    // stay enabled with a hidden button and purpose 0.
    const Case cases[] = {
        {PI::None, PI::None, -1, U::Hidden, 0, false},
        {PI::ModbusMaster, PI::None, -1, U::Hidden, 0, false},
        {PI::None, PI::DeviceNetSlave, -1, U::Hidden, 0, false},
        {PI::Df1Master, PI::DeviceNetSlave, 0, U::DeviceDialog, 1, true},
        {PI::ModbusTcpServer, PI::Df1Master, 1, U::DeviceDialog, 1, true},
        {PI::ModbusMaster, PI::ModbusTcpServer, 0, U::DeviceDialog, 2, true},
        {PI::ModbusSlave, PI::ModbusTcpClient, 1, U::DeviceDialog, 3, true},
        {PI::DeviceNetProxy, PI::ModbusSlave, 0, U::DeviceDialog, 4, true},
        {PI::ProfibusProxy, PI::DeviceNetSlave, 0, U::Hidden, 5, true},
        {PI::ModbusSlave, PI::ModbusTcpServer, 1, U::RegisterCount, 6, true},
        {PI::ModbusTcpServer, PI::ModbusSlave, 0, U::RegisterCount, 6, true},
        {PI::DeviceNetSlave, PI::ModbusSlave, 0, U::Hidden, 0, true},
        {PI::ModbusTcpServer, PI::DeviceNetSlave, 1, U::Hidden, 0, true},
        {PI::DeviceNetSlave, PI::ProfibusSlave, 1, U::Hidden, 0, true},
        {PI::ProfibusSlave, PI::ModbusTcpServer, 0, U::Hidden, 0, true},
        // Pairs no table offers map nothing.
        {PI::ModbusMaster, PI::Df1Master, -1, U::Hidden, 0, false},
        {PI::ModbusTcpServer, PI::ModbusTcpServer, -1, U::Hidden, 0, false},
        {PI::ModbusMaster, PI::ProfibusMaster, -1, U::Hidden, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.p1)) + "," + std::to_string(static_cast<int>(c.p2)));
        DataMapState s = DataMapStateFor(c.p1, c.p2);
        EXPECT_EQ(s.moduleSide, c.side);
        // otherSide is always the port opposite moduleSide, and both are -1 together when there is
        // no module side.
        EXPECT_EQ(s.otherSide, c.side < 0 ? -1 : 1 - c.side);
        EXPECT_EQ(s.button, c.button);
        EXPECT_EQ(s.sendPurpose, c.purpose);
        EXPECT_EQ(s.sendEnabled, c.enabled);
        // Display and send are enabled together in every case.
        EXPECT_EQ(s.displayEnabled, c.enabled);
    }
}

namespace {

// Builds a config whose two ports are reset to the given protocols and whose device list holds one
// device named "Device". A test can then tell a kept list from a cleared or regenerated one by
// that name.
StandardConfig withDevice(PI p1, PI p2)
{
    StandardConfig cfg;
    cfg.ResetPort(0, p1);
    cfg.ResetPort(1, p2);
    MapDevice d;
    d.setName("Device");
    cfg.deviceList.devices.push_back(d);
    return cfg;
}

} // namespace

TEST(ProtocolChange, DeviceListStaysOnlyWhileTheMasterKeepsItsProtocol)
{
    struct Case {
        PI p1, p2;
        int port;
        PI next;
        bool kept;
    };
    // The list survives only while the port holding the master keeps its protocol, on either port.
    // Adding a slave opposite an existing Modbus TCP Client keeps it. Changing, removing or
    // demoting the master drops it. So does any change to a slave-only pair, or picking a new
    // master opposite a slave.
    const Case cases[] = {
        {PI::ModbusMaster, PI::ModbusTcpServer, 0, PI::ModbusMaster, true},    // same protocol again
        {PI::ModbusMaster, PI::ModbusTcpServer, 1, PI::DeviceNetSlave, true},  // slave side changes
        {PI::ModbusMaster, PI::ModbusTcpServer, 1, PI::None, true},            // slave removed
        {PI::None, PI::ModbusTcpClient, 0, PI::ModbusSlave, true},             // slave added to a master
        {PI::ModbusMaster, PI::ModbusTcpServer, 0, PI::Df1Master, false},      // different master
        {PI::ModbusMaster, PI::ModbusTcpServer, 0, PI::None, false},           // master removed
        {PI::ModbusMaster, PI::ModbusTcpServer, 0, PI::ModbusSlave, false},    // master becomes a slave
        {PI::DeviceNetSlave, PI::ModbusSlave, 1, PI::ModbusTcpServer, false},  // slave pair changes
        {PI::ModbusSlave, PI::None, 1, PI::ModbusTcpClient, false},            // new master chosen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.p1)) + "," + std::to_string(static_cast<int>(c.p2)) +
                     " port " + std::to_string(c.port));
        StandardConfig cfg = withDevice(c.p1, c.p2);
        DataMapState s = ChangePortProtocol(cfg, c.port, c.next);
        // The new protocol lands on the chosen port. The returned state always equals a fresh
        // DataMapStateFor of the resulting pair, so a caller can refresh the data map from the
        // return value alone.
        EXPECT_EQ(cfg.protocolIndex(c.port), c.next);
        // A kept list still holds the test's own device; otherwise the list is empty
        // or holds the device generated anew for a slave pair.
        const auto& devs = cfg.deviceList.devices;
        EXPECT_EQ(!devs.empty() && devs[0].name() == "Device", c.kept);
        EXPECT_EQ(s, DataMapStateFor(cfg.protocolIndex(0), cfg.protocolIndex(1)));
    }
}

TEST(ProtocolChange, SameProtocolKeepsThePortSettings)
{
    StandardConfig cfg = withDevice(PI::ModbusMaster, PI::ModbusSlave);
    // Marks port 1 with values a reset would overwrite: a data-bits byte inside its Modbus record
    // and a register count of 250.
    cfg.ports[1][PortBlockOff::Record + ModbusOff::DataBits] = 7;
    cfg.modbusRegisters[1] = 250;
    const auto before = cfg.ports;
    // Picking the port's current protocol again changes nothing: the port blocks stay
    // byte-for-byte equal and the register count is kept.
    ChangePortProtocol(cfg, 1, PI::ModbusSlave);
    EXPECT_EQ(cfg.ports, before);
    EXPECT_EQ(cfg.modbusRegisters[1], 250);

    // A different protocol resets the port: the register count becomes 100, and the block's
    // protocol field, read little-endian, holds the Modbus TCP product code.
    ChangePortProtocol(cfg, 1, PI::ModbusTcpServer);
    EXPECT_EQ(cfg.modbusRegisters[1], 100);
    EXPECT_EQ(le16(cfg.ports[1], PortBlockOff::Protocol), ProductCode::ModbusTcp);
}

TEST(ProtocolChange, PortOutOfRangeChangesNothing)
{
    StandardConfig cfg = withDevice(PI::ModbusMaster, PI::ModbusSlave);
    const auto before = cfg.ports;
    // Only ports 0 and 1 exist. Port 2 leaves the blocks and device list alone, and the returned
    // state still describes the unchanged Modbus Master and Modbus Slave pair (purpose 2).
    DataMapState s = ChangePortProtocol(cfg, 2, PI::Df1Master);
    EXPECT_EQ(cfg.ports, before);
    EXPECT_EQ(cfg.deviceList.devices.size(), 1u);
    EXPECT_EQ(s.sendPurpose, 2);
}

TEST(DataMapTexts, CaptionsByActionAndTextsByPurpose)
{
    EXPECT_EQ(DataMapErrorCaption(DataMapAction::Display), "Error Displaying Data Map");
    EXPECT_EQ(DataMapErrorCaption(DataMapAction::Print), "Error Printing Data Map");
    EXPECT_EQ(DataMapErrorCaption(DataMapAction::Send), "Error Sending Configuration to Sondrevale");

    // Purposes 2 to 7 each have their own text. Purposes 0, 1, 8 and -1 all fall back to the
    // generic text, so an out-of-range purpose still yields a message.
    const std::string generic =
        "No Data Map!\nPlease use the Data Map Button to set up\na data module for the selected protocols.";
    const std::pair<int, std::string> texts[] = {
        {0, generic},
        {1, generic},
        {2, "No Data Map!\nPlease use the Data Map Button to set up\nup modules for the Modbus Master."},
        {3, "No Data Map!\nPlease use the Data Map Button to set\nmodules for the Modbus TCP Client."},
        {4, "No Data Map!\nPlease use the Data Map Button to set up\nmodules for the DeviceNet Proxy."},
        {5, "No Data Map!\nPlease use the Profibus Proxy Configure Button\nto read the GSD File and add Profibus "
            "Modules."},
        {6, "No Data Map!\nPlease use the Data Map Button to set the\nnumber of Registers to transfer between\nthe "
            "Modbus Slave and Modbus TCP Server."},
        {7, "No Data Map!\nPlease use the Data Map Button to set up\ntransfer tables for the selected protocols."},
        {8, generic},
        {-1, generic},
    };
    for (const auto& [purpose, text] : texts)
        EXPECT_EQ(DataMapErrorText(purpose), text) << purpose;
}

TEST(CloseQuestion, NamesTheFilePartOfTheCaption)
{
    // Only the last path component appears, spaces kept; a bare name such as "Untitled" is used as
    // it stands.
    EXPECT_EQ(CloseQuestionText("Untitled"), "Project Untitled has not been Saved.\nSave it?");
    EXPECT_EQ(CloseQuestionText("/home/eng/Projects/plant 3.prj"),
              "Project plant 3.prj has not been Saved.\nSave it?");
    EXPECT_EQ(SaveProjectCaption, "Save Project?");
}
