// The RF data map listing: node classes, the two orders, groups, the display
// lines and the printed pages.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rf/rf_datamap.h"
#include "rf/rf_listing.h"
#include "rf_builder.h"

namespace sv {
namespace {

using test::makeDevice;
using test::makeModule;
using test::RfBuilder;

// A DataRef's first ten bytes: e0, e1, then the words at 2, 4, 6 and 8.
struct RawRef {
    // Both fields default to zero, so a brace list may give only the leading members: {1, 2, 0, 4}
    // sets e0, e1, e2 and e4 and leaves e6 and e8 at zero.
    std::uint8_t e0 = 0, e1 = 0;
    std::uint16_t e2 = 0, e4 = 0, e6 = 0, e8 = 0;
};

// Appends an entry from (address, code, ref) to (address, code, ref).
void addEntry(RfNetwork& n, std::uint8_t sa, std::uint16_t sc, RawRef s, std::uint8_t da, std::uint16_t dc, RawRef d)
{
    // The map's entry count says where the new entry goes: entries follow DataMapOff::Entries back
    // to back, EntryOff::Size bytes each, so entry i starts at Entries + i * Size.
    const std::size_t i = le16(n.dataMap, DataMapOff::EntryCount);
    // A view into n.dataMap itself, so every write below lands in the network's map and not in a
    // copy.
    Bytes e = Bytes(n.dataMap).subspan(DataMapOff::Entries + i * EntryOff::Size, EntryOff::Size);
    putLe16(e, EntryOff::SourceProtocol, sc);
    putLe16(e, EntryOff::DestProtocol, dc);
    e[EntryOff::SourcePort] = sa;
    e[EntryOff::DestPort] = da;
    // The source and destination references share one layout: e0 and e1 as single bytes, then e2,
    // e4, e6 and e8 as little-endian words at offsets 2, 4, 6 and 8 from the reference's start.
    for (const auto& [at, r] : {std::pair{EntryOff::Source, s}, std::pair{EntryOff::Dest, d}}) {
        e[at] = r.e0;
        e[at + 1] = r.e1;
        putLe16(e, at + 2, r.e2);
        putLe16(e, at + 4, r.e4);
        putLe16(e, at + 6, r.e6);
        putLe16(e, at + 8, r.e8);
    }
    // The count goes up only after the entry is written, so the next call appends behind it.
    putLe16(n.dataMap, DataMapOff::EntryCount, static_cast<std::uint16_t>(i + 1));
}

// The file name given here is also the Heading's file name, so the listing and the printed
// headings show the same "plant.prj".
RfListing listingOf(const RfNetwork& n) { return RfListing(MakeRfListingSource(n, "plant.prj")); }

// Builds a Modbus register reference: e0 is the slave id, e1 is 4, e4 the first register and e8
// the count; e2 and e6 stay zero.
RawRef regs(std::uint8_t slave, std::uint16_t first, std::uint16_t count = 1) { return {slave, 4, 0, first, 0, count}; }

TEST(RfListingDisplay, ModbusControlNodeListsItsInputsThenItsOutputsUnderOneHeader)
{
    RfBuilder b;
    const std::size_t cn = b.unit(1, ProductCode::ModbusRtu, "Tank Farm", 1);
    b.unit(5, ProductCode::ModbusRtu, "Pump House", 0);
    // Slave id 7 and the numbers its runs start from: the expected input lines begin at 41000 and
    // the output line at 42000.
    b.control(cn, 7, 1000, 2000);
    // Two input modules (10 registers from 40, one register at 60) and one output module (4
    // registers from 100). The inputs are packed one after another on the control node's side, so
    // the second input run starts at 41010, right after 41000 - 41009.
    b.add(cn, makeDevice(5, ProductCode::ModbusRtu, 3,
                         {makeModule({{.first = 40, .count = 10}}),
                          makeModule({{.output = true, .first = 100, .count = 4}}),
                          makeModule({{.first = 60, .count = 1}})}));
    // One entry per item, three items in all.
    ASSERT_EQ(Regenerate(b.net, nullptr).entries, 3);
    // The node's header appears once. It is followed by the input column heading, the input lines
    // and a blank line, then by the output column heading, its lines and another blank line. Each
    // column is padded with spaces to a fixed width.
    const std::vector<std::string> want = {
        "Control Node: [1],Tank Farm, Modbus Slave (Slave Id: 7)",
        " Input Data         Radio Node                 Protocol    Data Reference      ",
        " 41000 - 41009      [5],Pump House             Mbus Mstr   3, 40040 - 40049    ",
        " 41010              [5],Pump House             Mbus Mstr   3, 40060            ",
        "",
        " Output Data        Radio Node                 Protocol    Data Reference      ",
        " 42000 - 42003      [5],Pump House             Mbus Mstr   3, 40100 - 40103    ",
        "",
    };
    const RfListing l = listingOf(b.net);
    EXPECT_EQ(l.displayLines(), want);
    std::string text;
    for (const std::string& s : want)
        text += s + "\n";
    // displayText is the same lines, each ended by a newline, the last blank one included.
    EXPECT_EQ(l.displayText(), text);

    // A cleared network has no entries, so nothing is displayed, not even a header.
    b.net.ClearNetwork();
    EXPECT_TRUE(listingOf(b.net).displayLines().empty());
}

TEST(RfListingDisplay, ProfibusAreasByAreaAndWordFlagWithTheProxyStationAddress)
{
    RfBuilder b;
    const std::size_t cn = b.unit(2, ProductCode::ProfibusSlave, "PB Slave");
    const std::size_t px = b.unit(8, ProductCode::ProfibusProxy, "Drive Proxy");
    b.control(cn);
    // The proxy's station address, 33, is what precedes some of the proxy-side references in the
    // expected lines.
    b.net.units[px].station[StationOff::ProxyAddress] = 33;
    // From the proxy on radio 8 to the slave on radio 2. The expected line shows the proxy side as
    // IW000 - IW003 (start from e2, count 4 from e4) and the slave side as IW010 - IW013 (start 10
    // from e2, count 4 from e6).
    addEntry(b.net, 8, ProductCode::ProfibusProxy, {1, 2, 0, 4}, 2, ProductCode::ProfibusSlave, {1, 2, 10, 0, 4});
    // One byte from slave area 2 at 5, with e1 of 0, to proxy area 2 at 0. It is listed as QB005
    // and QB000.
    addEntry(b.net, 2, ProductCode::ProfibusSlave, {2, 0, 5, 0, 1}, 8, ProductCode::ProfibusProxy, {2, 0, 0, 1});
    // Two words from the slave's area 2 at 6 to the proxy's area 3 at 7. They are listed as QW006
    // - QW007 and DIAG007 - DIAG008.
    addEntry(b.net, 2, ProductCode::ProfibusSlave, {2, 2, 6, 0, 2}, 8, ProductCode::ProfibusProxy, {3, 0, 7, 2});
    // The last reference is 21 characters in a 20-character column. It is kept whole and given no
    // padding.
    const std::vector<std::string> want = {
        "Control Node: [2],PB Slave, Profibus Slave",
        " Input Data         Radio Node                 Protocol    Data Reference      ",
        " IW010 - IW013      [8],Drive Proxy            Pbus Proxy  33, IW000 - IW003   ",
        "",
        " Output Data        Radio Node                 Protocol    Data Reference      ",
        " QB005              [8],Drive Proxy            Pbus Proxy  QB000               ",
        " QW006 - QW007      [8],Drive Proxy            Pbus Proxy  33, DIAG007 - DIAG008",
        "",
    };
    EXPECT_EQ(listingOf(b.net).displayLines(), want);
}

TEST(RfListing, ClassOfAnEndpointByItsUnit)
{
    struct Case {
        const char* what;
        std::uint16_t code;
        std::uint8_t role;
        bool controlFlag;
        std::uint8_t e0; // the control node's slave id is 7
        NodeClass want;
    };
    // Taken together, the cases show these rules. A Modbus serial unit is a control node when its
    // flag is set and e0 matches its slave id; otherwise a master (role 0) is a data node and a
    // slave is special. Modbus TCP with the flag and a matching id is a control node; without the
    // flag, a client (role 1) is a data node and a server is special. A Profibus or DeviceNet
    // slave counts as a control node only with its flag. The DeviceNet master and the Profibus
    // proxy are data nodes, and DF1 is special even with the flag.
    const Case cases[] = {
        {"Modbus control node", ProductCode::ModbusRtu, 1, true, 7, NodeClass::Control},
        {"Modbus master, other slave id", ProductCode::ModbusAscii, 0, true, 8, NodeClass::Data},
        {"Modbus slave, other slave id", ProductCode::ModbusRtu, 1, true, 8, NodeClass::Special},
        {"Modbus TCP control node", ProductCode::ModbusTcp, 0, true, 7, NodeClass::Control},
        {"Modbus TCP client", ProductCode::ModbusTcp, 1, false, 7, NodeClass::Data},
        {"Modbus TCP server", ProductCode::ModbusTcp, 0, false, 7, NodeClass::Special},
        {"Profibus slave control node", ProductCode::ProfibusSlave, 1, true, 1, NodeClass::Control},
        {"Profibus slave", ProductCode::ProfibusSlave, 1, false, 1, NodeClass::Special},
        {"DeviceNet slave control node", ProductCode::DeviceNetSlave, 1, true, 2, NodeClass::Control},
        {"DeviceNet master", ProductCode::DeviceNetMaster, 1, false, 0, NodeClass::Data},
        {"Profibus proxy", ProductCode::ProfibusProxy, 0, false, 1, NodeClass::Data},
        {"DF1", ProductCode::Df1, 0, true, 7, NodeClass::Special},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RfBuilder b;
        // A base unit on radio 1 is present in every case, ahead of the unit under test.
        b.unit(1, ProductCode::ModbusRtu, "Base", 1);
        const std::size_t u = b.unit(4, c.code, "Node", c.role);
        // Sets the control flag with slave id 7; e0 is then compared with this id.
        if (c.controlFlag)
            b.control(u, 7);
        // The source side is radio 4 with the case's code and e0. The destination is radio 9,
        // which no unit has.
        addEntry(b.net, 4, c.code, {c.e0, 4, 0, 1, 0, 1}, 9, ProductCode::ModbusRtu, regs(1, 1));
        const RfListing l = listingOf(b.net);
        EXPECT_EQ(l.classOf(l.sourceSide(0)), c.want);
        EXPECT_EQ(l.classOf(l.destinationSide(0)), NodeClass::Special); // radio 9 has no unit
        // hasClass is true once at least one endpoint of the map falls in that class.
        EXPECT_EQ(l.hasClass(c.want), true);
    }
}

TEST(RfListing, NodeHeadersAndProtocolNamesByUnit)
{
    struct Case {
        std::uint16_t code;
        std::uint8_t role;
        NodeClass cls;
        const char* header;
        const char* shortName;
        const char* longName;
    };
    const Case cases[] = {
        {ProductCode::ModbusRtu, 0, NodeClass::Data, "Data Node: [4],Node, Modbus Master (Slave Id: 12)", "Mbus Mstr",
         "Modbus Master"},
        {ProductCode::ModbusAscii, 1, NodeClass::Special, "Special Node: [4],Node, Modbus Slave (Slave Id: 12)",
         "Mbus Slve", "Modbus Slave"},
        {ProductCode::ModbusTcp, 0, NodeClass::Special, "Special Node: [4],Node, Modbus TCP Server (Slave Id: 12)",
         "Mb TCP Srvr", "Modbus TCP Server"},
        {ProductCode::ModbusTcp, 1, NodeClass::Data, "Data Node: [4],Node, Modbus TCP Client (Slave Id: 12)",
         "Mb TCP Clnt", "Modbus TCP Client"},
        {ProductCode::ProfibusProxy, 0, NodeClass::Data, "Data Node: [4],Node, Profibus Proxy", "Pbus Proxy",
         "Profibus Proxy"},
        {ProductCode::ProfibusSlave, 1, NodeClass::Special, "Special Node: [4],Node, Profibus Slave", "Pbus Slve",
         "Profibus Slave"},
        {ProductCode::DeviceNetSlave, 1, NodeClass::Special, "Special Node: [4],Node", "DNet Slve", "DeviceNet Slave"},
        {ProductCode::DeviceNetMaster, 1, NodeClass::Data, "Data Node: [4],Node", "DNet Mstr", "DeviceNet Master"},
        {ProductCode::Df1, 1, NodeClass::Special, "Special Node: [4],Node", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        RfBuilder b;
        const std::size_t cn = b.unit(1, ProductCode::ModbusRtu, "Base", 1);
        b.unit(4, c.code, "Node", c.role);
        b.control(cn, 7);
        // The node's header takes its e0 as slave id, whatever code the entry states.
        addEntry(b.net, 4, ProductCode::Df1, {12, 0, 0, 0}, 1, ProductCode::ModbusRtu, regs(7, 1));
        const RfListing l = listingOf(b.net);
        // Radio 4 is only ever a source here, so its one group is an output group.
        const auto own = l.groups(c.cls);
        ASSERT_EQ(own.size(), 1u);
        EXPECT_FALSE(own[0].input);
        EXPECT_EQ(own[0].header, c.header);
        // The radio node column reads "[address],description" for the other end of the entry.
        EXPECT_EQ(own[0].lines[0].radioNode(), "[1],Base");
        // The other end is the base, a Modbus RTU unit with role 1, so its protocol reads as a
        // Modbus slave, whatever code the entry gives.
        EXPECT_EQ(own[0].lines[0].longProtocol, "Modbus Slave");
        // The control node's line names the node's protocol.
        const auto control = l.groups(NodeClass::Control);
        ASSERT_EQ(control.size(), 1u);
        // The control node's line uses the unit's protocol names, not the entry's DF1 code. DF1
        // has no names, so both come out empty.
        EXPECT_EQ(control[0].lines[0].shortProtocol, c.shortName);
        EXPECT_EQ(control[0].lines[0].longProtocol, c.longName);
        EXPECT_EQ(control[0].lines[0].otherReference, ""); // a DF1 end has no reference here
    }
}

TEST(RfListing, DisplayShortensALongModbusTcpDescriptionByTheExtraDigits)
{
    const std::string desc = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"; // 30 characters
    struct Case {
        std::uint8_t address, slaveId;
        std::size_t kept;
    };
    // The digits of the address and the slave id decide how much of the 30-character description
    // the display keeps. 3 + 2 = 5 digits keeps 24 characters, 1 + 1 = 2 digits keeps 27, and 2 +
    // 3 = 5 digits keeps 24 again.
    for (const Case c : {Case{120, 15, 24}, Case{7, 3, 27}, Case{99, 200, 24}}) {
        RfBuilder b;
        const std::size_t cn = b.unit(c.address, ProductCode::ModbusTcp, desc, 0);
        b.unit(5, ProductCode::ModbusRtu, "DN", 0);
        // Role 0 on Modbus TCP makes this unit a server, hence "Modbus TCP Server" in rest.
        b.control(cn, c.slaveId, 1, 1);
        b.add(cn, makeDevice(5, ProductCode::ModbusRtu, 3, {makeModule({{.count = 1}})}));
        ASSERT_EQ(Regenerate(b.net, nullptr).entries, 1);
        const RfListing l = listingOf(b.net);
        const std::string rest = ", Modbus TCP Server (Slave Id: " + std::to_string(c.slaveId) + ")";
        const std::string head = "Control Node: [" + std::to_string(c.address) + "],";
        EXPECT_EQ(l.displayLines()[0], head + desc.substr(0, c.kept) + rest);
        // Only the display line is shortened; the group header keeps the whole description.
        EXPECT_EQ(l.groups(NodeClass::Control)[0].header, head + desc + rest);
    }
}

TEST(RfListing, OrdersAndGroupsFollowRadioAddressThenSlaveId)
{
    // Control nodes on radio 2 (slave id 7) and 6 (slave id 9); data nodes on 4 and 5.
    RfBuilder b;
    const std::size_t c2 = b.unit(2, ProductCode::ModbusRtu, "Two", 1);
    b.unit(4, ProductCode::ModbusRtu, "Four", 0);
    b.unit(5, ProductCode::ModbusRtu, "Five", 0);
    const std::size_t c6 = b.unit(6, ProductCode::ModbusRtu, "Six", 1);
    b.control(c2, 7).control(c6, 9);
    const std::uint16_t M = ProductCode::ModbusRtu;
    addEntry(b.net, 4, M, regs(3, 10), 6, M, regs(9, 100));  // 0: input of 6
    addEntry(b.net, 2, M, regs(7, 300), 4, M, regs(3, 11));  // 1: output of 2
    addEntry(b.net, 4, M, regs(3, 12), 2, M, regs(7, 200));  // 2: input of 2
    addEntry(b.net, 4, M, regs(3, 13), 2, M, regs(7, 150));  // 3: input of 2, sorts first
    addEntry(b.net, 6, M, regs(9, 400), 4, M, regs(3, 14));  // 4: output of 6
    addEntry(b.net, 4, M, regs(3, 15), 5, M, regs(3, 16));   // 5: data node to data node
    addEntry(b.net, 4, M, regs(3, 17), 2, M, regs(7, 150));  // 6: same key as 3, keeps its place

    const RfListing l = listingOf(b.net);
    // Sorted by destination radio address, then slave id (e0), then first register. Traced: radio
    // 2 gives 3 (150), 6 (150), 2 (200); radio 4 gives 1 (11), 4 (14); then 5; then 0 on radio 6.
    // Entries 3 and 6 tie and keep their map order.
    EXPECT_EQ(l.destinationOrder(), (std::vector<std::size_t>{3, 6, 2, 1, 4, 5, 0}));
    // The same keys on the source side: 1 on radio 2, then radio 4's registers 10, 12, 13, 15 and
    // 17 (entries 0, 2, 3, 5, 6), then 4 on radio 6.
    EXPECT_EQ(l.sourceOrder(), (std::vector<std::size_t>{1, 0, 2, 3, 5, 6, 4}));

    struct G {
        bool input;
        int address;
        bool headerShown;
        std::size_t lines;
        bool operator==(const G&) const = default;
    };
    std::vector<G> got;
    for (const RfListingGroup& g : l.groups(NodeClass::Control))
        got.push_back({g.input, g.address, g.headerShown, g.lines.size()});
    // For each node the input group comes before the output group, and only the node's first group
    // shows the header. Radio 2 receives entries 3, 6 and 2 and sends entry 1.
    EXPECT_EQ(got,
              (std::vector<G>{{true, 2, true, 3}, {false, 2, false, 1}, {true, 6, true, 1}, {false, 6, false, 1}}));

    // The data nodes: radio 4 sends five runs and receives two; radio 5 receives one.
    got.clear();
    for (const RfListingGroup& g : l.groups(NodeClass::Data))
        got.push_back({g.input, g.address, g.headerShown, g.lines.size()});
    // Radio 5 only receives, so it has no output group, and its input group is its first group and
    // shows the header.
    EXPECT_EQ(got, (std::vector<G>{{true, 4, true, 2}, {false, 4, false, 5}, {true, 5, true, 1}}));
    // Only the control nodes are displayed: four groups, two headers.
    const auto lines = l.displayLines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& s) { return s.rfind("Control Node: ", 0) == 0; }),
              2);
    // Two headers, four column headings, six entry lines and four blank lines, one after each
    // group.
    EXPECT_EQ(lines.size(), 2 + 4 + 6 + 4u);
}

// ---------------------------------------------------------------- printed pages

// Every character is half its point size wide.
struct FakeMetrics : FontMetrics {
    double textWidth(std::string_view text, double points) const override
    {
        // For example "41000" at 8 points is 5 × 4 = 20 wide, as the first-page test expects.
        return static_cast<double>(text.size()) * points / 2;
    }
    double lineHeight(double points) const override { return 2 * points; }
};

// 680 wide: left margin 60. One point is one pixel: lines of 22.4 (16), 15.6 (12), 13 (10), 10.4 (8).
const PageGeometry Page{680, 800, 0, 0, 1};
// File name, an empty second field, date, version, and the flag that picks the other title.
const PrintHeading Heading{"plant.prj", "", "03/05/2025", "1.04.00", false};

PageLayout layout(const RfNetwork& n, const PrintHeading& h = Heading)
{
    // Lays out pages with FakeMetrics, so every width below is simply characters × points / 2.
    return LayoutRfDataMapPages(listingOf(n), h, Page, FakeMetrics{});
}

// Returns the first text on the page equal to the whole string, or nullptr; a prefix does not
// match.
const PlacedText* find(const LayoutPage& p, std::string_view text)
{
    for (const PlacedText& t : p.texts)
        if (t.text == text)
            return &t;
    return nullptr;
}

// A Modbus control node on radio 1 reading `n` single registers from radio 5 (n up to 256).
RfNetwork reads(std::size_t n, std::string_view dataNode = "Pump House")
{
    RfBuilder b;
    const std::size_t cn = b.unit(1, ProductCode::ModbusRtu, "Tank Farm", 1);
    b.unit(5, ProductCode::ModbusRtu, dataNode, 0);
    b.control(cn, 7, 1000, 2000);
    std::vector<MapModule> modules;
    // Four single-register items per module, with the remainder in the last module: n = 6 gives
    // modules of 4 and 2 items.
    for (std::size_t i = 0; i < n; i += 4) // 4 items a module
        modules.push_back(makeModule(std::vector<test::ItemSpec>(std::min<std::size_t>(n - i, 4), {.count = 1})));
    b.add(cn, makeDevice(5, ProductCode::ModbusRtu, 3, modules));
    // The entry count Regenerate reports is not checked here.
    Regenerate(b.net, nullptr);
    return b.net;
}

TEST(RfListingPages, FirstPageSectionsAndColumns)
{
    // A one-register read whose data node name is too long for its print column.
    const PageLayout pl = layout(reads(1, "A data node with a long name"));
    EXPECT_EQ(pl.documentTitle, "SondreVale RF Configuration Editor - plant.prj");
    ASSERT_EQ(pl.pages.size(), 1u);
    // 3 × 22.4 for the title, the version and the gap, 2 × 15.6 for the file name and date, then
    // 1.8 lines of 12 points: 67.2 + 31.2 + 28.08 = 126.48.
    const double y = 22.4 * 3 + 15.6 * 2 + 1.8 * 15.6; // title, version, file name, date and the space after
    // The title lines are centered on the 680 width, e.g. "Version 1.04.00" is 120 wide at (680 −
    // 120) / 2 = 280. The columns sit at 60, 144, 280 and 376, 12 apart, and are 72, 124, 84 and
    // 100 wide: 18, 31, 21 and 25 characters at 8 points.
    const std::vector<PlacedText> want = {
        {"SondreVale RF Configuration Editor", 204, 22.4, 272, 22.4, 16, false},
        {"Version 1.04.00", 280, 44.8, 120, 22.4, 16, false},
        {"plant.prj", 313, 67.2, 54, 15.6, 12, false},
        {"03/05/2025", 310, 82.8, 60, 15.6, 12, false},
        {"Control Nodes", 301, y, 78, 15.6, 12, false},
        {"Control Node: [1],Tank Farm, Modbus Slave (Slave Id: 7)", 60, y + 22.4, 275, 13, 10, false},
        // The headings are underlined across the printed widths of their columns at 8 points.
        {"Input Data", 60, y + 35.4, 72, 13, 10, true},
        {"Radio Node", 144, y + 35.4, 124, 13, 10, true},
        {"Protocol", 280, y + 35.4, 84, 13, 10, true},
        {"Data Reference", 376, y + 35.4, 100, 13, 10, true},
        {"41000", 60, y + 48.4, 20, 10.4, 8, false},
        // Shortened one character at a time until it fits the 124 of its column.
        {"[5],A data node with a long nam", 144, y + 48.4, 124, 10.4, 8, false},
        {"Modbus Master", 280, y + 48.4, 52, 10.4, 8, false},
        {"3, 40001", 376, y + 48.4, 32, 10.4, 8, false},
        {"Data Nodes", 310, y + 48.4 + 10.4 + 10.4 + 13, 60, 15.6, 12, false},
    };
    // Only the leading texts are compared, in the order they were placed.
    ASSERT_GE(pl.pages[0].texts.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        const PlacedText& t = pl.pages[0].texts[i];
        EXPECT_EQ(t.text, want[i].text) << i;
        EXPECT_NEAR(t.x, want[i].x, 1e-9) << t.text;
        EXPECT_NEAR(t.y, want[i].y, 1e-9) << t.text;
        EXPECT_NEAR(t.width, want[i].width, 1e-9) << t.text;
        EXPECT_NEAR(t.height, want[i].height, 1e-9) << t.text;
        EXPECT_EQ(t.pointSize, want[i].pointSize) << t.text;
        EXPECT_EQ(t.underline, want[i].underline) << t.text;
    }
    // This map has a control end and a data end only, and no section is printed for special nodes.
    EXPECT_FALSE(find(pl.pages[0], "Special Nodes"));

    PrintHeading dz = Heading;
    // The flag changes both the document title and the first line printed on the page.
    dz.dazarud = true;
    const PageLayout d = layout(reads(1), dz);
    EXPECT_EQ(d.documentTitle, "DazaRud RF Configuration Editor - plant.prj");
    EXPECT_EQ(d.pages[0].texts[0].text, "Dazarud RF Configuration Editor");
}

TEST(RfListingPages, EmptyMapPrintsOnlyTheFirstPageHeading)
{
    RfNetwork n;
    const PageLayout pl = layout(n);
    ASSERT_EQ(pl.pages.size(), 1u);
    // Only the title, the version, the file name and the date remain; there are no section titles.
    EXPECT_EQ(pl.pages[0].texts.size(), 4u);
}

TEST(RfListingPages, LongGroupContinuesWithTheSectionsContinuationHeading)
{
    // 200 single-register runs, each printed twice, fill more than two pages.
    const PageLayout pl = layout(reads(200));
    ASSERT_GE(pl.pages.size(), 3u);
    const LayoutPage& p2 = pl.pages[1];
    ASSERT_GE(p2.texts.size(), 9u);
    // A later page's heading: the short name at the left margin, "Page 2" ending at the right
    // margin (590 + 30 = 620), and the file name and date joined by six spaces and centered: 25 ×
    // 5 = 125, placed at (680 − 125) / 2 = 277.5.
    EXPECT_EQ(p2.texts[0], (PlacedText{"Sondrvale RF", 60, 22.4, 60, 13, 10, false}));
    EXPECT_EQ(p2.texts[1], (PlacedText{"Page 2", 590, 22.4, 30, 13, 10, false}));
    EXPECT_EQ(p2.texts[2], (PlacedText{"plant.prj      03/05/2025", 277.5, 22.4, 125, 13, 10, false}));
    // The section's continuation heading comes right under the page heading, and the node's header
    // is repeated 1.8 lines of 10 points lower.
    EXPECT_EQ(p2.texts[3].text, "Control Node Data Map (cont):");
    EXPECT_NEAR(p2.texts[3].y, 44.8, 1e-9);
    EXPECT_EQ(p2.texts[4].text, "Control Node: [1],Tank Farm, Modbus Slave (Slave Id: 7)");
    EXPECT_NEAR(p2.texts[4].y, 44.8 + 1.8 * 13, 1e-9);
    EXPECT_EQ(p2.texts[5].text, "Input Data");

    std::size_t lines = 0;
    for (const LayoutPage& p : pl.pages)
        for (const PlacedText& t : p.texts) {
            // No text reaches past 800 − 22.4 − 13 = 764.6.
            EXPECT_LE(t.y + t.height, 800 - 22.4 - 13 + 1e-9) << t.text;
            // An 8-point text at the left margin is the first column of one entry row.
            lines += t.pointSize == 8 && t.x == 60;
        }
    EXPECT_EQ(lines, 400u); // each run once as the control node's input, once as the data node's output
}

TEST(RfListingPages, AReferenceWiderThanItsColumnTakesARowOfItsOwn)
{
    RfBuilder b;
    const std::size_t cn = b.unit(1, ProductCode::ModbusRtu, "Tank Farm", 1);
    const std::size_t px = b.unit(9, ProductCode::ProfibusProxy, "Proxy");
    b.control(cn, 7);
    b.net.units[px].station[StationOff::ProxyAddress] = 200;
    // "25565535 - 25565544" is 76 wide in a column of 72, "200, PARM65535 - PARM65544" 104 in one of 100.
    addEntry(b.net, 9, ProductCode::ProfibusProxy, {5, 0, 65535, 10}, 1, ProductCode::ModbusRtu,
             {7, 255, 0, 65535, 0, 10});
    const PageLayout pl = layout(b.net);
    const PlacedText* own = find(pl.pages[0], "25565535 - 25565544");
    const PlacedText* node = find(pl.pages[0], "[9],Proxy");
    const PlacedText* protocol = find(pl.pages[0], "Profibus Proxy");
    const PlacedText* other = find(pl.pages[0], "200, PARM65535 - PARM65544");
    ASSERT_TRUE(own && node && protocol && other);
    // Too wide for its column, the node's own reference takes a row alone at the left margin, and
    // the rest of the line moves one 10.4 row down.
    EXPECT_EQ(own->x, 60);
    EXPECT_NEAR(node->y, own->y + 10.4, 1e-9);
    EXPECT_EQ(node->x, 144);
    EXPECT_NEAR(protocol->y, node->y, 1e-9);
    // Below the row, ending at the right margin.
    EXPECT_NEAR(other->y, node->y + 10.4, 1e-9);
    // 620 is 680 less the 60 margin, so the 104-wide reference starts at 516.
    EXPECT_NEAR(other->x + other->width, 620, 1e-9);
    // The next text keeps clear of all three rows.
    const auto next = std::find_if(pl.pages[0].texts.begin(), pl.pages[0].texts.end(),
                                   [&](const PlacedText& t) { return t.y > other->y; });
    ASSERT_NE(next, pl.pages[0].texts.end());
    EXPECT_GE(next->y, other->y + 10.4 - 1e-9);
}

TEST(RfListingPages, DataAndSpecialSectionsFollowTheControlNodes)
{
    RfNetwork n = reads(1);
    // Radio 5 to radio 5 makes a data node on both ends, so a Data Nodes section is printed.
    addEntry(n, 5, ProductCode::ModbusRtu, regs(3, 1), 5, ProductCode::ModbusRtu, regs(4, 2));
    // Radio 77 has no unit and a DF1 code, so it becomes a special node.
    addEntry(n, 77, ProductCode::Df1, {}, 5, ProductCode::ModbusRtu, regs(3, 3));
    const PageLayout pl = layout(n);
    std::vector<std::string> titles;
    for (const PlacedText& t : pl.pages[0].texts)
        if (t.pointSize == 12 && t.y > 100)
            titles.push_back(t.text);
    EXPECT_EQ(titles, (std::vector<std::string>{"Control Nodes", "Data Nodes", "Special Nodes"}));
    // A radio with no unit gets a header with an empty description and no protocol part.
    EXPECT_TRUE(find(pl.pages[0], "Special Node: [77],"));
    EXPECT_TRUE(find(pl.pages[0], "Data Node: [5],Pump House, Modbus Master (Slave Id: 3)"));
}

TEST(RfListing, ArbitraryEntriesListAndPrintWithoutFault)
{
    RfBuilder b;
    b.control(b.unit(1, ProductCode::ModbusTcp, "Unit", 1), 1);
    b.control(b.unit(2, ProductCode::ProfibusSlave, "Unit"));
    b.unit(3, ProductCode::ProfibusProxy, "Unit");
    std::uint32_t x = 12345;
    // A linear congruential generator seeded with 12345. Each call returns bits 16 to 23 of the
    // new state, so the bytes repeat from run to run.
    auto next = [&x] { return x = x * 1103515245u + 12345u, static_cast<std::uint8_t>(x >> 16); };
    // Every byte from the first entry to the end of the map is filled with pseudo-random bytes.
    for (std::size_t i = DataMapOff::Entries; i < b.net.dataMap.size(); ++i)
        b.net.dataMap[i] = next();
    // Small addresses and codes of the protocol list, so that lookups and classes vary.
    const std::uint16_t codes[] = {1040, 1041, 1043, 1154, 1156, 1157, 1159, 1184, 0xFFFF};
    // Each entry's protocol codes and ports are then overwritten. Ports 0 to 4 meet the units on
    // radios 1 to 3 only part of the time, and 0xFFFF is a code outside the list.
    for (std::size_t e = 0; e < MaxTransferEntries; ++e) {
        Bytes entry = Bytes(b.net.dataMap).subspan(DataMapOff::Entries + e * EntryOff::Size, EntryOff::Size);
        putLe16(entry, EntryOff::SourceProtocol, codes[next() % 9]);
        putLe16(entry, EntryOff::DestProtocol, codes[next() % 9]);
        entry[EntryOff::SourcePort] = next() % 5;
        entry[EntryOff::DestPort] = next() % 5;
    }
    // The count is set far above the entries the map can hold.
    putLe16(b.net.dataMap, DataMapOff::EntryCount, 0xFFFF);
    const RfListing l = listingOf(b.net);
    // The listing caps the entry count at MaxTransferEntries.
    EXPECT_EQ(l.entryCount(), MaxTransferEntries);
    std::size_t lines = 0;
    for (NodeClass c : {NodeClass::Control, NodeClass::Data, NodeClass::Special})
        for (const RfListingGroup& g : l.groups(c))
            lines += g.lines.size();
    // Each entry gives one line on its source side and one on its destination side.
    EXPECT_EQ(lines, 2 * MaxTransferEntries); // every entry once by its source, once by its destination
    EXPECT_FALSE(l.displayLines().empty());
    EXPECT_GT(LayoutRfDataMapPages(l, Heading, Page, FakeMetrics{}).pages.size(), 10u);
}

} // namespace
} // namespace sv
