// RF network project files: the layout as written, every reading step against
// files built here byte by byte, the refusals, and a save that keeps the old file.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "fake_prompter.h"
#include "model/byte_cursor.h"
#include "model/project_io.h"
#include "project_bytes.h"
#include "rf_project_bytes.h"
#include "rf/rf_project.h"

using namespace sv;
using sv::test::FakePrompter;
using sv::test::FileBytes;
using sv::test::sealBlock;
using namespace sv::test;
namespace fs = std::filesystem;

namespace {

// The header is parsed first and its error is returned unchanged. Only when it parses are the
// whole buffer and the header passed to LoadRfProject. This matches the order in which the tests
// expect a file to be judged.
Result<RfProject> open(const Buf& file)
{
    auto h = ReadProjectHeader(file);
    if (!h)
        return h.error();
    return LoadRfProject(file, *h);
}

// Gives one string to compare whether or not the load worked: the error text on failure, or the
// marker "(opened)" when the project loaded.
std::string errorOf(const Buf& file)
{
    auto p = open(file);
    return p ? std::string("(opened)") : p.error().text;
}

// --- a network made through the model ----------------------------------------------

MapDevice modelDevice(const std::string& name, std::size_t modules)
{
    // Each module gets one item whose first address is the module index and whose count is 4. The
    // modules of two devices therefore differ byte for byte after a round trip.
    MapDevice d;
    d.setName(name);
    d.setPort(3);
    d.setProtocol(ProductCode::ModbusRtu);
    d.setSlaveId(9);
    for (std::size_t i = 0; i < modules; ++i) {
        MapModule m;
        m.setName("Module " + std::to_string(i));
        m.setMarker(ModuleMarkerModbus);
        m.setItemCount(1);
        m.item(0).setFirst(static_cast<std::uint16_t>(i));
        m.item(0).setCount(4);
        m.item(0).setChangeOfState(1);
        d.modules.push_back(m);
    }
    // The stored module count is a single raw byte, written here apart from the modules vector.
    // The largest count used in these tests is 64, which fits.
    d.bytes[MapDeviceOff::ModuleCount] = static_cast<std::uint8_t>(modules);
    return d;
}

void addRemote(RfNetwork& net, std::uint8_t address, std::uint16_t code)
{
    // Takes the next free slot and advances unitCount. Slot 0 is the base, so the first call fills
    // slot 1; sampleNetwork's three remotes land in slots 1, 2 and 3.
    RfUnit& u = net.units[net.unitCount++];
    // The radio kind is written in two places, the unit header field and the kind field inside the
    // radio sub-block.
    putLe16(u.header, UnitHeaderOff::RadioKind, ProductCode::Wit2410);
    putLe16(u.header, UnitHeaderOff::Radio + RadioOff::Kind, ProductCode::Wit2410);
    u.setRadio(RadioOff::Role, RadioRoleRemote);
    u.setRadio(RadioOff::Address, address);
    // The station block and the descriptor both carry the protocol code, so the two are set to the
    // same value.
    putLe16(u.station, PortBlockOff::Protocol, code);
    putText(u.station, PortBlockOff::Description, PortBlockOff::DescriptionWidth, "Unit " + std::to_string(address));
    putLe16(u.descriptor, DescriptorOff::Protocol, code);
}

// Builds a network that exercises every section. The base (address 1) has three device lists with
// 2, 0 and 64 modules. Remotes at addresses 3, 7 and 9 fill slots 1 to 3. Slot 3 has an empty
// device list, slot 2 has a proxy record, and there are two data map entries.
RfNetwork sampleNetwork()
{
    RfNetwork net;
    putLe16(net.base().station, PortBlockOff::Protocol, ProductCode::ModbusRtu);
    putLe16(net.base().station, StationOff::ControlNodeFlag, ControlNodeBit);
    addRemote(net, 3, ProductCode::ModbusRtu);
    addRemote(net, 7, ProductCode::ProfibusProxy);
    addRemote(net, 9, ProductCode::ModbusTcp);
    net.base().devices = DeviceList{{modelDevice("A", 2), modelDevice("B", 0), modelDevice("C", 64)}};
    net.units[3].devices = DeviceList{}; // an empty list is a list
    net.units[2].proxyModules = modelDevice("Proxy", 3);
    // Gives every slot's descriptor a distinct last byte, 0x80 for slot 0 up to 0x80 + 63 for the
    // last. A node record that lands in the wrong slot would then show up.
    for (std::size_t i = 0; i < MaxRfUnits; ++i)
        net.units[i].descriptor[63] = static_cast<std::uint8_t>(0x80 + i);
    putLe16(net.dataMap, DataMapOff::EntryCount, 2);
    // Fills both entries with a running pattern, i * 7 + 1 truncated to a byte, so no two
    // neighbouring bytes match.
    for (std::size_t i = 0; i < 2 * EntryOff::Size; ++i)
        net.dataMap[DataMapOff::Entries + i] = static_cast<std::uint8_t>(i * 7 + 1);
    // Called last, so the summaries are derived from every remote and list set up above.
    net.RebuildSummaries();
    return net;
}

} // namespace

// --- writing -----------------------------------------------------------------------

TEST(RfProjectSave, FileLayoutAndSizes)
{
    // A new network: header, four blocks (no remotes, no entries), the node records.
    RfNetwork fresh;
    // The 10400 passed here lands in the header at offset 14, as the next checks show.
    const Buf empty = SerializeRfProject(fresh, 10400);
    // Sizes: 16 header, 256 unit header, 512 station, 44 for a remote table with no remotes, 398
    // for a data map with no entries. Then come 2 bytes for the node record tag and 4096 bytes for
    // 64 records of 64 bytes.
    ASSERT_EQ(empty.size(), 16u + 256 + 512 + 44 + 398 + 2 + 4096);
    EXPECT_EQ(le16(empty, 0), 0x4701);
    EXPECT_EQ(le16(empty, 2), 104);
    EXPECT_EQ(le16(empty, 4), 0x47F7);
    EXPECT_EQ(std::string(empty.begin() + 6, empty.begin() + 14), std::string("Vr01.04\0", 8));
    EXPECT_EQ(le16(empty, 14), 10400);
    EXPECT_EQ(le16(empty, 16 + 10), ProductCode::Wit2410);
    EXPECT_EQ(empty[16 + 12], 1); // role
    EXPECT_EQ(empty[16 + 13], 1); // address
    EXPECT_EQ(empty[16 + 17], 1); // number of remotes
    // 16 + 256 + 512 + 44 + 398 = 1226. With no list sections, the node record tag follows the
    // data map directly.
    EXPECT_EQ(le16(empty, 1226), 0x8A36);

    // Three remotes, no data map, no lists.
    RfNetwork net;
    addRemote(net, 3, ProductCode::ModbusRtu);
    addRemote(net, 4, ProductCode::ModbusRtu);
    addRemote(net, 5, ProductCode::ModbusRtu);
    const Buf f = SerializeRfProject(net, 10400);
    // Each remote adds 784 bytes to the remote table: 44 + 3 * 784 = 2396. The total is 16 + 256 +
    // 512 + 2396 + 398 + 2 + 4096 = 7676.
    ASSERT_EQ(f.size(), 7676u);
    const struct {
        std::size_t at, length;
        unsigned id;
    } blocks[] = {{16, 256, 0x8001}, {272, 512, 0x9001}, {784, 2396, 0xA001}, {3180, 398, 0xB001}};
    // Every block starts with its own length, then its checksum, then the version 104. It ends
    // with a block id in its last two bytes.
    for (const auto& b : blocks) {
        CBytes block = CBytes(f).subspan(b.at, b.length);
        EXPECT_EQ(le16(block, 0), b.length);
        EXPECT_EQ(le16(block, 2), blockChecksum(block));
        EXPECT_EQ(le16(block, 4), 104);
        EXPECT_EQ(le16(block, b.length - 2), b.id);
    }
    EXPECT_EQ(f[16 + 17], 3) << "the base's number of remotes";
    // 3180 + 398 = 3578: the tag follows the data map, which ends there.
    EXPECT_EQ(le16(f, 3578), 0x8A36);
}

TEST(RfProjectSave, SectionsPerSlotInOrder)
{
    RfNetwork net = sampleNetwork();
    const Buf f = SerializeRfProject(net, 10400);
    // Sections begin right after the four blocks; the two length helpers give the variable-sized
    // ones.
    const std::size_t at = 16 + 256 + 512 + net.remoteTableLength() + net.dataMapLength();
    ByteReader r(f, at);
    // Device list of slot 0: three devices with 2, 0 and 64 modules.
    std::uint16_t tag = 0;
    std::uint32_t slot = 0;
    std::uint8_t count = 0;
    // A device list section starts with a 16-bit tag, a 32-bit slot index and an 8-bit device
    // count: 7 bytes in all.
    ASSERT_TRUE(r.u16(tag) && r.u32(slot) && r.u8(count));
    EXPECT_EQ(tag, 0x8A34);
    EXPECT_EQ(slot, 0u);
    EXPECT_EQ(count, 3);
    // Skips the three 44-byte device headers and 2 + 0 + 64 = 66 modules of 86 bytes each.
    std::vector<std::uint8_t> skip(44 * 3 + 86 * 66);
    ASSERT_TRUE(r.read(skip));
    // The empty list of slot 3, then the proxy list of slot 2, then the node records.
    ASSERT_TRUE(r.u16(tag) && r.u32(slot) && r.u8(count));
    EXPECT_EQ(tag, 0x8A34);
    EXPECT_EQ(slot, 3u);
    EXPECT_EQ(count, 0);
    // A proxy section has a tag and a slot but no count byte. A single device header with its
    // modules follows.
    ASSERT_TRUE(r.u16(tag) && r.u32(slot));
    EXPECT_EQ(tag, 0x8A35);
    EXPECT_EQ(slot, 2u);
    skip.resize(44 + 86 * 3);
    ASSERT_TRUE(r.read(skip));
    // The last byte of the proxy device's 44-byte header holds its module count, 3.
    EXPECT_EQ(skip[43], 3);
    ASSERT_TRUE(r.u16(tag));
    EXPECT_EQ(tag, 0x8A36);
    // After the node record tag only the 4096 record bytes remain; nothing trails them.
    EXPECT_EQ(r.remaining(), 4096u);
    // The records are 64 slots of 64 bytes at the end of the file. Stepping back 64 * 63 + 1 bytes
    // from the end reaches byte 63 of slot 0's record.
    EXPECT_EQ(f[f.size() - 64 * 63 - 1], 0x80) << "slot 0's descriptor, last byte";
}

TEST(RfProjectSave, RoundTripKeepsEverything)
{
    RfNetwork net = sampleNetwork();
    const Buf first = SerializeRfProject(net, 10400);
    auto p = open(first);
    ASSERT_TRUE(p) << p.error().text;
    const RfNetwork& back = p->network;
    // The base plus three remotes.
    EXPECT_EQ(back.unitCount, 4u);
    for (std::size_t i = 0; i < MaxRfUnits; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back.units[i].devices, net.units[i].devices);
        EXPECT_EQ(back.units[i].proxyModules, net.units[i].proxyModules);
        EXPECT_EQ(back.units[i].descriptor, net.units[i].descriptor);
        EXPECT_EQ(back.units[i].radioAddress(), net.units[i].radioAddress());
        EXPECT_EQ(back.units[i].protocol(), net.units[i].protocol());
    }
    EXPECT_EQ(back.entryCount(), 2);
    EXPECT_TRUE(std::equal(back.entry(1).begin(), back.entry(1).end(), net.entry(1).begin()));
    // The send buffer holds the blocks as read.
    EXPECT_TRUE(std::equal(back.sendBuffer.begin(), back.sendBuffer.end(), net.sendBuffer.begin()));
    // Address map and summaries are rebuilt.
    EXPECT_TRUE(back.addressMap.test(1) && back.addressMap.test(3) && back.addressMap.test(7) &&
                back.addressMap.test(9));
    EXPECT_EQ(back.addressMap.count(), 4u);
    EXPECT_EQ(le16(back.dataMap, RfDataMapOff::UnitCount), 4);
    // The summary of slot 2 takes the station description addRemote wrote for address 7.
    EXPECT_EQ(getText(back.units[2].summary, SummaryOff::Description, 32), "Unit 7");

    RfNetwork again = p->network;
    // The comparison with first covers every block, section and node record, so the load loses
    // nothing the save writes.
    EXPECT_EQ(SerializeRfProject(again, 10400), first) << "saving what was opened gives the same file";
}

TEST(RfProjectSave, FailedWriteLeavesThePreviousFile)
{
    std::random_device rd;
    // Two random numbers in the directory name keep runs that share a temp directory apart.
    const fs::path dir = fs::temp_directory_path() / ("sv-rf-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(dir);
    RfNetwork net;
    FakePrompter pr;
    // A return of 0 is success; the refused save below returns -1.
    ASSERT_EQ(SaveRfProject(dir / "n.prj", net, pr, 10400), 0);
    const auto before = readProjectFile(dir / "n.prj");
    ASSERT_TRUE(before);
    // 16 + 256 + 512 + 44 + 398 + 2 + 4096 = 5324 for a network without remotes.
    ASSERT_EQ(before->size(), 5324u);

    // Three remotes do not fit under a 6000-byte file size limit.
    addRemote(net, 2, ProductCode::ModbusRtu);
    addRemote(net, 3, ProductCode::ModbusRtu);
    addRemote(net, 4, ProductCode::ModbusRtu);
    struct rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
    // process.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 6000;
    setrlimit(RLIMIT_FSIZE, &small);
    const int rc = SaveRfProject(dir / "n.prj", net, pr, 10400);
    // The limit and the handler are restored before any assertion. A failing check then cannot
    // leave the process writing under the small limit.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(rc, -1);
    EXPECT_EQ(pr.shown.back(), (test::Shown{"Unable to write to Project File!", "Error", Icon::Error}));
    // The file on disk still holds the 5324 bytes of the first save, byte for byte.
    EXPECT_EQ(readProjectFile(dir / "n.prj").value(), *before);
    std::error_code ec;
    // The error_code overload keeps a failed cleanup from throwing out of the test.
    fs::remove_all(dir, ec);
}

// --- reading -------------------------------------------------------------------------

TEST(RfProjectOpen, HeaderAndBlocksOnly)
{
    RfFile file;
    // The remotes get addresses 4 and 2 in slots 1 and 2; the builder names them "Remote" followed
    // by their address.
    file.remotes = {4, 2};
    auto p = open(file.build());
    ASSERT_TRUE(p) << p.error().text;
    const RfNetwork& net = p->network;
    EXPECT_EQ(net.unitCount, 3u);
    EXPECT_EQ(net.units[1].radioAddress(), 4);
    EXPECT_EQ(net.units[2].description(), "Remote 2");
    // With no sections in the file, every slot keeps no device list, no proxy record and an
    // all-zero descriptor.
    for (const RfUnit& u : net.units) {
        EXPECT_FALSE(u.devices);
        EXPECT_FALSE(u.proxyModules);
        EXPECT_EQ(u.descriptor, PortDescriptor{});
    }
    // The base's summary is rebuilt on load from its address 1 and its Modbus RTU station.
    EXPECT_EQ(net.base().summary[SummaryOff::Address], 1);
    EXPECT_EQ(le16(net.base().summary, SummaryOff::Protocol), ProductCode::ModbusRtu);
}

TEST(RfProjectOpen, VersionRule)
{
    const struct {
        unsigned version;
        const char* message; // nullptr: opens
    } cases[] = {
        {100, "Unable to load Old Project File!"}, {105, "Unknown Project File!"}, {0xFFFF, "Unknown Project File!"},
        {99, nullptr}, {101, nullptr}, {102, nullptr}, {103, nullptr}, {104, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        RfFile file;
        file.version = c.version;
        auto p = open(file.build());
        if (c.message) {
            ASSERT_FALSE(p);
            EXPECT_EQ(p.error().text, c.message);
        } else {
            EXPECT_TRUE(p);
        }
    }
}

TEST(RfProjectOpen, UntaggedListsOfOldVersions)
{
    // Version 102: slot indexes without tags, 102-byte modules, read until a slot of 64 or more.
    RfFile file;
    file.version = 102;
    file.remotes = {5};
    // Lists are written in the order slot 1, slot 0, slot 64, slot 2. The slot 64 index stops
    // reading, so the slot 2 list after it is never reached.
    deviceListSection(file.sections, 102, 1, {{"Dev", {{"M0", 2}, {"M1", 4}}}});
    deviceListSection(file.sections, 102, 0, {{"X", {}}, {"Y", {{"Only", 1}}}});
    deviceListSection(file.sections, 102, 64, {{"Ignored", {}}});
    deviceListSection(file.sections, 102, 2, {{"Ignored", {}}});
    auto p = open(file.build());
    ASSERT_TRUE(p) << p.error().text;
    const RfNetwork& net = p->network;
    ASSERT_TRUE(net.units[1].devices);
    ASSERT_EQ(net.units[1].devices->devices.size(), 1u);
    const MapDevice& d = net.units[1].devices->devices[0];
    EXPECT_EQ(d.name(), "Dev");
    ASSERT_EQ(d.modules.size(), 2u);
    const MapModule& m = d.modules[1];
    EXPECT_EQ(m.name(), "M1");
    ASSERT_EQ(m.itemCount(), 4);
    EXPECT_EQ(m.item(3).first(), 103);
    EXPECT_EQ(m.item(3).count(), 5);
    EXPECT_EQ(m.item(3).changeOfState(), 7);
    // The 102-byte module of this version leaves the file number at 0.
    EXPECT_EQ(m.item(3).fileNumber(), 0);
    ASSERT_TRUE(net.units[0].devices);
    EXPECT_EQ(net.units[0].devices->devices.size(), 2u);
    EXPECT_FALSE(net.units[2].devices) << "read after a slot of 64";
}

TEST(RfProjectOpen, Version103HasTagsOldModulesProxiesAndNodeRecords)
{
    RfFile file;
    file.version = 103;
    file.remotes = {5, 6};
    deviceListSection(file.sections, 103, 0, {{"Dev", {{"M", 3}}}});
    proxySection(file.sections, 103, 2, {"Proxy", {{"P0", 1}, {"P1", 2}}});
    nodeSection(file.sections);
    auto p = open(file.build());
    ASSERT_TRUE(p) << p.error().text;
    const RfNetwork& net = p->network;
    ASSERT_TRUE(net.units[0].devices);
    // Version 103 keeps the old module layout even though its sections are tagged.
    EXPECT_EQ(net.units[0].devices->devices.at(0).modules.at(0).item(2).first(), 102);
    ASSERT_TRUE(net.units[2].proxyModules);
    EXPECT_EQ(net.units[2].proxyModules->modules.size(), 2u);
    EXPECT_EQ(net.units[2].proxyModules->modules[1].name(), "P1");
    // nodeSection fills each record with its slot number plus one in byte 0 and 0x5A in byte 1, so
    // slot 63 reads 64.
    EXPECT_EQ(net.units[0].descriptor[0], 1);
    EXPECT_EQ(net.units[63].descriptor[0], 64);
    EXPECT_EQ(net.units[63].descriptor[1], 0x5A);

    // Without the node record section the records are zero.
    RfFile bare = file;
    bare.sections.clear();
    deviceListSection(bare.sections, 103, 0, {{"Dev", {{"M", 3}}}});
    auto q = open(bare.build());
    ASSERT_TRUE(q) << q.error().text;
    EXPECT_TRUE(q->network.units[0].devices);
    for (const RfUnit& u : q->network.units)
        EXPECT_EQ(u.descriptor, PortDescriptor{});
}

TEST(RfProjectOpen, CutSectionsKeepWhatTheyCan)
{
    // A short node record section fills the records it reaches.
    {
        RfFile file;
        // 64 + 10 bytes cover slot 0's whole record and the first 10 bytes of slot 1's. Slot 1
        // gets its 0x5A at byte 1; slot 2 stays zero.
        nodeSection(file.sections, 64 + 10);
        auto p = open(file.build());
        ASSERT_TRUE(p) << p.error().text;
        EXPECT_EQ(p->network.units[1].descriptor[1], 0x5A);
        EXPECT_EQ(p->network.units[2].descriptor[0], 0);
    }
    // A device header cut short drops the list being read; the lists before stay.
    {
        RfFile file;
        deviceListSection(file.sections, 104, 4, {{"Kept", {}}});
        deviceListSection(file.sections, 104, 5, {{"First", {}}, {"Second", {}}});
        // Cutting 20 bytes lands inside the 44-byte header of "Second", the last device of slot
        // 5's list.
        file.sections.resize(file.sections.size() - 20);
        auto p = open(file.build());
        ASSERT_TRUE(p) << p.error().text;
        EXPECT_TRUE(p->network.units[4].devices);
        EXPECT_FALSE(p->network.units[5].devices);
        EXPECT_EQ(p->unreadDevices, 2u) << "the dropped list's devices are lost";
    }
    // An old-format module cut short ends that device's modules.
    {
        RfFile file;
        file.version = 103;
        deviceListSection(file.sections, 103, 0, {{"Dev", {{"A", 1}, {"B", 1}, {"C", 1}}}});
        // Three 102-byte modules end the section. Cutting 150 bytes removes all of C and 48 bytes
        // of B, which leaves only A. The stored module count is lowered to match.
        file.sections.resize(file.sections.size() - 150);
        auto p = open(file.build());
        ASSERT_TRUE(p) << p.error().text;
        ASSERT_TRUE(p->network.units[0].devices);
        const MapDevice& d = p->network.units[0].devices->devices.at(0);
        ASSERT_EQ(d.modules.size(), 1u);
        EXPECT_EQ(d.bytes[MapDeviceOff::ModuleCount], 1);
        EXPECT_EQ(p->unreadDevices, 0u) << "the device itself was kept";
    }
    // A slot index cut short ends the sections.
    {
        RfFile file;
        // The tag 0x8A34 in little-endian order, then only two of the four bytes of a slot index.
        file.sections = {0x34, 0x8A, 1, 0};
        EXPECT_TRUE(open(file.build()));
    }
}

TEST(RfProjectOpen, DamagedFilesAreRefused)
{
    RfFile base;
    base.remotes = {3, 4};
    base.entries = {Buf(64, 1)};
    const Buf good = base.build();
    // With two remotes the table is 44 + 784 * 2 = 1612 bytes long. The data map follows it, and
    // with one 64-byte entry the map is 398 + 64 = 462 bytes long.
    const std::size_t table = RfFile::remoteTableAt;
    const std::size_t map = base.dataMapAt();
    // Edits a copy without resealing, so a changed byte also breaks the block's checksum.
    auto changed = [&](auto change) {
        Buf f = good;
        change(f);
        return f;
    };
    // Edits one block and reseals it with its own id, so its checksum matches again and only the
    // count rule is left to fail.
    auto resealed = [&](std::size_t at, std::size_t length, auto change) {
        Buf f = good;
        Buf block(f.begin() + static_cast<std::ptrdiff_t>(at), f.begin() + static_cast<std::ptrdiff_t>(at + length));
        change(block);
        const unsigned id = le16(block, length - 2);
        sealBlock(block, id);
        std::copy(block.begin(), block.end(), f.begin() + static_cast<std::ptrdiff_t>(at));
        return f;
    };
    auto withSections = [&](auto add) {
        RfFile f = base;
        add(f.sections);
        return f.build();
    };
    const TestModule full{"M", 1};
    const std::vector<TestDevice> tooMany(33, TestDevice{"D", {}});
    TestDevice manyModules{"D", std::vector<TestModule>(65, full)};

    // The detail names what was wrong; each case gives the part of it that matters.
    const struct {
        const char* name;
        Buf file;
        const char* message;
        const char* detail;
    } cases[] = {
        {"unit header longer than its room", changed([](Buf& f) { f[16] = 1; f[17] = 1; }), "Invalid Project File!",
         "the unit header block has length 257, expected 256 (at byte 0x0010)"},
        {"unit header shorter than its room", changed([](Buf& f) { f[16] = 255; }), "Invalid Project File!",
         "the unit header block has length 511, expected 256 (at byte 0x0010)"},
        {"station longer than its room", changed([](Buf& f) { f[272] = 1; f[273] = 2; }), "Invalid Project File!",
         "the station block has length 513, expected 512 (at byte 0x0110)"},
        {"remote table above 49436", changed([&](Buf& f) { putLe16(f, table, 49437); }), "Invalid Project File!",
         "the remote table block has length 49437, expected 44 to 49436 (at byte 0x0310)"},
        {"remote table below 44", changed([&](Buf& f) { putLe16(f, table, 43); }), "Invalid Project File!",
         "the remote table block has length 43, expected 44 to 49436"},
        {"data map above 61838", changed([&](Buf& f) { putLe16(f, map, 61839); }), "Invalid Project File!",
         "the data map block has length 61839, expected 398 to 61838"},
        {"data map below 398", changed([&](Buf& f) { putLe16(f, map, 397); }), "Invalid Project File!",
         "the data map block has length 397, expected 398 to 61838"},
        {"remote count 64", resealed(table, 44 + 784 * 2, [](Buf& b) { b[38] = 64; }), "Invalid Project File!",
         "the remote table block has 64 remotes, at most 63 (at byte 0x0336)"},
        {"remote count beyond the block", resealed(table, 44 + 784 * 2, [](Buf& b) { b[38] = 3; }),
         "Invalid Project File!", "the remote table block has 3 remotes, its length 1612 holds 2"},
        {"entry count 961", resealed(map, 462, [](Buf& b) { putLe16(b, 394, 961); }), "Invalid Project File!",
         "the data map block has 961 entries, at most 960"},
        {"entry count beyond the block", resealed(map, 462, [](Buf& b) { putLe16(b, 394, 2); }),
         "Invalid Project File!", "the data map block has 2 entries, its length 462 holds 1"},
        {"cut in the unit header", Buf(good.begin(), good.begin() + 100), "Invalid Project File!",
         "the file ends inside the unit header block: 84 of its 256 bytes (at byte 0x0010)"},
        {"cut before the data map length", Buf(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(map + 1)),
         "Invalid Project File!", "the file ends before the data map block"},
        {"cut in the data map", Buf(good.begin(), good.end() - 1), "Invalid Project File!",
         "the file ends inside the data map block: 461 of its 462 bytes"},
        {"station checksum", changed([](Buf& f) { f[272 + 100] ^= 1; }), "Invalid Project File!",
         "the station block has checksum"},
        {"remote table checksum", changed([&](Buf& f) { f[table + 42 + 16 + 13] ^= 1; }), "Invalid Project File!",
         "the remote table block has checksum"},
        {"data map checksum", changed([&](Buf& f) { f[map + 400] ^= 1; }), "Invalid Project File!",
         "the data map block has checksum"},
        {"33 devices", withSections([&](Buf& s) { deviceListSection(s, 104, 0, tooMany); }), "Error in Project File!",
         "device list 0 has 33 devices, at most 32"},
        {"65 modules", withSections([&](Buf& s) { deviceListSection(s, 104, 0, {manyModules}); }),
         "Error in Project File!", "device list 0, device 1 has 65 modules, at most 64"},
        {"65 proxy modules", withSections([&](Buf& s) { proxySection(s, 104, 1, manyModules); }),
         "Error in Project File!", "the proxy module record of unit 1 has 65 modules, at most 64"},
        {"86-byte module cut",
         withSections([&](Buf& s) {
             // Unlike the old-format cut, a cut 86-byte module is refused instead of ending the
             // device's modules.
             deviceListSection(s, 104, 0, {{"D", {full, full}}});
             s.resize(s.size() - 1);
         }),
         "Error in Project File!", "the file ends inside device list 0, device 1, module 2 of 2"},
        {"module with 5 items",
         withSections([&](Buf& s) {
             deviceListSection(s, 104, 0, {{"D", {full}}});
             // 7 bytes of section header and 44 of device header are skipped; the module's item
             // count is at byte 37 of the 86-byte module.
             s[7 + 44 + 37] = 5;
         }),
         "Error in Project File!", "device list 0, device 1, module 1 has 5 items, at most 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = open(c.file);
        ASSERT_FALSE(p);
        EXPECT_EQ(p.error().text, c.message);
        EXPECT_NE(p.error().detail.find(c.detail), std::string::npos) << p.error().detail;
    }
    // The unchanged file opens, so each refusal above comes from its one change.
    ASSERT_TRUE(open(good));

    // Old-format modules with more than 4 items, in a list and in a proxy section.
    RfFile old;
    old.version = 103;
    deviceListSection(old.sections, 103, 0, {{"D", {full}}});
    // In the 102-byte module the item count is at byte 21.
    old.sections[7 + 44 + 21] = 5;
    EXPECT_EQ(errorOf(old.build()), "Error in Project File!");
    old.sections.clear();
    proxySection(old.sections, 103, 0, {"D", {full}});
    // The proxy section's header is 6 bytes, one fewer than a device list's, because it has no
    // count byte.
    old.sections[6 + 44 + 21] = 5;
    EXPECT_EQ(errorOf(old.build()), "Error in Project File!");
}

TEST(RfProjectOpen, ChecksumsAreJudgedAfterTheSections)
{
    RfFile file;
    file.remotes = {3};
    deviceListSection(file.sections, 104, 0, std::vector<TestDevice>(33, TestDevice{"D", {}}));
    Buf f = file.build();
    // The remote table's checksum is broken as well, yet the 33-device list is what gets reported.
    f[RfFile::remoteTableAt + 100] ^= 1;
    EXPECT_EQ(errorOf(f), "Error in Project File!") << "a bad section is found first";

    file.sections.clear();
    deviceListSection(file.sections, 104, 0, {{"D", {}}});
    nodeSection(file.sections);
    f = file.build();
    f[RfFile::remoteTableAt + 100] ^= 1;
    // With valid sections the same broken checksum is reported, so the checksums are only judged
    // once all sections are read.
    EXPECT_EQ(errorOf(f), "Invalid Project File!");
}

TEST(RfProjectOpen, FullLengthDescriptionsStayInTheirField)
{
    RfFile file;
    // A description that fills all 32 bytes leaves no room for a terminator.
    file.station = station(ProductCode::ModbusRtu, std::string(32, 'D'));
    auto p = open(file.build());
    ASSERT_TRUE(p) << p.error().text;
    EXPECT_EQ(p->network.base().description(), std::string(32, 'D'));
    EXPECT_EQ(getText(p->network.base().summary, SummaryOff::Description, 32), std::string(32, 'D'));
}

TEST(RfProjectOpen, AFileAsTheEditorWritesItComesBackByteForByte)
{
    // The same network in each version; old files come out as version 104.
    auto network = [](unsigned version) {
        RfFile file;
        file.version = version;
        file.remotes = {2, 8};
        Buf entry(64);
        for (std::size_t i = 0; i < 64; ++i)
            entry[i] = static_cast<std::uint8_t>(3 * i + 1);
        file.entries = {entry, Buf(64, 0x11)};
        const TestModule m{"Mod", 4, 0};
        deviceListSection(file.sections, version, 0, {{"A", {m, m}}, {"B", {}}});
        deviceListSection(file.sections, version, 2, {{"C", {m}}});
        if (version >= 103) {
            proxySection(file.sections, version, 1, {"Proxy", {{"P", 2, 0}}});
            nodeSection(file.sections);
        }
        return file;
    };
    // The editor's current layout must survive a load and save unchanged.
    const Buf current = network(104).build();
    auto p = open(current);
    ASSERT_TRUE(p) << p.error().text;
    EXPECT_EQ(SerializeRfProject(p->network, 10400), current);

    // Files of versions 103 and 102 must come out as the file version 104 writes for the same
    // network.
    for (unsigned version : {103u, 102u}) {
        SCOPED_TRACE(version);
        auto old = open(network(version).build());
        ASSERT_TRUE(old) << old.error().text;
        RfFile expected = network(104);
        if (version < 103) {
            // No proxy lists or node records before version 103: the node records are written as zero.
            expected.sections.clear();
            const TestModule m{"Mod", 4, 0};
            deviceListSection(expected.sections, 104, 0, {{"A", {m, m}}, {"B", {}}});
            deviceListSection(expected.sections, 104, 2, {{"C", {m}}});
            nodeSection(expected.sections, 4096, false);
        }
        EXPECT_EQ(SerializeRfProject(old->network, 10400), expected.build());
    }
}
