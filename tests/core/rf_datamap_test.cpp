// The RF data map generated from the control nodes' device lists, and the
// Profibus proxy's device built from its identifier bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "datamap/standard_derivation.h"
#include "fake_prompter.h"
#include "rf/rf_datamap.h"
#include "rf_builder.h"

namespace sv {
namespace {

using test::FakePrompter;
using test::ItemSpec;
using test::makeDevice;
using test::makeModule;
using test::RfBuilder;

// Short names for the item units used in the item specs.
constexpr ItemUnit Bits = ItemUnit::Bits;
constexpr ItemUnit Bytes8 = ItemUnit::Bytes;
constexpr ItemUnit Words = ItemUnit::Words;

// One unpacked reference: the bytes at 0 and 1 and the 16-bit little-endian values at offsets 2,
// 4, 6 and 8, named by those offsets.
struct Ref {
    int e0 = 0, e1 = 0, e2 = 0, e4 = 0, e6 = 0, e8 = 0;
    bool operator==(const Ref&) const = default;
};

// Lets gtest print all six values when a reference comparison fails.
std::ostream& operator<<(std::ostream& os, const Ref& r)
{
    return os << "{" << r.e0 << "," << r.e1 << "," << r.e2 << "," << r.e4 << "," << r.e6 << "," << r.e8 << "}";
}

// Reads DataRefSize bytes at `at` and requires every byte from 10 on to be zero, so anything
// written past the six fields fails the test.
Ref ref(CBytes e, std::size_t at)
{
    const CBytes r = e.subspan(at, DataRefSize);
    for (std::size_t i = 10; i < DataRefSize; ++i)
        EXPECT_EQ(r[i], 0) << "byte " << i;
    return {r[0], r[1], le16(r, 2), le16(r, 4), le16(r, 6), le16(r, 8)};
}
// Helpers that read one end, or the length, of entry i.
Ref src(const RfNetwork& n, std::size_t i) { return ref(n.entry(i), EntryOff::Source); }
Ref dst(const RfNetwork& n, std::size_t i) { return ref(n.entry(i), EntryOff::Dest); }
int length(const RfNetwork& n, std::size_t i) { return le16(n.entry(i), EntryOff::Length); }

// A Modbus slave control node on the base (radio 1, slave id 7, input register
// 1000, output register 2000) and a Modbus master data node on radio 5.
struct ModbusPair {
    RfBuilder b;
    // Members initialize in declaration order, so the builder exists before both units are added,
    // and the constructor body's control call runs after them.
    std::size_t cn = b.unit(1, ProductCode::ModbusRtu, "Tank Farm", 1);
    std::size_t dn = b.unit(5, ProductCode::ModbusRtu, "Pump House", 0);
    // Makes cn a control node with slave id 7, first input register 1000 and first output register
    // 2000; entries' control-node ends count up from these.
    ModbusPair() { b.control(cn, 7, 1000, 2000); }
};

TEST(RfRegenerate, ModbusControlNodeTakesRegistersOneAfterTheOther)
{
    ModbusPair p;
    // One device at radio 5 with slave id 3: a module of 10 words from 40 with change-of-state 25,
    // and a module of 2 words from 60.
    p.b.add(p.cn, makeDevice(5, ProductCode::ModbusRtu, 3,
                             {makeModule({{.first = 40, .count = 10, .cos = 25}}),
                              makeModule({{.first = 60, .count = 2}})}));
    RfNetwork& n = p.b.net;
    FakePrompter prompter;
    // Two items give two entries, with neither the capacity flag nor the limit flag set and no
    // message shown.
    EXPECT_EQ(Regenerate(n, &prompter), (RfRegeneration{2, false, false}));
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(n.entryCount(), 2);
    // Entry size is 64 bytes per entry, so two entries give 128.
    EXPECT_EQ(le16(n.dataMap, DataMapOff::EntrySize), 128);

    const CBytes e = n.entry(0);
    EXPECT_EQ(le16(e, 0), ProductCode::ModbusRtu);
    EXPECT_EQ(le16(e, 2), ProductCode::ModbusRtu);
    EXPECT_EQ(e[4], 5);
    EXPECT_EQ(e[5], 1);
    // Ten words give a length of 20, so Length counts bytes.
    EXPECT_EQ(length(n, 0), 20);
    EXPECT_EQ(le16(e, 8), 0);
    EXPECT_EQ(le16(e, 10), 10);
    EXPECT_EQ(le16(e, 12), 25);
    EXPECT_EQ(le16(e, 14), 17);
    EXPECT_EQ(src(n, 0), (Ref{3, 4, 0, 40, 0, 10}));
    EXPECT_EQ(dst(n, 0), (Ref{7, 4, 0, 1000, 0, 10}));
    // The second entry takes register 1010, right after the first's 10 registers, although the
    // device's own items start at 40 and 60.
    EXPECT_EQ(dst(n, 1), (Ref{7, 4, 0, 1010, 0, 2}));
}

TEST(RfRegenerate, BitItemsTakeWholeRegistersAndCarryTheirBitNumber)
{
    ModbusPair p;
    p.b.add(p.cn, makeDevice(5, ProductCode::ModbusRtu, 3,
                             {makeModule({{.unit = Bits, .dataType = 0, .first = 10, .count = 12},
                                          {.unit = Bits, .dataType = 1, .first = 30, .count = 17, .bit = 3},
                                          {.output = true, .unit = Bits, .dataType = 0, .first = 50, .count = 1,
                                           .bit = 9},
                                          {.first = 70, .count = 1}})}));
    RfNetwork& n = p.b.net;
    // A null prompter is accepted.
    ASSERT_EQ(Regenerate(n, nullptr).entries, 4);
    // Order 0: SW, SB, DW, DB.
    EXPECT_EQ(src(n, 0), (Ref{3, 4, 0, 70, 0, 1}));
    // The word item at 70 goes first and takes 1000; the 12 coils then take one whole register,
    // 1001, and the 17 inputs take two, from 1002.
    EXPECT_EQ(dst(n, 0), (Ref{7, 4, 0, 1000, 0, 1}));
    EXPECT_EQ(length(n, 1), 2); // 12 coils
    EXPECT_EQ(src(n, 1), (Ref{3, 0, 0, 10, 0, 12}));
    EXPECT_EQ(dst(n, 1), (Ref{7, 4, 0, 1001, 0, 1}));
    EXPECT_EQ(length(n, 2), 3); // 17 inputs: two registers
    // The bit item keeps flags 4 at offset 2 and bit number 3 at offset 6 on both ends.
    EXPECT_EQ(src(n, 2), (Ref{3, 1, 4, 30, 3, 17}));
    EXPECT_EQ(dst(n, 2), (Ref{7, 4, 4, 1002, 3, 2}));
    // The output bit item runs from output register 2000 to the device's item 50, with bit 9 on
    // both ends.
    EXPECT_EQ(src(n, 3), (Ref{7, 4, 4, 2000, 9, 1}));
    EXPECT_EQ(dst(n, 3), (Ref{3, 0, 4, 50, 9, 1}));
}

// The entry sequence of one device: direction and register of the control node's end.
std::vector<std::string> sequence(const RfNetwork& n)
{
    // Labels each entry by whether its destination port is 1, the control node's radio, and takes
    // the register from the control node's end.
    std::vector<std::string> out;
    for (std::size_t i = 0; i < n.entryCount(); ++i) {
        const bool in = n.entry(i)[EntryOff::DestPort] == 1;
        out.push_back((in ? "in " : "out ") + std::to_string((in ? dst(n, i) : src(n, i)).e4));
    }
    return out;
}

TEST(RfRegenerate, PassOrderAndModeDecideTheSequenceNotTheOffsets)
{
    // Module a holds a 2-word input, a 3-word output, 8 input bits and 16 output bits; module b
    // holds a 1-word input and a 1-word output.
    const MapModule a = makeModule({{.first = 1, .count = 2},
                                    {.output = true, .first = 2, .count = 3},
                                    {.unit = Bits, .dataType = 1, .first = 3, .count = 8},
                                    {.output = true, .unit = Bits, .dataType = 0, .first = 4, .count = 16}});
    const MapModule b = makeModule({{.first = 5, .count = 1}, {.output = true, .first = 6, .count = 1}});
    struct Case {
        std::uint8_t mode, order;
        std::vector<std::string> want;
    };
    // In every case the control node's registers follow the sequence, counting up from 1000 for
    // inputs and from 2000 for outputs. Mode 2 and order 8 make no entries at all.
    const Case cases[] = {
        {0, 0, {"in 1000", "in 1002", "in 1003", "out 2000", "out 2003", "out 2004"}},
        {0, 4, {"in 1000", "in 1002", "out 2000", "out 2003", "in 1003", "out 2004"}},
        {0, 3, {"out 2000", "out 2001", "out 2004", "in 1000", "in 1001", "in 1003"}},
        {1, 0, {"in 1000", "in 1002", "out 2000", "out 2003", "in 1003", "out 2004"}},
        {1, 7, {"out 2000", "in 1000", "out 2001", "in 1001", "out 2004", "in 1003"}},
        {2, 0, {}},
        {0, 8, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " order " << int(c.order));
        ModbusPair p;
        p.b.add(p.cn, makeDevice(5, ProductCode::ModbusRtu, 3, {a, b}, c.mode, c.order));
        Regenerate(p.b.net, nullptr);
        EXPECT_EQ(sequence(p.b.net), c.want);
    }
}

TEST(RfRegenerate, UnmappableItemsDevicesAndControlNodesMakeNoEntry)
{
    struct Case {
        const char* what;
        std::uint16_t device;
        std::uint16_t control;
        ItemSpec item;
        std::uint8_t typeByte = 0; // not 0: the item's raw type flags
    };
    // Each case changes one thing in a working Modbus pair: the device's protocol, the control
    // node's protocol, a bit item on a proxy device, or a raw type byte of 0x08 or 0x0F.
    const Case cases[] = {
        {"DF1 device", ProductCode::Df1, ProductCode::ModbusRtu, {.first = 1, .count = 4}},
        {"DeviceNet slave device", ProductCode::DeviceNetSlave, ProductCode::ModbusRtu, {.count = 4}},
        {"proxy bit item", ProductCode::ProfibusProxy, ProductCode::ModbusRtu, {.unit = Bits, .count = 8}},
        {"DF1 control node", ProductCode::ModbusRtu, ProductCode::Df1, {.count = 4}},
        {"proxy control node", ProductCode::ModbusRtu, ProductCode::ProfibusProxy, {.count = 4}},
        {"size class 8", ProductCode::ModbusRtu, ProductCode::ModbusRtu, {.count = 4}, 0x08},
        {"size class 14", ProductCode::ModbusRtu, ProductCode::ModbusRtu, {.count = 4}, 0x0F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RfBuilder b;
        const std::size_t cn = b.unit(1, c.control, "CN", 1);
        b.unit(5, c.device, "DN");
        b.control(cn);
        MapModule m = makeModule({c.item});
        if (c.typeByte != 0)
            m.bytes[MapModuleOff::Items + MapItemOff::Type] = c.typeByte;
        b.add(cn, makeDevice(5, c.device, 3, {m}));
        FakePrompter prompter;
        // All of these are dropped without a message.
        EXPECT_EQ(Regenerate(b.net, &prompter).entries, 0);
        EXPECT_TRUE(prompter.shown.empty());
    }
}

TEST(RfRegenerate, ProxyDeviceEndCountsItemsFromAreaStart)
{
    ModbusPair p;
    p.b.add(p.cn, makeDevice(5, ProductCode::ProfibusProxy, 9,
                             {makeModule({{.first = 77, .count = 3}, {.output = true, .unit = Bytes8, .count = 5}})}));
    RfNetwork& n = p.b.net;
    ASSERT_EQ(Regenerate(n, nullptr).entries, 2);
    // The proxy end's field at offset 4 holds the item's count (3 here, 5 below) and not its first
    // offset 77.
    EXPECT_EQ(src(n, 0), (Ref{1, 2, 0, 3, 0, 0}));
    EXPECT_EQ(dst(n, 0), (Ref{7, 4, 0, 1000, 0, 3}));
    EXPECT_EQ(src(n, 1), (Ref{7, 4, 0, 2000, 0, 3})); // 5 bytes in 3 registers
    EXPECT_EQ(dst(n, 1), (Ref{2, 0, 0, 5, 0, 0}));
    EXPECT_EQ(le16(n.entry(1), EntryOff::SourceProtocol), ProductCode::ModbusRtu);
    EXPECT_EQ(le16(n.entry(1), EntryOff::DestProtocol), ProductCode::ProfibusProxy);
}

// A Profibus slave control node (input and output words from its descriptor)
// on radio 1, a Modbus master data node on radio 5.
RfBuilder profibusSlave(std::uint8_t inputWords, std::uint8_t outputWords)
{
    RfBuilder b;
    const std::size_t cn = b.unit(1, ProductCode::ProfibusSlave, "PB");
    b.unit(5, ProductCode::ModbusRtu, "DN");
    b.control(cn);
    // The descriptor's word counts set how much the slave can take in each direction.
    b.net.units[cn].descriptor[DescriptorOff::InputWords] = inputWords;
    b.net.units[cn].descriptor[DescriptorOff::OutputWords] = outputWords;
    return b;
}

TEST(RfRegenerate, ProfibusSlaveCutsAtItsCapacityAndTellsOnce)
{
    // Two input words and no output words.
    RfBuilder b = profibusSlave(2, 0);
    b.add(0, makeDevice(5, ProductCode::ModbusRtu, 3,
                        {makeModule({{.first = 1, .count = 3}}), makeModule({{.first = 10, .count = 3}}),
                         makeModule({{.output = true, .first = 20, .count = 1}})}));
    FakePrompter prompter;
    const RfRegeneration r = Regenerate(b.net, &prompter);
    // Only the first module's 3 words get in, cut to 2; the second module and the output are
    // dropped, and the cut is reported once.
    EXPECT_EQ(r, (RfRegeneration{1, true, false}));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0], (test::Shown{std::string(ProfibusCapacityText), "Information", Icon::Information}));
    EXPECT_EQ(prompter.shown[0].text,
              "Data Mapping exceeds the number of available Profibus Registers. \n Additional Modules and/or "
              "Registers will be ignored.");
    EXPECT_EQ(length(b.net, 0), 4);
    EXPECT_EQ(src(b.net, 0), (Ref{3, 4, 0, 1, 0, 2}));
    // The slave end holds the cut count 2 at offset 6, and the source's count at offset 8 follows
    // the cut.
    EXPECT_EQ(dst(b.net, 0), (Ref{1, 2, 0, 0, 2, 0}));
    // The slot of the unused second item is zero behind the count.
    EXPECT_EQ(le16(b.net.dataMap, DataMapOff::Entries + EntryOff::Size), 0);
}

TEST(RfRegenerate, ProfibusSlaveAreaFlagsAndOffsets)
{
    RfBuilder b = profibusSlave(10, 10);
    b.add(0, makeDevice(5, ProductCode::ModbusRtu, 3,
                        {makeModule({{.unit = Bytes8, .first = 1, .count = 3},
                                     {.first = 2, .count = 2},
                                     {.unit = Bits, .dataType = 1, .first = 3, .count = 4, .bit = 5},
                                     {.output = true, .unit = Bits, .dataType = 0, .first = 4, .count = 9}})}));
    ASSERT_EQ(Regenerate(b.net, nullptr).entries, 4);
    // Input offsets at offset 2 are in bytes: the 3-byte item takes 0 through 2, the 2-word item
    // starts at 3 and takes 4 bytes, so the bit item starts at 7 with bit number 5. The flags at
    // offset 1 are 0, 2 and 4 for these three items, and the output counts its offsets from 0.
    EXPECT_EQ(dst(b.net, 0), (Ref{1, 0, 0, 0, 3, 0}));
    EXPECT_EQ(dst(b.net, 1), (Ref{1, 2, 3, 0, 2, 0}));
    EXPECT_EQ(dst(b.net, 2), (Ref{1, 4, 7, 5, 1, 0}));
    EXPECT_EQ(src(b.net, 3), (Ref{2, 2, 0, 0, 1, 0}));
}

TEST(RfRegenerate, ProfibusSlaveWithoutInputWordsMapsNoInputs)
{
    // No input words and 4 output words.
    RfBuilder b = profibusSlave(0, 4);
    b.add(0, makeDevice(5, ProductCode::ModbusRtu, 3,
                        {makeModule({{.first = 1, .count = 1}, {.first = 2, .count = 1},
                                     {.output = true, .first = 3, .count = 2}})}));
    FakePrompter prompter;
    // Both inputs are dropped and reported once; only the 2-word output maps, at output offset 0.
    EXPECT_EQ(Regenerate(b.net, &prompter), (RfRegeneration{1, true, false}));
    EXPECT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(src(b.net, 0), (Ref{2, 2, 0, 0, 2, 0}));
}

TEST(RfRegenerate, DeviceNetSlaveFillsFourHundredFortyEightBytesAndCuts)
{
    for (const bool wordData : {false, true}) {
        SCOPED_TRACE(wordData ? "word data" : "byte data");
        RfBuilder b;
        const std::size_t cn = b.unit(1, ProductCode::DeviceNetSlave, "DNet");
        b.unit(5, ProductCode::ModbusRtu, "DN");
        b.control(cn);
        b.net.units[cn].setOptionWord(wordData ? NodeOptionWordData : 0);
        // Items of 100, 120, 8 and 1 words. The first two fill 440 of the 448 bytes, so the third
        // is cut to 4 words and the fourth makes no entry.
        b.add(cn, makeDevice(5, ProductCode::ModbusRtu, 3,
                             {makeModule({{.first = 1, .count = 100}, {.first = 2, .count = 120},
                                          {.first = 3, .count = 8}, {.first = 4, .count = 1}})}));
        FakePrompter prompter;
        ASSERT_EQ(Regenerate(b.net, &prompter).entries, 3);
        // This cut shows no message, unlike the Profibus cut.
        EXPECT_TRUE(prompter.shown.empty());
        const int flags = wordData ? 2 : 0;
        EXPECT_EQ(dst(b.net, 1), (Ref{1, flags, 200, 0, wordData ? 120 : 240, 0}));
        EXPECT_EQ(length(b.net, 2), 8);
        EXPECT_EQ(dst(b.net, 2), (Ref{1, flags, 440, 0, wordData ? 4 : 8, 0}));
        EXPECT_EQ(src(b.net, 2), (Ref{3, 4, 0, 3, 0, 4})); // the device's count follows the cut
    }
}

TEST(RfRegenerate, EveryControlNodeStartsAtItsOwnFirstRegisters)
{
    RfBuilder b;
    const std::size_t a = b.unit(1, ProductCode::ModbusTcp, "A", 0);
    b.unit(5, ProductCode::ModbusRtu, "DN");
    const std::size_t c = b.unit(9, ProductCode::ModbusRtu, "C", 1);
    b.control(a, 2, 100, 200).control(c, 4, 300, 400);
    b.add(a, makeDevice(5, ProductCode::ModbusRtu, 3, {makeModule({{.count = 5}})}));
    b.add(c, makeDevice(5, ProductCode::ModbusRtu, 3, {makeModule({{.count = 5}})}));
    // Every slot with a device list is a control node, also one beyond the unit count.
    putLe16(b.net.units[20].station, PortBlockOff::Protocol, ProductCode::ModbusRtu);
    b.net.units[20].devices.emplace();
    b.net.units[20].devices->devices.push_back(makeDevice(5, ProductCode::ModbusRtu, 3, {makeModule({{.count = 1}})}));
    ASSERT_EQ(Regenerate(b.net, nullptr).entries, 3);
    // Slot 20 has no control settings, so its end holds zeros and count 1; its entry comes after
    // both listed nodes' entries.
    EXPECT_EQ(dst(b.net, 2), (Ref{0, 4, 0, 0, 0, 1}));
    // Each node starts at its own first register: 100 for a and 300 for c, not counting on from
    // a's 5 registers.
    EXPECT_EQ(dst(b.net, 0), (Ref{2, 4, 0, 100, 0, 5}));
    // The destination protocol is the control node's own, and the destination port is its radio, 9
    // for c.
    EXPECT_EQ(le16(b.net.entry(0), EntryOff::DestProtocol), ProductCode::ModbusTcp);
    EXPECT_EQ(dst(b.net, 1), (Ref{4, 4, 0, 300, 0, 5}));
    EXPECT_EQ(b.net.entry(1)[EntryOff::DestPort], 9);
}

TEST(RfRegenerate, StopsAtNineHundredSixtyEntriesAndTellsOnce)
{
    // 64 modules of 4 items per device: 256 entries a device, 4 devices, 1024 items.
    std::vector<MapModule> modules(MaxModules, makeModule({{.count = 1}, {.count = 1}, {.count = 1}, {.count = 1}}));
    ModbusPair p;
    for (int d = 0; d < 4; ++d)
        p.b.add(p.cn, makeDevice(5, ProductCode::ModbusRtu, 3, modules));
    FakePrompter prompter;
    // Entries stop at 960 of the 1024 items, and the limit is reported once.
    EXPECT_EQ(Regenerate(p.b.net, &prompter), (RfRegeneration{960, false, true}));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0], (test::Shown{std::string(EntryLimitText), "Information", Icon::Information}));
    EXPECT_EQ(le16(p.b.net.dataMap, DataMapOff::EntrySize), 960 * 64);
    // Each item takes one register, so the last entry's register is 1000 + 959.
    EXPECT_EQ(dst(p.b.net, 959).e4, 1959);
    // After finalizing, the map's first 16-bit field holds DataMapOff::Room.
    FinalizeDataMap(p.b.net.dataMap);
    EXPECT_EQ(le16(p.b.net.dataMap, 0), DataMapOff::Room);

    // A shorter map later leaves nothing of the longer one behind its count.
    p.b.net.units[p.cn].devices->devices.resize(1);
    p.b.net.units[p.cn].devices->devices[0].modules.resize(1);
    EXPECT_EQ(Regenerate(p.b.net, &prompter).entries, 4);
    // No new message is shown, since 4 entries reach no limit.
    EXPECT_EQ(prompter.shown.size(), 1u);
    const auto rest = CBytes(p.b.net.dataMap).subspan(DataMapOff::Entries + 4 * EntryOff::Size);
    EXPECT_EQ(std::count(rest.begin(), rest.end(), 0), static_cast<std::ptrdiff_t>(rest.size()));
}

TEST(RfRegenerate, ArbitraryDeviceListsStayWithinTheBlock)
{
    // A fixed-seed linear congruential generator makes every run the same; each call returns bits
    // 16 to 23 of the new state.
    std::uint32_t x = 777;
    auto next = [&x] { return x = x * 1103515245u + 12345u, static_cast<std::uint8_t>(x >> 16); };
    // Protocol codes are drawn from this list, 0 included.
    const std::uint16_t codes[] = {1040, 1041, 1043, 1156, 1157, 1159, 1184, 0};
    std::size_t total = 0;
    for (int round = 0; round < 20; ++round) {
        RfNetwork n;
        // Units are 1 to 4 slots apart, so some slots have no device list.
        for (std::size_t u = 0; u < MaxRfUnits; u += 1 + next() % 4) {
            RfUnit& unit = n.units[u];
            putLe16(unit.station, PortBlockOff::Protocol, codes[next() % 8]);
            unit.descriptor[DescriptorOff::InputWords] = next();
            unit.descriptor[DescriptorOff::OutputWords] = next() % 4;
            unit.setOptionWord(next());
            unit.devices.emplace();
            for (std::size_t d = next() % 6; d > 0; --d) {
                MapDevice dev = makeDevice(next(), codes[next() % 8], next(), {}, next() % 3, next() % 10);
                for (std::size_t m = next() % 20; m > 0; --m) {
                    MapModule mod;
                    // Modules are filled with random bytes, so item types, counts and offsets can
                    // take any value.
                    for (std::uint8_t& byte : mod.bytes)
                        byte = next();
                    dev.modules.push_back(mod);
                }
                unit.devices->devices.push_back(dev);
            }
        }
        FakePrompter prompter;
        const RfRegeneration r = Regenerate(n, &prompter);
        // Whatever the input, the count stays within MaxTransferEntries and matches the map's
        // count, at most two messages appear, and every byte behind the entries is zero.
        EXPECT_LE(r.entries, MaxTransferEntries);
        EXPECT_EQ(n.entryCount(), r.entries);
        total += r.entries;
        EXPECT_LE(prompter.shown.size(), 2u);
        const auto rest = CBytes(n.dataMap).subspan(DataMapOff::Entries + r.entries * EntryOff::Size);
        EXPECT_EQ(std::count(rest.begin(), rest.end(), 0), static_cast<std::ptrdiff_t>(rest.size()));
    }
    EXPECT_GT(total, 100u); // the walk reached the entries, not only the skips
}

// ---------------------------------------------------------------- the proxy's device

RfUnit proxyUnit(std::vector<std::uint8_t> ids, std::size_t n)
{
    // A proxy at radio 12 beside a base at radio 1. Its station gets slave address 33, tag 0x0A0B,
    // the count n (which may differ from the length of ids) and the identifier bytes.
    RfBuilder b;
    b.unit(1, ProductCode::ModbusRtu, "Base");
    const std::size_t i = b.unit(12, ProductCode::ProfibusProxy, "Drive Proxy");
    RfUnit u = b.net.units[i];
    u.station[StationOff::ProxyAddress] = 33;
    putLe16(u.station, StationOff::ProxyModuleTag, 0x0A0B);
    u.station[StationOff::ProxyConfigCount] = static_cast<std::uint8_t>(n);
    std::copy(ids.begin(), ids.end(), u.station.begin() + StationOff::ProxyConfig);
    return u;
}

TEST(ProxyDevice, IdentifierWalkCountsInputAndOutputWords)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> ids;
        bool built;
        std::uint16_t input, output;
    };
    // A case expects no device when there are no identifiers, or when n ends before the length
    // bytes an identifier needs.
    const Case cases[] = {
        {"0x13 0x23", {0x13, 0x23}, true, 2, 2},
        {"word format, both directions", {0x5F, 0x70}, true, 17, 1},
        {"odd byte count rounds up", {0x14}, true, 3, 0},
        {"special format with both length bytes", {0xC0, 0x41, 0x05}, true, 3, 2},
        {"special format, output length and manufacturer bytes", {0x82, 0x40, 0xAA, 0xBB}, true, 0, 1},
        {"empty slot", {0x00, 0x13}, true, 2, 0},
        {"length bytes past n", {0x82, 0x40}, false, 0, 0},
        {"no identifiers", {}, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto dev = BuildProxyDevice(proxyUnit(c.ids, c.ids.size()));
        ASSERT_EQ(dev.has_value(), c.built);
        if (!dev)
            continue;
        ASSERT_EQ(dev->modules.size(), 1u);
        const MapModule& m = dev->modules[0];
        std::vector<std::pair<int, int>> items;
        for (std::size_t k = 0; k < m.itemCount(); ++k) {
            items.emplace_back(m.item(k).type(), m.item(k).count());
            // Every item gets change-of-state 1.
            EXPECT_EQ(m.item(k).changeOfState(), 1);
        }
        // An input item has type 4 and an output item type 5; a zero word count makes no item.
        std::vector<std::pair<int, int>> want;
        if (c.input)
            want.emplace_back(4, c.input);
        if (c.output)
            want.emplace_back(5, c.output);
        EXPECT_EQ(items, want);
    }
}

TEST(ProxyDevice, TakesNameAddressAndProtocolFromTheNodeAndTagAndSlaveIdFromTheStation)
{
    const auto dev = BuildProxyDevice(proxyUnit({0x13, 0x23}, 2));
    ASSERT_TRUE(dev);
    EXPECT_EQ(dev->name(), "Drive Proxy");
    EXPECT_EQ(dev->port(), 12);
    EXPECT_EQ(dev->protocol(), ProductCode::ProfibusProxy);
    EXPECT_EQ(dev->slaveId(), 33);
    // Mapping mode and order are both 0 on the built device.
    EXPECT_EQ(dev->mappingMode(), 0);
    EXPECT_EQ(dev->mappingOrder(), 0);
    EXPECT_EQ(dev->modules[0].name(), "Profi Module");
    EXPECT_EQ(dev->modules[0].marker(), 0x0A0B);
    // A count that ends inside an identifier's length bytes over-runs it.
    EXPECT_FALSE(BuildProxyDevice(proxyUnit({0xC0, 0x41, 0x05}, 2)));
}

} // namespace
} // namespace sv
