// The data map listing: reference texts and columns, the two orders, group
// headings and the display grouping, and the printed page layout against a
// fake font.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "datamap/page_layout.h"
#include "datamap/standard_derivation.h"
#include "datamap/standard_listing.h"
#include "model/standard_rules.h"

using namespace sv;
using PI = ProtocolIndex;

namespace {

using Ref = std::array<std::uint8_t, 24>;
struct F {
    std::size_t off;
    unsigned value;
    bool wide;
};
F b(std::size_t off, unsigned v) { return {off, v, false}; }
F w(std::size_t off, unsigned v) { return {off, v, true}; }
// Builds a zero-filled 24-byte reference and applies the fields in the order given, so a later
// field overwrites an earlier one at the same offset. A byte field keeps only the low 8 bits of
// its value. A wide field writes the value little-endian into offsets off and off+1. For example,
// w(4, 9999) stores 0x0F at 4 and 0x27 at 5. Offsets are not checked, so a wide field must start
// below 23.
Ref ref(std::initializer_list<F> fields)
{
    Ref r{};
    for (const F& f : fields) {
        r[f.off] = static_cast<std::uint8_t>(f.value);
        if (f.wide)
            r[f.off + 1] = static_cast<std::uint8_t>(f.value >> 8);
    }
    return r;
}

// Blank padding that builds the fixed-width column texts the tests expect.
std::string sp(std::size_t n) { return std::string(n, ' '); }

// Both column-heading rows are 74 characters wide. " Input Data" (11 characters) plus 29 blanks,
// or " Output Data" (12) plus 28, makes the label 40 characters, so " Data Reference" starts at
// column 40 and is then padded by 19 blanks.
const std::string InputHeading = " Input Data" + sp(29) + " Data Reference" + sp(19);
const std::string OutputHeading = " Output Data" + sp(28) + " Data Reference" + sp(19);

// One end of an entry: the code is written as 16 bits, the port as a single byte, and r is the
// 24-byte reference.
struct Side {
    unsigned code, port;
    Ref r;
};

// A listing source for two ports with hand-made entries appended by add().
struct Map {
    // cfg only carries the two port protocols. src is built from it once and then edited in place
    // by add() and by the tests that patch port blocks.
    StandardConfig cfg;
    ListingSource src;

    Map(PI p1, PI p2)
    {
        // The ports are reset before MakeListingSource, so the port blocks in src reflect p1 and
        // p2.
        cfg.ResetPort(0, p1);
        cfg.ResetPort(1, p2);
        src = MakeListingSource(cfg, "plant.svc");
    }
    // Writes one 64-byte entry at the index given by the current count. Both codes go at 0 and 2,
    // the ports at 4 and 5, the source reference at 16..39 and the destination reference at
    // 40..63. This relies on the data map having room for entry n.
    void add(Side s, Side d)
    {
        // The count is read first, so with two entries already present the new bytes start at
        // DataMapOff::Entries + 128.
        const std::size_t n = le16(src.dataMap, DataMapOff::EntryCount);
        Bytes e = Bytes(src.dataMap).subspan(DataMapOff::Entries + 64 * n, 64);
        putLe16(e, 0, static_cast<std::uint16_t>(s.code));
        putLe16(e, 2, static_cast<std::uint16_t>(d.code));
        e[4] = static_cast<std::uint8_t>(s.port);
        e[5] = static_cast<std::uint8_t>(d.port);
        std::copy(s.r.begin(), s.r.end(), e.begin() + 16);
        std::copy(d.r.begin(), d.r.end(), e.begin() + 40);
        // The count is raised only after the entry bytes are written.
        putLe16(src.dataMap, DataMapOff::EntryCount, static_cast<std::uint16_t>(n + 1));
    }
    // A fresh listing is built on each call, so it sees every entry added up to that point.
    StandardListing listing() const { return StandardListing(src); }
};

// The map of the Modbus Master with slave id 5 on port 1 facing a Modbus Slave;
// items beyond one device's 64 modules go to further devices with the same id.
StandardConfig masterAndSlave(std::vector<std::pair<bool, unsigned>> items = {{false, 10}, {true, 4}})
{
    StandardConfig cfg;
    cfg.ResetPort(0, PI::ModbusMaster);
    cfg.ResetPort(1, PI::ModbusSlave);
    // Items are packed four to a module, and a new device with the same name and slave id starts
    // every 4 * MaxModules items.
    for (std::size_t i = 0; i < items.size(); i += 4) {
        if (i % (4 * MaxModules) == 0) {
            MapDevice d;
            d.setName("Device");
            d.setProtocol(ProductCode::ModbusRtu);
            d.setSlaveId(5);
            cfg.deviceList.devices.push_back(d);
        }
        MapModule m;
        for (std::size_t k = i; k < items.size() && k < i + 4; ++k) {
            MapItem it = m.item(k - i);
            it.setType(items[k].first, ItemUnit::Words);
            it.setRegisterType(4);
            // Write items start at register 20 and read item k starts at 1 + k. The default list
            // therefore yields the reads 1..10 and the writes 20..23 that appear as "40001 -
            // 40010" and "40020 - 40023".
            it.setFirst(static_cast<std::uint16_t>(items[k].first ? 20 : 1 + k));
            it.setCount(static_cast<std::uint16_t>(items[k].second));
        }
        // The last module takes the remainder; for example, 10 items give modules of 4, 4 and 2
        // items.
        m.setItemCount(static_cast<std::uint8_t>(std::min<std::size_t>(4, items.size() - i)));
        cfg.deviceList.devices.back().modules.push_back(m);
    }
    // The data map is evaluated only after every device and module is in place.
    EvaluateDataMap(cfg);
    return cfg;
}

// Flattens each group to its direction, node, a " -" marker when the heading is hidden, and the
// heading text, so one comparison checks all four.
std::vector<std::string> headings(const std::vector<ListingGroup>& groups)
{
    std::vector<std::string> v;
    for (const ListingGroup& g : groups)
        v.push_back(std::string(g.input ? "in " : "out ") + std::to_string(g.node) + (g.headingShown ? " " : " -") +
                    g.heading);
    return v;
}

} // namespace

TEST(ListingTexts, ReferenceAndFirstColumnByProtocol)
{
    struct Case {
        unsigned code;
        Ref r;
        std::string reference;
        std::string first;
    };
    const Case cases[] = {
        {1040, ref({b(0, 5), b(1, 4), w(4, 1), w(8, 1)}), "40001", "40001" + sp(35)},
        {1041, ref({b(0, 5), b(1, 0), w(4, 17), w(8, 10)}), "00017 - 00026", "00017 - 00026" + sp(27)},
        {1159, ref({b(0, 5), b(1, 3), w(4, 9999), w(8, 2)}), "39999 - 310000", "39999 - 310000" + sp(27)},
        {1043, ref({b(0, 2), w(4, 7), w(6, 10), w(10, 1)}), "N7:10", "N7:10" + sp(35)},
        {1043, ref({b(0, 2), w(4, 7), w(6, 10), w(10, 5)}), "N7:10 - 14", "N7:10 - 14" + sp(30)},
        {1156, ref({b(0, 1), b(1, 2), w(2, 0), w(4, 4)}), "I000 - I007", "I000 - I007" + sp(29)},
        {1156, ref({b(0, 3), w(2, 5), w(4, 1)}), "DIAG005", "DIAG005" + sp(33)},
        {1156, ref({b(0, 4), w(2, 0), w(4, 3)}), "CFG000 - CFG002", "CFG000 - CFG002" + sp(25)},
        {1156, ref({b(0, 5), w(2, 0), w(4, 10)}), "PARM000 - PARM009", "PARM000 - PARM009" + sp(23)},
        {1157, ref({b(0, 2), w(2, 8), w(6, 1)}), "Q008", "Q008" + sp(36)},
        {1157, ref({b(0, 1), b(1, 2), w(2, 4), w(6, 3)}), "I004 - I009", "I004 - I009" + sp(29)},
        {1184, ref({b(0, 2), w(2, 4), w(6, 1)}), "O004", "O004" + sp(36)},
        // The DeviceNet range format holds one blank more than the others.
        {1184, ref({b(0, 1), b(1, 2), w(2, 0), w(6, 8)}), "I000 - I007", "I000 - I007" + sp(30)},
        {0, ref({b(0, 1), w(4, 4)}), "", sp(40)},
    };
    // Every case is read as port 0. A failure is labelled with the expected reference text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        const EntrySide side{0, static_cast<std::uint16_t>(c.code), CBytes(c.r)};
        EXPECT_EQ(ReferenceText(side), c.reference);
        // The first column pads the reference to 40 characters; for example, "N7:10" (5) plus 35
        // blanks. The DeviceNet range case is the one exception and reaches 41.
        EXPECT_EQ(FirstColumnText(side), c.first);
    }
}

TEST(ListingTexts, NodeNumberIsTheSlaveIdOfRegisterAndDf1Sides)
{
    const Ref r = ref({b(0, 9)});
    // For these four codes the node number is byte 0 of the reference, here 9.
    for (unsigned code : {1040u, 1041u, 1043u, 1159u})
        EXPECT_EQ(NodeNumber({0, static_cast<std::uint16_t>(code), CBytes(r)}), 9) << code;
    // The same byte 0 = 9 yields node 0 for the other codes.
    for (unsigned code : {1156u, 1157u, 1184u, 0u})
        EXPECT_EQ(NodeNumber({0, static_cast<std::uint16_t>(code), CBytes(r)}), 0) << code;
}

TEST(ListingDisplay, ModbusMasterWithSlaveId5FacingAModbusSlave)
{
    const StandardConfig cfg = masterAndSlave();
    const StandardListing l(MakeListingSource(cfg, "plant.svc"));
    // Each group gives its heading, the column heading, its lines and a trailing blank line. On
    // port 1 the write (input) group comes before the read (output) group.
    EXPECT_EQ(l.displayLines(), (std::vector<std::string>{
                                    "For Modbus Master (Slave Id: 5) to Modbus Slave",
                                    InputHeading,
                                    "40020 - 40023" + sp(27) + "Slv 1, 42000 - 42003",
                                    "",
                                    OutputHeading,
                                    "40001 - 40010" + sp(27) + "Slv 1, 41000 - 41009",
                                    "",
                                }));
    // Port 2, printed: the slave's own runs with the master's device beside them.
    const auto port2 = l.groups(1);
    ASSERT_EQ(port2.size(), 2u);
    EXPECT_EQ(port2[0].heading, "For Modbus Slave (Slave Id: 1) to Modbus Master");
    EXPECT_EQ(port2[0].lines[0].text(), "41000 - 41009" + sp(27) + "Slv 5, 40001 - 40010");
    EXPECT_EQ(port2[1].lines[0].text(), "42000 - 42003" + sp(27) + "Slv 5, 40020 - 40023");
    // The second group on port 2 is listed without its heading.
    EXPECT_FALSE(port2[1].headingShown);

    // Only read data: one output group with its heading.
    const StandardListing readOnly(MakeListingSource(masterAndSlave({{false, 10}}), "plant.svc"));
    // displayText ends every line, including the final blank one, with a newline, so the text ends
    // in "\n\n".
    EXPECT_EQ(readOnly.displayText(), "For Modbus Master (Slave Id: 5) to Modbus Slave\n" + OutputHeading + "\n" +
                                          "40001 - 40010" + sp(27) + "Slv 1, 41000 - 41009\n\n");
}

TEST(ListingDisplay, GroupsFollowTheNodesOfBothOrders)
{
    Map m(PI::ModbusMaster, PI::ModbusSlave);
    const Ref slave = ref({b(0, 1), b(1, 4), w(4, 1000), w(8, 1)});
    // Device 7 writes (input group of port 1), device 3 reads (output group), in the
    // opposite of node order, and a second run of device 7 listed before its first.
    m.add({1040, 1, slave}, {1040, 0, ref({b(0, 7), b(1, 4), w(4, 50), w(8, 1)})});
    m.add({1040, 0, ref({b(0, 3), b(1, 4), w(4, 9), w(8, 1)})}, {1040, 1, slave});
    m.add({1040, 1, slave}, {1040, 0, ref({b(0, 7), b(1, 4), w(4, 40), w(8, 1)})});
    m.add({1040, 0, ref({b(0, 7), b(1, 4), w(4, 1), w(8, 1)})}, {1040, 1, slave});
    const StandardListing l = m.listing();

    // Destinations on port 0 come first, sorted by node and then address: entry 2 (node 7, 40)
    // before entry 0 (node 7, 50). The slave-side entries 1 and 3 have equal keys and keep their
    // order.
    EXPECT_EQ(l.destinationOrder(), (std::vector<std::size_t>{2, 0, 1, 3}));
    // Sources: entry 1 (node 3) comes before entry 3 (node 7), followed by the equal slave sides,
    // entries 0 and 2, in their own order.
    EXPECT_EQ(l.sourceOrder(), (std::vector<std::size_t>{1, 3, 0, 2}));
    // Node 3 comes before node 7, and for node 7 the input group comes first. The output group of
    // node 7 follows without a shown heading.
    EXPECT_EQ(headings(l.groups(0)), (std::vector<std::string>{
                                         "out 3 For Modbus Master (Slave Id: 3) to Modbus Slave",
                                         "in 7 For Modbus Master (Slave Id: 7) to Modbus Slave",
                                         "out 7 -For Modbus Master (Slave Id: 7) to Modbus Slave",
                                     }));
    const auto groups = l.groups(0);
    ASSERT_EQ(groups[1].lines.size(), 2u);
    EXPECT_EQ(groups[1].lines[0].reference, "40040");
    // Lines inside a group follow the destination order, so 40040 precedes 40050 even though it
    // was added later.
    EXPECT_EQ(groups[1].lines[1].reference, "40050");
}

TEST(ListingDisplay, SortKeysByProtocolAndEqualKeysKeepTheirOrder)
{
    Map m(PI::ModbusMaster, PI::ProfibusSlave);
    const Ref dev = ref({b(0, 5), b(1, 4), w(4, 1), w(8, 1)});
    // Profibus Slave destinations: area, then start byte; DeviceNet sides have no keys.
    m.add({1040, 0, dev}, {1157, 1, ref({b(0, 1), w(2, 8), w(6, 2)})});
    m.add({1040, 0, dev}, {1157, 1, ref({b(0, 1), w(2, 2), w(6, 2)})});
    m.add({1040, 0, ref({b(0, 4), b(1, 4), w(4, 9), w(8, 1)})}, {1157, 1, ref({b(0, 1), w(2, 2), w(6, 2)})});
    m.add({1184, 0, ref({b(0, 2), w(2, 9)})}, {1157, 1, ref({b(0, 1), w(2, 0), w(6, 2)})});
    m.add({1184, 0, ref({b(0, 2), w(2, 1)})}, {1157, 1, ref({b(0, 2), w(2, 0), w(6, 2)})});
    const StandardListing l = m.listing();
    EXPECT_EQ(l.destinationOrder(), (std::vector<std::size_t>{3, 1, 2, 0, 4}));
    // The keyless sides, entries 3 and 4, sort ahead here in their own order. Node 4 (entry 2)
    // follows, then the two equal node 5 sides, 0 and 1.
    EXPECT_EQ(l.sourceOrder(), (std::vector<std::size_t>{3, 4, 2, 0, 1}));
}

TEST(ListingDisplay, Df1AndModbusTcpSecondColumns)
{
    {
        // A DF1 run in an input group: the last element right-aligned in five characters.
        Map m(PI::ModbusMaster, PI::Df1Master);
        m.add({1043, 1, ref({b(0, 2), w(4, 7), w(6, 10), w(10, 5)})}, {1040, 0, ref({b(0, 5), b(1, 4), w(4, 20), w(8, 3)})});
        const StandardListing l = m.listing();
        // In the second column the range end 14 is padded to five characters, giving "-    14".
        EXPECT_EQ(l.groups(0)[0].lines[0].second, "Slv 2, N7:10 -    14");
        const auto port2 = l.groups(1);
        EXPECT_EQ(port2[0].heading, "For Allen-Bradley DF1 Master (Slave Id: 2) to Modbus Master");
        // In port 2's own group the same DF1 run is written as a plain first column: 10 characters
        // plus 30 blanks.
        EXPECT_EQ(port2[0].lines[0].text(), "N7:10 - 14" + sp(30) + "Slv 5, 40020 - 40022");
    }
    {
        // A client finds a device's address and unit through its routing table.
        Map m(PI::ModbusSlave, PI::ModbusTcpClient);
        // The routing record inside port 2's block is patched directly: the route count is set to
        // 2 and two routes are copied to TcpOff::Routes.
        Bytes rec = Bytes(m.src.ports[1]).subspan(PortBlockOff::Record);
        rec[TcpOff::RouteCount] = 2;
        const std::uint8_t routes[16] = {5, 4, 10, 0, 0, 9, 20, 1, 30, 5, 10, 0, 0, 30, 3, 0};
        std::copy(std::begin(routes), std::end(routes), rec.begin() + TcpOff::Routes);
        const Ref slave = ref({b(0, 1), b(1, 4), w(4, 1000), w(8, 2)});
        for (unsigned dev : {7u, 30u, 31u, 99u})
            m.add({1159, 1, ref({b(0, dev), b(1, 4), w(4, 1), w(8, dev == 7 ? 2 : 1)})}, {1040, 0, slave});
        const StandardListing l = m.listing();
        const auto port1 = l.groups(0);
        ASSERT_EQ(port1.size(), 1u);
        EXPECT_EQ(port1[0].heading, "For Modbus Slave (Slave Id: 1) to Modbus TCP Client");
        std::vector<std::string> second;
        for (const ListingLine& line : port1[0].lines)
            second.push_back(line.second);
        EXPECT_EQ(second, (std::vector<std::string>{"Dev 7, 10.0.0.9, Unit 22, 40001 - 40002",
                                                    "Dev 30, 10.0.0.30, Unit 3, 40001",
                                                    "Dev 31, 0.0.0.0, Unit 0, 40001", "Dev 99, 0.0.0.0, Unit 0, 40001"}));
        EXPECT_EQ(headings(l.groups(1))[0], "out 7 For Modbus TCP Client (Dev: 7, 10.0.0.9, Unit 22) to Modbus Slave");
    }
    {
        // A server shows its own address and unit id.
        Map m(PI::ModbusMaster, PI::ModbusTcpServer);
        m.src.ports[1][PortBlockOff::Mapping] = 4;
        m.add({1159, 1, ref({b(0, 4), b(1, 4), w(4, 2000), w(8, 4)})}, {1040, 0, ref({b(0, 5), b(1, 4), w(4, 20), w(8, 4)})});
        const StandardListing l = m.listing();
        EXPECT_EQ(l.groups(0)[0].lines[0].second, "192.168.1.1, Unit 4, 42000 - 42003");
        EXPECT_EQ(l.groups(1)[0].heading, "For Modbus TCP Server (192.168.1.1, Unit 4) to Modbus Master");
    }
}

TEST(ListingDisplay, GroupHeadingsAndPortHeadingsByProtocol)
{
    struct Case {
        PI p1, p2;
        unsigned code1, code2; // the entry's codes on port 1 and port 2
        Ref r1;
        std::string heading; // of port 1's group
        std::string port1, port2;
    };
    const Ref area = ref({b(0, 1), w(2, 0), w(6, 2)});
    const Ref node = ref({b(0, 9), b(1, 4), w(4, 1), w(8, 1)});
    const Case cases[] = {
        {PI::ProfibusSlave, PI::ModbusMaster, 1157, 1040, area, "For Profibus Slave to Modbus Master",
         "Profibus Slave Port", "Modbus Master Port"},
        {PI::DeviceNetSlave, PI::Df1Master, 1184, 1043, area, "For DeviceNet Slave to Allen-Bradley DF1 Master",
         "DeviceNet Slave Port", "Allen-Bradley DF1 Master Port"},
        {PI::ProfibusProxy, PI::ModbusSlave, 1156, 1040, area, "For Profibus Proxy to Modbus Slave",
         "Profibus Proxy Port", "Modbus Slave Port"},
        {PI::ModbusSlave, PI::ProfibusSlave, 1040, 1157, node, "For Modbus Slave (Slave Id: 9) to Profibus Slave",
         "Modbus Slave Port", "Profibus Slave Port"},
        {PI::Df1Master, PI::DeviceNetSlave, 1043, 1184, node,
         "For Allen-Bradley DF1 Master (Slave Id: 9) to DeviceNet Slave", "Allen-Bradley DF1 Master Port",
         "DeviceNet Slave Port"},
        {PI::ModbusTcpClient, PI::None, 0, 0, area, "For Undefined Node to Undefined Node", "Modbus TCP Client Port",
         "Undefined Port"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        Map m(c.p1, c.p2);
        // Each entry's destination is on port 1, with code1 and r1, so port 1's only group is
        // built from r1. The node reference puts slave id 9 in the heading, and codes 0 give
        // "Undefined Node".
        m.add({c.code2, 1, ref({b(0, 1)})}, {c.code1, 0, c.r1});
        const StandardListing l = m.listing();
        ASSERT_EQ(l.groups(0).size(), 1u);
        EXPECT_EQ(l.groups(0)[0].heading, c.heading);
        EXPECT_EQ(l.portHeading(0), c.port1);
        EXPECT_EQ(l.portHeading(1), c.port2);
    }
}

TEST(ListingDisplay, DamagedBlocksListOnlyWhatIsThere)
{
    ListingSource src;
    // The block holds exactly one entry after its fixed part while the count claims 5000, so
    // entryCount stops at the one entry that fits.
    src.dataMap.assign(DataMapOff::Fixed + 64, 0);
    putLe16(src.dataMap, DataMapOff::EntryCount, 5000);
    const StandardListing l(src);
    EXPECT_EQ(l.entryCount(), 1u);
    // Cut to 10 bytes, the block yields no entries and no display lines.
    src.dataMap.resize(10);
    EXPECT_EQ(StandardListing(src).entryCount(), 0u);
    EXPECT_TRUE(StandardListing(src).displayLines().empty());
}

// ---------------------------------------------------------------- printed pages

namespace {

// Every character is half its point size wide; a line is twice its point size high.
struct FakeMetrics : FontMetrics {
    double textWidth(std::string_view text, double points) const override
    {
        // Width is the character count times half the point size; for example, "40001" at 8 points
        // is 20 wide, as expected below.
        return static_cast<double>(text.size()) * points / 2;
    }
    double lineHeight(double points) const override { return 2 * points; }
};

// 680 wide (left margin 60), 800 high, texts between 40 and 760.
const PageGeometry Page{680, 800, 40, 40};

PrintHeading heading(bool dazarud = false)
{
    // Only the last flag changes between the two brandings exercised below.
    return {"plant.svc", "Line 4", "03/05/2025", "1.04.00", dazarud};
}

PageLayout layout(const StandardConfig& cfg, const PageGeometry& page = Page, bool dazarud = false)
{
    const StandardListing l(MakeListingSource(cfg, "plant.svc"));
    // The listing is built from cfg and laid out with the fake metrics, so every position below
    // follows from those two formulas.
    return LayoutDataMapPages(l, heading(dazarud), page, FakeMetrics{});
}

// A master that reads `n` single registers: port 1 has one output group, port 2 one input group.
StandardConfig reads(std::size_t n) { return masterAndSlave(std::vector<std::pair<bool, unsigned>>(n, {false, 1})); }

// Returns the first text on the page that matches exactly, or nullptr.
const PlacedText* find(const LayoutPage& p, std::string_view text)
{
    for (const PlacedText& t : p.texts)
        if (t.text == text)
            return &t;
    return nullptr;
}

std::size_t lineCount(const PageLayout& pl)
{
    std::size_t n = 0;
    for (const LayoutPage& p : pl.pages)
        for (const PlacedText& t : p.texts)
            n += t.pointSize == ListingPoints::Line && t.x == 60 && !t.underline;
    return n;
}

} // namespace

TEST(ListingPages, FirstPageHeadingCentredWithTheTitleWhereTheRfTitleWouldBe)
{
    const PageLayout pl = layout(reads(1));
    EXPECT_EQ(pl.documentTitle, "SondreVale Configuration Editor - plant.svc");
    ASSERT_EQ(pl.pages.size(), 1u);
    // Centred texts use x = (680 - width) / 2. The title is 31 characters at 16 points, 248 wide,
    // so x = 204. Heights are twice the point size, so the texts stack at y 40, 72, 104, 128 and
    // 152, then the port heading at 196. The group heading at 220 (height 20) is followed by the
    // column headings at 240 (16) and the first line at 256.
    const std::vector<PlacedText> want = {
        {"SondreVale Configuration Editor", 204, 40, 248, 32, 16, false},
        {"Version 1.04.00", 280, 72, 120, 32, 16, false},
        {"plant.svc", 313, 104, 54, 24, 12, false},
        {"Line 4", 322, 128, 36, 24, 12, false},
        {"03/05/2025", 310, 152, 60, 24, 12, false},
        {"Modbus Master Port", 286, 196, 108, 24, 12, false},
        {"For Modbus Master (Slave Id: 5) to Modbus Slave", 60, 220, 235, 20, 10, false},
        {"Output Data", 60, 240, 44, 16, 8, true},
        {"Data Reference", 340, 240, 56, 16, 8, true},
        {"40001", 60, 256, 20, 16, 8, false},
        {"Slv 1, 41000", 340, 256, 48, 16, 8, false},
    };
    ASSERT_GE(pl.pages[0].texts.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(pl.pages[0].texts[i], want[i]) << i;
    EXPECT_TRUE(find(pl.pages[0], "Modbus Slave Port"));

    const PageLayout dz = layout(reads(1), Page, true);
    EXPECT_EQ(dz.documentTitle, "DazaRud Configuration Editor - plant.svc");
    EXPECT_EQ(dz.pages[0].texts[0].text, "Dazarud Configuration Editor");
    EXPECT_EQ(dz.pages[0].texts[0].x, (680 - 31 * 8) / 2.0);
}

TEST(ListingPages, LongGroupBreaksWithContinuationHeadingAndRepeatsItsHeadings)
{
    // 31 lines fit under the first group's headings (256 .. 736); line 32 opens page 2.
    const PageLayout pl = layout(reads(40));
    ASSERT_GE(pl.pages.size(), 2u);
    const LayoutPage& p2 = pl.pages[1];
    // On later pages, "Page 2" is 6 × 5 = 30 wide at x 590, so it ends at 620, the right margin.
    // The 25-character middle text is 125 wide, giving x = (680 - 125) / 2 = 277.5. The headings
    // then repeat at 10-point spacing of 20.
    const std::vector<PlacedText> want = {
        {"Sondrvale", 60, 40, 45, 20, 10, false},
        {"Page 2", 590, 40, 30, 20, 10, false},
        {"plant.svc      03/05/2025", 277.5, 60, 125, 20, 10, false},
        {"Data Map (cont):", 60, 80, 80, 20, 10, false},
        {"For Modbus Master (Slave Id: 5) to Modbus Slave", 60, 100, 235, 20, 10, false},
        {"Output Data", 60, 120, 44, 16, 8, true},
        {"Data Reference", 340, 120, 56, 16, 8, true},
        {"40032", 60, 136, 20, 16, 8, false},
    };
    ASSERT_GE(p2.texts.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(p2.texts[i], want[i]) << i;
    const PlacedText* last = find(pl.pages[0], "40031");
    ASSERT_TRUE(last);
    EXPECT_EQ(last->y, 736);
    EXPECT_FALSE(find(pl.pages[0], "40032"));
    EXPECT_FALSE(find(pl.pages[0], "Page 1"));
    // The 40 reads are listed once under each port, giving 80 lines.
    EXPECT_EQ(lineCount(pl), 80u); // every run once for each port
}

TEST(ListingPages, GroupWithLessThanFourLinesLeftStartsOnTheNextPage)
{
    // 25 lines end port 1 at 676: the port heading still fits, its group (60 left) does not.
    const PageLayout pl = layout(reads(25));
    ASSERT_EQ(pl.pages.size(), 2u);
    const PlacedText* port2 = find(pl.pages[0], "Modbus Slave Port");
    ASSERT_TRUE(port2);
    EXPECT_EQ(port2->y, 676);
    EXPECT_FALSE(find(pl.pages[0], "For Modbus Slave (Slave Id: 1) to Modbus Master"));
    const PlacedText* group = find(pl.pages[1], "For Modbus Slave (Slave Id: 1) to Modbus Master");
    ASSERT_TRUE(group);
    EXPECT_EQ(group->y, 100);

    // 26 lines leave 68 below port 1: the port heading moves too.
    const PageLayout moved = layout(reads(26));
    EXPECT_FALSE(find(moved.pages[0], "Modbus Slave Port"));
    EXPECT_EQ(find(moved.pages[1], "Modbus Slave Port")->y, 100);
}

TEST(ListingPages, ThreeHundredEntriesNumberEveryPageAndStayAboveTheBottomMargin)
{
    const StandardConfig cfg = reads(300);
    // reads(300) produces one entry per read item.
    ASSERT_EQ(cfg.entryCount(), 300u);
    const PageLayout pl = layout(cfg);
    ASSERT_GT(pl.pages.size(), 10u);
    for (std::size_t i = 0; i < pl.pages.size(); ++i) {
        SCOPED_TRACE("page " + std::to_string(i + 1));
        const LayoutPage& p = pl.pages[i];
        if (i > 0) {
            EXPECT_TRUE(find(p, "Page " + std::to_string(i + 1)));
            EXPECT_TRUE(find(p, "Data Map (cont):"));
        }
        for (const PlacedText& t : p.texts)
            EXPECT_LE(t.y + t.height, 760) << t.text;
    }
    EXPECT_EQ(lineCount(pl), 600u);
}

TEST(ListingPages, PagesTooSmallForAHeadingStillEndWithEveryLine)
{
    // The text area is only 30 high (10..40), smaller than the headings, yet all 20 reads per port
    // must still be placed. The page count is bounded at 45.
    const PageLayout pl = layout(reads(20), PageGeometry{680, 50, 10, 10});
    EXPECT_EQ(lineCount(pl), 40u);
    EXPECT_LE(pl.pages.size(), 45u);
}
