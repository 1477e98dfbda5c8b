// Standard project files: header, blocks, sections, version 103 records,
// every refusal message, and a save that never destroys the previous file.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <thread>

#include <csignal>
#include <sys/resource.h>

#include "fake_dialogs.h"
#include "common/format.h"
#include "fake_prompter.h"
#include "model/open_project.h"
#include "model/project_file.h"
#include "model/project_io.h"
#include "model/save_as.h"
#include "project_bytes.h"

using namespace sv;
using sv::test::FakePrompter;
using sv::test::FileBytes;
namespace fs = std::filesystem;

namespace {

class TempDir {
public:
    TempDir()
    {
        // The folder name joins two random_device draws, so separate tests and runs get distinct
        // folders under the system temp directory, each created on construction.
        std::random_device rd;
        path_ = fs::temp_directory_path() / ("sv-test-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(path_);
    }
    ~TempDir()
    {
        std::error_code ec;
        // Owner rights are added back before removal so remove_all can enter the folder even if
        // its permissions were narrowed; the error_code overloads keep the destructor from
        // throwing, and failures are ignored.
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    fs::path operator/(const std::string& name) const { return path_ / name; }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Reads through readProjectFile rather than a stream, records a test failure if reading fails, and
// returns an empty vector then so the caller's comparison still runs and fails visibly.
std::vector<std::uint8_t> readAll(const fs::path& p)
{
    auto v = readProjectFile(p);
    EXPECT_TRUE(v);
    return v ? *v : std::vector<std::uint8_t>{};
}

// Loads a file the way the main window does: header first, then the standard
// loader, showing what either refuses. `p` changes only when the load succeeds.
// The error's detail names the file as "plant.prj".
int load(const std::vector<std::uint8_t>& file, StandardProject& p, FakePrompter& pr)
{
    // The header is read before the body because LoadStandardProject needs the parsed kind and
    // version; a refused header never reaches the body loader.
    auto h = ReadProjectHeader(file);
    if (!h) {
        errorMessage(pr, h.error(), "plant.prj");
        return -1;
    }
    auto loaded = LoadStandardProject(file, *h);
    if (!loaded) {
        errorMessage(pr, loaded.error(), "plant.prj");
        return -1;
    }
    p = std::move(*loaded);
    return 0;
}

// Builds device i with `modules` modules of two items each: a word item starting at register
// 100*m+1 (module 2 starts at 201) and a bit item with bit 3, count 16 and change-of-state 0xBEEF.
// Distinct values per device and module let round-trip comparisons catch a moved or dropped field.
MapDevice makeDevice(int i, int modules)
{
    MapDevice d;
    d.setName("Device " + std::to_string(i));
    d.setPort(1);
    d.setProtocol(1040);
    // Slave id 10+i, so device 4 gets 14; the mapping order cycles through 0 to 7.
    d.setSlaveId(static_cast<std::uint8_t>(10 + i));
    d.setDf1Word(0x1234);
    d.setMappingMode(1);
    d.setMappingOrder(static_cast<std::uint8_t>(i % 8));
    for (int m = 0; m < modules; ++m) {
        MapModule mod;
        mod.setName("Module " + std::to_string(m));
        mod.setMarker(ModuleMarkerModbus);
        mod.setItemCount(2);
        mod.item(0).setType(false, ItemUnit::Words);
        mod.item(0).setRegisterType(4);
        mod.item(0).setFirst(static_cast<std::uint16_t>(100 * m + 1));
        mod.item(0).setCount(10);
        mod.item(1).setType(true, ItemUnit::Bits);
        mod.item(1).setBitNumber(3);
        mod.item(1).setCount(16);
        mod.item(1).setChangeOfState(0xBEEF);
        d.modules.push_back(mod);
    }
    // The raw record's module-count byte is written to match the modules vector, so the record and
    // its module list agree when the device is serialized.
    d.bytes[MapDeviceOff::ModuleCount] = static_cast<std::uint8_t>(modules);
    return d;
}

// A valid version 104 D/E file with the given blocks, built from the layout alone.
FileBytes fileWithBlocks(unsigned kind = 0x4703, unsigned version = 104)
{
    FileBytes f;
    f.header(kind, version);
    // Three blocks in order: port block 1, port block 2, then a data map block with zero entries
    // (398 bytes). No sections follow, which FileEndingAfterTheBlocksLoads shows the loader
    // accepts.
    f.raw(test::portBlock(0, {}, 0x8011)).raw(test::portBlock(0, {}, 0x9011)).raw(test::dataMapBlock(0));
    return f;
}

} // namespace

TEST(ProjectHeader, EditorNumberFromProductVersion)
{
    struct {
        const char* text;
        std::uint16_t number;
    } cases[] = {{"1.01.15", 10115}, {"1.04.00", 10400}, {"12.34.56.78", 12345}, {"2.1b", 21}, {"", 0}, {"x1", 0}};
    for (auto& c : cases)
        EXPECT_EQ(EditorNumber(c.text), c.number) << c.text;
}

TEST(ProjectHeader, Layout)
{
    // The header for kind 0x4704 and editor number 10115 must match the expected 16 bytes exactly,
    // and reading those bytes back must give the version string.
    auto b = makeProjectHeader(0x4704, 10115).toBytes();
    const std::uint8_t want[16] = {0x04, 0x47, 104, 0, 0xF7, 0x47, 'V', 'r', '0', '1', '.', '0', '4', 0, 0x83, 0x27};
    EXPECT_TRUE(std::equal(b.begin(), b.end(), want));
    EXPECT_EQ(ProjectHeader::fromBytes(b).versionString(), "Vr01.04");
}

TEST(ProjectHeader, RefusesShortFilesAndWrongSignatures)
{
    // One byte short of the 16-byte header, so the refusal is about length and not content.
    std::vector<std::uint8_t> shortFile(15, 0);
    FileBytes f;
    // The third argument overrides the signature field, which the message places at byte 4 and
    // expects as 0x47F7.
    f.header(0x4703, 104, 0x47F8);
    const std::pair<std::vector<std::uint8_t>, const char*> refused[] = {
        {shortFile, "the file has 15 bytes, fewer than the 16 of a project header"},
        {f.b, "the signature is 0x47F8, expected 0x47F7 (at byte 0x0004)"},
    };
    for (const auto& [file, detail] : refused) {
        auto h = ReadProjectHeader(file);
        ASSERT_FALSE(h);
        EXPECT_EQ(h.error(), loadError("Invalid Project File!", detail));
    }
    // Any kind and version pass: the kind's reader judges them.
    FileBytes g;
    g.header(0x1234, 7);
    auto h = ReadProjectHeader(g.b);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->kind, 0x1234);
    EXPECT_EQ(h->version, 7);
}

TEST(ProjectFile, UnreadableFilesAreRefused)
{
    TempDir dir;
    const std::pair<fs::path, const char*> cases[] = {{dir / "missing.prj", "no such file"},
                                                      {dir.path(), "it is a folder"}};
    for (const auto& [p, why] : cases) {
        auto r = readProjectFile(p);
        ASSERT_FALSE(r) << p;
        EXPECT_EQ(r.error(), loadError("Unable to open project file", why));
        // Calling value() on a refused result throws BadResultAccess instead of returning an empty
        // vector.
        EXPECT_THROW((void)r.value(), BadResultAccess);
        // Shown with the file in front of the reason.
        FakePrompter pr;
        // errorMessage builds the detail as path, colon, reason; the text and caption stay fixed.
        errorMessage(pr, r.error(), p.string());
        ASSERT_EQ(pr.shown.size(), 1u);
        EXPECT_EQ(pr.shown[0], (test::Shown{"Unable to open project file", "Error", Icon::Error}));
        EXPECT_EQ(pr.shown[0].detail, p.string() + ": " + why);
    }
}

TEST(ProjectFile, NewProjectIsWrittenByteExact)
{
    TempDir dir;
    StandardProject p;
    FakePrompter pr;
    ASSERT_EQ(SaveStandardProject(dir / "new.prj", p, pr, 10400), 0);
    auto a = readAll(dir / "new.prj");
    // 1575 = 16 header + 512 + 512 port blocks + 398 data map + 7 list section (2-byte tag, 4-byte
    // list number, 1-byte count) + 2-byte descriptor tag + 128 descriptor bytes.
    ASSERT_EQ(a.size(), 1575u);
    // Each block keeps its checksum at offset 2 and its length at offset 0, as the checksum and
    // length refusals below show; the data map's length is 398 with checksum 361.
    EXPECT_EQ(le16(a, 16 + 2), 424);
    EXPECT_EQ(le16(a, 16 + 512 + 2), 440);
    EXPECT_EQ(le16(a, 16 + 1024), 398);
    EXPECT_EQ(le16(a, 16 + 1024 + 2), 361);
    // Sections: device list with count 0, no device sections, both descriptors.
    std::size_t s = 16 + 1024 + 398;
    // The list section: tag 0x8A34, list number 0 as four bytes, device count 0, then the
    // descriptor tag directly at s+7 because no device sections are written.
    EXPECT_EQ(le16(a, s), 0x8A34);
    EXPECT_EQ(le32(a, s + 2), 0u);
    EXPECT_EQ(a[s + 6], 0);
    EXPECT_EQ(le16(a, s + 7), 0x8A36);

    // Saving twice gives identical files; the project is no longer modified.
    ASSERT_EQ(SaveStandardProject(dir / "new.prj", p, pr, 10400), 0);
    EXPECT_EQ(readAll(dir / "new.prj"), a);
    EXPECT_FALSE(p.config.isModified());
    EXPECT_TRUE(pr.shown.empty());
}

TEST(ProjectFile, FiveDevicesAndDescriptorsRoundTrip)
{
    StandardProject p;
    p.kind = ProjectKind::StandardEP;
    p.config.description = "Line 4 gateway";
    // Two different protocols on the ports so the port blocks differ from an empty project.
    p.config.ResetPort(0, ProtocolIndex::ModbusMaster);
    p.config.ResetPort(1, ProtocolIndex::ProfibusSlave);
    for (int i = 0; i < 5; ++i)
        p.config.deviceList.devices.push_back(makeDevice(i, i + 1));
    p.config.descriptors[0][0] = 0x10;
    p.config.descriptors[1].fill(0x5A);
    // The entry count sits at data map offset 394 and entries of 64 bytes start at 396; byte
    // 396+64*2+63 is the last byte of the third entry, so the count of 3 must keep it.
    putLe16(p.config.dataMap, 394, 3);
    p.config.dataMap[396 + 64 * 2 + 63] = 0x42;

    auto file = SerializeStandardProject(p, 10400);
    // The five 0x8A35 sections follow the list, each with its slot number.
    std::size_t devicesBytes = 0;
    for (int i = 0; i < 5; ++i)
        devicesBytes += 44 + 86 * static_cast<std::size_t>(i + 1);
    // The list section starts after the blocks, where the data map has grown to 398+3*64 = 590
    // bytes, and its 7 header bytes come before the device records.
    std::size_t at = 16 + 1024 + 398 + 64 * 3 + 7 + devicesBytes;
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(le16(file, at), 0x8A35);
        EXPECT_EQ(le32(file, at + 2), static_cast<std::uint32_t>(i));
        // Each device section is a 2-byte tag, a 4-byte slot number, then the same device record
        // as in the list.
        at += 6 + 44 + 86 * static_cast<std::size_t>(i + 1);
    }
    EXPECT_EQ(le16(file, at), 0x8A36);
    // The file ends with the 2-byte descriptor tag and the 128 descriptor bytes.
    EXPECT_EQ(file.size(), at + 2 + 128);

    StandardProject q;
    FakePrompter pr;
    ASSERT_EQ(load(file, q, pr), 0) << pr.last();
    EXPECT_EQ(q.kind, ProjectKind::StandardEP);
    EXPECT_EQ(q.config.description, "Line 4 gateway");
    EXPECT_EQ(q.config.deviceList, p.config.deviceList);
    EXPECT_EQ(q.config.descriptors, p.config.descriptors);
    // The loaded project's image is rebuilt from its loaded parts before being compared with the
    // original's image.
    q.config.BuildImage();
    EXPECT_EQ(q.config.image, p.config.image);
    EXPECT_EQ(q.config.entryCount(), 3);
    EXPECT_EQ(q.config.dataMap[396 + 64 * 2 + 63], 0x42);
    EXPECT_FALSE(q.config.isModified());
    // Serializing the loaded project reproduces the file byte for byte, so nothing is lost or
    // reordered in a load and save.
    EXPECT_EQ(SerializeStandardProject(q, 10400), file);
}

TEST(ProjectFile, FileEndingAfterTheBlocksLoads)
{
    StandardProject p;
    FakePrompter pr;
    ASSERT_EQ(load(fileWithBlocks().b, p, pr), 0) << pr.last();
    EXPECT_TRUE(p.config.deviceList.devices.empty());
    for (auto& d : p.config.descriptors)
        for (auto v : d)
            EXPECT_EQ(v, 0);
    EXPECT_FALSE(p.config.isModified());
}

TEST(ProjectFile, Version103ModuleRecordsAreConverted)
{
    // One device with one 102-byte module of two items.
    std::vector<std::uint8_t> dev(44, 0);
    const char* name = "Old Device";
    // Ten characters without a terminator; the zeroed record supplies the end of the name.
    std::copy(name, name + 10, dev.begin());
    dev[32] = 1;
    dev[35] = 7;
    dev[43] = 1;
    std::vector<std::uint8_t> mod(102, 0);
    const char* mname = "A module name longer than 16"; // only 16 characters survive
    // The fields written next overwrite bytes 16 to 31, so only the first 16 characters remain as
    // the name.
    std::copy(mname, mname + 28, mod.begin());
    test::setField(mod, {16, 2, 0xFFF7});
    test::setField(mod, {18, 2, 0x0102});
    mod[20] = 9;
    // In the 102-byte form the item count is byte 21 and 10-byte items start at 22; in the 86-byte
    // form the same values land at bytes 34, 36 and 37, with 12-byte items from 38.
    mod[21] = 2;
    // Old item: type, flag, first(2), bit, count(2), offset, cos(2).
    const std::uint8_t item0[10] = {0x05, 4, 0x34, 0x12, 6, 0x20, 0x00, 3, 0xCD, 0xAB};
    const std::uint8_t item1[10] = {0x08, 3, 0x01, 0x00, 0, 0x02, 0x00, 0, 0, 0};
    std::copy(item0, item0 + 10, mod.begin() + 22);
    std::copy(item1, item1 + 10, mod.begin() + 32);

    FileBytes f = fileWithBlocks(0x4703, 103);
    // The same record appears in the list and in a slot-0 section, so both readers must convert
    // it.
    f.u16(0x8A34).i32(0).u8(1).raw(dev).raw(mod);
    f.u16(0x8A35).i32(0).raw(dev).raw(mod);
    f.u16(0x8A36).zeros(128);

    StandardProject p;
    FakePrompter pr;
    ASSERT_EQ(load(f.b, p, pr), 0) << pr.last();
    ASSERT_EQ(p.config.deviceList.devices.size(), 1u);
    const MapDevice& d = p.config.deviceList.devices[0];
    EXPECT_EQ(d.name(), "Old Device");
    EXPECT_EQ(d.slaveId(), 7);
    ASSERT_EQ(d.modules.size(), 1u);
    const MapModule& m = d.modules[0];
    EXPECT_EQ(m.name(), "A module name lo");
    EXPECT_EQ(m.marker(), 0xFFF7);
    EXPECT_EQ(le16(m.bytes, 34), 0x0102);
    EXPECT_EQ(m.bytes[36], 9);
    EXPECT_EQ(m.itemCount(), 2);
    MapItem i0 = m.item(0);
    EXPECT_EQ(i0.type(), 0x05);
    EXPECT_EQ(i0.registerType(), 4);
    // The old item form has no file number, so the converted item gets 0.
    EXPECT_EQ(i0.fileNumber(), 0);
    EXPECT_EQ(i0.first(), 0x1234);
    EXPECT_EQ(i0.bitNumber(), 6);
    EXPECT_EQ(i0.count(), 0x20);
    EXPECT_EQ(i0.firstOffset(), 3);
    EXPECT_EQ(i0.changeOfState(), 0xABCD);
    EXPECT_EQ(m.item(1).count(), 2);
    // Items are 12 bytes from offset 38, so bytes 62 to 85 hold the two unused of the four item
    // places.
    for (std::size_t k = 38 + 24; k < 86; ++k)
        EXPECT_EQ(m.bytes[k], 0) << k; // items beyond the count stay empty

    // Saved again, the record is in the 86-byte form of version 104.
    auto out = SerializeStandardProject(p, 10400);
    // The header is rewritten with version 104 whatever version was read.
    EXPECT_EQ(le16(out, 2), 104);
    // Each module shrinks from 102 to 86 bytes: list section 7+44+86, slot section 6+44+86, and
    // 130 for the descriptor tag and bytes.
    EXPECT_EQ(out.size(), 16 + 1024 + 398 + (7 + 44 + 86) + (6 + 44 + 86) + 130);
}

TEST(ProjectFile, KindIsCorrectedForProfibusPorts)
{
    struct {
        // The cases expect kind 0x4703 to be corrected to 0x4704 or 0x4705 depending on the pair
        // of port protocol codes, to stay 0x4703 for 1040 with 1184, and a file already of kind
        // 0x4704 to keep it.
        unsigned kind, code1, code2, want;
    } cases[] = {
        {0x4703, 1157, 1184, 0x4704}, {0x4703, 1156, 1040, 0x4705}, {0x4703, 1040, 1157, 0x4705},
        {0x4703, 1184, 1156, 0x4704}, {0x4703, 1040, 1184, 0x4703}, {0x4704, 1157, 1040, 0x4704},
    };
    for (auto& c : cases) {
        FileBytes f;
        f.header(c.kind);
        f.raw(test::portBlock(c.code1, {}, 0x8011)).raw(test::portBlock(c.code2, {}, 0x9011)).raw(test::dataMapBlock(0));
        StandardProject p;
        FakePrompter pr;
        ASSERT_EQ(load(f.b, p, pr), 0) << pr.last();
        EXPECT_EQ(p.kind, c.want) << c.code1 << "/" << c.code2;
        // Only the project's kind is corrected; the header keeps the kind written in the file.
        EXPECT_EQ(p.header.kind, c.kind);
    }
}

TEST(ProjectFile, DamagedFilesAreRefusedWithTheirMessage)
{
    // A fresh valid file per case, so each damage is the only fault in its file.
    auto base = [] { return fileWithBlocks(); };
    // Appends a list section whose count byte is `devices`, with device records carrying `modules`
    // modules, each declaring `items` items at byte 37.
    auto withSection = [](FileBytes f, std::uint8_t devices, std::uint8_t modules, std::uint8_t items) {
        f.u16(0x8A34).i32(0).u8(devices);
        // At most 40 records are written, which is enough for the 33-device case to be refused on
        // its count and not on a short file.
        for (int d = 0; d < devices && d < 40; ++d) {
            std::vector<std::uint8_t> dev(44, 0);
            dev[43] = modules;
            f.raw(dev);
            for (int m = 0; m < modules; ++m) {
                std::vector<std::uint8_t> mod(86, 0);
                mod[37] = items;
                f.raw(mod);
            }
        }
        return f;
    };
    // The detail says what was found where; it follows "plant.prj: ".
    struct Case {
        const char* what;
        std::vector<std::uint8_t> file;
        const char* message;
        std::string detail;
    };
    std::vector<Case> cases;
    // Version 105 is newer than any this editor reads, so it gets a different message from the old
    // versions below.
    cases.push_back({"version 105", fileWithBlocks(0x4703, 105).b, "Unknown Project File!",
                     "the file has version 105, this editor reads versions 103 to 104 (at byte 0x0002)"});
    // Every version under 103, including 0, is refused as an old project file.
    for (unsigned v : {100u, 101u, 102u, 99u, 0u})
        cases.push_back({"old version", fileWithBlocks(0x4703, v).b, "Unable to load Old Project File!",
                         "the file has version " + std::to_string(v) +
                             ", this editor reads versions 103 to 104 (at byte 0x0002)"});
    {
        auto f = base();
        // 100 bytes into port block 2, which starts at 16+512 = 0x0210.
        f.b.resize(16 + 512 + 100);
        cases.push_back({"cut inside block 2", f.b, "Invalid Project File!",
                         "the file ends inside port block 2: 100 of its 512 bytes (at byte 0x0210)"});
        // 17 bytes leaves one byte of port block 1's length field, which counts as ending before
        // the block.
        f.b.resize(17);
        cases.push_back({"cut inside a length", f.b, "Invalid Project File!",
                         "the file ends before port block 1 (at byte 0x0010)"});
        f.b.resize(16);
        cases.push_back({"no blocks", f.b, "Invalid Project File!", "the file ends before port block 1 (at byte 0x0010)"});
    }
    // Each case flips one bit inside a block; the expected detail recomputes both checksums from
    // the damaged block and reports the stored one at block offset 2, e.g. port block 1 at 0x0012.
    const struct {
        std::size_t flipped;
        std::size_t block;
        std::size_t length;
        const char* name;
    } sums[] = {{16 + 100, 16, 512, "port block 1"},
                {16 + 512 + 7, 16 + 512, 512, "port block 2"},
                {16 + 1024 + 200, 16 + 1024, 398, "the data map block"}};
    for (const auto& c : sums) {
        auto f = base();
        f.b[c.flipped] ^= 0x01;
        const std::vector<std::uint8_t> block(f.b.begin() + static_cast<std::ptrdiff_t>(c.block),
                                              f.b.begin() + static_cast<std::ptrdiff_t>(c.block + c.length));
        cases.push_back({"checksum", f.b, "Invalid Project File!",
                         format("%s has checksum 0x%04X, its bytes sum to 0x%04X (at byte 0x%04zX)", c.name,
                                unsigned{le16(block, 2)}, unsigned{blockChecksum(block)}, c.block + 2)});
    }
    {
        auto f = base();
        // The length field at the block's start must equal 512 exactly, whether too long or too
        // short.
        putLe16(f.b, 16, 600); // a port block longer than its room
        cases.push_back({"port block too long", f.b, "Invalid Project File!",
                         "port block 1 has length 600, expected 512 (at byte 0x0010)"});
        putLe16(f.b, 16, 100);
        cases.push_back({"port block too short", f.b, "Invalid Project File!",
                         "port block 1 has length 100, expected 512 (at byte 0x0010)"});
    }
    {
        FileBytes f;
        f.header(0x4703);
        f.raw(test::portBlock(0, {}, 0x8011)).raw(test::portBlock(0, {}, 0x9011));
        auto dm = test::dataMapBlock(0);
        // 61902 = 398 + 961*64, one entry past the limit of 61838 = 398 + 960*64; the zeros make
        // the file long enough that length is the only fault.
        test::setField(dm, {0, 2, 61902}); // 961 entries do not fit
        f.raw(dm).zeros(61902);
        cases.push_back({"data map too long", f.b, "Invalid Project File!",
                         "the data map block has length 61902, expected 398 to 61838 (at byte 0x0410)"});
        FileBytes g;
        g.header(0x4703);
        g.raw(test::portBlock(0, {}, 0x8011)).raw(test::portBlock(0, {}, 0x9011));
        // A block sized for one entry (398+64 = 462) but with 5 in the count field at offset 394,
        // reported at 16+1024+394 = 0x059A.
        g.raw(test::dataMapBlock(1, {{394, 2, 5}}));
        cases.push_back({"entry count disagrees with the length", g.b, "Invalid Project File!",
                         "the data map block has 5 entries, its length 462 holds 1 (at byte 0x059A)"});
    }
    // The sections start at 0x059E: tag, list number, device count at 0x05A4, the first device at 0x05A5.
    cases.push_back({"33 devices", withSection(base(), 33, 0, 0).b, "Error in Project File!",
                     "device list 0 has 33 devices, at most 32 (at byte 0x05A4)"});
    // The device record starts at 0x05A5 and its module count at byte 43, giving 0x05D0.
    cases.push_back({"65 modules", withSection(base(), 1, 65, 0).b, "Error in Project File!",
                     "device list 0, device 1 has 65 modules, at most 64 (at byte 0x05D0)"});
    // The first module starts at 0x05A5+44 = 0x05D1 and its item count at byte 37, giving 0x05F6.
    cases.push_back({"5 items", withSection(base(), 1, 1, 5).b, "Error in Project File!",
                     "device list 0, device 1, module 1 has 5 items, at most 4 (at byte 0x05F6)"});
    {
        auto f = withSection(base(), 1, 0, 0);
        // The list section ends at 0x05D1 where the slot section's tag starts, putting its slot
        // number at 0x05D3.
        f.u16(0x8A35).i32(32).zeros(44);
        cases.push_back({"device slot 32", f.b, "Error in Project File!",
                         "device slot 32 is outside 0 to 31 (at byte 0x05D3)"});
        auto g = withSection(base(), 1, 0, 0);
        // Slot 2's record starts after its 6-byte header at 0x05D7, so its module count at byte 43
        // sits at 0x0602.
        g.u16(0x8A35).i32(2).zeros(43).u8(65);
        cases.push_back({"device slot with 65 modules", g.b, "Error in Project File!",
                         "device slot 2 has 65 modules, at most 64 (at byte 0x0602)"});
        auto h = withSection(base(), 0, 0, 0);
        // An empty list ends at 0x05A5, so after the tag the descriptors would start at 0x05A7
        // with only 100 of the needed bytes.
        h.u16(0x8A36).zeros(100);
        cases.push_back({"short descriptors", h.b, "Error in Project File!",
                         format("the port descriptors need %zu bytes, the file has 100 left (at byte 0x05A7)",
                                2 * PortDescriptorSize)});
    }
    {
        std::vector<std::uint8_t> dev(44, 0);
        dev[43] = 1;
        std::vector<std::uint8_t> mod(102, 0);
        mod[21] = 5;
        auto f = fileWithBlocks(0x4703, 103);
        // In the 102-byte form the item count is byte 21, so after the module start at 0x05D1 it
        // is reported at 0x05E6.
        f.u16(0x8A34).i32(0).u8(1).raw(dev).raw(mod);
        cases.push_back({"version 103 record with 5 items", f.b, "Error in Project File!",
                         "device list 0, device 1, module 1 has 5 items, at most 4 (at byte 0x05E6)"});
    }

    for (const Case& c : cases) {
        StandardProject p;
        // A reference snapshot is taken before loading, so a refusal can be checked to leave the
        // image equal to it.
        p.config.takeReference();
        auto reference = p.config.reference;
        FakePrompter pr;
        EXPECT_EQ(load(c.file, p, pr), -1) << c.what;
        ASSERT_EQ(pr.shown.size(), 1u) << c.what;
        EXPECT_EQ(pr.shown[0], (test::Shown{c.message, "Error", Icon::Error})) << c.what;
        EXPECT_EQ(pr.shown[0].detail, "plant.prj: " + c.detail) << c.what;
        EXPECT_EQ(p.config.image, reference) << c.what; // the image is the reference copy again
    }
}

TEST(ProjectFile, TruncatedSectionsKeepWhatWasReadInFull)
{
    StandardProject p;
    for (int i = 0; i < 3; ++i)
        p.config.deviceList.devices.push_back(makeDevice(i, 2));
    auto file = SerializeStandardProject(p, 10400);
    // Cut inside the third device of the list section.
    std::size_t cut = 16 + 1024 + 398 + 7 + 2 * (44 + 2 * 86) + 50;
    file.resize(cut);
    StandardProject q;
    FakePrompter pr;
    ASSERT_EQ(load(file, q, pr), 0) << pr.last();
    ASSERT_EQ(q.config.deviceList.devices.size(), 2u);
    EXPECT_EQ(q.config.deviceList.devices[1], p.config.deviceList.devices[1]);
    // The device cut off is counted in unreadDevices instead of failing the load.
    EXPECT_EQ(q.unreadDevices, 1u);
    EXPECT_TRUE(pr.shown.empty()) << "loading tells nothing: the caller warns";
}

TEST(ProjectFile, AFileEndingInsideItsDeviceListCountsTheDevicesItLost)
{
    StandardProject p;
    for (int i = 0; i < 3; ++i)
        p.config.deviceList.devices.push_back(makeDevice(i, 2));
    const auto whole = SerializeStandardProject(p, 10400);
    const std::size_t list = 16 + 1024 + 398; // the 0x8A34 section
    // Each device here is 44+2*86 = 216 bytes.
    const std::size_t device = 44 + 2 * 86;
    const struct {
        const char* where;
        std::size_t cut;
        std::size_t kept;
        std::size_t unread;
    } cases[] = {
        {"after the device count", list + 7, 0, 3},
        {"inside the first device's header", list + 7 + 20, 0, 3},
        {"inside the second device's last module", list + 7 + device + 44 + 86 + 10, 1, 2},
        {"after the third device", list + 7 + 3 * device, 3, 0},
        {"inside the list number", list + 4, 0, 0},
    };
    for (const auto& c : cases) {
        auto file = whole;
        file.resize(c.cut);
        const auto h = ReadProjectHeader(file);
        ASSERT_TRUE(h);
        const auto q = LoadStandardProject(file, *h);
        ASSERT_TRUE(q) << c.where << ": " << q.error().detail;
        EXPECT_EQ(q->config.deviceList.devices.size(), c.kept) << c.where;
        EXPECT_EQ(q->unreadDevices, c.unread) << c.where;
        // unreadDevicesOf derives the same count from the raw file without building a project.
        EXPECT_EQ(unreadDevicesOf(file, *h), c.unread) << c.where;
    }
}

TEST(ProjectFile, OpeningWarnsOfLostDevicesBeforeAnythingElse)
{
    StandardProject p;
    for (int i = 0; i < 3; ++i)
        p.config.deviceList.devices.push_back(makeDevice(i, 2));
    auto file = SerializeStandardProject(p, 10400);
    // Cut 50 bytes into the first device, so all three devices are lost.
    file.resize(16 + 1024 + 398 + 7 + 50);
    const auto h = ReadProjectHeader(file);
    ASSERT_TRUE(h);
    FakePrompter pr;
    ASSERT_TRUE(OpenStandardProject(file, *h, pr));
    ASSERT_FALSE(pr.shown.empty());
    // The warning must be the first thing shown, ahead of anything opening displays after it.
    EXPECT_EQ(pr.shown[0], (test::Shown{"The project file ends inside its device list: 3 devices could not be read.",
                                        "Warning", Icon::Warning}));

    // A whole file opens without it.
    FakePrompter quiet;
    const auto whole = SerializeStandardProject(p, 10400);
    ASSERT_TRUE(OpenStandardProject(whole, *ReadProjectHeader(whole), quiet));
    // A complete file shows no warning of any kind.
    for (const test::Shown& s : quiet.shown)
        EXPECT_NE(s.icon, Icon::Warning) << s.text;
}

TEST(ProjectFile, DeviceSectionsReplaceTheirSlot)
{
    MapDevice a = makeDevice(0, 1), b = makeDevice(1, 1), a2 = makeDevice(7, 2);
    // Rebuilds a device's file form: its record followed by each module's 86 bytes.
    auto rec = [](const MapDevice& d) {
        std::vector<std::uint8_t> v(d.bytes.begin(), d.bytes.end());
        for (auto& m : d.modules)
            v.insert(v.end(), m.bytes.begin(), m.bytes.end());
        return v;
    };
    FileBytes f = fileWithBlocks();
    f.u16(0x8A34).i32(0).u8(2).raw(rec(a)).raw(rec(b));
    f.u16(0x8A35).i32(0).raw(rec(a2));
    // A section for slot 5 is ignored because the list holds only 2 devices.
    f.u16(0x8A35).i32(5).raw(rec(b)); // beyond the list's count: not part of it
    StandardProject p;
    FakePrompter pr;
    ASSERT_EQ(load(f.b, p, pr), 0) << pr.last();
    ASSERT_EQ(p.config.deviceList.devices.size(), 2u);
    EXPECT_EQ(p.config.deviceList.devices[0], a2);
    EXPECT_EQ(p.config.deviceList.devices[1], b);
}

TEST(ProjectSave, FailedWriteLeavesThePreviousFile)
{
    TempDir dir;
    StandardProject p;
    FakePrompter pr;
    ASSERT_EQ(SaveStandardProject(dir / "p.prj", p, pr, 10400), 0);
    auto before = readAll(dir / "p.prj");

    // A full data map does not fit under a 4 KiB file size limit.
    putLe16(p.config.dataMap, 394, 960);
    ASSERT_TRUE(p.config.isModified());
    struct rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // With SIGXFSZ ignored, a write past the size limit fails with an error instead of ending the
    // process.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    int rc = SaveStandardProject(dir / "p.prj", p, pr, 10400);
    // Limit and handler are restored before any assertion, so later tests run without the 4 KiB
    // cap.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(rc, -1);
    EXPECT_EQ(pr.last(), "Unable to write to Project File!");
    EXPECT_EQ(readAll(dir / "p.prj"), before);
    // A failed save keeps the project marked modified.
    EXPECT_TRUE(p.config.isModified());
    // No temporary file is left behind.
    std::size_t files = 0;
    for (auto& e : fs::directory_iterator(dir.path()))
        files += e.is_regular_file();
    EXPECT_EQ(files, 1u);
}

TEST(ProjectSave, CreateAndReplaceFailures)
{
    TempDir dir;
    StandardProject p;
    FakePrompter pr;
    // A missing parent folder fails at creating the file.
    EXPECT_EQ(SaveStandardProject(dir / "missing" / "p.prj", p, pr, 10400), -1);
    EXPECT_EQ(pr.shown.back(), (test::Shown{"Unable to create Project File!", "Error", Icon::Error}));

    // A folder under the target name fails at the replacing step, with a different message.
    fs::create_directory(dir / "taken.prj");
    EXPECT_EQ(SaveStandardProject(dir / "taken.prj", p, pr, 10400), -1);
    EXPECT_EQ(pr.shown.back(), (test::Shown{"Unable to save Project File!", "Error", Icon::Error}));
    EXPECT_TRUE(p.config.isModified());
}

TEST(ProjectSave, StaleTemporaryFilesOfTheSameNameAreRemoved)
{
    TempDir dir;
    // Left by saves that were killed, and files that only look alike.
    const std::set<std::string> stale = {".p.prj.saving0", ".p.prj.saving17"};
    const std::set<std::string> kept = {".q.prj.saving0", ".p.prj.savingX", "p.prj.saving0", ".p.prj.saving"};
    for (const auto& names : {stale, kept})
        for (const auto& name : names)
            std::ofstream(dir / name) << "half a project";
    StandardProject p;
    FakePrompter pr;
    ASSERT_EQ(SaveStandardProject(dir / "p.prj", p, pr, 10400), 0);
    std::set<std::string> left;
    for (auto& e : fs::directory_iterator(dir.path()))
        left.insert(e.path().filename().string());
    std::set<std::string> expected = kept;
    expected.insert("p.prj");
    EXPECT_EQ(left, expected);
    StandardProject back;
    // The file written after the cleanup still loads.
    EXPECT_EQ(load(readAll(dir / "p.prj"), back, pr), 0);
}

TEST(ProjectSave, ConcurrentSavesOfOneFileKeepTheirTemporaryFiles)
{
    // Each save cleans the folder first: it must not take the file another
    // save of this process is writing.
    TempDir dir;
    const std::vector<std::uint8_t> bytes(20000, 0x5A);
    std::vector<WriteFailure> results[2];
    std::thread savers[2];
    for (int t = 0; t < 2; ++t)
        savers[t] = std::thread([&, t] {
            for (int i = 0; i < 200; ++i)
                results[t].push_back(writeFileReplacing(dir / "p.prj", bytes));
        });
    for (auto& s : savers)
        s.join();
    for (const auto& r : results)
        EXPECT_EQ(std::count(r.begin(), r.end(), WriteFailure::None), 200);
    std::size_t files = 0;
    for (auto& e : fs::directory_iterator(dir.path()))
        files += e.is_regular_file();
    EXPECT_EQ(files, 1u);
}

TEST(ProjectFile, MutatedFilesLoadOrAreRefusedCleanly)
{
    StandardProject p;
    p.config.ResetPort(0, ProtocolIndex::ModbusSlave);
    p.config.ResetPort(1, ProtocolIndex::Df1Master);
    for (int i = 0; i < 5; ++i)
        p.config.deviceList.devices.push_back(makeDevice(i, 3));
    putLe16(p.config.dataMap, 394, 4);
    const auto good = SerializeStandardProject(p, 10400);
    const std::set<std::string> known = {"Invalid Project File!", "Error in Project File!", "Unknown Project File!",
                                         "Unable to load Old Project File!"};
    // A fixed seed makes every round reproducible.
    std::mt19937 rng(20261212);
    for (int round = 0; round < 3000; ++round) {
        auto f = good;
        // One to four random bytes are overwritten, and one round in three is also cut to a random
        // shorter length.
        int flips = 1 + static_cast<int>(rng() % 4);
        for (int k = 0; k < flips; ++k)
            f[rng() % f.size()] = static_cast<std::uint8_t>(rng());
        if (rng() % 3 == 0)
            f.resize(rng() % f.size());
        StandardProject q;
        FakePrompter pr;
        int rc = load(f, q, pr);
        // A load either succeeds silently within the device limit or shows exactly one of the
        // known refusal messages.
        if (rc == 0) {
            EXPECT_TRUE(pr.shown.empty());
            EXPECT_LE(q.config.deviceList.devices.size(), MaxDevices);
        } else {
            ASSERT_EQ(pr.shown.size(), 1u);
            EXPECT_TRUE(known.count(pr.shown[0].text)) << pr.shown[0].text;
        }
    }
}

TEST(ProjectSave, SaveAsAsksBeforeOverwriting)
{
    TempDir dir;
    StandardProject p;
    test::FakeDialogs dialogs;
    FakePrompter pr;
    int writes = 0;
    // Counts writes so the test can check the overwrite question is asked before anything is
    // written.
    ProjectWriter write = [&](const fs::path& path) {
        ++writes;
        return SaveStandardProject(path, p, pr, 10400);
    };
    std::string caption = UntitledCaption;

    // Cancel in the dialog: nothing happens.
    EXPECT_EQ(SaveProject(caption, dir.path(), dialogs, pr, write), -1);
    EXPECT_EQ(dialogs.lastFilter, "Project File (*.prj)|*.prj");
    EXPECT_EQ(dialogs.lastFolder, dir.path());
    EXPECT_EQ(dialogs.lastName, "Untitled");
    EXPECT_TRUE(pr.shown.empty());

    std::ofstream(dir / "old.prj") << "keep me";
    dialogs.next = dir / "old.prj";
    // Answering No shows a second message, writes nothing, keeps the caption and leaves the 7-byte
    // "keep me" file intact.
    pr.answers = {Answer::No};
    EXPECT_EQ(SaveProject(caption, dir.path(), dialogs, pr, write), -1);
    ASSERT_EQ(pr.shown.size(), 2u);
    EXPECT_EQ(pr.shown[0], (test::Shown{"Project File already exists.  Overwrite?", "Confirm", Icon::Question}));
    EXPECT_EQ(pr.shown[1], (test::Shown{"Project File was not saved", "Information", Icon::Information}));
    EXPECT_EQ(caption, "Untitled");
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(fs::file_size(dir / "old.prj"), 7u);

    // Answering Yes writes the 1575-byte new project over the file and sets the caption to its
    // path.
    pr.answers = {Answer::Yes};
    EXPECT_EQ(SaveProject(caption, dir.path(), dialogs, pr, write), 0);
    EXPECT_EQ(caption, (dir / "old.prj").string());
    EXPECT_EQ(fs::file_size(dir / "old.prj"), 1575u);

    // A titled project saves under its caption without a dialog.
    int dialogCalls = dialogs.calls;
    EXPECT_EQ(SaveProject(caption, dir.path(), dialogs, pr, write), 0);
    EXPECT_EQ(dialogs.calls, dialogCalls);
    EXPECT_EQ(writes, 2);
}
