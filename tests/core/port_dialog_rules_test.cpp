/*
 * Tests the port dialog rules for Modbus TCP, DF1 and the DeviceNet slave. Each protocol follows
 * the same chain: Open normalizes stored port data for the project kind and role, Show turns it
 * into a dialog view, Validate checks the submitted inputs in a fixed order and returns the first
 * message, and Collect writes accepted inputs back. Helpers copy a view into unchanged inputs, so
 * a test starts from a passing state and spoils one field. Read and Write tests check that the
 * port data makes a round trip through a StandardConfig port block and its descriptor.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "model/port_dialog_rules.h"
#include "model/project_file.h"
#include "model/protocols.h"
#include "model/standard_image.h"

using namespace sv;

namespace {

// The three project kinds drive the mode checks. Standard uses the standard rules. Network and
// Bridge both get the network texts and the ControlBox, but Bridge shows routing Nothing for a
// server where Network shows the serial table.
constexpr std::uint16_t Standard = ProjectKind::StandardDE;
constexpr std::uint16_t Network = ProjectKind::RfNetwork;
constexpr std::uint16_t Bridge = ProjectKind::ProfibusBridge; // network mode, but no serial table

// Reduces a check result to its text, so tests can compare against a string, or nullopt when the
// check passed, without also fixing the caption.
std::optional<std::string> text(const PortDialogCheck& c)
{
    return c ? std::optional<std::string>(c->text) : std::nullopt;
}

// Copies every user-editable field from the view into inputs. Submitting them unchanged is like
// pressing OK on an untouched dialog, so any later failure comes from the field a test spoils.
ModbusTcpInputs inputsOf(const ModbusTcpView& v)
{
    ModbusTcpInputs in;
    for (std::size_t i = 0; i < 4; ++i) {
        in.ip[i] = v.ip[i];
        in.mask[i] = v.mask[i];
    }
    in.timeOut = v.timeOut;
    // The view's checkbox state becomes the ControlBox input, which in network mode decides
    // whether the setup edits are checked and stored.
    in.controlBox = v.controlBoxChecked;
    in.slaveId = v.slaveId;
    in.inputRegister = v.inputRegister;
    in.outputRegister = v.outputRegister;
    return in;
}

// Same as the Modbus TCP form, plus the serial choices (baud list item, parity, port type,
// checksum) and the station id and turnaround edits.
Df1Inputs inputsOf(const Df1View& v)
{
    Df1Inputs in;
    in.baudItem = v.baudItem;
    in.parity = v.parity;
    in.portType = v.portType;
    in.checksum = v.checksum;
    in.stationId = v.stationId;
    in.turnaround = v.turnaround;
    in.timeOut = v.timeOut;
    in.controlBox = v.controlBoxChecked;
    in.slaveId = v.slaveId;
    in.inputRegister = v.inputRegister;
    in.outputRegister = v.outputRegister;
    return in;
}

// Maps a baud list item to its shown text through ModbusBaudRates, so tests assert on text, for
// example item 8 gives "9600 bps" and item 2 stores 115200. The item must index inside the table.
std::string baudText(int item) { return ModbusBaudText(ModbusBaudRates[static_cast<std::size_t>(item)]); }

// Only the client byte is set and the protocol field is left unset, so OpenModbusTcpPort treats
// this as a foreign record and fills in the role's defaults.
ModbusTcpPortData tcpRole(bool client)
{
    ModbusTcpPortData d;
    d.record[TcpOff::Client] = client ? 1 : 0;
    return d;
}

// The port as the editor hands it over after a protocol change.
StandardConfig::PortBlock resetBlock(ProtocolIndex index)
{
    StandardConfig cfg;
    // Only port 0 is reset and returned by value; the config itself is thrown away.
    cfg.ResetPort(0, index);
    return cfg.ports[0];
}

} // namespace

// ---------------------------------------------------------------- Modbus TCP

TEST(ModbusTcpOpen, ARecordOf1159IsTakenAsItIs)
{
    // The protocol field already holds the ModbusTcp product code, so Open keeps the record,
    // setup, descriptor and flags as they are in both modes. This includes bit 0, which a foreign
    // record loses in network mode.
    ModbusTcpPortData given = tcpRole(true);
    putLe16(given.record, TcpOff::Protocol, ProductCode::ModbusTcp);
    given.record[TcpOff::IpAddress] = 10;
    given.setup[0] = 9;
    given.descriptor[7] = 3;
    given.flags = 0x8001;
    EXPECT_EQ(OpenModbusTcpPort(given, Standard), given);
    EXPECT_EQ(OpenModbusTcpPort(given, Network), given);
}

TEST(ModbusTcpOpen, OtherRecordsGetTheDefaultsOfTheirRole)
{
    ModbusTcpPortData given = tcpRole(true);
    given.record[TcpOff::Client] = 5; // any non-zero byte names a client
    // A stray record byte, descriptor byte and flags show that a foreign record is rebuilt from
    // scratch rather than merged.
    given.record[200] = 0x77;
    given.descriptor[10] = 0x44;
    given.flags = 0x8001;

    const ModbusTcpPortData client = OpenModbusTcpPort(given, Standard);
    EXPECT_EQ(le16(client.record, TcpOff::Protocol), ProductCode::ModbusTcp);
    EXPECT_EQ(client.record[TcpOff::Client], 1);
    // Only the first and last IP octets and the last two mask octets are pinned here; the other
    // octets are not checked.
    EXPECT_EQ(client.record[TcpOff::IpAddress + 0], 192);
    EXPECT_EQ(client.record[TcpOff::IpAddress + 3], 1);
    EXPECT_EQ(client.record[TcpOff::SubnetMask + 2], 255);
    EXPECT_EQ(client.record[TcpOff::SubnetMask + 3], 0);
    EXPECT_EQ(client.record[TcpOff::RouteCount], 0);
    EXPECT_EQ(le16(client.record, TcpOff::NoActivity), 0);
    // Response holds the client's time out (default 500) and NoActivity the server's, so a fresh
    // client has NoActivity 0.
    EXPECT_EQ(le16(client.record, TcpOff::Response), 500);
    EXPECT_EQ(client.record[200], 0) << "nothing of the foreign record stays";
    EXPECT_EQ(le16(client.descriptor, 0), ProductCode::ModbusTcp);
    EXPECT_EQ(client.descriptor[10], 0);
    // The setup is a slave id byte followed by two little-endian words at offsets 1 and 3. Their
    // defaults 1, 1000 and 2000 are the same values Show falls back to for an all-zero setup.
    EXPECT_EQ(client.setup[0], 1);
    EXPECT_EQ(le16(client.setup, 1), 1000);
    EXPECT_EQ(le16(client.setup, 3), 2000);
    EXPECT_EQ(client.flags, 0x8000) << "a standard client clears bit 0 only";

    const ModbusTcpPortData server = OpenModbusTcpPort(tcpRole(false), Standard);
    EXPECT_EQ(server.record[TcpOff::Client], 0);
    // A standard server sets bit 0, while a standard client clears it.
    EXPECT_EQ(server.flags & 1, 1);
    // A server starts with the entry a reset port has, so it can pass its routing check.
    EXPECT_EQ(server.record[TcpOff::RouteCount], 1);
    EXPECT_EQ(ModbusTcpServerRoutes(server).entries[0], (SerialRoute{1, 250, 1, 1, 3}));

    // Even a server, which sets bit 0 in standard mode, has it cleared when opened in network
    // mode.
    ModbusTcpPortData flagged = tcpRole(false);
    flagged.flags = 1;
    EXPECT_EQ(OpenModbusTcpPort(flagged, Network).flags & 1, 0) << "network mode clears bit 0";
}

TEST(ModbusTcpShow, ModeAndRoleChooseTextsRoutingAndGroup)
{
    // Each row fixes the view for one mode and role. Route text and group caption are compared
    // only when the control is visible, so the rule covers only shown text.
    struct Case {
        std::uint16_t kind;
        bool client;
        const char* caption;
        const char* heading;
        bool routeVisible;
        const char* routeText;
        ModbusTcpRouting routing;
        const char* timeOutLabel;
        const char* timeOutHint;
        int timeOutMax;
        bool groupVisible;
        const char* group;
        bool controlBox;
    };
    const Case cases[] = {
        {Standard, true, "Modbus TCP Client Configuration", "Configure Modbus TCP Client", true,
         "Set IP Address Routing", ModbusTcpRouting::IpAddressTable, "Response Time Out:", "Range: 100 to 30000 ms",
         30000, false, "Data Mapping Setup", false},
        {Standard, false, "Modbus TCP Server Configuration", "Configure Modbus TCP Server", false,
         "Set Modbus Slave Id Routing", ModbusTcpRouting::Nothing, "No Activity Time Out:", "Range: 0 to 300 sec",
         300, true, "Data Mapping Setup", false},
        {Network, true, "Modbus TCP Client Configuration", "Configure Modbus TCP Client", true,
         "Set IP Address Routing", ModbusTcpRouting::IpAddressTable, "Response Time Out:", "Range: 100 to 30000 ms",
         30000, true, "Control Module Setup", true},
        {Network, false, "Modbus TCP Server Configuration", "Configure Modbus TCP Server", true,
         "Set Modbus Slave Id Routing", ModbusTcpRouting::SerialTable, "No Activity Time Out:",
         "Range: 0 to 300 sec", 300, true, "Control Module Setup", true},
        {Bridge, false, "Modbus TCP Server Configuration", "Configure Modbus TCP Server", true,
         "Set Modbus Slave Id Routing", ModbusTcpRouting::Nothing, "No Activity Time Out:", "Range: 0 to 300 sec",
         300, true, "Control Module Setup", true},
    };
    for (const Case& c : cases) {
        // Bridge rows are labelled " network" because only Standard is singled out in the trace.
        SCOPED_TRACE(std::string(c.caption) + (c.kind == Standard ? " standard" : " network"));
        // Each row goes through Open first, so the view shows role defaults: a 500 ms client time
        // out and a 0 s server time out.
        const ModbusTcpView v = ShowModbusTcpPort(OpenModbusTcpPort(tcpRole(c.client), c.kind), c.kind);
        EXPECT_EQ(v.caption, c.caption);
        EXPECT_EQ(v.heading, c.heading);
        EXPECT_EQ(v.routeButtonVisible, c.routeVisible);
        if (c.routeVisible) {
            EXPECT_EQ(v.routeButtonText, c.routeText);
        }
        EXPECT_EQ(v.routing, c.routing);
        EXPECT_EQ(v.timeOutLabel, c.timeOutLabel);
        EXPECT_EQ(v.timeOutHint, c.timeOutHint);
        EXPECT_EQ(v.timeOutRange.max, c.timeOutMax);
        // The one time out edit shows Response for a client and NoActivity for a server.
        EXPECT_EQ(v.timeOut, c.client ? 500 : 0);
        EXPECT_EQ(v.groupVisible, c.groupVisible);
        if (c.groupVisible) {
            EXPECT_EQ(v.groupCaption, c.group);
        }
        EXPECT_EQ(v.controlBoxVisible, c.controlBox);
    }
}

TEST(ModbusTcpShow, SetupEditsShowTheSetupOnlyWhereItIsInUse)
{
    ModbusTcpPortData server = OpenModbusTcpPort(tcpRole(false), Standard);
    // Slave id 7, then bytes 0x34,0x12 read as 0x1234 and 0x78,0x56 as 0x5678: each word is
    // little-endian.
    server.setup = {7, 0x34, 0x12, 0x78, 0x56};
    ModbusTcpView v = ShowModbusTcpPort(server, Standard);
    // A standard server uses its setup, so the edits are enabled.
    EXPECT_TRUE(v.setupEnabled);
    EXPECT_EQ(v.slaveId, 7);
    EXPECT_EQ(v.inputRegister, 0x1234);
    EXPECT_EQ(v.outputRegister, 0x5678);

    server.setup.fill(0);
    v = ShowModbusTcpPort(server, Standard);
    EXPECT_EQ(v.slaveId, 1) << "an all-zero setup shows the defaults";
    EXPECT_EQ(v.inputRegister, 1000);
    EXPECT_EQ(v.outputRegister, 2000);

    // Network mode: the ControlBox follows bit 0 and ties the edits to it.
    ModbusTcpPortData net = OpenModbusTcpPort(tcpRole(true), Network);
    // A non-default setup is planted while bit 0 is still clear from Open. The view must keep
    // showing the defaults until the flag is set.
    net.setup = {9, 0x0A, 0, 0x0B, 0};
    v = ShowModbusTcpPort(net, Network);
    EXPECT_FALSE(v.controlBoxChecked);
    EXPECT_FALSE(v.setupEnabled);
    // Unticked, the view shows the default slave id 1, not the stored 9.
    EXPECT_EQ(v.slaveId, 1);
    net.flags = 1;
    v = ShowModbusTcpPort(net, Network);
    EXPECT_TRUE(v.controlBoxChecked);
    EXPECT_TRUE(v.setupEnabled);
    EXPECT_EQ(v.slaveId, 9);
    // Bytes 0x0A,0 read as 10.
    EXPECT_EQ(v.inputRegister, 10);
}

TEST(ModbusTcpValidate, ChecksInOrderWithTheirTexts)
{
    const ModbusTcpPortData client = OpenModbusTcpPort(tcpRole(true), Standard);
    const ModbusTcpPortData server = OpenModbusTcpPort(tcpRole(false), Standard);
    const ModbusTcpInputs clientIn = inputsOf(ShowModbusTcpPort(client, Standard));
    const ModbusTcpInputs serverIn = inputsOf(ShowModbusTcpPort(server, Standard));
    // Both sets of unchanged defaults must pass, so every later message comes from the planted
    // fault.
    ASSERT_EQ(ValidateModbusTcp(client, clientIn, Standard), std::nullopt);
    ASSERT_EQ(ValidateModbusTcp(server, serverIn, Standard), std::nullopt);

    // The routing check runs first: a server with no routes gets the Information message even
    // though ip[0] = 300 is also out of range.
    ModbusTcpPortData noRoutes = server;
    noRoutes.record[TcpOff::RouteCount] = 0;
    ModbusTcpInputs bad = serverIn;
    bad.ip[0] = 300;
    EXPECT_EQ(ValidateModbusTcp(noRoutes, bad, Standard),
              (PortDialogMessage{"Please set up at least one Slave Routing Table entry.", "Information"}));

    // Position by position, the IP part before the mask part.
    bad = clientIn;
    bad.ip[1] = 256;
    bad.mask[1] = 256;
    // A time out of 0 is also invalid for a client. The address message winning proves the address
    // checks run before the time out check.
    bad.timeOut = 0;
    EXPECT_EQ(ValidateModbusTcp(client, bad, Standard),
              (PortDialogMessage{"Modbus TCP Address values must be between 0 and 255!", "Error"}));
    // mask[0] now fails before ip[1]. Positions are walked in order, and each position checks IP
    // then mask, so position 0's mask comes before position 1's IP.
    bad.mask[0] = 256;
    EXPECT_EQ(ValidateModbusTcp(client, bad, Standard),
              (PortDialogMessage{"Subnet Mask values must be between 0 and 255!", "Error"}));

    bad = clientIn;
    // 99 is one below the client minimum of 100.
    bad.timeOut = 99;
    EXPECT_EQ(ValidateModbusTcp(client, bad, Standard),
              (PortDialogMessage{"Response Time Out must be between 100 and 30000!", "Error"}));
    bad = serverIn;
    // 301 is one above the server maximum of 300.
    bad.timeOut = 301;
    EXPECT_EQ(ValidateModbusTcp(server, bad, Standard),
              (PortDialogMessage{"No Activity Time Out must be between 0 and 300!", "Error"}));

    struct Case {
        // Captureless lambdas convert to this function pointer, so each case carries its own way
        // of spoiling one field.
        void (*spoil)(ModbusTcpInputs&);
        const char* text;
    };
    const Case setupCases[] = {
        {[](ModbusTcpInputs& in) { in.slaveId = 251; }, "Slave Id must be between 1 and 250!"},
        {[](ModbusTcpInputs& in) { in.inputRegister = 0; }, "Starting Input Register must be between 1 and 9999!"},
        {[](ModbusTcpInputs& in) { in.inputRegister = std::numeric_limits<long double>::quiet_NaN(); },
         "Starting Input Register must be between 1 and 9999!"},
        {[](ModbusTcpInputs& in) { in.outputRegister = 9999.5; },
         "Starting Output Register must be between 1 and 9999!"},
    };
    for (const Case& c : setupCases) {
        SCOPED_TRACE(c.text);
        ModbusTcpInputs in = serverIn;
        c.spoil(in);
        EXPECT_EQ(ValidateModbusTcp(server, in, Standard), (PortDialogMessage{c.text, "Error"}));
        // A standard client has no setup, and an unticked network port ignores it.
        in.timeOut = 500;
        EXPECT_EQ(ValidateModbusTcp(client, in, Standard), std::nullopt);
        // Open in network mode clears bit 0, yet the checks below follow the inputs' controlBox,
        // not the stored flag.
        const ModbusTcpPortData net = OpenModbusTcpPort(tcpRole(true), Network);
        in.controlBox = false;
        EXPECT_EQ(ValidateModbusTcp(net, in, Network), std::nullopt);
        in.controlBox = true;
        EXPECT_EQ(text(ValidateModbusTcp(net, in, Network)), c.text);
    }
}

TEST(ModbusTcpValidate, ANewServerPortOfAStandardProjectPassesTheRoutingCheck)
{
    // Builds the server the editor's way, from a reset block read with an empty descriptor and
    // then opened. Open must leave it at least one route, or the first check would refuse it.
    const auto block = resetBlock(ProtocolIndex::ModbusTcpServer);
    const StandardConfig::PortDescriptor descriptor{};
    const ModbusTcpPortData d = OpenModbusTcpPort(ReadModbusTcpPort(block, descriptor), Standard);
    EXPECT_EQ(ValidateModbusTcp(d, inputsOf(ShowModbusTcpPort(d, Standard)), Standard), std::nullopt);
}

TEST(ModbusTcpCollect, RoleDecidesTheTimeOutsAndModeTheSetup)
{
    ModbusTcpPortData client = OpenModbusTcpPort(tcpRole(true), Standard);
    // NoActivity 77 and bit 0 are planted on a client to show that Collect zeroes the other role's
    // time out and clears bit 0.
    putLe16(client.record, TcpOff::NoActivity, 77);
    client.flags = 0x8001;
    ModbusTcpInputs in = inputsOf(ShowModbusTcpPort(client, Standard));
    in.ip = {10, 0, 0, 7};
    in.mask = {255, 255, 0, 0};
    in.timeOut = 2500;
    CollectModbusTcp(client, in, Standard);
    EXPECT_EQ(le16(client.record, TcpOff::Response), 2500);
    EXPECT_EQ(le16(client.record, TcpOff::NoActivity), 0);
    EXPECT_EQ(client.record[TcpOff::IpAddress + 0], 10);
    EXPECT_EQ(client.record[TcpOff::IpAddress + 3], 7);
    EXPECT_EQ(client.record[TcpOff::SubnetMask + 2], 0);
    EXPECT_EQ(client.flags, 0x8000);
    // A standard client has no setup in use, so Collect writes all five setup bytes as zero.
    EXPECT_EQ(client.setup[0], 0);
    EXPECT_EQ(le16(client.setup, 1), 0);
    EXPECT_EQ(le16(client.setup, 3), 0);

    ModbusTcpPortData server = OpenModbusTcpPort(tcpRole(false), Standard);
    // A stale Response of 9000, a zeroed descriptor byte and clear flags are planted. Collect must
    // put back Response 500, the descriptor's product code and bit 0 for a server.
    putLe16(server.record, TcpOff::Response, 9000);
    server.descriptor[0] = 0;
    server.flags = 0;
    in = inputsOf(ShowModbusTcpPort(server, Standard));
    in.timeOut = 120;
    in.slaveId = 17;
    in.inputRegister = 1500.9; // whole registers
    in.outputRegister = 2600;
    CollectModbusTcp(server, in, Standard);
    EXPECT_EQ(le16(server.record, TcpOff::Response), 500);
    EXPECT_EQ(le16(server.record, TcpOff::NoActivity), 120);
    EXPECT_EQ(le16(server.descriptor, 0), ProductCode::ModbusTcp);
    EXPECT_EQ(server.flags & 1, 1);
    EXPECT_EQ(server.setup[0], 17);
    // 1500.9 is stored as 1500: the fraction is dropped, not rounded.
    EXPECT_EQ(le16(server.setup, 1), 1500);
    EXPECT_EQ(le16(server.setup, 3), 2600);

    // Network mode: bit 0 and the setup follow the ControlBox, whatever the role.
    ModbusTcpPortData net = OpenModbusTcpPort(tcpRole(false), Network);
    in.controlBox = true;
    CollectModbusTcp(net, in, Network);
    EXPECT_EQ(net.flags & 1, 1);
    EXPECT_EQ(net.setup[0], 17);
    in.controlBox = false;
    CollectModbusTcp(net, in, Network);
    EXPECT_EQ(net.flags & 1, 0);
    // Unticking zeroes the setup even for a server, which in standard mode always keeps it.
    EXPECT_EQ(net.setup[0], 0);
    EXPECT_EQ(le16(net.setup, 1), 0);
}

TEST(ModbusTcpCollect, TimeOutChangesGoToTheFieldOfTheRole)
{
    ModbusTcpPortData client = OpenModbusTcpPort(tcpRole(true), Standard);
    // Each store writes only the role's own field; the other field keeps what Open gave it.
    StoreModbusTcpTimeOut(client, 4000);
    EXPECT_EQ(le16(client.record, TcpOff::Response), 4000);
    EXPECT_EQ(le16(client.record, TcpOff::NoActivity), 0);
    ModbusTcpPortData server = OpenModbusTcpPort(tcpRole(false), Standard);
    StoreModbusTcpTimeOut(server, 60);
    EXPECT_EQ(le16(server.record, TcpOff::NoActivity), 60);
    EXPECT_EQ(le16(server.record, TcpOff::Response), 500);
    StoreModbusTcpTimeOut(server, 99999); // five typed digits never wrap into range
    // 99999 is clamped to 0xFFFF rather than wrapping to 99999 - 65536 = 34463.
    EXPECT_EQ(le16(server.record, TcpOff::NoActivity), 0xFFFF);
}

TEST(ModbusTcpPort, BlockAndRoutingAreaRoundTrip)
{
    auto block = resetBlock(ProtocolIndex::ModbusTcpClient);
    StandardConfig::PortDescriptor descriptor{};
    ModbusTcpPortData d = ReadModbusTcpPort(block, descriptor);
    // A reset client block has no IP routes yet.
    TcpRoutingTable routes = ModbusTcpClientRoutes(d);
    EXPECT_EQ(routes.count, 0);
    // The route's first id 5 and IP 10 are picked so their bytes can be found by offset in the
    // block below.
    routes.entries[0] = TcpRoute{5, 3, {10, 1, 2, 3}, 7, TcpRouteUnitsCountUp};
    routes.count = 1;
    SetModbusTcpClientRoutes(d, routes);
    d.setup[0] = 4;
    // Flags 0x0101 and descriptor byte 0x87 are markers that show where Write puts each part.
    d.flags = 0x0101;
    d.descriptor[0] = 0x87;
    WriteModbusTcpPort(block, descriptor, d);

    // Routes are written inside the record area. The setup goes to the block's Mapping area, the
    // flags to its Flags word, and the descriptor to its own array.
    const std::size_t r = PortBlockOff::Record;
    EXPECT_EQ(block[r + TcpOff::RouteCount], 1);
    EXPECT_EQ(block[r + TcpOff::Routes + TcpRouteOff::FirstId], 5);
    EXPECT_EQ(block[r + TcpOff::Routes + TcpRouteOff::IpAddress], 10);
    // TcpRouteUnitsCountUp is written into the route's Flags byte as 1.
    EXPECT_EQ(block[r + TcpOff::Routes + TcpRouteOff::Flags], 1);
    EXPECT_EQ(block[PortBlockOff::Mapping], 4);
    EXPECT_EQ(le16(block, PortBlockOff::Flags), 0x0101);
    EXPECT_EQ(descriptor[0], 0x87);
    // Reading back gives exactly the data written, so Read and Write cover the same bytes.
    EXPECT_EQ(ReadModbusTcpPort(block, descriptor), d);
}

// ---------------------------------------------------------------------- DF1

TEST(Df1Open, DefaultsFollowModeAndRole)
{
    Df1PortData given;
    // A stray byte and flags 0x0201 on a non-DF1 record show that Open rebuilds the record but
    // keeps every flag bit except bit 0.
    given.record[150] = 0x66;
    given.flags = 0x0201;

    const Df1PortData master = OpenDf1Port(given, Standard, false);
    EXPECT_EQ(le16(master.record, Df1Off::Protocol), ProductCode::Df1);
    EXPECT_EQ(master.record[Df1Off::Slave], 0);
    EXPECT_EQ(master.record[Df1Off::DataBits], 8);
    EXPECT_EQ(master.record[Df1Off::Parity], 1);
    EXPECT_EQ(master.record[Df1Off::PortType], 1);
    // The serial defaults are parity code 1 and port type 1, which Show reports as Even and Rs485,
    // plus 9600 baud, turnaround 10 and time out 1000.
    EXPECT_EQ(le32(master.record, Df1Off::BaudRate), 9600u);
    EXPECT_EQ(le32(master.record, Df1Off::Turnaround), 10u);
    EXPECT_EQ(le16(master.record, Df1Off::Timeout), 1000);
    EXPECT_EQ(master.record[Df1Off::RouteCount], 0);
    EXPECT_EQ(le16(master.record, Df1Off::Flags), 0) << "CRC";
    EXPECT_EQ(master.record[150], 0);
    EXPECT_EQ(master.setup[Df1MappingOff::SlaveId], 1);
    EXPECT_EQ(le16(master.setup, Df1MappingOff::InputElement), 1000);
    EXPECT_EQ(le16(master.setup, Df1MappingOff::OutputElement), 2000);
    EXPECT_EQ(master.flags, 0x0200) << "a standard master clears bit 0 only";

    // A standard slave sets bit 0 because its data mapping setup is in use.
    EXPECT_EQ(OpenDf1Port(Df1PortData{}, Standard, true).flags & 1, 1);

    // A network slave gets one default route whose first five bytes match the Modbus TCP server's
    // default entry. It leaves bit 0 clear for the ControlBox to decide.
    const Df1PortData netSlave = OpenDf1Port(given, Network, true);
    EXPECT_EQ(netSlave.record[Df1Off::Slave], 1);
    EXPECT_EQ(netSlave.flags & 1, 0);
    EXPECT_EQ(netSlave.record[Df1Off::RouteCount], 1);
    const std::uint8_t route[6] = {1, 250, 1, 1, 3, 0};
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(netSlave.record[Df1Off::Routes + i], route[i]);
    // A network master gets no route.
    EXPECT_EQ(OpenDf1Port(given, Network, false).record[Df1Off::RouteCount], 0);

    // A DF1 record keeps everything but the role.
    Df1PortData stored = master;
    stored.record[Df1Off::StationId] = 42;
    // The record already holds the DF1 code, so reopening as slave changes only the Slave byte and
    // the station id 42 survives.
    const Df1PortData reopened = OpenDf1Port(stored, Standard, true);
    EXPECT_EQ(reopened.record[Df1Off::Slave], 1);
    EXPECT_EQ(reopened.record[Df1Off::StationId], 42);
}

TEST(Df1Show, ModeAndRoleChooseTextsAndControls)
{
    const Df1View master = ShowDf1Port(OpenDf1Port(Df1PortData{}, Standard, false), Standard);
    EXPECT_EQ(master.caption, "Allen-Bradley DF1 Master Configuration");
    EXPECT_EQ(master.heading, "Configure Allen-Bradley DF1 Master Port");
    EXPECT_FALSE(master.groupVisible);
    EXPECT_TRUE(master.timeOutVisible);
    EXPECT_FALSE(master.routeButtonVisible);
    EXPECT_FALSE(master.controlBoxVisible);
    // Item 8 is the baud list entry for 9600.
    EXPECT_EQ(master.baudItem, 8);
    EXPECT_EQ(baudText(master.baudItem), "9600 bps");
    EXPECT_EQ(master.parity, Df1Parity::Even);
    EXPECT_EQ(master.portType, Df1PortType::Rs485);
    EXPECT_EQ(master.checksum, Df1Checksum::Crc);
    EXPECT_EQ(master.stationId, 1);
    EXPECT_EQ(master.timeOut, 1000);
    EXPECT_EQ(master.turnaround, 10);

    const Df1View slave = ShowDf1Port(OpenDf1Port(Df1PortData{}, Standard, true), Standard);
    EXPECT_EQ(slave.caption, "Allen-Bradley DF1 Slave Configuration");
    EXPECT_EQ(slave.heading, "Configure Allen-Bradley DF1 Slave Port");
    EXPECT_TRUE(slave.groupVisible);
    EXPECT_EQ(slave.groupCaption, "Data Mapping Setup");
    // A slave has no response time out edit, and validation skips the hidden field.
    EXPECT_FALSE(slave.timeOutVisible);

    Df1PortData netData = OpenDf1Port(Df1PortData{}, Network, true);
    const Df1View net = ShowDf1Port(netData, Network);
    EXPECT_EQ(net.groupCaption, "Control Module Setup");
    EXPECT_TRUE(net.groupVisible);
    EXPECT_TRUE(net.routeButtonVisible);
    EXPECT_TRUE(net.controlBoxVisible);
    // Open cleared bit 0, so a network slave starts unticked with its setup edits disabled.
    EXPECT_FALSE(net.controlBoxChecked);
    EXPECT_FALSE(net.setupEnabled);
    // Only a network slave has a routing table to edit.
    EXPECT_FALSE(ShowDf1Port(OpenDf1Port(Df1PortData{}, Network, false), Network).routeButtonVisible);
    // Setting bit 0 by hand ticks the box and enables the edits.
    netData.flags = 1;
    EXPECT_TRUE(ShowDf1Port(netData, Network).setupEnabled);
}

TEST(Df1Show, BaudShowsTheSmallestListedRateNotBelowTheStoredOne)
{
    struct Case {
        std::uint32_t stored;
        const char* shown;
    };
    // Show moves a stored rate up to the next listed one. 10000 lies between 9600 and 19200 and
    // shows 19200. 0 shows the lowest, 300. Anything above 230400, up to 0xFFFFFFFF, stays at
    // 230400.
    const Case cases[] = {{9600, "9600 bps"},     {10000, "19200 bps"}, {0, "300 bps"},
                          {230400, "230400 bps"}, {230401, "230400 bps"}, {0xFFFFFFFF, "230400 bps"}};
    for (const Case& c : cases) {
        Df1PortData d = OpenDf1Port(Df1PortData{}, Standard, false);
        putLe32(d.record, Df1Off::BaudRate, c.stored);
        EXPECT_EQ(baudText(ShowDf1Port(d, Standard).baudItem), c.shown) << c.stored;
    }
}

TEST(Df1Validate, ChecksInOrderWithTheirTexts)
{
    const Df1PortData master = OpenDf1Port(Df1PortData{}, Standard, false);
    const Df1Inputs ok = inputsOf(ShowDf1Port(master, Standard));
    ASSERT_EQ(ValidateDf1(master, ok, Standard), std::nullopt);

    // For a network slave the routing check comes before the station id check: with no routes, the
    // out-of-range station id 256 is not reported.
    Df1PortData netSlave = OpenDf1Port(Df1PortData{}, Network, true);
    netSlave.record[Df1Off::RouteCount] = 0;
    Df1Inputs in = ok;
    in.stationId = 256;
    EXPECT_EQ(ValidateDf1(netSlave, in, Network),
              (PortDialogMessage{"Please set up at least one Slave Routing Table entry.", "Information"}));

    struct Case {
        void (*spoil)(Df1Inputs&);
        const char* text;
    };
    // Each case also breaks everything checked after it, to pin the order.
    const Case cases[] = {
        {[](Df1Inputs& i) { i.stationId = 256, i.turnaround = 60001, i.timeOut = 9; },
         "SondreVale Id must be between 0 and 255!"},
        {[](Df1Inputs& i) { i.turnaround = 60001, i.timeOut = 9; }, "Turnaround Time must be between 0 and 60000 ms!"},
        {[](Df1Inputs& i) { i.timeOut = 60001; }, "Response Time Out must be between 10 and 60000 ms!"},
    };
    for (const Case& c : cases) {
        in = ok;
        c.spoil(in);
        // DF1 messages carry the Information caption, unlike Modbus TCP's Error.
        EXPECT_EQ(ValidateDf1(master, in, Standard), (PortDialogMessage{c.text, "Information"}));
    }

    // The setup edits count only where they are in use: a standard slave, or a ticked network port.
    const Df1PortData slave = OpenDf1Port(Df1PortData{}, Standard, true);
    const Case setupCases[] = {
        {[](Df1Inputs& i) { i.slaveId = 0, i.inputRegister = 0; }, "Slave Id must be between 1 and 250!"},
        {[](Df1Inputs& i) { i.inputRegister = 10000, i.outputRegister = 0; },
         "Starting Input Register must be between 1 and 9999!"},
        {[](Df1Inputs& i) { i.outputRegister = 0.5; }, "Starting Output Register must be between 1 and 9999!"},
    };
    for (const Case& c : setupCases) {
        in = ok;
        c.spoil(in);
        in.timeOut = 0; // hidden for a slave, so never checked
        EXPECT_EQ(text(ValidateDf1(slave, in, Standard)), c.text);
        in.timeOut = 1000;
        // A standard master ignores the setup edits.
        EXPECT_EQ(ValidateDf1(master, in, Standard), std::nullopt);
        in.controlBox = true;
        // A ticked network master checks the setup edits, so in network mode the ControlBox, not
        // the role, decides.
        EXPECT_EQ(text(ValidateDf1(OpenDf1Port(Df1PortData{}, Network, false), in, Network)), c.text);
    }
}

TEST(Df1Collect, StationIdAtOffset16AndTheChecksumInBit4OfOffset210)
{
    auto block = resetBlock(ProtocolIndex::Df1Master);
    // Bits 0 and 8 of the record's flags word are planted to show that the checksum choice touches
    // only bit 4.
    putLe16(block, PortBlockOff::Record + Df1Off::Flags, 0x0101); // bits that are not the checksum's
    Df1PortData d = OpenDf1Port(ReadDf1Port(block), Standard, false);
    Df1Inputs in = inputsOf(ShowDf1Port(d, Standard));
    in.stationId = 200;
    in.checksum = Df1Checksum::Bcc;
    // Every input differs from its default so each stored field can be traced. Item 2 is the list
    // entry for 115200.
    in.baudItem = 2;
    in.parity = Df1Parity::None;
    in.portType = Df1PortType::Rs422;
    in.turnaround = 60000;
    in.timeOut = 25;
    CollectDf1(d, in, Standard);
    WriteDf1Port(block, d);

    const std::size_t r = PortBlockOff::Record;
    EXPECT_EQ(block[r + 16], 200);
    // 0x0101 with bit 4 (0x10) set for BCC gives 0x0111.
    EXPECT_EQ(le16(block, r + 210), 0x0111);
    EXPECT_EQ(le32(block, r + Df1Off::BaudRate), 115200u);
    EXPECT_EQ(block[r + Df1Off::Parity], 0);
    EXPECT_EQ(block[r + Df1Off::PortType], 2);
    EXPECT_EQ(le32(block, r + Df1Off::Turnaround), 60000u);
    EXPECT_EQ(le16(block, r + Df1Off::Timeout), 25);
    // On the standard models the port is a master: no mapping, the setup is zero.
    EXPECT_EQ(le16(block, PortBlockOff::Flags) & 1, 0);
    EXPECT_EQ(block[PortBlockOff::Mapping], 0);
    EXPECT_EQ(le16(block, PortBlockOff::Mapping + Df1MappingOff::InputElement), 0);
    EXPECT_EQ(le16(block, PortBlockOff::Mapping + Df1MappingOff::OutputElement), 0);

    in.checksum = Df1Checksum::Crc;
    CollectDf1(d, in, Standard);
    EXPECT_EQ(le16(d.record, Df1Off::Flags), 0x0101) << "CRC again clears bit 4 and nothing else";
}

TEST(Df1Collect, SetupFollowsTheSlaveByteOrTheControlBox)
{
    Df1PortData slave = OpenDf1Port(Df1PortData{}, Standard, true);
    // Three routes are planted on a standard slave. Collect drops them, since only network mode
    // keeps a routing table.
    slave.record[Df1Off::RouteCount] = 3;
    putLe16(slave.setup, Df1MappingOff::InputFile, 7); // file numbers are not the dialog's
    Df1Inputs in = inputsOf(ShowDf1Port(slave, Standard));
    in.slaveId = 12;
    in.inputRegister = 300;
    in.outputRegister = 400;
    CollectDf1(slave, in, Standard);
    EXPECT_EQ(slave.record[Df1Off::RouteCount], 0);
    EXPECT_EQ(slave.flags & 1, 1);
    EXPECT_EQ(slave.setup[Df1MappingOff::SlaveId], 12);
    EXPECT_EQ(le16(slave.setup, Df1MappingOff::InputElement), 300);
    EXPECT_EQ(le16(slave.setup, Df1MappingOff::OutputElement), 400);
    // Collect writes only the slave id and the two element words of the setup.
    EXPECT_EQ(le16(slave.setup, Df1MappingOff::InputFile), 7);

    Df1PortData net = OpenDf1Port(Df1PortData{}, Network, true);
    in.controlBox = true;
    CollectDf1(net, in, Network);
    EXPECT_EQ(net.record[Df1Off::RouteCount], 1) << "network mode keeps the routing table";
    EXPECT_EQ(net.flags & 1, 1);
    EXPECT_EQ(net.setup[0], 12);
}

// ---------------------------------------------------------- DeviceNet Slave

TEST(DeviceNetSlave, OpensWithTheStoredValuesOrTheDefaults)
{
    DeviceNetSlavePortData given;
    // The record lacks the DeviceNet slave protocol code, so Open replaces the record, value and
    // descriptor as a whole.
    given.record[12] = 0x5A;
    given.value = 0x1234;
    given.descriptor[3] = 9;
    const DeviceNetSlavePortData fresh = OpenDeviceNetSlavePort(given);
    EXPECT_EQ(le16(fresh.record, DnetOff::Protocol), ProductCode::DeviceNetSlave);
    EXPECT_EQ(le16(fresh.record, DnetOff::Word11), 11);
    EXPECT_EQ(fresh.record[12], 0);
    EXPECT_EQ(fresh.value, 0);
    EXPECT_EQ(le16(fresh.descriptor, 0), ProductCode::DeviceNetSlave);
    EXPECT_EQ(fresh.descriptor[3], 0);
    // Show gives MAC 2, sizes 8 and 500 kbit/s for the freshly opened record.
    const DeviceNetSlaveView v = ShowDeviceNetSlavePort(fresh);
    EXPECT_EQ(v.mac, 2);
    EXPECT_EQ(v.inputSize, 8);
    EXPECT_EQ(v.outputSize, 8);
    EXPECT_EQ(v.baud, DeviceNetBaud::K500);

    DeviceNetSlavePortData stored = fresh;
    stored.record[DnetOff::Mac] = 40;
    putLe16(stored.record, DnetOff::InputSize, 256);
    // Baud code 0 shows as K125; the collect test shows K250 stored as code 1.
    stored.record[DnetOff::Baud] = 0;
    stored.value = 5;
    // Once the protocol code matches, Open keeps every stored byte, including value 5.
    EXPECT_EQ(OpenDeviceNetSlavePort(stored), stored);
    EXPECT_EQ(ShowDeviceNetSlavePort(stored).inputSize, 256);
    EXPECT_EQ(ShowDeviceNetSlavePort(stored).baud, DeviceNetBaud::K125);
}

TEST(DeviceNetSlave, ChecksInOrderWithTheirTexts)
{
    struct Case {
        DeviceNetSlaveInputs in;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {{63, 256, 256, DeviceNetBaud::K250}, std::nullopt},
        {{0, 0, 0, DeviceNetBaud::K125}, std::nullopt},
        {{64, 300, 300, DeviceNetBaud::K500}, "Mac Address must be between 0 and 63!"},
        {{2, 300, 300, DeviceNetBaud::K500}, "Input Size must be between 0 and 256!"},
        {{2, 8, 257, DeviceNetBaud::K500}, "Output Size must be between 0 and 256!"},
    };
    for (const Case& c : cases) {
        const PortDialogCheck r = ValidateDeviceNetSlave(c.in);
        EXPECT_EQ(text(r), c.text);
        // Only failures carry a caption, and it is Information.
        if (r) {
            EXPECT_EQ(r->caption, "Information");
        }
    }
}

TEST(DeviceNetSlave, CollectsIntoTheRecordAndTheBlock)
{
    auto block = resetBlock(ProtocolIndex::DeviceNetSlave);
    // The Mapping word 0x0203 becomes the port's value on read and must survive Collect and Write
    // unchanged, since the inputs have no field for it.
    putLe16(block, PortBlockOff::Mapping, 0x0203);
    StandardConfig::PortDescriptor descriptor{};
    DeviceNetSlavePortData d = OpenDeviceNetSlavePort(ReadDeviceNetSlavePort(block, descriptor));
    EXPECT_EQ(d.value, 0x0203);
    CollectDeviceNetSlave(d, {17, 0, 256, DeviceNetBaud::K250});
    WriteDeviceNetSlavePort(block, descriptor, d);
    const std::size_t r = PortBlockOff::Record;
    EXPECT_EQ(block[r + DnetOff::Mac], 17);
    // K250 is stored as baud code 1.
    EXPECT_EQ(block[r + DnetOff::Baud], 1);
    EXPECT_EQ(le16(block, r + DnetOff::InputSize), 0);
    EXPECT_EQ(le16(block, r + DnetOff::OutputSize), 256);
    EXPECT_EQ(le16(block, PortBlockOff::Mapping), 0x0203);
}
