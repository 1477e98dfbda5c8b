// Unit and reply checks: family and model against the project in both brand
// forms, the application file check, and the header checks of block transfers.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fake_prompter.h"
#include "link/frames.h"
#include "link/unit_checks.h"

using namespace sv;
using sv::test::FakePrompter;
using sv::test::Shown;

namespace {

// Brand values passed as the project type. In these tests they change the brand wording of
// messages and, in CheckApplicationFile, the caption.
constexpr int SondreVale = 0;
constexpr int Dazarud = 2;

// Builds a UnitInfo with only a product code and an application version set. The default 0x0104
// equals the file version the application-file cases pass, so those units count as up to date.
UnitInfo unit(std::uint16_t productCode, std::uint16_t appVersion = 0x0104)
{
    UnitInfo i;
    i.setProductCode(productCode);
    i.setAppVersion(appVersion);
    return i;
}

// Builds a unit-info reply frame. The header carries CmdGetUnitInfo with bit 0x80 set, as in every
// reply built here, plus the given status. The payload bytes count up from 0 (mod 256), except the
// first two, which hold the product code little-endian.
std::vector<std::uint8_t> unitInfoReply(std::uint16_t productCode, std::size_t length = 244, std::uint16_t status = 0)
{
    std::vector<std::uint8_t> payload(length);
    for (std::size_t i = 0; i < length; ++i)
        payload[i] = static_cast<std::uint8_t>(i);
    putLe16(payload, 0, productCode);
    return BuildFrame({CmdGetUnitInfo | 0x80, status, 0, 0, 0, 0}, payload);
}

// A standard image with the two port protocols, and `at262` in port 1's
// parameter area where the old model check looked.
std::vector<std::uint8_t> standardImage(std::uint16_t port1, std::uint16_t port2, std::uint16_t at262 = 0)
{
    // A zero-filled image of 1024 + 398 bytes; port 1's protocol code sits at offset 6 and port
    // 2's at offset 518, both little-endian.
    std::vector<std::uint8_t> image(1024 + 398, 0);
    putLe16(image, 6, port1);
    putLe16(image, 518, port2);
    putLe16(image, 262, at262);
    return image;
}

std::vector<std::uint8_t> rfImage(std::uint16_t protocol)
{
    // An RF image carries one protocol code, at offset 262.
    std::vector<std::uint8_t> image(768, 0);
    putLe16(image, 262, protocol);
    return image;
}

TEST(CheckUnitReply, StoresTheFirst244BytesAndAcceptsTheKnownFamilies)
{
    // In these cases families 0x01, 0x02, 0x03 and 0xFF in the high byte are accepted silently.
    // Each reply carries 300 payload bytes; byte 243 still holds its counting value, which shows
    // the first 244 bytes were copied.
    for (std::uint16_t code : {0x0101, 0x0203, 0x0301, 0xFF01}) {
        FakePrompter p;
        UnitInfo info;
        EXPECT_EQ(CheckUnitReply(unitInfoReply(code, 300), false, info, p), ReplyCheck::Accepted) << code;
        EXPECT_TRUE(p.shown.empty());
        EXPECT_EQ(info.productCode(), code);
        EXPECT_EQ(info.bytes()[243], 243);
    }
}

TEST(CheckUnitReply, RefusesOtherFamiliesButKeepsWhatTheUnitSaid)
{
    // Families 0x00, 0x04 and 0xFE are refused with one error message. info still holds the
    // reply's product code, so a caller can show what the unit reported.
    for (std::uint16_t code : {0x0001, 0x0401, 0xFE01}) {
        FakePrompter p;
        UnitInfo info;
        EXPECT_EQ(CheckUnitReply(unitInfoReply(code), false, info, p), ReplyCheck::Failed);
        EXPECT_EQ(p.shown, (std::vector<Shown>{{"Invalid Product Code Received!", "Error", Icon::Error}}));
        EXPECT_EQ(info.productCode(), code);
    }
}

TEST(CheckUnitReply, NoResponseNotTakenAndBadRepliesLeaveTheInformation)
{
    // before has a non-default code and version, so the final byte comparison would notice any
    // overwrite.
    UnitInfo before = unit(0x0203, 0x0777);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> reply;
        bool noResponse;
        ReplyCheck result;
        std::size_t messages;
    };
    std::vector<std::uint8_t> badSum = unitInfoReply(0x0101);
    // Changing one frame byte after BuildFrame leaves the frame's checksum stale.
    ++badSum[25];
    // No response and status 0xFFF4 are skipped silently; status 0xFFF1 and a bad checksum fail
    // with one message. In all four cases, info keeps every byte it had.
    const Case cases[] = {
        {"no response", unitInfoReply(0x0101), true, ReplyCheck::Skipped, 0},
        {"status 0xFFF4", unitInfoReply(0x0101, 244, 0xFFF4), false, ReplyCheck::Skipped, 0},
        {"status 0xFFF1", unitInfoReply(0x0101, 244, 0xFFF1), false, ReplyCheck::Failed, 1},
        {"wrong checksum", badSum, false, ReplyCheck::Failed, 1},
    };
    for (const Case& c : cases) {
        FakePrompter p;
        UnitInfo info = before;
        EXPECT_EQ(CheckUnitReply(c.reply, c.noResponse, info, p), c.result) << c.what;
        EXPECT_EQ(p.shown.size(), c.messages) << c.what;
        EXPECT_TRUE(std::equal(info.bytes().begin(), info.bytes().end(), before.bytes().begin())) << c.what;
    }
}

// One model-check case: the unit's product code, the protocol codes to place in the image, the
// brand type and the expected message. An empty message means the check passes and shows nothing.
struct ModelCase {
    std::uint16_t unit;
    std::uint16_t port1, port2, at262;
    int type;
    std::string message; // empty: passes
};

TEST(CheckStandardModel, RefusesWhatTheModelCannotRun)
{
    const std::uint16_t Tcp = 1159, Dnet = 1184, PbProxy = 1156, PbSlave = 1157, Rtu = 1040;
    // In these standard-project cases, RF (0x01..) and CE (0x03..) units are refused outright.
    // 0x0201 refuses Modbus TCP on port 1 only. 0x0202 refuses DeviceNet on either port. 0x0203
    // refuses a Profibus slave or proxy on either port. 0x0204 and 0xFF01 accept everything tried.
    // The value at offset 262 never triggers a refusal.
    const ModelCase cases[] = {
        {0x0101, Rtu, Rtu, 0, SondreVale,
         "Configuration Error!\nSondreVale RF can not be programmed\nwith a SondreVale Project."},
        {0x0103, Rtu, Rtu, 0, Dazarud, "Configuration Error!\nDazarud RF can not be programmed\nwith a Dazarud Project."},
        {0x0301, Rtu, Rtu, 0, SondreVale,
         "Configuration Error!\nSondreVale CE can not be programmed\nwith a SondreVale Project."},
        {0x03AA, Rtu, Rtu, 0, Dazarud, "Configuration Error!\nDazarud CE can not be programmed\nwith a Dazarud Project."},
        {0x0201, Tcp, Rtu, 0, SondreVale, "Configuration Error!\nThe SondreVale D/P does not support Modbus TCP!"},
        {0x0201, Tcp, Rtu, 0, Dazarud, "Configuration Error!\nThe Dazarud D/P does not support Modbus TCP!"},
        {0x0201, Rtu, Tcp, 0, SondreVale, ""}, // port 2 may run Modbus TCP
        {0x0202, Dnet, Rtu, 0, SondreVale, "Configuration Error!\nThe SondreVale E/P does not support DeviceNet!"},
        {0x0202, Rtu, Dnet, 0, Dazarud, "Configuration Error!\nThe Dazarud E/P does not support DeviceNet!"},
        {0x0202, Rtu, Tcp, Dnet, SondreVale, ""}, // a parameter byte that happens to read 1184
        {0x0203, PbSlave, Rtu, 0, SondreVale, "Configuration Error!\nThe SondreVale D/E does not support Profibus!"},
        {0x0203, Tcp, PbProxy, 0, Dazarud, "Configuration Error!\nThe Dazarud D/E does not support Profibus!"},
        {0x0203, Dnet, Tcp, PbSlave, SondreVale, ""},
        {0x0202, PbSlave, Tcp, 0, SondreVale, ""},
        {0x0204, Tcp, Dnet, 0, SondreVale, ""},
        {0xFF01, PbSlave, Dnet, 0, SondreVale, ""},
    };
    for (const ModelCase& c : cases) {
        FakePrompter p;
        bool ok = CheckStandardModel(unit(c.unit), standardImage(c.port1, c.port2, c.at262), c.type, p);
        EXPECT_EQ(ok, c.message.empty()) << std::hex << c.unit << " " << c.port1 << " " << c.port2;
        if (c.message.empty())
            EXPECT_TRUE(p.shown.empty());
        else
            EXPECT_EQ(p.shown, (std::vector<Shown>{{c.message, "Error", Icon::Error}}));
    }
}

TEST(CheckRFModel, RefusesWhatTheModelCannotRun)
{
    const std::uint16_t Dnet = 1184, PbProxy = 1156, PbSlave = 1157, Rtu = 1040;
    // For RF projects, families 0x02 and 0x03 are refused here, and each RF model has its own
    // gaps. 0x0101 takes neither Profibus nor DeviceNet. 0x0102 takes a Profibus slave but not
    // DeviceNet. 0x0103 takes DeviceNet but not Profibus.
    const ModelCase cases[] = {
        {0x0203, Rtu, 0, 0, SondreVale,
         "Configuration Error!\nSondreVale can not be programmed\nwith a SondreVale RF Project."},
        {0x0201, Rtu, 0, 0, Dazarud, "Configuration Error!\nDazarud can not be programmed\nwith a Dazarud RF Project."},
        {0x0301, Rtu, 0, 0, SondreVale,
         "Configuration Error!\nSondreVale CE can not be programmed\nwith a SondreVale RF Project."},
        {0x0301, Rtu, 0, 0, Dazarud, "Configuration Error!\nDazarud CE can not be programmed\nwith a Dazarud RF Project."},
        {0x0101, PbProxy, 0, 0, SondreVale, "Configuration Error!\nThe Sondrvale RF does not support Profibus!"},
        {0x0101, PbSlave, 0, 0, Dazarud, "Configuration Error!\nThe Dazarud RF does not support Profibus!"},
        {0x0101, Dnet, 0, 0, SondreVale, "Configuration Error!\nThe Sondrvale RF does not support DeviceNet!"},
        {0x0101, Dnet, 0, 0, Dazarud, "Configuration Error!\nThe Dazarud RF does not support DeviceNet!"},
        {0x0102, Dnet, 0, 0, SondreVale, "Configuration Error!\nThe Sondrvale RF-EP does not support DeviceNet!"},
        {0x0102, PbSlave, 0, 0, SondreVale, ""},
        {0x0103, PbSlave, 0, 0, Dazarud, "Configuration Error!\nThe Dazarud RF-ED does not support Profibus!"},
        {0x0103, Dnet, 0, 0, SondreVale, ""},
        {0x0101, Rtu, 0, 0, SondreVale, ""},
        {0xFF01, Dnet, 0, 0, SondreVale, ""},
    };
    for (const ModelCase& c : cases) {
        FakePrompter p;
        bool ok = CheckRFModel(unit(c.unit), rfImage(c.port1), c.type, p);
        EXPECT_EQ(ok, c.message.empty()) << std::hex << c.unit << " " << c.port1;
        if (c.message.empty())
            EXPECT_TRUE(p.shown.empty());
        else
            EXPECT_EQ(p.shown, (std::vector<Shown>{{c.message, "Error", Icon::Error}}));
    }
}

// Family 0xFF clears both the unit-reply check and the standard model check; only CheckSendFamily
// stops it. The same prompter is reused, so a count of one message at the end shows the three
// other families pass silently.
TEST(CheckSendFamily, FamilyFFPassesTheUnitCheckButCannotBeSentTo)
{
    FakePrompter p;
    UnitInfo info;
    ASSERT_EQ(CheckUnitReply(unitInfoReply(0xFF01), false, info, p), ReplyCheck::Accepted);
    EXPECT_TRUE(CheckStandardModel(info, standardImage(1040, 1040), SondreVale, p));
    EXPECT_FALSE(CheckSendFamily(info, p));
    EXPECT_EQ(p.shown, (std::vector<Shown>{{"Invalid Protocol Selection", "Error", Icon::Error}}));
    for (std::uint16_t code : {0x0101, 0x0202, 0x0301})
        EXPECT_TRUE(CheckSendFamily(unit(code), p));
    EXPECT_EQ(p.shown.size(), 1u);
}

// An empty standard image and a 263-byte RF image, one byte short of a code at 262, are both
// passed instead of being read past their end.
TEST(CheckModels, ImagesTooShortToHoldACodeDoNotCrash)
{
    FakePrompter p;
    EXPECT_TRUE(CheckStandardModel(unit(0x0203), {}, SondreVale, p));
    EXPECT_TRUE(CheckRFModel(unit(0x0101), std::vector<std::uint8_t>(263), SondreVale, p));
}

TEST(CheckApplicationFile, ResultsMessagesAndCaptions)
{
    struct Case {
        Operation kind;
        std::uint16_t unit;
        int type;
        bool noResponse;
        AppFileCheck result;
        std::string message;
        std::string caption;
    };
    const std::string Incompatible = "Application is incompatible with Unit.";
    // A unit whose family fits the operation and whose version equals the file's is UpToDate. No
    // response gives NoAnswer with no message. A family mismatch is Refused: a send names the
    // project the application is for, under Information for brand 0 and Error for brand 2, while
    // OpFlash shows the bare text under Information for either brand.
    const Case cases[] = {
        {OpSendStandard, 0x0203, SondreVale, false, AppFileCheck::UpToDate, "", ""},
        {OpSendBase, 0x0101, Dazarud, false, AppFileCheck::UpToDate, "", ""},
        {OpSendRemote, 0x0103, SondreVale, false, AppFileCheck::UpToDate, "", ""},
        {OpSendStandard, 0x0203, SondreVale, true, AppFileCheck::NoAnswer, "", ""},
        {OpSendStandard, 0x0101, SondreVale, false, AppFileCheck::Refused, Incompatible + "\nApplication is for a SondreVale.",
         "Information"},
        {OpSendStandard, 0xFF01, Dazarud, false, AppFileCheck::Refused, Incompatible + "\nApplication is for a Dazarud.", "Error"},
        {OpSendBase, 0x0201, SondreVale, false, AppFileCheck::Refused, Incompatible + "\nApplication is for a SondreVale RF.",
         "Information"},
        {OpSendRemote, 0x0301, Dazarud, false, AppFileCheck::Refused, Incompatible + "\nApplication is for a Dazarud RF.",
         "Error"},
        {OpFlash, 0x0101, SondreVale, false, AppFileCheck::Refused, Incompatible, "Information"},
        {OpFlash, 0x0101, Dazarud, false, AppFileCheck::Refused, Incompatible, "Information"},
    };
    for (const Case& c : cases) {
        FakePrompter p;
        EXPECT_EQ(CheckApplicationFile(c.kind, unit(c.unit, 0x0104), c.noResponse, 0x0104, c.type, p), c.result)
            << static_cast<int>(c.kind) << " " << std::hex << c.unit;
        if (c.message.empty())
            EXPECT_TRUE(p.shown.empty());
        else
            EXPECT_EQ(p.shown, (std::vector<Shown>{{c.message, c.caption, Icon::Error}}));
    }
    FakePrompter p;
    // The same unit with a newer file version, 0x0105 against 0x0104, needs an update.
    EXPECT_EQ(CheckApplicationFile(OpSendStandard, unit(0x0203, 0x0104), false, 0x0105, SondreVale, p),
              AppFileCheck::UpdateNeeded);
    // Pins Refused's numeric value, so reordering enumerators or inserting one before it fails
    // here.
    EXPECT_EQ(static_cast<int>(AppFileCheck::Refused), 6);
}

// Builds a reply for any block command: the command with bit 0x80 set, status 0, then address,
// block size, block index and block count as header fields, plus an optional payload.
std::vector<std::uint8_t> headerReply(std::uint8_t command, std::uint16_t address, std::uint32_t size,
                                      std::uint16_t index, std::uint16_t count, std::vector<std::uint8_t> payload = {})
{
    return BuildFrame({static_cast<std::uint8_t>(command | 0x80), 0, address, size, index, count}, payload);
}

// The single message every refused header, block or echo shows.
const std::vector<Shown> HeaderRefused = {{"Invalid Config Header Received!", "Error", Icon::Error}};

TEST(CheckSectionHeader, TakesSizeAndCountOrRefusesWhatDoesNotFitTheRoom)
{
    // A header is taken only when its address matches the section asked for, its count is at least
    // one, and its last block's start, (count - 1) x size, does not pass the room. With 8192-byte
    // blocks, count 7 starts the last block at 49152 <= 49436, while count 8 needs 57344 and
    // fails. A 49436-byte block with count 2 starts exactly at the end. A 0xFFFFFFFF size and a
    // 0xFFFF count are refused too.
    struct Case {
        const char* what;
        std::uint16_t address;
        std::uint32_t size;
        std::uint16_t count;
        bool ok;
    };
    // Room of section 0xA001 in the receive image: 49436 bytes.
    const Case cases[] = {
        {"fits", 0xA001, 8192, 7, true},           // 6 x 8192 = 49152 before the last block
        {"last block may start at the end", 0xA001, 49436, 2, true},
        {"other address", 0x9001, 8192, 7, false},
        {"no blocks", 0xA001, 8192, 0, false},
        {"beyond the room", 0xA001, 8192, 8, false},
        {"huge block size", 0xA001, 0xFFFFFFFF, 2, false},
        {"huge count", 0xA001, 4096, 0xFFFF, false},
    };
    for (const Case& c : cases) {
        FakePrompter p;
        // The counters start at values a successful check must replace: on success they become
        // size, index 0 and count, and on failure they stay as they were.
        BlockCounters counters{1, 5, 9};
        bool ok = CheckSectionHeader(headerReply(CmdGetSectionHeader, c.address, c.size, 3, c.count), 0xA001, 49436,
                                     counters, p);
        EXPECT_EQ(ok, c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(counters, (BlockCounters{c.size, 0, c.count})) << c.what;
            EXPECT_TRUE(p.shown.empty());
        } else {
            EXPECT_EQ(counters, (BlockCounters{1, 5, 9})) << c.what;
            EXPECT_EQ(p.shown, HeaderRefused) << c.what;
        }
    }
}

TEST(CheckReadBlock, StoresEachBlockAtItsPlaceAndTheLastWithItsLength)
{
    // The room is filled with 0xEE so untouched bytes stand out. The counters give size 256, next
    // index 0 and count 3.
    std::vector<std::uint8_t> room(600, 0xEE);
    BlockCounters c{256, 0, 3};
    FakePrompter p;
    for (std::uint16_t k = 0; k < 3; ++k) {
        // Blocks 0 and 1 carry 256 bytes each and the last carries 40, so they land at 0..255,
        // 256..511 and 512..551. Each accepted block advances blockIndex by one, and byte 552
        // keeps its fill.
        std::vector<std::uint8_t> block(k < 2 ? 256 : 40, static_cast<std::uint8_t>(k + 1));
        ASSERT_TRUE(CheckReadBlock(headerReply(CmdReadBlock, 0x9001, 256, k, 3, block), 0x9001, c, room, p));
        EXPECT_EQ(c.blockIndex, k + 1);
    }
    EXPECT_TRUE(p.shown.empty());
    EXPECT_EQ(room[0], 1);
    EXPECT_EQ(room[255], 1);
    EXPECT_EQ(room[256], 2);
    EXPECT_EQ(room[551], 3);
    EXPECT_EQ(room[552], 0xEE);
}

TEST(CheckReadBlock, RefusesMismatchesAndBytesOutsideTheRoomBeforeStoring)
{
    struct Case {
        const char* what;
        std::uint16_t address;
        std::uint32_t size;
        std::uint16_t index, count;
        std::size_t payload;
        BlockCounters counters;
    };
    // Each reply must carry the expected next index, the requested address, and the counters' size
    // and count. A block before the last must carry its full size, and nothing may pass the room.
    // Block 2 starts at 512, so 89 bytes would end at 601 > 600. A 4096-byte block 1 starts at
    // 4096. Index 3 is past a count of 3.
    const Case cases[] = {
        {"previous block index", 0x9001, 256, 0, 3, 256, {256, 1, 3}},
        {"other address", 0x8001, 256, 1, 3, 256, {256, 1, 3}},
        {"other block size", 0x9001, 128, 1, 3, 128, {256, 1, 3}},
        {"other count", 0x9001, 256, 1, 4, 256, {256, 1, 3}},
        {"block short of its size", 0x9001, 256, 1, 3, 100, {256, 1, 3}},
        {"last block beyond the room", 0x9001, 256, 2, 3, 89, {256, 2, 3}},
        {"block starts beyond the room", 0x9001, 4096, 1, 3, 4096, {4096, 1, 3}},
        {"index past the count", 0x9001, 256, 3, 3, 10, {256, 3, 3}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> room(600, 0xEE);
        BlockCounters counters = c.counters;
        FakePrompter p;
        auto reply = headerReply(CmdReadBlock, c.address, c.size, c.index, c.count,
                                 std::vector<std::uint8_t>(c.payload, 0x42));
        EXPECT_FALSE(CheckReadBlock(reply, 0x9001, counters, room, p)) << c.what;
        EXPECT_EQ(p.shown, HeaderRefused) << c.what;
        EXPECT_EQ(counters, c.counters) << c.what;
        // Every refusal comes before any byte is stored and leaves the counters unchanged.
        EXPECT_EQ(std::count(room.begin(), room.end(), 0xEE), 600) << c.what;
    }
}

TEST(CheckEcho, ComparesWhatEachCommandEchoesAndCountsWrittenBlocks)
{
    // Open-section and app-start echoes compare only the address. Block-write and app-block echoes
    // compare address, size, index and count, and advance blockIndex on a match. End-of-update and
    // firmware-download echoes compare nothing. A failed echo leaves the index where it was.
    struct Case {
        const char* what;
        std::uint8_t command;
        std::uint16_t address;
        std::uint32_t size;
        std::uint16_t index, count;
        bool ok;
        std::uint16_t indexAfter;
    };
    // Request: address 0xB011, counters {8192, 1, 2}.
    const Case cases[] = {
        {"open echoes the address", CmdOpenSection, 0xB011, 0, 0, 0, true, 1},
        {"open, other address", CmdOpenSection, 0x9011, 8192, 1, 2, false, 1},
        {"app start echoes the address", CmdStartAppUpdate, 0xB011, 1, 7, 9, true, 1},
        {"block write echoes everything", CmdWriteBlock, 0xB011, 8192, 1, 2, true, 2},
        {"app block echoes everything", CmdAppBlock, 0xB011, 8192, 1, 2, true, 2},
        {"block write, previous index", CmdWriteBlock, 0xB011, 8192, 0, 2, false, 1},
        {"block write, other size", CmdWriteBlock, 0xB011, 4096, 1, 2, false, 1},
        {"block write, other count", CmdWriteBlock, 0xB011, 8192, 1, 3, false, 1},
        {"app block, other address", CmdAppBlock, 0x0001, 8192, 1, 2, false, 1},
        {"end of update: nothing to compare", CmdEndAppUpdate, 0x1234, 5, 6, 7, true, 1},
        {"firmware download: nothing to compare", CmdStartFwDownload, 0x1234, 5, 6, 7, true, 1},
    };
    for (const Case& c : cases) {
        FakePrompter p;
        BlockCounters counters{8192, 1, 2};
        bool ok = CheckEcho(headerReply(c.command, c.address, c.size, c.index, c.count), c.command, 0xB011, counters, p);
        EXPECT_EQ(ok, c.ok) << c.what;
        EXPECT_EQ(counters.blockIndex, c.indexAfter) << c.what;
        EXPECT_EQ(p.shown, c.ok ? std::vector<Shown>{} : HeaderRefused) << c.what;
    }
}

} // namespace
