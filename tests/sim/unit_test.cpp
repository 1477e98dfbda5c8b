// The simulated unit in-process: unit information per model, sections written
// in blocks and read back through the editor's own checks, refusals with their
// status codes, configured faults as the editor sees them, the firmware update
// through the boot ROM and the loaded boot loader, and the section directory.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app_file.h"
#include "boot_file.h"
#include "fake_prompter.h"
#include "link/frames.h"
#include "link/unit_checks.h"
#include "model/standard_image.h"
#include "section_store.h"
#include "unit.h"

using namespace sv;
using namespace sv::sim;
using sv::test::FakePrompter;

namespace {

using Bytes8 = std::vector<std::uint8_t>;

// Builds one request frame and hands it to the unit in a single receive call; the reply bytes are
// returned, empty when the unit says nothing.
Bytes8 ask(Unit& u, FrameFields f, CBytes payload = {}) { return u.receive(BuildFrame(f, payload)); }

// Reads the status field from the reply header; the helpers below take 0 as success.
std::uint16_t statusOf(const Bytes8& reply) { return frameFields(reply).status; }

// A configuration block of `size` bytes with its framing, as the editor sends it.
Bytes8 block(std::size_t size, std::uint16_t id)
{
    // The pattern i × 31 + 7, kept to its low byte, is fixed, so equal size and id always give
    // equal bytes; later tests compare two separately built blocks on that basis.
    Bytes8 b(size);
    for (std::size_t i = 0; i < size; ++i)
        b[i] = static_cast<std::uint8_t>(i * 31 + 7);
    finalizeBlock(b, id);
    return b;
}

// Open and write `data` in blocks of 8192 by the editor's block rule; returns
// the status of the first refused reply, or 0.
std::uint16_t writeSection(Unit& u, std::uint16_t address, const Bytes8& data)
{
    // One more block than whole 8192-byte pieces: 398 bytes give 1 block, 9000 give 2, and exactly
    // 8192 also give 2, the last being empty. The subspan below then has length 0.
    auto count = static_cast<std::uint16_t>(data.size() / 8192 + 1);
    FakePrompter p;
    Bytes8 r = ask(u, {CmdOpenSection, 0, address, 8192, 0, count});
    if (CheckReply(r, CmdOpenSection, p) != ReplyCheck::Accepted)
        return statusOf(r);
    // c is the state the echoes are checked against; an accepted echo advances its block index, as
    // the retry loop in the status-fault test depends on.
    BlockCounters c{8192, 0, count};
    EXPECT_TRUE(CheckEcho(r, CmdOpenSection, address, c, p));
    for (std::uint16_t k = 0; k < count; ++k) {
        std::size_t from = std::size_t{k} * 8192;
        // The last piece takes whatever is left, so only it may be shorter than 8192 bytes.
        CBytes piece = CBytes(data).subspan(from, std::min<std::size_t>(8192, data.size() - from));
        r = ask(u, {CmdWriteBlock, 0, address, 8192, k, count}, piece);
        if (CheckReply(r, CmdWriteBlock, p) != ReplyCheck::Accepted)
            return statusOf(r);
        EXPECT_TRUE(CheckEcho(r, CmdWriteBlock, address, c, p));
    }
    return 0;
}

// Read a section back the way Get Configuration does, into a room of `room` bytes.
Bytes8 readSection(Unit& u, std::uint16_t address, std::uint32_t askedSize, std::size_t room = 0x10000)
{
    FakePrompter p;
    Bytes8 image(room, 0);
    BlockCounters c;
    // askedSize is only the block size requested; the unit's header reply sets the block size and
    // count that CheckSectionHeader puts into c, and checks them against room.
    Bytes8 r = ask(u, {CmdGetSectionHeader, 0, address, askedSize, 0, 0});
    EXPECT_EQ(CheckReply(r, CmdGetSectionHeader, p), ReplyCheck::Accepted);
    EXPECT_TRUE(CheckSectionHeader(r, address, room, c, p));
    std::size_t length = 0;
    // CheckReadBlock copies each block into image and advances c, which ends the loop.
    while (c.blockIndex < c.blockCount) {
        r = ask(u, {CmdReadBlock, 0, address, c.blockSize, c.blockIndex, c.blockCount});
        EXPECT_EQ(CheckReply(r, CmdReadBlock, p), ReplyCheck::Accepted);
        // Taken before CheckReadBlock moves the index on. For 9000 bytes in 4096-byte blocks, the
        // last block is index 2 with 808 bytes, so the length is 2 × 4096 + 808 = 9000.
        length = std::size_t{c.blockIndex} * c.blockSize + frameLength(r);
        if (!CheckReadBlock(r, address, c, image, p))
            return {};
    }
    EXPECT_TRUE(p.shown.empty()) << p.last();
    // Shrinks the room down to the section's real length, so the result compares equal to the
    // bytes written.
    image.resize(length);
    return image;
}

TEST(Unit, AnswersUnitInformationAsTheChosenModel)
{
    struct Case {
        std::uint16_t code;
        std::uint16_t role;
        std::uint16_t protocol1;
    };
    // Each case pairs a product code with its role and the code of its first protocol. 0xFF01 is a
    // code outside the named models.
    const Case cases[] = {{0x0203, RoleRemote, 1184}, {0x0201, RoleRemote, 1184}, {0x0202, RoleRemote, 1159},
                          {0x0101, RoleBase, 1040},   {0x0102, RoleRemote, 1159}, {0x0103, RoleBase, 1159},
                          {0x0301, RoleRemote, 1040}, {0xFF01, RoleRemote, 0xFFFF}};
    for (const Case& c : cases) {
        UnitConfig config = UnitConfig::forModel(c.code, c.role);
        // Both versions are overridden to show that configured values, not model defaults, reach
        // the unit-info reply.
        config.hardwareVersion = 0x0203;
        config.appVersion = 0x0410;
        Unit u(config);
        FakePrompter p;
        UnitInfo info;
        Bytes8 r = ask(u, {CmdGetUnitInfo, 0, 0, 0, 0, 0});
        ASSERT_EQ(CheckUnitReply(r, false, info, p), ReplyCheck::Accepted) << std::hex << c.code;
        EXPECT_EQ(info.productCode(), c.code);
        EXPECT_EQ(info.isBaseUnit(), c.role == RoleBase);
        EXPECT_EQ(info.hardwareVersion(), 0x0203);
        EXPECT_EQ(info.appVersion(), 0x0410);
        EXPECT_FALSE(info.hardwareName().empty());
        EXPECT_FALSE(info.appName().empty());
        EXPECT_EQ(info.protocolCode(0), c.protocol1);
        // The fourth protocol slot is reported as not configured for every model here.
        EXPECT_EQ(info.protocolCode(3), ProtocolNotConfigured);
    }

    UnitConfig longer = UnitConfig::forModel(0x0101);
    // infoLength sets the payload length of the unit-info reply: 300 here, against the 244 of the
    // normal reply measured in the fault tests.
    longer.infoLength = 300;
    Unit u(longer);
    EXPECT_EQ(frameLength(ask(u, {CmdGetUnitInfo, 0, 0, 0, 0, 0})), 300u);
}

TEST(Unit, StoresASectionWrittenInBlocksAndReadsItBack)
{
    Unit u(UnitConfig::forModel(0x0203));
    std::vector<std::pair<std::uint16_t, Bytes8>> stored;
    // The callback receives the address and bytes each time a section is stored; three sizes must
    // give exactly three calls.
    u.onSectionStored([&stored](std::uint16_t a, CBytes b) { stored.emplace_back(a, Bytes8(b.begin(), b.end())); });

    for (std::size_t size : {398u, 8192u, 9000u}) {
        Bytes8 data = block(size, 0xB011);
        ASSERT_EQ(writeSection(u, 0xB011, data), 0) << size;
        ASSERT_NE(u.section(0xB011), nullptr);
        EXPECT_EQ(*u.section(0xB011), data);
        EXPECT_EQ(stored.back(), std::make_pair(std::uint16_t{0xB011}, data));
        // Block sizes 0, 4096, 8192 and 100000 are requested; the same bytes must come back
        // however the unit divides them.
        for (std::uint32_t asked : {0u, 4096u, 8192u, 100000u})
            EXPECT_EQ(readSection(u, 0xB011, asked), data) << size << " in blocks of " << asked;
    }
    EXPECT_EQ(stored.size(), 3u);

    // A header with the plain request's 4096 gives 4096-byte blocks.
    Bytes8 r = ask(u, {CmdGetSectionHeader, 0, 0xB011, 4096, 0, 0});
    EXPECT_EQ(frameFields(r), (FrameFields{CmdGetSectionHeader | 0x80, 0, 0xB011, 4096, 0, 3}));

    UnitConfig fixed = UnitConfig::forModel(0x0101, RoleBase);
    // readBlockSize overrides the requested size: 512 bytes in 100-byte blocks are five full
    // blocks plus 12 bytes, so six.
    fixed.readBlockSize = 100;
    Unit f(fixed);
    f.setSection(0x9001, block(512, 0x9001));
    EXPECT_EQ(frameFields(ask(f, {CmdGetSectionHeader, 0, 0x9001, 4096, 0, 0})).blockCount, 6);
    EXPECT_EQ(readSection(f, 0x9001, 4096), block(512, 0x9001));
}

TEST(Unit, TakesTheBlocksOfAStandardImageAsTheEditorBuildsThem)
{
    StandardConfig config;
    config.ResetPort(0, ProtocolIndex::ModbusSlave);
    config.ResetPort(1, ProtocolIndex::ModbusTcpServer);
    config.BuildImage();
    Unit u(UnitConfig::forModel(0x0203));
    const std::pair<std::uint16_t, CBytes> blocks[] = {
        {0x8011, config.imagePortBlock(0)}, {0x9011, config.imagePortBlock(1)}, {0xB011, config.imageDataMapBlock()}};
    for (auto [address, bytes] : blocks) {
        Bytes8 data(bytes.begin(), bytes.end());
        EXPECT_EQ(writeSection(u, address, data), 0) << std::hex << address;
        EXPECT_EQ(readSection(u, address, 4096), data) << std::hex << address;
    }
}

TEST(Unit, RefusesWrongRequestsWithTheirStatus)
{
    struct Case {
        const char* what;
        // Requests run in order on one fresh unit; only the reply to the last is judged.
        std::vector<std::pair<FrameFields, std::size_t>> requests; // fields, payload size; the last is judged
        std::uint16_t status;
    };
    const Case cases[] = {
        {"write without open", {{{CmdWriteBlock, 0, 0x8011, 8192, 0, 1}, 512}}, StatusSequenceError},
        {"skipped block", {{{CmdOpenSection, 0, 0x8011, 8192, 0, 2}, 0}, {{CmdWriteBlock, 0, 0x8011, 8192, 1, 2}, 10}},
         StatusSequenceError},
        {"other count", {{{CmdOpenSection, 0, 0x8011, 8192, 0, 2}, 0}, {{CmdWriteBlock, 0, 0x8011, 8192, 0, 3}, 8192}},
         StatusSequenceError},
        {"other address", {{{CmdOpenSection, 0, 0x8011, 8192, 0, 1}, 0}, {{CmdWriteBlock, 0, 0x9011, 8192, 0, 1}, 512}},
         StatusSequenceError},
        {"short block before the last",
         {{{CmdOpenSection, 0, 0x8011, 8192, 0, 2}, 0}, {{CmdWriteBlock, 0, 0x8011, 8192, 0, 2}, 8000}},
         StatusReceiveError},
        {"block longer than its size",
         {{{CmdOpenSection, 0, 0x8011, 512, 0, 1}, 0}, {{CmdWriteBlock, 0, 0x8011, 512, 0, 1}, 513}},
         StatusReceiveError},
        {"open with block size 0", {{{CmdOpenSection, 0, 0x8011, 0, 0, 1}, 0}}, StatusReceiveError},
        {"block without its framing",
         {{{CmdOpenSection, 0, 0x8011, 8192, 0, 1}, 0}, {{CmdWriteBlock, 0, 0x8011, 8192, 0, 1}, 512}},
         StatusInvalidConfiguration},
        {"read past the empty block of an unknown section", {{{CmdReadBlock, 0, 0x8011, 4096, 1, 1}, 0}},
         StatusSequenceError},
        {"read past the last block", {{{CmdReadBlock, 0, 0x8001, 4096, 1, 1}, 0}}, StatusSequenceError},
        {"update while the application runs", {{{CmdStartAppUpdate, 0, 0, 8192, 0, 1}, 24}}, StatusWrongMode},
        {"unknown command", {{{0x42, 0, 0, 0, 0, 0}, 0}}, StatusInvalidCommand},
    };
    // Each case runs on a fresh unit holding a 256-byte section at 0x8001. A refusal must still
    // echo the command with 0x80 set and must store nothing at 0x8011.
    for (const Case& c : cases) {
        Unit u(UnitConfig::forModel(0x0101));
        u.setSection(0x8001, block(256, 0x8001));
        Bytes8 r;
        for (const auto& [fields, size] : c.requests)
            r = ask(u, fields, Bytes8(size, 0x5A));
        EXPECT_EQ(statusOf(r), c.status) << c.what;
        EXPECT_EQ(frameFields(r).command, c.requests.back().first.command | 0x80) << c.what;
        EXPECT_EQ(u.section(0x8011), nullptr) << c.what;
    }

    // u checks section framing and v does not, so the same 600 unframed bytes are refused by one
    // and stored by the other.
    Unit u(UnitConfig::forModel(0x0203));
    UnitConfig loose = UnitConfig::forModel(0x0203);
    loose.checkSections = false;
    Unit v(loose);
    Bytes8 raw(600, 0x5A);
    EXPECT_EQ(writeSection(u, 0x8011, raw), StatusInvalidConfiguration);
    EXPECT_EQ(writeSection(v, 0x8011, raw), 0);
    // The 0x10000 zero bytes lack framing too, yet they get StatusWriteFailed, not
    // StatusInvalidConfiguration.
    EXPECT_EQ(writeSection(u, 0x8011, Bytes8(0x10000, 0)), StatusWriteFailed);
}

TEST(Unit, RfUnitsStartWithSectionsThatFitTheReceiveImage)
{
    // Each address is paired with the most bytes its default section may hold.
    const std::pair<std::uint16_t, std::size_t> rooms[] = {{0x8001, 256}, {0x9001, 512}, {0xA001, 49436}, {0xB001, 61838}};
    struct Case {
        std::uint16_t code, role;
        std::size_t sections;
    };
    // A base 0x0101 starts with four default sections, a remote 0x0103 with two, and 0x0203 with
    // none.
    const Case cases[] = {{0x0101, RoleBase, 4}, {0x0103, RoleRemote, 2}, {0x0203, RoleRemote, 0}};
    for (const Case& c : cases) {
        UnitConfig config = UnitConfig::forModel(c.code, c.role);
        SectionMap s = defaultSections(config);
        EXPECT_EQ(s.size(), c.sections) << std::hex << c.code;
        for (auto [address, room] : rooms) {
            // Addresses a model does not start with are skipped.
            if (!s.count(address))
                continue;
            const Bytes8& b = s.at(address);
            EXPECT_TRUE(blockFramingOk(b, address)) << std::hex << address;
            EXPECT_LE(b.size(), room);
        }
        if (c.sections >= 2) {
            EXPECT_EQ(s.at(0x8001)[12], c.role == RoleBase ? 1 : 2); // radio role
            // The 16-bit word at offset 6 of the 0x9001 section must equal the first configured
            // protocol code.
            EXPECT_EQ(le16(s.at(0x9001), 6), config.protocols[0].code);
        }
    }
}

struct FaultCase {
    const char* fault;
    std::uint8_t command;
    std::string message; // what the editor's reply check shows; empty: accepted
};

TEST(UnitFaults, EachFaultReachesTheEditorAsItsMessage)
{
    // An empty message also covers a status that the reply check takes without showing anything,
    // such as 0xFFF4, which the retry test sees as Skipped.
    const FaultCase cases[] = {
        {"bad-checksum", CmdGetUnitInfo, "Packet Error!  Invalid CheckSum"},
        {"echo-command", CmdGetUnitInfo, "Packet Error!  Invalid Response"},
        {"status=0xFFF7,cmd=header", CmdGetSectionHeader, "Packet Error!  Wrong Mode!"},
        {"status=0xFFF7,cmd=header", CmdGetUnitInfo, ""},
        {"status=0xFFF4,cmd=unit-info", CmdGetUnitInfo, ""},
        {"status=0xFFF2", CmdGetUnitInfo, "Packet Error!  Write Failed!"},
        // Combined: the damaged checksum is seen before the status.
        {"status=0xFFF6", CmdGetUnitInfo, "Packet Error!  Invalid CheckSum"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const FaultCase& c = cases[i];
        // The section at 0x8001 lets the header requests succeed. Every request carries address
        // 0x8001 and size 4096, whatever its command.
        Unit u(UnitConfig::forModel(0x0101, RoleBase));
        u.setSection(0x8001, block(256, 0x8001));
        u.addFault(*parseFault(c.fault));
        // Only the last case gets a second fault, the bad checksum its comment names.
        if (i == std::size(cases) - 1)
            u.addFault(*parseFault("bad-checksum"));
        FakePrompter p;
        CheckReply(ask(u, {c.command, 0, 0x8001, 4096, 0, 0}), c.command, p);
        EXPECT_EQ(p.last(), c.message) << c.fault;
    }
}

TEST(UnitFaults, SilenceSyncLengthAndEchoFaults)
{
    auto unitWith = [](const char* fault) {
        Unit u(UnitConfig::forModel(0x0203));
        u.addFault(*parseFault(fault));
        return u;
    };
    FrameFields info{CmdGetUnitInfo, 0, 0, 0, 0, 0};
    // A unit-info reply of the 0x0203 model: 20 header bytes and 244 of payload.
    std::size_t normal = 20 + 244;

    Unit silent = unitWith("silent");
    EXPECT_TRUE(ask(silent, info).empty());
    // Silent with no command filter swallows requests of every command.
    EXPECT_TRUE(ask(silent, {CmdOpenSection, 0, 0x8011, 8192, 0, 1}).empty());

    // cmd takes a number as well as a name. The test expects the open to pass, the next two
    // unit-info requests to get nothing and the third a full reply once count is spent.
    Unit twice = unitWith("silent,cmd=1,count=2");
    EXPECT_TRUE(ask(twice, {CmdOpenSection, 0, 0x8011, 8192, 0, 1}).size() == 20);
    EXPECT_TRUE(ask(twice, info).empty());
    EXPECT_TRUE(ask(twice, info).empty());
    EXPECT_EQ(ask(twice, info).size(), normal);

    Unit sync = unitWith("bad-sync=0x47");
    Bytes8 r = ask(sync, info);
    EXPECT_EQ(r[0], 0x47);
    // The checksum still holds with the changed first byte, so only a sync check can catch this
    // reply.
    EXPECT_TRUE(frameChecksumOk(r));

    Unit oversize = unitWith("oversize");
    r = ask(oversize, info);
    // Only the 20 header bytes are sent, while the header claims one byte more than FrameMaxSize.
    EXPECT_EQ(r.size(), 20u);
    EXPECT_EQ(frameSize(r), FrameMaxSize + 1);

    Unit cut = unitWith("short");
    // The reply is cut by exactly one byte.
    EXPECT_EQ(ask(cut, info).size(), normal - 1);

    FakePrompter p;
    Unit echoAddress = unitWith("echo-address,cmd=open");
    BlockCounters c{8192, 0, 1};
    // The open's reply carries a wrong address, so its echo check fails.
    EXPECT_FALSE(CheckEcho(ask(echoAddress, {CmdOpenSection, 0, 0x8011, 8192, 0, 1}), CmdOpenSection, 0x8011, c, p));

    Unit echoIndex = unitWith("echo-index,cmd=write");
    Bytes8 data = block(9000, 0xB011);
    ask(echoIndex, {CmdOpenSection, 0, 0xB011, 8192, 0, 2});
    ask(echoIndex, {CmdWriteBlock, 0, 0xB011, 8192, 0, 2}, CBytes(data).first(8192));
    c = {8192, 1, 2};
    r = ask(echoIndex, {CmdWriteBlock, 0, 0xB011, 8192, 1, 2}, CBytes(data).subspan(8192));
    EXPECT_EQ(CheckReply(r, CmdWriteBlock, p), ReplyCheck::Accepted);
    // The status is fine, so CheckReply accepts; only the echo check finds the index that does not
    // match the expected block 1.
    EXPECT_FALSE(CheckEcho(r, CmdWriteBlock, 0xB011, c, p)); // echoes block 0
    EXPECT_EQ(p.last(), "Invalid Config Header Received!");
}

TEST(UnitFaults, AStatusReplyLeavesTheRequestUndoneSoTheBlockIsSentAgain)
{
    Unit u(UnitConfig::forModel(0x0203));
    // after=1 lets the first matching write through, and count=1 stops the fault after one use, so
    // only block 1's first attempt gets the status.
    u.addFault(*parseFault("status=0xFFF4,cmd=write,count=1,after=1"));
    Bytes8 data = block(20000, 0xB011);
    FakePrompter p;
    ask(u, {CmdOpenSection, 0, 0xB011, 8192, 0, 3});
    BlockCounters c{8192, 0, 3};
    std::vector<ReplyCheck> results;
    // c advances only on an accepted echo, so a Skipped reply sends the same block again. 20000
    // bytes are three blocks of 8192, 8192 and 3616.
    while (c.blockIndex < c.blockCount) {
        std::size_t from = std::size_t{c.blockIndex} * 8192;
        Bytes8 r = ask(u, {CmdWriteBlock, 0, 0xB011, 8192, c.blockIndex, 3},
                       CBytes(data).subspan(from, std::min<std::size_t>(8192, data.size() - from)));
        results.push_back(CheckReply(r, CmdWriteBlock, p));
        if (results.back() == ReplyCheck::Accepted) {
            ASSERT_TRUE(CheckEcho(r, CmdWriteBlock, 0xB011, c, p));
        }
        // Bounds the loop in case a block is never accepted.
        ASSERT_LT(results.size(), 10u);
    }
    EXPECT_EQ(results, (std::vector<ReplyCheck>{ReplyCheck::Accepted, ReplyCheck::Skipped, ReplyCheck::Accepted,
                                                ReplyCheck::Accepted}));
    ASSERT_NE(u.section(0xB011), nullptr);
    // The whole section matches, so the refused attempt left no bytes behind in the unit.
    EXPECT_EQ(*u.section(0xB011), data);
    EXPECT_TRUE(p.shown.empty());
}

TEST(ParseFault, ReadsKindValueCommandAndCounts)
{
    auto f = parseFault("status=0xFFF6,cmd=write,count=2,after=3");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->kind, FaultKind::Status);
    EXPECT_EQ(f->value, 0xFFF6);
    EXPECT_EQ(f->command, CmdWriteBlock);
    EXPECT_EQ(f->count, 2);
    EXPECT_EQ(f->after, 3);
    // Kind names ignore case and cmd takes a hex number; without count, count is -1.
    f = parseFault("Silent,cmd=0x71");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->command, 0x71);
    EXPECT_EQ(f->count, -1);
    f = parseFault("bad-probe=0x0D,cmd=probe");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->kind, FaultKind::BadProbe);
    EXPECT_EQ(f->value, 0x0D);
    EXPECT_EQ(f->command, ProbeCommand);

    // Each rejected string must also set an error text. 0x1FFFF does not fit the 16-bit status,
    // and an explicit count=-1 is refused even though -1 is the default.
    for (const char* bad : {"", "loud", "status", "status=0x1FFFF", "silent,cmd=nothing", "silent,count",
                            "silent,count=-1", "silent,colour=3"}) {
        std::string error;
        EXPECT_FALSE(parseFault(bad, &error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
    // parseModel takes model names and hex codes, and gives an empty result for an unknown name.
    EXPECT_EQ(parseModel("rf-ep"), 0x0102);
    EXPECT_EQ(parseModel("0xFF01"), 0xFF01);
    EXPECT_FALSE(parseModel("D/X"));
}

// The four bytes the boot ROM answers with "G\n".
const Bytes8 Probe = {'!', 'D', 'L', '\n'};

// The whole application of `file` through the loaded boot loader, checked as the
// engine checks it; returns the first refused status, or 0.
std::uint16_t updateApplication(Unit& u, const Bytes8& file)
{
    // The application file is a 2-byte version, a 24-byte descriptor at offset 2 and the image
    // from offset 26.
    CBytes descriptor = CBytes(file).subspan(2, 24);
    CBytes image = CBytes(file).subspan(26);
    auto count = static_cast<std::uint16_t>(appBlockCount(image.size()));
    FakePrompter p;
    Bytes8 r = ask(u, {CmdStartAppUpdate, 0, 0, 8192, 0, count}, descriptor);
    if (r.empty() || statusOf(r) != 0)
        return r.empty() ? 0xFFFF : statusOf(r);
    BlockCounters c{8192, 0, count};
    for (std::uint16_t k = 0; k < count; ++k) {
        r = ask(u, {CmdAppBlock, 0, 0, 8192, k, count},
                image.subspan(std::size_t{k} * 8192, std::min<std::size_t>(8192, image.size() - k * 8192u)));
        if (statusOf(r) != 0)
            return statusOf(r);
        EXPECT_TRUE(CheckEcho(r, CmdAppBlock, 0, c, p));
    }
    return statusOf(ask(u, {CmdEndAppUpdate, 0, 0, 0, 0, 0}));
}

// The loader file in 0x8000-byte chunks, as the engine writes it; each piece
// must go without a reply.
void sendLoader(Unit& u, const Bytes8& file)
{
    // Every BootChunkSize piece goes in its own receive call, and the last piece takes the rest of
    // the file.
    for (std::size_t from = 0; from < file.size(); from += BootChunkSize)
        EXPECT_TRUE(u.receive(CBytes(file).subspan(from, std::min(BootChunkSize, file.size() - from))).empty());
}

TEST(UnitUpdate, NewApplicationThroughBootRomAndLoader)
{
    UnitConfig config = UnitConfig::forModel(0x0101, RoleBase);
    config.appVersion = 0x0104;
    Unit u(config);
    Bytes8 app = makeAppFile(0x0200, 0x01, 20000);
    ASSERT_EQ(app.size(), 26u + 20000u);
    ASSERT_EQ(le16(app, 0), 0x0200);
    Bytes8 loader = makeBootFile(0x8000 + 300);
    ASSERT_EQ(loader.size(), 0x8000u + 300u);

    // A running application refuses an update; CmdStartFwDownload is what moves the unit into its
    // boot ROM.
    EXPECT_EQ(statusOf(ask(u, {CmdStartAppUpdate, 0, 0, 8192, 0, 3}, CBytes(app).subspan(2, 24))), StatusWrongMode);
    EXPECT_EQ(statusOf(ask(u, {CmdStartFwDownload, 0, 0, 0, 0, 0})), 0);
    EXPECT_EQ(u.mode(), Mode::BootRom);
    // The boot ROM answers no frame, not even an update frame, before it has a loader.
    EXPECT_TRUE(ask(u, {CmdGetUnitInfo, 0, 0, 0, 0, 0}).empty());
    EXPECT_EQ(updateApplication(u, app), 0xFFFF);
    // Half a probe gets nothing; only the second half completes it and draws the answer.
    EXPECT_TRUE(u.receive(CBytes(Probe).first(2)).empty());
    EXPECT_EQ(u.receive(CBytes(Probe).subspan(2)), (Bytes8{'G', '\n'}));

    // The loader's body carries a request frame and a probe: both are loader bytes.
    sendLoader(u, loader);
    // A 0x8000 + 300 byte loader arrives in two chunks but counts as a single load.
    EXPECT_EQ(u.bootLoads(), 1);
    EXPECT_EQ(u.mode(), Mode::BootLoader);
    EXPECT_TRUE(ask(u, {CmdGetUnitInfo, 0, 0, 0, 0, 0}).empty()); // the loader knows only updates
    EXPECT_EQ(updateApplication(u, app), 0);
    EXPECT_EQ(u.mode(), Mode::Application);
    FakePrompter p;
    UnitInfo info;
    ASSERT_EQ(CheckUnitReply(ask(u, {CmdGetUnitInfo, 0, 0, 0, 0, 0}), false, info, p), ReplyCheck::Accepted);
    EXPECT_EQ(info.appVersion(), 0x0200);
    // Only the probe above is counted; the probe inside the loader body is not.
    EXPECT_EQ(u.probes(), 1);
}

TEST(UnitUpdate, LoaderBytesInAnySplitAndAFrameRightBehindThem)
{
    const Bytes8 loader = makeBootFile(0x8000);
    const Bytes8 app = makeAppFile(0x0300, 0x02, 100);
    const Bytes8 start = BuildFrame({CmdStartAppUpdate, 0, 0, 8192, 0, 1}, CBytes(app).subspan(2, 24));
    // Piece sizes from single bytes up to 4096 split both the loader and the frame behind it at
    // different points.
    for (std::size_t piece : {std::size_t(1), std::size_t(5), std::size_t(13), std::size_t(4096)}) {
        UnitConfig config = UnitConfig::forModel(0x0203);
        config.startInBootRom = true;
        Unit u(config);
        ASSERT_EQ(u.receive(Probe), (Bytes8{'G', '\n'}));
        // The last loader bytes and the first frame arrive together.
        Bytes8 stream = loader;
        // The start frame follows the loader directly, so the unit must find the loader's end from
        // its own header and not from how the bytes were split.
        stream.insert(stream.end(), start.begin(), start.end());
        Bytes8 out;
        for (std::size_t from = 0; from < stream.size(); from += piece) {
            Bytes8 r = u.receive(CBytes(stream).subspan(from, std::min(piece, stream.size() - from)));
            out.insert(out.end(), r.begin(), r.end());
        }
        FakePrompter p;
        EXPECT_EQ(CheckReply(out, CmdStartAppUpdate, p), ReplyCheck::Accepted) << piece;
        // Exactly one 20-byte reply proves no loader byte was answered and the frame was not lost.
        EXPECT_EQ(out.size(), 20u) << piece;
        EXPECT_EQ(u.bootLoads(), 1) << piece;
    }
}

TEST(UnitUpdate, ABrokenLoaderIsThrownAwayAndTheRomWaitsForAProbe)
{
    UnitConfig config = UnitConfig::forModel(0x0203);
    config.startInBootRom = true;
    const Bytes8 app = makeAppFile(0x0300, 0x02, 100);

    Bytes8 badCrc = makeBootFile(5000);
    // One bit of the body is flipped, which should break the loader's CRC.
    badCrc[4000] ^= 0x01;
    Bytes8 badLength = makeBootFile(5000);
    // The 32-bit word at offset 4 of the header is set one above MaxBootBodySize.
    putLe32(badLength, 4, MaxBootBodySize + 1);
    struct Case {
        const char* name;
        Bytes8 loader;
        bool idleInTheMiddle;
    } cases[] = {{"crc", badCrc, false}, {"length", badLength, false}, {"idle", makeBootFile(5000), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Unit u(config);
        ASSERT_EQ(u.receive(Probe).size(), 2u);
        Bytes8 out = u.receive(CBytes(c.loader).first(2000));
        if (c.idleInTheMiddle)
            u.resetReceiver();
        Bytes8 more = u.receive(CBytes(c.loader).subspan(2000));
        out.insert(out.end(), more.begin(), more.end());
        // Behind a header the ROM refused, the body is just noise on the line
        // (this one happens to hold a probe); behind a good one it is loader bytes.
        if (std::string_view(c.name) != "length") {
            EXPECT_TRUE(out.empty()) << c.name;
        }
        EXPECT_EQ(u.mode(), Mode::BootRom) << c.name;
        EXPECT_EQ(u.badBootLoads(), 1) << c.name;
        // The refused loader leaves a ROM that answers no update frame.
        EXPECT_EQ(updateApplication(u, app), 0xFFFF) << c.name; // no answer
        // A probe and a good loader still work.
        ASSERT_EQ(u.receive(Probe).size(), 2u);
        sendLoader(u, makeBootFile(5000));
        EXPECT_EQ(updateApplication(u, app), 0) << c.name;
    }

    // Without a probe the loader's bytes are nothing to the boot ROM.
    Unit unprobed(config);
    // Loader bytes alone, without a probe before them, load nothing.
    unprobed.receive(makeBootFile(5000));
    EXPECT_EQ(unprobed.bootLoads(), 0);
    EXPECT_EQ(unprobed.mode(), Mode::BootRom);
}

TEST(UnitUpdate, AProbeRestartsALoaderWhoseUpdateBrokeOff)
{
    UnitConfig config = UnitConfig::forModel(0x0203);
    config.startInBootRom = true;
    Unit u(config);
    const Bytes8 app = makeAppFile(0x0300, 0x02, 20000);
    ASSERT_EQ(u.receive(Probe).size(), 2u);
    sendLoader(u, makeBootFile(3000));
    // The update breaks off after the first of three blocks.
    ASSERT_EQ(statusOf(ask(u, {CmdStartAppUpdate, 0, 0, 8192, 0, 3}, CBytes(app).subspan(2, 24))), 0);
    ASSERT_EQ(statusOf(ask(u, {CmdAppBlock, 0, 0, 8192, 0, 3}, CBytes(app).subspan(26, 8192))), 0);
    // The editor gave up; its next try asks for the unit, then probes.
    EXPECT_TRUE(ask(u, {CmdGetUnitInfo, 0, 0, 0, 0, 0}).empty());
    // The loader answers the probe as the ROM would and returns the unit to its boot ROM.
    EXPECT_EQ(u.receive(Probe), (Bytes8{'G', '\n'}));
    EXPECT_EQ(u.mode(), Mode::BootRom);
    sendLoader(u, makeBootFile(3000));
    EXPECT_EQ(updateApplication(u, app), 0);
    EXPECT_EQ(u.info().appVersion(), 0x0300);
    // bootLoads counts both loaders, the one that broke off and the one that completed.
    EXPECT_EQ(u.bootLoads(), 2);
}

TEST(UnitUpdate, ProbeFaults)
{
    UnitConfig config = UnitConfig::forModel(0x0203);
    config.startInBootRom = true;
    struct Case {
        const char* fault;
        std::vector<Bytes8> answers; // to three probes in a row
    } cases[] = {
        {"bad-probe=0x0D", {{'G', 0x0D}, {'G', 0x0D}, {'G', 0x0D}}},
        {"silent,cmd=probe,count=2", {{}, {}, {'G', '\n'}}},
        {"silent", {{}, {}, {}}},
        {"short,cmd=probe,count=1", {{'G'}, {'G', '\n'}, {'G', '\n'}}},
        {"bad-sync,cmd=probe", {{'G', '\n'}, {'G', '\n'}, {'G', '\n'}}}, // not a probe fault
    };
    // Each case runs on a fresh unit in its boot ROM that gets three probes in a row.
    for (const Case& c : cases) {
        Unit u(config);
        u.addFault(*parseFault(c.fault));
        for (const Bytes8& answer : c.answers)
            EXPECT_EQ(u.receive(Probe), answer) << c.fault;
    }
    // bad-probe leaves frames alone.
    Unit app(UnitConfig::forModel(0x0203));
    app.addFault(*parseFault("bad-probe=0x0D"));
    FakePrompter p;
    EXPECT_EQ(CheckReply(ask(app, {CmdGetUnitInfo, 0, 0, 0, 0, 0}), CmdGetUnitInfo, p), ReplyCheck::Accepted);
}

TEST(UnitUpdate, RefusesAForeignOrDamagedApplication)
{
    UnitConfig config = UnitConfig::forModel(0x0101);
    config.startInBootRom = true;
    Bytes8 standard = makeAppFile(0x0300, 0x02, 100);
    Unit u(config);
    ASSERT_EQ(u.receive(Probe).size(), 2u);
    sendLoader(u, makeBootFile(100));
    // A base 0x0101 refuses a family 0x02 image.
    EXPECT_EQ(statusOf(ask(u, {CmdStartAppUpdate, 0, 0, 8192, 0, 1}, CBytes(standard).subspan(2, 24))),
              StatusInvalidConfiguration);

    Bytes8 rf = makeAppFile(0x0300, 0x01, 9000);
    // 9000 bytes need two blocks, so announcing one is refused; the same descriptor with a count
    // of 2 is taken.
    EXPECT_EQ(statusOf(ask(u, {CmdStartAppUpdate, 0, 0, 8192, 0, 1}, CBytes(rf).subspan(2, 24))), StatusReceiveError);
    EXPECT_EQ(statusOf(ask(u, {CmdStartAppUpdate, 0, 0, 8192, 0, 2}, CBytes(rf).subspan(2, 24))), 0);
    // Sending block 1 first breaks the order and is refused.
    EXPECT_EQ(statusOf(ask(u, {CmdAppBlock, 0, 0, 8192, 1, 2}, CBytes(rf).subspan(26, 8192))), StatusSequenceError);
    // Byte 30 is byte 4 of the image. The damaged blocks are still taken one by one, and the image
    // is refused only at the end.
    rf[30] ^= 0xFF;
    EXPECT_EQ(statusOf(ask(u, {CmdAppBlock, 0, 0, 8192, 0, 2}, CBytes(rf).subspan(26, 8192))), 0);
    EXPECT_EQ(statusOf(ask(u, {CmdAppBlock, 0, 0, 8192, 1, 2}, CBytes(rf).subspan(26 + 8192))), 0);
    EXPECT_EQ(statusOf(ask(u, {CmdEndAppUpdate, 0, 0, 0, 0, 0})), StatusWriteFailed);
    // After the refusal the unit stays in its loader and keeps the version it had.
    EXPECT_EQ(u.mode(), Mode::BootLoader);
    EXPECT_EQ(u.info().appVersion(), config.appVersion);
}

TEST(SectionStore, SavesSectionFilesAndLoadsThemBack)
{
    namespace fs = std::filesystem;
    const char* tmp = std::getenv("TMPDIR");
    // The directory name combines gtest's random seed with the address of a local variable, to
    // keep this run's directory apart from others.
    fs::path dir = fs::path(tmp ? tmp : fs::temp_directory_path().string()) /
                   ("sv-sections-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                    std::to_string(reinterpret_cast<std::uintptr_t>(&dir)));
    fs::remove_all(dir);
    fs::create_directories(dir);

    std::string error;
    Bytes8 a = block(600, 0xA001), b = block(512, 0x8011);
    ASSERT_TRUE(saveSection(dir.string(), 0xA001, a, error)) << error;
    ASSERT_TRUE(saveSection(dir.string(), 0x8011, b, error)) << error;
    // The file name carries the address in upper-case hex.
    EXPECT_TRUE(fs::exists(dir / "section-A001.bin"));
    // A file without the section prefix is ignored without an error.
    writeFile((dir / "notes.txt").string(), Bytes8{1, 2, 3});
    // A 0x10000-byte file with a lower-case name must be neither loaded nor passed over silently:
    // it gives exactly one error, which names it.
    writeFile((dir / "section-b011.bin").string(), Bytes8(0x10000, 0));

    std::vector<std::string> errors;
    SectionMap loaded = loadSections(dir.string(), errors);
    EXPECT_EQ(loaded, (SectionMap{{0xA001, a}, {0x8011, b}}));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("section-b011.bin"), std::string::npos);
    fs::remove_all(dir);
}

} // namespace
