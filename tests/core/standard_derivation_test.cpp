// The standard data map: generated slave devices, every DataRef field by
// protocol on both sides, pass orders and mapping modes, running offsets,
// capacities, the 960-entry limit and the register count kept over a save.

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "datamap/slave_devices.h"
#include "datamap/standard_derivation.h"
#include "fake_prompter.h"
#include "model/project_file.h"
#include "model/standard_rules.h"

using namespace sv;
using sv::test::FakePrompter;
using PI = ProtocolIndex;

namespace {

// A DataRef as the unit reads it: 24 bytes, set field by field from the byte layout.
using Ref = std::array<std::uint8_t, 24>;
// One field write into a Ref: its byte offset, its value, and whether it is a 16-bit field stored
// little-endian over off and off + 1.
struct F {
    std::size_t off;
    unsigned value;
    bool wide; // a uint16 field
};
// b writes a single byte and w a 16-bit value; w(4, 1000) puts 0xE8 at byte 4 and 0x03 at byte 5.
F b(std::size_t off, unsigned v) { return {off, v, false}; }
F w(std::size_t off, unsigned v) { return {off, v, true}; }
// Starts from all zeroes, so any field not listed is expected to be zero. Each byte is cut to 8
// bits, so a w value above 0xFFFF loses its upper bits, and a later field at the same offset
// overwrites an earlier one.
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

// One expected data-map entry: the two protocol codes, the two ports, the byte length, and the
// source and destination DataRefs.
struct Expected {
    unsigned srcCode, dstCode, srcPort, dstPort, length;
    Ref src, dst;
};

// Entries are 64 bytes each from byte 396 of the data map, so entry 2 covers bytes 524 to 587.
CBytes entry(const StandardConfig& cfg, std::size_t i)
{
    return CBytes(cfg.dataMap).subspan(396 + 64 * i, 64);
}

// The source DataRef sits at bytes 16 to 39 of an entry and the destination at bytes 40 to 63.
Ref refAt(const StandardConfig& cfg, std::size_t i, bool source)
{
    Ref r{};
    CBytes e = entry(cfg, i).subspan(source ? 16 : 40, 24);
    std::copy(e.begin(), e.end(), r.begin());
    return r;
}

// The entry count is the little-endian 16-bit word at byte 394, just before the first entry.
unsigned count(const StandardConfig& cfg) { return le16(cfg.dataMap, 394); }

void expectEntries(const StandardConfig& cfg, const std::vector<Expected>& want)
{
    // An ASSERT, so the loop never reads entries past the count; a failure returns only from this
    // helper, and the calling test carries on.
    ASSERT_EQ(count(cfg), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        CBytes e = entry(cfg, i);
        EXPECT_EQ(le16(e, 0), want[i].srcCode);
        EXPECT_EQ(le16(e, 2), want[i].dstCode);
        EXPECT_EQ(e[4], want[i].srcPort);
        EXPECT_EQ(e[5], want[i].dstPort);
        EXPECT_EQ(le16(e, 6), want[i].length);
        // Bytes 8, 10 and 14 are expected to hold 0, 10 and 0x0011 in every entry. Byte 12 is left
        // unchecked here and is tested on its own where an item sets a change-of-state value.
        EXPECT_EQ(le16(e, 8), 0);
        EXPECT_EQ(le16(e, 10), 10);
        EXPECT_EQ(le16(e, 14), 0x0011);
        EXPECT_EQ(refAt(cfg, i, true), want[i].src);
        EXPECT_EQ(refAt(cfg, i, false), want[i].dst);
    }
}

// A plain description of one map item, turned into a MapItem by module(). Brace lists such as
// {false, Bits, 0, 10, 12, 3} fill output, unit, regType, first, count and bit in that order.
struct Item {
    bool output = false;
    ItemUnit unit = ItemUnit::Words;
    unsigned regType = 4;
    unsigned first = 0;
    unsigned count = 1;
    unsigned bit = 0;
    unsigned file = 0;
    unsigned offset = 0;
    unsigned cos = 0;
};
// Both set register type 4 and leave bit, file, offset and change-of-state at zero.
Item in(ItemUnit u, unsigned first, unsigned n) { return {false, u, 4, first, n}; }
Item out(ItemUnit u, unsigned first, unsigned n) { return {true, u, 4, first, n}; }

MapModule module(std::initializer_list<Item> items)
{
    MapModule m;
    m.setName("Module");
    m.setMarker(ModuleMarkerModbus);
    // k is 8 bits wide, so a list of more than 255 items would wrap back onto slot 0.
    std::uint8_t k = 0;
    for (const Item& i : items) {
        MapItem it = m.item(k++);
        it.setType(i.output, i.unit);
        it.setRegisterType(static_cast<std::uint8_t>(i.regType));
        it.setFirst(static_cast<std::uint16_t>(i.first));
        it.setCount(static_cast<std::uint16_t>(i.count));
        it.setBitNumber(static_cast<std::uint8_t>(i.bit));
        it.setFileNumber(static_cast<std::uint16_t>(i.file));
        it.setFirstOffset(static_cast<std::uint8_t>(i.offset));
        it.setChangeOfState(static_cast<std::uint16_t>(i.cos));
    }
    // Set after the loop to the number of items written.
    m.setItemCount(k);
    return m;
}

// Every device is placed on port 0; mode and order default to 0.
MapDevice device(unsigned code, unsigned slaveId, std::vector<MapModule> modules, unsigned mode = 0,
                 unsigned order = 0)
{
    MapDevice d;
    d.setName("Device");
    d.setPort(0);
    d.setProtocol(static_cast<std::uint16_t>(code));
    d.setSlaveId(static_cast<std::uint8_t>(slaveId));
    d.setMappingMode(static_cast<std::uint8_t>(mode));
    d.setMappingOrder(static_cast<std::uint8_t>(order));
    d.modules = std::move(modules);
    return d;
}

// Resets both ports so the configuration holds exactly this protocol pair.
StandardConfig pair(PI p1, PI p2)
{
    StandardConfig cfg;
    cfg.ResetPort(0, p1);
    cfg.ResetPort(1, p2);
    return cfg;
}

// A DF1 port that reads back as DF1 Slave (only a file can hold one) with its setup.
void makeDf1Slave(StandardConfig& cfg, int port)
{
    // Set up as a DF1 master first; record byte 268 set to 1 is what makes it read back as DF1
    // Slave. The mapping values below reappear in the Modbus TCP client case's expected DataRefs:
    // slave 2, files 7 and 9, elements 100 and 200.
    cfg.ResetPort(port, PI::Df1Master);
    auto& blk = cfg.ports[static_cast<std::size_t>(port)];
    blk[PortBlockOff::Record + 268] = 1;
    Bytes s = Bytes(blk).subspan(PortBlockOff::Mapping, 36);
    s[0] = 2;
    putLe16(s, 1, 7);   // input file
    putLe16(s, 3, 100); // input element
    putLe16(s, 5, 9);   // output file
    putLe16(s, 7, 200); // output element
    // Expected as 0x10 at DataRef byte 2 for the plain bit item, and as 0x14 for the coils item
    // with bit number 4.
    putLe16(s, 9, 0x10);
}

void profibusSizes(StandardConfig& cfg, int port, unsigned inWords, unsigned outWords)
{
    auto& d = cfg.descriptors[static_cast<std::size_t>(port)];
    // The Profibus Slave product code goes in descriptor byte 0. The input and output sizes, in
    // words, go in bytes 4 and 5, each cut to 8 bits.
    putLe16(d, 0, ProductCode::ProfibusSlave);
    d[4] = static_cast<std::uint8_t>(inWords);
    d[5] = static_cast<std::uint8_t>(outWords);
}

DerivationResult derive(StandardConfig& cfg, Prompter* p = nullptr)
{
    // The data-map state comes from the two port protocols. With no prompter, messages can't be
    // recorded, so only tests that pass one check them.
    return DeriveStandardDataMap(cfg, DataMapStateFor(cfg.protocolIndex(0), cfg.protocolIndex(1)), p);
}

} // namespace

// ---------------------------------------------------------------- generators

TEST(SlaveDevices, DeviceNetSlaveSplitsEachSizeAt200Bytes)
{
    struct Case {
        unsigned in, out;
        // per module: {input first, input count, output first, output count}; count 0 = no item
        std::vector<std::array<unsigned, 4>> modules;
    };
    // in and out are byte sizes from the port record. Each is split into 200-byte pieces on its
    // own, so 256 gives a module of 200 and a second of 56 starting at 200, while 0/0 gives no
    // device.
    const Case cases[] = {
        {0, 0, {}},
        {8, 8, {{0, 8, 0, 8}}},
        {256, 8, {{0, 200, 0, 8}, {200, 56, 0, 0}}},
        {8, 256, {{0, 8, 0, 200}, {0, 0, 200, 56}}},
        {201, 0, {{0, 200, 0, 0}, {200, 1, 0, 0}}},
        {200, 200, {{0, 200, 0, 200}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.in) + "/" + std::to_string(c.out));
        StandardConfig cfg = pair(PI::DeviceNetSlave, PI::ModbusSlave);
        Bytes rec = Bytes(cfg.ports[0]).subspan(PortBlockOff::Record);
        // The MAC at record byte 4 becomes the device's slave id; the input and output sizes
        // follow at bytes 6 and 8.
        rec[4] = 17; // MAC
        putLe16(rec, 6, static_cast<std::uint16_t>(c.in));
        putLe16(rec, 8, static_cast<std::uint16_t>(c.out));
        // A device placed beforehand; after generation the list holds only the generated device,
        // or nothing when both sizes are 0.
        cfg.deviceList.devices.push_back(device(ProductCode::ModbusRtu, 3, {module({in(ItemUnit::Words, 0, 1)})}));
        ASSERT_TRUE(GenerateSlaveDevice(cfg, 0));
        if (c.modules.empty()) {
            EXPECT_TRUE(cfg.deviceList.devices.empty());
            continue;
        }
        ASSERT_EQ(cfg.deviceList.devices.size(), 1u);
        const MapDevice& d = cfg.deviceList.devices[0];
        EXPECT_EQ(d.name(), "DeviceNet Slave");
        EXPECT_EQ(d.port(), 0);
        EXPECT_EQ(d.protocol(), ProductCode::DeviceNetSlave);
        EXPECT_EQ(d.slaveId(), 17);
        EXPECT_EQ(d.mappingMode(), 0);
        EXPECT_EQ(d.mappingOrder(), 0);
        ASSERT_EQ(d.modules.size(), c.modules.size());
        for (std::size_t k = 0; k < c.modules.size(); ++k) {
            SCOPED_TRACE("module " + std::to_string(k + 1));
            const MapModule& m = d.modules[k];
            const auto& want = c.modules[k];
            EXPECT_EQ(m.name(), "DeviceNet Module " + std::to_string(k + 1));
            EXPECT_EQ(m.marker(), 0xFFF5);
            std::vector<std::array<unsigned, 4>> items; // output?, unit, first, count
            for (std::size_t i = 0; i < m.itemCount(); ++i) {
                const MapItem it = m.item(i);
                items.push_back({it.isOutput() ? 1u : 0u, static_cast<unsigned>(it.unit()), it.first(), it.count()});
            }
            std::vector<std::array<unsigned, 4>> expect;
            // Generated DeviceNet items are expected with unit value 2, inputs before outputs. A
            // side with count 0 gets no item in that module.
            if (want[1] != 0)
                expect.push_back({0, 2, want[0], want[1]});
            if (want[3] != 0)
                expect.push_back({1, 2, want[2], want[3]});
            EXPECT_EQ(items, expect);
        }
    }
}

TEST(SlaveDevices, ProfibusSlaveSizesInWordsWithTheSecondModuleAtByte200)
{
    struct Case {
        // Without a descriptor the generator is expected to assume 120 words each way.
        bool descriptor; // the port's PortDescriptor holds the Profibus Slave sizes
        unsigned inWords, outWords;
        bool wordMode;
        ItemUnit unit;
        std::vector<std::array<unsigned, 4>> modules; // input first, count, output first, count
    };
    // Sizes are in words. In byte mode 120 words become 240 bytes, split 200 + 40; in word mode
    // they become 100 + 20 words with the second module starting at 200. 0/0 makes no device.
    const Case cases[] = {
        {true, 8, 0, false, ItemUnit::Bytes, {{0, 16, 0, 0}}},
        {true, 120, 32, false, ItemUnit::Bytes, {{0, 200, 0, 64}, {200, 40, 0, 0}}},
        {true, 100, 100, false, ItemUnit::Bytes, {{0, 200, 0, 200}}},
        {true, 120, 120, true, ItemUnit::Words, {{0, 100, 0, 100}, {200, 20, 200, 20}}},
        {true, 64, 0, true, ItemUnit::Words, {{0, 64, 0, 0}}},
        {false, 8, 8, false, ItemUnit::Bytes, {{0, 200, 0, 200}, {200, 40, 200, 40}}}, // no sizes: 120 words
        {true, 0, 0, false, ItemUnit::Bytes, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.inWords) + "/" + std::to_string(c.outWords) + (c.wordMode ? " words" : ""));
        StandardConfig cfg = pair(PI::ModbusSlave, PI::ProfibusSlave);
        // The station address at record byte 4 becomes the device's slave id.
        cfg.ports[1][PortBlockOff::Record + 4] = 9; // station address
        if (c.descriptor)
            profibusSizes(cfg, 1, c.inWords, c.outWords);
        // A flag value of 2 puts the port in word mode, so its items count words instead of bytes.
        cfg.wordModeFlags[1] = c.wordMode ? 2 : 0;
        ASSERT_TRUE(GenerateSlaveDevice(cfg, 1));
        if (c.modules.empty()) {
            EXPECT_TRUE(cfg.deviceList.devices.empty());
            continue;
        }
        ASSERT_EQ(cfg.deviceList.devices.size(), 1u);
        const MapDevice& d = cfg.deviceList.devices[0];
        EXPECT_EQ(d.name(), "Profibus Slave");
        EXPECT_EQ(d.port(), 1);
        EXPECT_EQ(d.protocol(), ProductCode::ProfibusSlave);
        EXPECT_EQ(d.slaveId(), 9);
        ASSERT_EQ(d.modules.size(), c.modules.size());
        for (std::size_t k = 0; k < c.modules.size(); ++k) {
            const MapModule& m = d.modules[k];
            EXPECT_EQ(m.name(), "Profibus Module " + std::to_string(k + 1));
            EXPECT_EQ(m.marker(), 0xFFF4);
            std::vector<std::array<unsigned, 4>> items;
            for (std::size_t i = 0; i < m.itemCount(); ++i) {
                const MapItem it = m.item(i);
                EXPECT_EQ(it.unit(), c.unit);
                items.push_back({it.isOutput() ? 1u : 0u, it.first(), it.count(), 0});
            }
            std::vector<std::array<unsigned, 4>> expect;
            if (c.modules[k][1] != 0)
                expect.push_back({0, c.modules[k][0], c.modules[k][1], 0});
            if (c.modules[k][3] != 0)
                expect.push_back({1, c.modules[k][2], c.modules[k][3], 0});
            EXPECT_EQ(items, expect);
        }
    }
}

TEST(SlaveDevices, ModbusServerModulesOf200RegistersInItemsOf100)
{
    struct Case {
        PI side; // the port that gets the device
        unsigned registers;
        // per module, its items as {output, first register, count}
        std::vector<std::vector<std::array<unsigned, 3>>> modules;
    };
    // Inputs start at register 1000 and outputs at 2000. Each module takes up to 200 registers as
    // items of up to 100, so 250 gives 100 + 100, then 50 in a second module at 1200 and 2200; 101
    // gives 100 + 1.
    const Case cases[] = {
        {PI::ModbusTcpServer,
         250,
         {{{0, 1000, 100}, {0, 1100, 100}, {1, 2000, 100}, {1, 2100, 100}}, {{0, 1200, 50}, {1, 2200, 50}}}},
        {PI::ModbusTcpServer, 100, {{{0, 1000, 100}, {1, 2000, 100}}}},
        {PI::ModbusTcpServer, 101, {{{0, 1000, 100}, {0, 1100, 1}, {1, 2000, 100}, {1, 2100, 1}}}},
        {PI::ModbusTcpServer,
         400,
         {{{0, 1000, 100}, {0, 1100, 100}, {1, 2000, 100}, {1, 2100, 100}},
          {{0, 1200, 100}, {0, 1300, 100}, {1, 2200, 100}, {1, 2300, 100}}}},
        {PI::ModbusTcpServer, 0, {}},
        {PI::ModbusSlave, 30, {{{0, 1000, 30}, {1, 2000, 30}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.registers));
        const bool server = c.side == PI::ModbusTcpServer;
        // The generator runs on port 1, and port 0 gets the other protocol of the pair, so a
        // Modbus TCP server faces a Modbus slave and the other way round.
        StandardConfig cfg = pair(server ? PI::ModbusSlave : PI::ModbusTcpServer, c.side);
        // Byte 0 of the mapping block is the unit id that becomes the device's slave id.
        cfg.ports[1][PortBlockOff::Mapping] = 6; // slave (unit) id
        cfg.modbusRegisters[1] = static_cast<std::uint16_t>(c.registers);
        ASSERT_TRUE(GenerateSlaveDevice(cfg, 1));
        if (c.modules.empty()) {
            EXPECT_TRUE(cfg.deviceList.devices.empty());
            continue;
        }
        ASSERT_EQ(cfg.deviceList.devices.size(), 1u);
        const MapDevice& d = cfg.deviceList.devices[0];
        EXPECT_EQ(d.name(), server ? "Modbus TCP Server" : "Modbus Slave");
        EXPECT_EQ(d.protocol(), server ? ProductCode::ModbusTcp : ProductCode::ModbusRtu);
        EXPECT_EQ(d.slaveId(), 6);
        ASSERT_EQ(d.modules.size(), c.modules.size());
        for (std::size_t k = 0; k < c.modules.size(); ++k) {
            const MapModule& m = d.modules[k];
            EXPECT_EQ(m.name(), (server ? "Modbus TCP Module " : "Modbus Module ") + std::to_string(k + 1));
            EXPECT_EQ(m.marker(), 0xFFF7);
            std::vector<std::array<unsigned, 3>> items;
            for (std::size_t i = 0; i < m.itemCount(); ++i) {
                const MapItem it = m.item(i);
                EXPECT_EQ(it.unit(), ItemUnit::Words);
                EXPECT_EQ(it.registerType(), 4);
                items.push_back({it.isOutput() ? 1u : 0u, it.first(), it.count()});
            }
            EXPECT_EQ(items, c.modules[k]);
        }
    }
}

TEST(SlaveDevices, OnlySlavePortsHaveAGenerator)
{
    StandardConfig cfg = pair(PI::ModbusMaster, PI::ModbusSlave);
    cfg.deviceList.devices.push_back(device(ProductCode::ModbusRtu, 5, {module({in(ItemUnit::Words, 1, 10)})}));
    // A master port has no generator and port 2 is out of range; both return false and leave the
    // existing device in place.
    EXPECT_FALSE(GenerateSlaveDevice(cfg, 0));
    EXPECT_FALSE(GenerateSlaveDevice(cfg, 2));
    EXPECT_EQ(cfg.deviceList.devices.size(), 1u);
}

// ---------------------------------------------------------------- derivation

TEST(Derivation, ModbusMasterDeviceFacingAModbusSlave)
{
    StandardConfig cfg = pair(PI::ModbusMaster, PI::ModbusSlave);
    Item read = in(ItemUnit::Words, 1, 10);
    read.cos = 0x1234;
    // The input item's 10 registers make a 20-byte entry from the device (slave 5, register 1) to
    // the slave side at 1000. The output item's 4 registers go the other way, from 2000 to device
    // register 20, with the ports swapped.
    cfg.deviceList.devices.push_back(device(ProductCode::ModbusRtu, 5, {module({read, out(ItemUnit::Words, 20, 4)})}));

    EvaluateDataMap(cfg); // the editor's hook

    expectEntries(cfg, {
                           {1040, 1040, 0, 1, 20, ref({b(0, 5), b(1, 4), w(4, 1), w(8, 10)}),
                            ref({b(0, 1), b(1, 4), w(4, 1000), w(8, 10)})},
                           {1040, 1040, 1, 0, 8, ref({b(0, 1), b(1, 4), w(4, 2000), w(8, 4)}),
                            ref({b(0, 5), b(1, 4), w(4, 20), w(8, 4)})},
                       });
    // The input item's change-of-state value lands in entry byte 12; the output item had none, so
    // it reads 0.
    EXPECT_EQ(le16(entry(cfg, 0), 12), 0x1234);
    EXPECT_EQ(le16(entry(cfg, 1), 12), 0);
    cfg.BuildImage();
    // The image block is expected to be 398 bytes plus 64 per entry, here 526.
    EXPECT_EQ(cfg.imageDataMapBlock().size(), 398u + 2 * 64);
}

// Every DataRef field of every protocol, on the module side and on the other side.
TEST(Derivation, DataRefFieldsByProtocolOnBothSides)
{
    struct Case {
        const char* name;
        std::function<void(StandardConfig&)> setUp;
        std::vector<Expected> entries;
    };
    // The trailing underscore keeps clear of Bytes, which names a type used elsewhere in this
    // file.
    const ItemUnit Bits = ItemUnit::Bits, Bytes_ = ItemUnit::Bytes, Words = ItemUnit::Words;
    const std::vector<Case> cases = {
        {"Modbus master bit items, Modbus slave",
         [&](StandardConfig& cfg) {
             cfg.ResetPort(0, PI::ModbusMaster);
             cfg.ResetPort(1, PI::ModbusSlave);
             // 12 coils with bit number 3 give a 2-byte entry and a single register on the slave
             // side; the 3 shows at DataRef byte 6 on both sides.
             Item coils{false, Bits, 0, 10, 12, 3};
             // 9 plain bits also round up to 2 bytes, but with bit number 0 neither DataRef
             // carries a value at byte 6.
             Item plain{true, Bits, 0, 30, 9, 0};
             cfg.deviceList.devices.push_back(device(1040, 5, {module({coils, plain})}));
         },
         {{1040, 1040, 0, 1, 2, ref({b(0, 5), b(1, 0), w(2, 4), w(4, 10), w(6, 3), w(8, 12)}),
           ref({b(0, 1), b(1, 4), w(2, 4), w(4, 1000), w(6, 3), w(8, 1)})},
          {1040, 1040, 1, 0, 2, ref({b(0, 1), b(1, 4), w(4, 2000), w(8, 1)}),
           ref({b(0, 5), b(1, 0), w(4, 30), w(8, 9)})}}},
        {"DF1 master, Modbus TCP server",
         [&](StandardConfig& cfg) {
             cfg.ResetPort(0, PI::Df1Master);
             cfg.ResetPort(1, PI::ModbusTcpServer);
             // Mapping byte 0 is the server's unit id, seen as 3 at byte 0 of its DataRefs.
             cfg.ports[1][PortBlockOff::Mapping] = 3;
             // DF1 items carry their file number at device-side DataRef byte 1: 7 for the words
             // and 3 for the bits. 5 words make 10 bytes, and 16 bits make 2.
             Item words{false, Words, 7, 10, 5};
             words.file = 7;
             Item bits{true, Bits, 3, 2, 16, 5};
             bits.file = 3;
             MapDevice d = device(1043, 9, {module({words, bits})});
             // The device's DF1 word appears at byte 2 of each device-side DataRef in this case.
             d.setDf1Word(0x1234);
             cfg.deviceList.devices.push_back(d);
         },
         {{1043, 1159, 0, 1, 10, ref({b(0, 9), b(1, 7), w(2, 0x1234), w(4, 7), w(6, 10), w(10, 5)}),
           ref({b(0, 3), b(1, 4), w(4, 1000), w(8, 5)})},
          {1159, 1043, 1, 0, 2, ref({b(0, 3), b(1, 4), w(2, 4), w(4, 2000), w(6, 5), w(8, 1)}),
           ref({b(0, 9), b(1, 3), w(2, 0x1234), w(4, 3), w(6, 2), w(8, 5), w(10, 16)})}}},
        {"Modbus TCP client, DF1 slave",
         [&](StandardConfig& cfg) {
             cfg.ResetPort(0, PI::ModbusTcpClient);
             // The DF1 slave is on port 1, and the device sits on the TCP client at port 0.
             makeDf1Slave(cfg, 1);
             // 8 coils from 1 with bit 4, and 8 plain bits from 9, each make a 1-byte entry. On
             // the DF1 side the element runs on from 100: 103 after the 3 words, then 104 after
             // the coils.
             Item coils{false, Bits, 0, 1, 8, 4};
             Item plain{false, Bits, 0, 9, 8, 0};
             cfg.deviceList.devices.push_back(
                 device(1159, 12, {module({in(Words, 40, 3), coils, plain, out(ItemUnit::DoubleWords, 60, 2)})}));
         },
         {{1159, 1043, 0, 1, 6, ref({b(0, 12), b(1, 4), w(4, 40), w(8, 3)}),
           ref({b(0, 2), w(4, 7), w(6, 100), w(10, 3)})},
          {1159, 1043, 0, 1, 1, ref({b(0, 12), w(2, 4), w(4, 1), w(6, 4), w(8, 8)}),
           ref({b(0, 2), w(2, 0x14), w(4, 7), w(6, 103), w(8, 4), w(10, 1)})},
          {1159, 1043, 0, 1, 1, ref({b(0, 12), w(4, 9), w(8, 8)}),
           ref({b(0, 2), w(2, 0x10), w(4, 7), w(6, 104), w(10, 1)})},
          {1043, 1159, 1, 0, 8, ref({b(0, 2), w(4, 9), w(6, 200), w(10, 4)}),
           ref({b(0, 12), b(1, 4), w(4, 60), w(8, 2)})}}},
        {"Modbus master, Profibus slave",
         [&](StandardConfig& cfg) {
             cfg.ResetPort(0, PI::ModbusMaster);
             cfg.ResetPort(1, PI::ProfibusSlave);
             // 8 input and 8 output words leave enough room, so no message is shown.
             profibusSizes(cfg, 1, 8, 8);
             // The Profibus-side offset at DataRef byte 2 runs on in bytes: 0 for the two words, 4
             // for the three bytes, 7 for the coils. The input coils and the output plain bits
             // each make a 1-byte entry.
             Item coils{false, Bits, 0, 5, 4, 3};
             Item plain{true, Bits, 0, 6, 4, 0};
             cfg.deviceList.devices.push_back(
                 device(1040, 5, {module({in(Words, 1, 2), in(Bytes_, 3, 3), coils, plain})}));
         },
         {{1040, 1157, 0, 1, 4, ref({b(0, 5), b(1, 4), w(4, 1), w(8, 2)}), ref({b(0, 1), b(1, 2), w(2, 0), w(6, 2)})},
          {1040, 1157, 0, 1, 3, ref({b(0, 5), b(1, 4), w(4, 3), w(8, 3)}), ref({b(0, 1), b(1, 0), w(2, 4), w(6, 3)})},
          {1040, 1157, 0, 1, 1, ref({b(0, 5), w(2, 4), w(4, 5), w(6, 3), w(8, 4)}),
           ref({b(0, 1), b(1, 6), w(2, 7), w(4, 2), w(6, 1)})},
          {1157, 1040, 1, 0, 1, ref({b(0, 2), b(1, 2), w(2, 0), w(6, 1)}), ref({b(0, 5), w(4, 6), w(8, 4)})}}},
        {"Modbus master, DeviceNet slave in word mode",
         [&](StandardConfig& cfg) {
             cfg.ResetPort(0, PI::ModbusMaster);
             cfg.ResetPort(1, PI::DeviceNetSlave);
             // In word mode the 3 input bytes take 2 words on the DeviceNet side, while the entry
             // length stays 3.
             cfg.wordModeFlags[1] = 2;
             cfg.deviceList.devices.push_back(device(1040, 5, {module({in(Bytes_, 0, 3), out(Words, 8, 2)})}));
         },
         {{1040, 1184, 0, 1, 3, ref({b(0, 5), b(1, 4), w(4, 0), w(8, 3)}), ref({b(0, 1), b(1, 2), w(2, 0), w(6, 2)})},
          {1184, 1040, 1, 0, 4, ref({b(0, 2), b(1, 2), w(2, 0), w(6, 2)}), ref({b(0, 5), b(1, 4), w(4, 8), w(8, 2)})}}},
        {"Modbus master, DeviceNet slave in byte mode",
         [&](StandardConfig& cfg) {
             cfg.ResetPort(0, PI::ModbusMaster);
             cfg.ResetPort(1, PI::DeviceNetSlave);
             // In byte mode the 2 words show as 4 bytes on the DeviceNet side, and the byte item
             // starts at offset 4.
             cfg.deviceList.devices.push_back(device(1040, 5, {module({in(Words, 0, 2), in(Bytes_, 0, 3)})}));
         },
         {{1040, 1184, 0, 1, 4, ref({b(0, 5), b(1, 4), w(8, 2)}), ref({b(0, 1), b(1, 0), w(2, 0), w(6, 4)})},
          {1040, 1184, 0, 1, 3, ref({b(0, 5), b(1, 4), w(8, 3)}), ref({b(0, 1), b(1, 0), w(2, 4), w(6, 3)})}}},
        {"Profibus proxy, Modbus slave; bit items make nothing",
         [&](StandardConfig& cfg) {
             // Only the word and byte items make entries; the bit item between them adds nothing,
             // and the slave side's output entry still starts at 2000.
             cfg.ResetPort(0, PI::ProfibusProxy);
             cfg.ResetPort(1, PI::ModbusSlave);
             cfg.deviceList.devices.push_back(device(
                 1156, 2, {module({in(Words, 4, 2), {false, Bits, 0, 0, 8, 1}, out(Bytes_, 6, 3)})}));
         },
         {{1156, 1040, 0, 1, 4, ref({b(0, 1), b(1, 2), w(2, 4), w(4, 2)}), ref({b(0, 1), b(1, 4), w(4, 1000), w(8, 2)})},
          {1040, 1156, 1, 0, 3, ref({b(0, 1), b(1, 4), w(4, 2000), w(8, 2)}), ref({b(0, 2), b(1, 0), w(2, 6), w(4, 3)})}}},
        {"Two slaves: generated DeviceNet slave, Modbus slave",
         [&](StandardConfig& cfg) {
             cfg.ResetPort(0, PI::DeviceNetSlave);
             cfg.ResetPort(1, PI::ModbusSlave);
             // The DeviceNet device comes from the generator, not from a hand-built list. The
             // expected entries show 8 bytes each way against 4 registers at 1000 and 2000.
             RegenerateSlaveDevices(cfg, DataMapStateFor(PI::DeviceNetSlave, PI::ModbusSlave));
         },
         {{1184, 1040, 0, 1, 8, ref({b(0, 2), w(2, 0), w(6, 8)}), ref({b(0, 1), b(1, 4), w(4, 1000), w(8, 4)})},
          {1040, 1184, 1, 0, 8, ref({b(0, 1), b(1, 4), w(4, 2000), w(8, 4)}), ref({b(0, 1), w(2, 0), w(6, 8)})}}},
        {"Two slaves: generated Profibus slave in word mode, Modbus TCP server",
         [&](StandardConfig& cfg) {
             cfg.ResetPort(0, PI::ModbusTcpServer);
             cfg.ResetPort(1, PI::ProfibusSlave);
             // 8 input and 16 output words in word mode. The 16 words make a 32-byte entry into
             // the server's inputs at 1000, and the server's 8 words at 2000 make a 16-byte entry
             // the other way.
             profibusSizes(cfg, 1, 8, 16);
             cfg.wordModeFlags[1] = 2;
             RegenerateSlaveDevices(cfg, DataMapStateFor(PI::ModbusTcpServer, PI::ProfibusSlave));
         },
         {{1157, 1159, 1, 0, 32, ref({b(0, 2), b(1, 2), w(2, 0), w(6, 16)}),
           ref({b(0, 1), b(1, 4), w(4, 1000), w(8, 16)})},
          {1159, 1157, 0, 1, 16, ref({b(0, 1), b(1, 4), w(4, 2000), w(8, 8)}),
           ref({b(0, 1), b(1, 2), w(2, 0), w(6, 8)})}}},
        {"Two slaves: generated Modbus TCP server, Modbus slave",
         [&](StandardConfig& cfg) {
             cfg.ResetPort(0, PI::ModbusSlave);
             cfg.ResetPort(1, PI::ModbusTcpServer);
             cfg.ports[0][PortBlockOff::Mapping] = 4;
             cfg.ports[1][PortBlockOff::Mapping] = 8;
             // Port 0 has unit id 4 and port 1 unit id 8. 10 registers give one 20-byte entry each
             // way: the TCP server's outputs at 2000 go to the slave's inputs at 1000, and back.
             cfg.modbusRegisters[1] = 10;
             RegenerateSlaveDevices(cfg, DataMapStateFor(PI::ModbusSlave, PI::ModbusTcpServer));
         },
         {{1159, 1040, 1, 0, 20, ref({b(0, 8), b(1, 4), w(4, 2000), w(8, 10)}),
           ref({b(0, 4), b(1, 4), w(4, 1000), w(8, 10)})},
          {1040, 1159, 0, 1, 20, ref({b(0, 4), b(1, 4), w(4, 2000), w(8, 10)}),
           ref({b(0, 8), b(1, 4), w(4, 1000), w(8, 10)})}}},
    };
    // Each case starts from a fresh configuration and a fresh prompter.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandardConfig cfg;
        c.setUp(cfg);
        FakePrompter p;
        derive(cfg, &p);
        expectEntries(cfg, c.entries);
        // None of these cases runs out of room, so no message is expected.
        EXPECT_TRUE(p.shown.empty());
    }
}

TEST(Derivation, PassOrdersChangeTheEntryOrderAndEachDirectionKeepsItsOwnOffsets)
{
    // SW: 10 registers, SB: 16 coils (1 register), DW: 4 registers, DB: 24 coils (2 registers).
    struct Case {
        unsigned order;
        std::vector<std::string> passes;
        unsigned sw, sb, dw, db; // other side's first register of each pass
    };
    // Orders 0, 2, 4 and 6 put words before bits in each direction and so give the same registers;
    // the odd orders put bits first.
    const Case cases[] = {
        {0, {"SW", "SB", "DW", "DB"}, 1000, 1010, 2000, 2004}, {1, {"SB", "SW", "DB", "DW"}, 1001, 1000, 2002, 2000},
        {2, {"DW", "DB", "SW", "SB"}, 1000, 1010, 2000, 2004}, {3, {"DB", "DW", "SB", "SW"}, 1001, 1000, 2002, 2000},
        {4, {"SW", "DW", "SB", "DB"}, 1000, 1010, 2000, 2004}, {5, {"SB", "DB", "SW", "DW"}, 1001, 1000, 2002, 2000},
        {6, {"DW", "SW", "DB", "SB"}, 1000, 1010, 2000, 2004}, {7, {"DB", "SB", "DW", "SW"}, 1001, 1000, 2002, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("order " + std::to_string(c.order));
        StandardConfig cfg = pair(PI::ModbusMaster, PI::ModbusSlave);
        // Input bits: 16 coils take one register.
        Item sb{false, ItemUnit::Bits, 0, 100, 16};
        // Output bits: 24 coils take two registers.
        Item db{true, ItemUnit::Bits, 0, 200, 24};
        cfg.deviceList.devices.push_back(device(
            1040, 5, {module({out(ItemUnit::Words, 300, 4), db, sb, in(ItemUnit::Words, 400, 10)})}, 0, c.order));
        derive(cfg);
        ASSERT_EQ(count(cfg), 4u);
        std::vector<std::string> seen;
        for (std::size_t i = 0; i < 4; ++i) {
            // The device is on port 0, so a source port of 0 means the source DataRef is the
            // device's; its first register tells which pass made the entry.
            const bool s = entry(cfg, i)[4] == 0;
            const Ref other = refAt(cfg, i, !s);
            const unsigned first = le16(refAt(cfg, i, s), 4);
            const std::string pass = first == 400 ? "SW" : first == 100 ? "SB" : first == 300 ? "DW" : "DB";
            seen.push_back(pass);
            const unsigned want = pass == "SW" ? c.sw : pass == "SB" ? c.sb : pass == "DW" ? c.dw : c.db;
            // Each direction keeps its own running register, inputs from 1000 and outputs from
            // 2000. In order 1, SB goes first at 1000 and SW follows at 1001, and DB at 2000
            // pushes DW to 2002.
            EXPECT_EQ(le16(other, 4), want) << pass;
        }
        EXPECT_EQ(seen, c.passes);
    }
}

TEST(Derivation, MappingModeZeroRunsPassesOverAllModulesModeOneModuleByModule)
{
    // Two modules, each with one input and one output item, in the given mapping mode. The result
    // pairs each entry's device register with the other side's register.
    auto firsts = [](unsigned mode) {
        StandardConfig cfg = pair(PI::ModbusMaster, PI::ModbusSlave);
        cfg.deviceList.devices.push_back(device(1040, 5,
                                                {module({in(ItemUnit::Words, 1, 2), out(ItemUnit::Words, 11, 3)}),
                                                 module({in(ItemUnit::Words, 21, 4), out(ItemUnit::Words, 31, 5)})},
                                                mode));
        derive(cfg);
        std::vector<std::pair<unsigned, unsigned>> v; // device register, other side register
        for (std::size_t i = 0; i < count(cfg); ++i) {
            const bool s = entry(cfg, i)[4] == 0;
            v.emplace_back(le16(refAt(cfg, i, s), 4), le16(refAt(cfg, i, !s), 4));
        }
        return v;
    };
    using V = std::vector<std::pair<unsigned, unsigned>>;
    // Mode 0 maps all inputs over both modules, then all outputs: input 21 follows the 2 registers
    // of input 1 at 1002, and output 31 follows 3 registers at 2003.
    EXPECT_EQ(firsts(0), (V{{1, 1000}, {21, 1002}, {11, 2000}, {31, 2003}}));
    // Mode 1 goes module by module, yet the registers match mode 0, as each direction keeps its
    // own running offset.
    EXPECT_EQ(firsts(1), (V{{1, 1000}, {11, 2000}, {21, 1002}, {31, 2003}}));
    // Mode 2 maps nothing.
    EXPECT_TRUE(firsts(2).empty());
}

TEST(Derivation, UnknownOrderUnitOrProtocolMakesNothingAndZeroCountsReuseTheSlot)
{
    StandardConfig cfg = pair(PI::ModbusMaster, PI::ModbusSlave);
    Item badUnit = in(ItemUnit::Words, 1, 5);
    // A zero-count item, an item with unit value 8, and a valid item; only the last is mapped.
    MapModule m = module({in(ItemUnit::Words, 1, 0), badUnit, in(ItemUnit::Words, 7, 2)});
    m.item(1).setType(false, static_cast<ItemUnit>(8));
    cfg.deviceList.devices.push_back(device(1040, 5, {m}));
    // Mapping order 8 yields no entries for this device.
    cfg.deviceList.devices.push_back(device(1040, 6, {module({in(ItemUnit::Words, 1, 5)})}, 0, 8));
    // Protocol code 4242 yields no entries either.
    cfg.deviceList.devices.push_back(device(4242, 8, {module({in(ItemUnit::Words, 1, 5)})}));
    derive(cfg);
    // The single entry starts at 1000 and sits in slot 0, so the skipped items took neither
    // registers nor entry slots.
    expectEntries(cfg, {{1040, 1040, 0, 1, 4, ref({b(0, 5), b(1, 4), w(4, 7), w(8, 2)}),
                         ref({b(0, 1), b(1, 4), w(4, 1000), w(8, 2)})}});
}

TEST(Derivation, RunLongerThanTheLengthFieldIsCutToIt)
{
    // Only a damaged file holds such an item: 20000 double words are 80000 bytes.
    StandardConfig cfg = pair(PI::ModbusMaster, PI::ModbusSlave);
    cfg.deviceList.devices.push_back(
        device(1040, 5, {module({in(ItemUnit::DoubleWords, 1, 20000), in(ItemUnit::Words, 2, 1)})}));
    derive(cfg);
    // The length field is held at 0xFFFF. The device count becomes 16384 double words and the
    // other side 32768 registers, both 65536 bytes, and the next item starts at 1000 + 32768.
    expectEntries(cfg, {{1040, 1040, 0, 1, 0xFFFF, ref({b(0, 5), b(1, 4), w(4, 1), w(8, 16384)}),
                         ref({b(0, 1), b(1, 4), w(4, 1000), w(8, 32768)})},
                        {1040, 1040, 0, 1, 2, ref({b(0, 5), b(1, 4), w(4, 2), w(8, 1)}),
                         ref({b(0, 1), b(1, 4), w(4, 1000 + 32768), w(8, 1)})}});
}

TEST(Derivation, RunningOffsetsCountTheStartOffsetInsideTheFirstUnit)
{
    StandardConfig cfg = pair(PI::ModbusMaster, PI::ModbusSlave);
    Item words = in(ItemUnit::Words, 1, 3);
    words.offset = 1; // 6 bytes of data, 8 bytes of room: 4 registers
    Item coils{false, ItemUnit::Bits, 0, 1, 12};
    coils.offset = 6; // 2 bytes of data, 3 bytes of room: 2 registers
    Item coils12{false, ItemUnit::Bits, 0, 1, 12}; // 2 bytes: 1 register
    // Mapping mode 1 on the first device; the second device carries on from the same running
    // register.
    cfg.deviceList.devices.push_back(
        device(1040, 5, {module({words, in(ItemUnit::Words, 10, 1)}), module({coils, coils12})}, 1));
    cfg.deviceList.devices.push_back(device(1040, 5, {module({in(ItemUnit::Words, 20, 1)})}));
    derive(cfg);
    ASSERT_EQ(count(cfg), 5u);
    const unsigned lengths[] = {6, 2, 2, 2, 2};
    // The 4 registers of the first item put the single word at 1004, then 1005 for the offset
    // coils, two registers on to 1007, and one more to 1008 for the second device.
    const unsigned registers[] = {1000, 1004, 1005, 1007, 1008};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(le16(entry(cfg, i), 6), lengths[i]) << i;
        EXPECT_EQ(le16(refAt(cfg, i, false), 4), registers[i]) << i;
    }
}

TEST(Derivation, ProfibusSlaveCapacityCutsOnceTellsOncePerDerivationAndThenMapsNothing)
{
    StandardConfig cfg = pair(PI::ModbusMaster, PI::ProfibusSlave);
    // 4 input words are 8 bytes and 8 output words are 16 bytes.
    profibusSizes(cfg, 1, 4, 8);
    // Reads 20 bytes into 8 bytes of input; the output fits.
    cfg.deviceList.devices.push_back(device(1040, 5,
                                            {module({in(ItemUnit::Words, 1, 6), out(ItemUnit::Words, 50, 2)}),
                                             module({in(ItemUnit::Words, 7, 4)})}));
    FakePrompter p;
    // The first input item's 12 bytes are cut to 8 (4 registers). The second module's input then
    // finds no room and makes no entry, leaving 2 entries.
    DerivationResult r = derive(cfg, &p);
    // The second flag is set by the capacity cut; the third, set in the 960-entry test below,
    // stays clear.
    EXPECT_EQ(r, (DerivationResult{2, true, false}));
    expectEntries(cfg, {{1040, 1157, 0, 1, 8, ref({b(0, 5), b(1, 4), w(4, 1), w(8, 4)}),
                         ref({b(0, 1), b(1, 2), w(2, 0), w(6, 4)})},
                        {1157, 1040, 1, 0, 4, ref({b(0, 2), b(1, 2), w(2, 0), w(6, 2)}),
                         ref({b(0, 5), b(1, 4), w(4, 50), w(8, 2)})}});
    // One message only, although one item was cut and another dropped.
    ASSERT_EQ(p.shown.size(), 1u);
    EXPECT_EQ(p.shown[0], (sv::test::Shown{"Data Mapping exceeds the number of available Profibus Registers. \n "
                                           "Additional Modules and/or Registers will be ignored.",
                                           "Information", Icon::Information}));

    // The same prompter records the message again on a new derivation.
    derive(cfg, &p);
    EXPECT_EQ(p.shown.size(), 2u); // once per derivation

    // No room at all: told, and nothing mapped in that direction.
    profibusSizes(cfg, 1, 0, 8);
    FakePrompter q;
    // With 0 input words the input direction maps nothing and only the output entry remains, still
    // with one message.
    EXPECT_EQ(derive(cfg, &q).entries, 1u);
    EXPECT_EQ(q.shown.size(), 1u);
}

TEST(Derivation, CutRunsCountWholeWordsInsideTheArea)
{
    // 8 bytes of input: 3 bytes, then 4 words cut to the 5 bytes left.
    StandardConfig cfg = pair(PI::ModbusMaster, PI::ProfibusSlave);
    // 4 input words and no output room.
    profibusSizes(cfg, 1, 4, 0);
    cfg.deviceList.devices.push_back(
        device(1040, 5, {module({in(ItemUnit::Bytes, 1, 3), in(ItemUnit::Words, 9, 4), in(ItemUnit::Words, 20, 1)})}));
    FakePrompter p;
    derive(cfg, &p);
    // The cut word item keeps 3 words as its device count, while the Profibus side sees offset 3
    // and the 2 whole words inside the 5 bytes; the third item finds no room.
    expectEntries(cfg, {{1040, 1157, 0, 1, 3, ref({b(0, 5), b(1, 4), w(4, 1), w(8, 3)}),
                         ref({b(0, 1), b(1, 0), w(2, 0), w(6, 3)})},
                        {1040, 1157, 0, 1, 5, ref({b(0, 5), b(1, 4), w(4, 9), w(8, 3)}),
                         ref({b(0, 1), b(1, 2), w(2, 3), w(6, 2)})}});
    EXPECT_EQ(p.shown.size(), 1u);
}

TEST(Derivation, DeviceNetSlaveAreaHolds448BytesWithoutAMessage)
{
    StandardConfig cfg = pair(PI::ModbusMaster, PI::DeviceNetSlave);
    // 440 bytes of items come before the 16-byte item, which is cut to the 8 bytes left of 448.
    cfg.deviceList.devices.push_back(device(
        1040, 5,
        {module({in(ItemUnit::Bytes, 0, 200), in(ItemUnit::Bytes, 0, 200), in(ItemUnit::Bytes, 0, 40),
                 in(ItemUnit::Bytes, 0, 16)}),
         module({in(ItemUnit::Bytes, 0, 1)})}));
    FakePrompter p;
    derive(cfg, &p);
    ASSERT_EQ(count(cfg), 4u);
    // The fourth entry starts at byte 440 on the DeviceNet side.
    EXPECT_EQ(le16(refAt(cfg, 3, false), 2), 440u);
    EXPECT_EQ(le16(entry(cfg, 3), 6), 8u);
    EXPECT_EQ(le16(refAt(cfg, 3, false), 6), 8u);
    EXPECT_EQ(le16(refAt(cfg, 3, true), 8), 8u); // the device's count follows the cut
    // Running out of DeviceNet room shows no message, unlike Profibus; the second module's item is
    // simply not mapped.
    EXPECT_TRUE(p.shown.empty());
}

TEST(Derivation, StopsAt960EntriesAndTellsOnce)
{
    // Each device has 60 modules of 4 one-register items, so 4 devices give 960 items and 5 give
    // 1200.
    auto build = [](std::size_t devices) {
        StandardConfig cfg = pair(PI::ModbusMaster, PI::ModbusTcpServer);
        for (std::size_t d = 0; d < devices; ++d) {
            std::vector<MapModule> mods;
            for (int m = 0; m < 60; ++m)
                mods.push_back(module({in(ItemUnit::Words, 1, 1), in(ItemUnit::Words, 2, 1), out(ItemUnit::Words, 3, 1),
                                       out(ItemUnit::Words, 4, 1)}));
            cfg.deviceList.devices.push_back(device(1040, static_cast<unsigned>(d + 1), mods));
        }
        return cfg;
    };
    {
        StandardConfig cfg = build(4); // exactly 960 items
        FakePrompter p;
        // Exactly 960 items fit without a message and without the limit flag.
        EXPECT_EQ(derive(cfg, &p), (DerivationResult{960, false, false}));
        EXPECT_TRUE(p.shown.empty());
    }
    StandardConfig cfg = build(5); // 1200 items
    FakePrompter p;
    // The third flag marks the limit, and the count stops at 960.
    EXPECT_EQ(derive(cfg, &p), (DerivationResult{960, false, true}));
    ASSERT_EQ(p.shown.size(), 1u);
    EXPECT_EQ(p.shown[0].text, "Data Mapping exceeds the 960 entries of the Data Map.\nAdditional Modules and/or "
                               "Registers will not be mapped.");
    EXPECT_EQ(p.shown[0].caption, "Information");
    EXPECT_EQ(count(cfg), 960u);
    // The last entry is the 960th item: device 4's last output item.
    EXPECT_EQ(refAt(cfg, 959, false)[0], 4);
    // Slave id 4 and register 4 identify the fourth device's last output item.
    EXPECT_EQ(le16(refAt(cfg, 959, false), 4), 4u);
    // A full map fills the data map's whole room, and the image block ends with the data-map block
    // id in its last two bytes.
    EXPECT_EQ(cfg.dataMap.size(), DataMapOff::Room);
    cfg.BuildImage();
    EXPECT_EQ(cfg.imageDataMapBlock().size(), DataMapOff::Room);
    EXPECT_EQ(le16(cfg.imageDataMapBlock(), DataMapOff::Room - 2), BlockIdDataMap);
}

TEST(Derivation, ShorterMapClearsTheOldEntriesAndPairModeZeroKeepsThem)
{
    StandardConfig cfg = pair(PI::ModbusMaster, PI::ModbusSlave);
    cfg.deviceList.devices.push_back(
        device(1040, 5, {module({in(ItemUnit::Words, 1, 1), in(ItemUnit::Words, 2, 1), in(ItemUnit::Words, 3, 1)})}));
    derive(cfg);
    ASSERT_EQ(count(cfg), 3u);
    // Cut the module to its first item and derive again.
    cfg.deviceList.devices[0].modules[0].setItemCount(1);
    derive(cfg);
    EXPECT_EQ(count(cfg), 1u);
    // Entries beyond the new count are zeroed, not left over from the earlier map.
    for (std::size_t i = 1; i < 3; ++i)
        for (std::uint8_t v : entry(cfg, i))
            EXPECT_EQ(v, 0);

    const auto before = cfg.dataMap;
    // With port 1 set to None, evaluating the map leaves it exactly as it was.
    cfg.ResetPort(1, PI::None);
    EvaluateDataMap(cfg);
    EXPECT_EQ(cfg.dataMap, before);
}

TEST(Derivation, ProtocolChangesTellThroughTheEditorsPrompter)
{
    StandardConfig cfg = pair(PI::ModbusMaster, PI::ModbusSlave);
    cfg.deviceList.devices.push_back(device(1040, 5, {module({in(ItemUnit::Words, 1, 10)})}));
    FakePrompter p;
    // The master keeps its devices; a fresh Profibus Slave has no room yet.
    ChangePortProtocol(cfg, 1, PI::ProfibusSlave, &p);
    // The new Profibus Slave has no sizes yet, so the Modbus device's input finds no room; the
    // result is one Information message and an empty map.
    ASSERT_EQ(p.shown.size(), 1u);
    EXPECT_EQ(p.shown[0].caption, "Information");
    EXPECT_EQ(count(cfg), 0u);
}

// ---------------------------------------------------------------- register count over a save

TEST(PairRegisterCount, ComesBackFromTheSavedGeneratedDevice)
{
    // Counts that split across modules, a single item and the empty case: 250 gives 3 items each
    // way, 37 gives 1, and 0 gives none.
    for (unsigned registers : {250u, 400u, 0u, 37u}) {
        SCOPED_TRACE(registers);
        StandardProject saved;
        saved.config.ResetPort(0, PI::ModbusSlave);
        saved.config.ResetPort(1, PI::ModbusTcpServer);
        const DataMapState s = EvaluateDataMap(saved.config);
        // The register count is set on the pair, the map is derived, and the project is serialized
        // to bytes.
        SetPairRegisterCount(saved.config, s, static_cast<std::uint16_t>(registers));
        DeriveDataMap(saved.config, s);
        const std::vector<std::uint8_t> file = SerializeStandardProject(saved);

        const auto header = ReadProjectHeader(file);
        ASSERT_TRUE(header);
        auto loaded = LoadStandardProject(file, *header);
        ASSERT_TRUE(loaded) << loaded.error().text;
        StandardProject& opened = *loaded;
        // The count is rebuilt from the generated device the loaded file holds and must match the
        // one set before the save.
        EXPECT_TRUE(RecoverPairRegisterCount(opened.config));
        EXPECT_EQ(opened.config.modbusRegisters[1], registers);
        EvaluateDataMap(opened.config);
        EXPECT_EQ(opened.config.deviceList, saved.config.deviceList);
        // The entries and their count; the block's own header words come from the file.
        auto entries = [](const StandardConfig& c) {
            return std::vector<std::uint8_t>(c.dataMap.begin() + DataMapOff::EntryCount, c.dataMap.end());
        };
        EXPECT_EQ(entries(opened.config), entries(saved.config));
        // Inputs and outputs each take ceil(registers / 100) items: 250 gives 2 × 3 = 6 entries,
        // 37 gives 2.
        EXPECT_EQ(le16(opened.config.dataMap, DataMapOff::EntryCount), registers == 0 ? 0u : 2 * ((registers + 99) / 100));
    }
}

TEST(PairRegisterCount, OtherPairsAndForeignDevicesAreLeftAlone)
{
    StandardConfig cfg = pair(PI::ModbusMaster, PI::ModbusTcpServer);
    cfg.modbusRegisters = {100, 100};
    cfg.deviceList.devices.push_back(device(1040, 5, {module({in(ItemUnit::Words, 1, 10)})}));
    // A master paired with a server is not a pair this recovery handles.
    EXPECT_FALSE(RecoverPairRegisterCount(cfg));

    cfg.ResetPort(0, PI::ModbusSlave); // the server's list holds a device of another protocol
    // Nothing is recovered, and the register count keeps its earlier value.
    EXPECT_FALSE(RecoverPairRegisterCount(cfg));
    EXPECT_EQ(cfg.modbusRegisters[1], 100);

    SetPairRegisterCount(cfg, DataMapStateFor(cfg.protocolIndex(0), cfg.protocolIndex(1)), 999);
    // 999 is more than the pair allows, so it is clamped to MaxPairRegisters.
    EXPECT_EQ(cfg.modbusRegisters[1], MaxPairRegisters);
    ASSERT_EQ(cfg.deviceList.devices.size(), 1u);
    // The list then holds a single device with two modules, so the master's one-module device was
    // replaced.
    EXPECT_EQ(cfg.deviceList.devices[0].modules.size(), 2u);
}
