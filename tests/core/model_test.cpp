// The standard configuration image: layout, defaults, checksums and the modified test.

#include <gtest/gtest.h>

#include <string>

#include "model/bytes.h"
#include "model/protocols.h"
#include "model/records.h"
#include "model/standard_image.h"

using namespace sv;

namespace {

// An expected field is a byte offset, a width of 1, 2 or 4 and a value; field reads it with le16
// or le32, and any width other than 1 or 2 reads 4 bytes.
struct Expect {
    std::size_t off;
    int width;
    std::uint32_t value;
};

std::uint32_t field(CBytes b, const Expect& e)
{
    switch (e.width) {
    case 1: return b[e.off];
    case 2: return le16(b, e.off);
    default: return le32(b, e.off);
    }
}

} // namespace

TEST(Bytes, LittleEndianAndWrappingChecksum)
{
    std::uint8_t b[8] = {};
    putLe16(b, 1, 0xB011);
    putLe32(b, 3, 0x12345678);
    // Values are stored low byte first: 0xB011 at offset 1 puts 0x11 at 1 and 0xB0 at 2, and
    // 0x12345678 at offset 3 puts 0x78 at 3.
    EXPECT_EQ(b[1], 0x11);
    EXPECT_EQ(b[2], 0xB0);
    EXPECT_EQ(b[3], 0x78);
    EXPECT_EQ(le16(b, 1), 0xB011);
    EXPECT_EQ(le32(b, 3), 0x12345678u);

    // 300 bytes of 0xFF sum to 76500, which wraps to 76500 - 65536.
    std::vector<std::uint8_t> big(304, 0xFF);
    // The vector holds 304 bytes, so four of them lie outside the sum.
    EXPECT_EQ(blockChecksum(big), 76500 - 65536);
}

TEST(StandardImage, NewProjectBlocksAndChecksums)
{
    StandardConfig cfg;
    cfg.BuildImage();
    // The image is two 512-byte port blocks plus a 398-byte data map block with no entries.
    EXPECT_EQ(cfg.imageLength(), 1024u + 398u);

    struct {
        int port;
        std::uint16_t id;
        std::uint16_t sum;
    } ports[] = {{0, 0x8011, 424}, {1, 0x9011, 440}};
    for (auto& p : ports) {
        CBytes b = cfg.imagePortBlock(p.port);
        EXPECT_EQ(le16(b, 0), 512);
        EXPECT_EQ(le16(b, 2), p.sum);
        EXPECT_EQ(le16(b, 4), 104);
        EXPECT_EQ(le16(b, 6), 0);
        EXPECT_EQ(le16(b, 40), 430);
        EXPECT_EQ(le16(b, 510), p.id);
    }
    CBytes dm = cfg.imageDataMapBlock();
    ASSERT_EQ(dm.size(), 398u);
    // An empty data map block has length 398, checksum 361, 64 at 392 and entry count 0 at 394,
    // with id 0xB011 as its last two bytes.
    EXPECT_EQ(le16(dm, 0), 398);
    EXPECT_EQ(le16(dm, 2), 361);
    EXPECT_EQ(le16(dm, 392), 64);
    EXPECT_EQ(le16(dm, 394), 0);
    EXPECT_EQ(le16(dm, 396), 0xB011);
}

TEST(StandardImage, RecordSizeFollowsTheProtocolCode)
{
    struct {
        ProtocolIndex index;
        std::uint16_t size;
    } cases[] = {
        {ProtocolIndex::ModbusMaster, 219}, {ProtocolIndex::ModbusSlave, 219},   {ProtocolIndex::Df1Master, 430},
        {ProtocolIndex::ModbusTcpClient, 430}, {ProtocolIndex::DeviceNetSlave, 19}, {ProtocolIndex::ProfibusProxy, 414},
        {ProtocolIndex::ProfibusSlave, 10},
    };
    // Each protocol sets the record size at byte 40 when the image is built, and the checksum at 2
    // is recomputed over the changed block.
    for (auto& c : cases) {
        StandardConfig cfg;
        cfg.ResetPort(1, c.index);
        cfg.BuildImage();
        EXPECT_EQ(le16(cfg.imagePortBlock(1), 40), c.size) << protocolName(c.index);
        EXPECT_EQ(le16(cfg.imagePortBlock(1), 2), blockChecksum(cfg.imagePortBlock(1)));
    }
    // ASCII keeps the Modbus record size.
    StandardConfig cfg;
    cfg.ResetPort(0, ProtocolIndex::ModbusMaster);
    // Code 1041 overwrites the 1040 that ResetPort set.
    putLe16(cfg.ports[0], 6, 1041);
    cfg.BuildImage();
    EXPECT_EQ(le16(cfg.imagePortBlock(0), 40), 219);
}

TEST(StandardImage, DescriptionIsCutTo31CharactersAndKeepsLaterBytes)
{
    StandardConfig cfg;
    // Byte 28 of port 0, just past the 20-character description, starts as 0x55, and the build
    // must put the terminator there.
    cfg.ports[0][8 + 20] = 0x55; // a byte after the terminator of a short text
    cfg.description = "Pump house 3, line A";
    cfg.BuildImage();
    EXPECT_EQ(getText(cfg.imagePortBlock(0), 8, 32), "Pump house 3, line A");
    EXPECT_EQ(cfg.imagePortBlock(0)[8 + 20], 0);
    // A shorter text writes only its characters and a terminator, so after Pump the byte at 13
    // still holds the h of the earlier text.
    cfg.description = "Pump";
    cfg.BuildImage();
    EXPECT_EQ(cfg.imagePortBlock(0)[8 + 4], 0);
    EXPECT_EQ(cfg.imagePortBlock(0)[8 + 5], 'h');

    // 40 characters are cut to 31, so the terminator lands at byte 39, the last of the 32-byte
    // field from 8.
    cfg.description = std::string(40, 'x');
    cfg.BuildImage();
    CBytes b = cfg.imagePortBlock(0);
    EXPECT_EQ(getText(b, 8, 32), std::string(31, 'x'));
    EXPECT_EQ(b[8 + 31], 0);
    EXPECT_EQ(le16(b, 40), 430); // the text never runs into the next field
    EXPECT_EQ(getText(cfg.imagePortBlock(1), 8, 32), ""); // port 2 keeps no description
}

// Block offsets: the record starts at 42, the DataMappingSetup at 474, the flags at 472.
struct ResetCase {
    ProtocolIndex index;
    std::vector<Expect> fields;
};

class ResetPortTable : public ::testing::TestWithParam<ResetCase> {};

TEST_P(ResetPortTable, WritesTheDefaults)
{
    const ResetCase& c = GetParam();
    for (int port = 0; port < 2; ++port) {
        StandardConfig cfg;
        // The 0xEE fill and code 9999 at 6 match no protocol, so ResetPort must rewrite all 512
        // bytes and clear the descriptor, leaving each byte not listed at zero.
        cfg.ports[port].fill(0xEE); // a different protocol's leftovers
        putLe16(cfg.ports[port], 6, 9999);
        cfg.descriptors[port].fill(0x33);
        cfg.ResetPort(port, c.index);
        const auto& b = cfg.ports[port];
        for (const Expect& e : c.fields)
            EXPECT_EQ(field(b, e), e.value) << protocolName(c.index) << " offset " << e.off;
        // Every byte not named is zero.
        std::vector<bool> named(512, false);
        for (const Expect& e : c.fields)
            for (int i = 0; i < e.width; ++i)
                named[e.off + static_cast<std::size_t>(i)] = true;
        for (std::size_t i = 0; i < 512; ++i) {
            if (!named[i]) {
                ASSERT_EQ(b[i], 0) << protocolName(c.index) << " offset " << i;
            }
        }
        for (auto v : cfg.descriptors[port])
            ASSERT_EQ(v, 0);
        EXPECT_EQ(cfg.protocolIndex(port), c.index);
    }
}

// Byte 6 holds the protocol code, and the record from 42 repeats it. Modbus puts the role at 44,
// with 1 for slave, then data bits at 45, parity at 46, baud at 47 and turnaround at 51. DF1 has
// an extra byte at 47, which moves baud to 48 and turnaround to 52. Slave and server also get
// setup 1, 1000, 2000 from 474.
INSTANTIATE_TEST_SUITE_P(
    Standard, ResetPortTable,
    ::testing::Values(
        ResetCase{ProtocolIndex::None, {{6, 2, 0}}},
        ResetCase{ProtocolIndex::Df1Master,
                  {{6, 2, 1043}, {42, 2, 1043}, {44, 1, 0}, {45, 1, 8}, {46, 1, 1}, {47, 1, 1},
                   {48, 4, 9600}, {52, 4, 10}, {56, 2, 1000}, {58, 1, 1}, {59, 1, 0}}},
        ResetCase{ProtocolIndex::DeviceNetSlave,
                  {{6, 2, 1184}, {42, 2, 1184}, {44, 2, 11}, {46, 1, 2}, {47, 1, 2}, {48, 2, 8}, {50, 2, 8}}},
        ResetCase{ProtocolIndex::ModbusMaster,
                  {{6, 2, 1040}, {42, 2, 1040}, {44, 1, 0}, {45, 1, 8}, {46, 1, 1}, {47, 4, 9600}, {51, 4, 10},
                   {55, 1, 1}, {56, 2, 1000}, {58, 1, 0}}},
        ResetCase{ProtocolIndex::ModbusSlave,
                  {{6, 2, 1040}, {42, 2, 1040}, {44, 1, 1}, {45, 1, 8}, {46, 1, 1}, {47, 4, 9600}, {51, 4, 10},
                   {55, 1, 1}, {56, 2, 1000}, {58, 1, 0}, {474, 1, 1}, {475, 2, 1000}, {477, 2, 2000}}},
        ResetCase{ProtocolIndex::ModbusTcpClient,
                  {{6, 2, 1159}, {42, 2, 1159}, {44, 4, 0x0101A8C0}, {48, 4, 0x00FFFFFF}, {53, 1, 0},
                   {310, 1, 1}, {313, 2, 0}, {315, 2, 500}}},
        ResetCase{ProtocolIndex::ModbusTcpServer,
                  {{6, 2, 1159}, {42, 2, 1159}, {44, 4, 0x0101A8C0}, {48, 4, 0x00FFFFFF}, {53, 1, 1},
                   {54, 4, 0x0101FA01}, {58, 1, 3}, {310, 1, 0}, {313, 2, 0}, {315, 2, 500}, {474, 1, 1},
                   {475, 2, 1000}, {477, 2, 2000}}},
        ResetCase{ProtocolIndex::ProfibusProxy,
                  {{6, 2, 1156}, {42, 2, 1156}, {46, 1, 2}, {47, 1, 7}, {48, 2, 0}, {50, 1, 0}, {472, 2, 0}}},
        ResetCase{ProtocolIndex::ProfibusSlave,
                  {{6, 2, 1157}, {42, 2, 1157}, {46, 1, 2}, {47, 1, 255}, {48, 2, 0}, {472, 2, 1}}}));

TEST(ResetPort, SameProtocolKeepsSettingsOtherRoleResets)
{
    StandardConfig cfg;
    cfg.ResetPort(0, ProtocolIndex::ModbusMaster);
    putLe16(cfg.ports[0], 42, 1041);        // ASCII
    putLe32(cfg.ports[0], 42 + 5, 19200);
    cfg.descriptors[0][0] = 7;
    // Resetting to the protocol already there keeps the port: ASCII code 1041, baud 19200 and the
    // descriptor byte all survive.
    cfg.ResetPort(0, ProtocolIndex::ModbusMaster);
    EXPECT_EQ(le32(cfg.ports[0], 47), 19200u);
    EXPECT_EQ(le16(cfg.ports[0], 42), 1041);
    EXPECT_EQ(cfg.descriptors[0][0], 7);

    // Switching from master to slave counts as a different protocol, so baud returns to 9600, role
    // byte 44 becomes 1 and the descriptor is cleared.
    cfg.ResetPort(0, ProtocolIndex::ModbusSlave);
    EXPECT_EQ(le32(cfg.ports[0], 47), 9600u);
    EXPECT_EQ(cfg.ports[0][44], 1);
    EXPECT_EQ(cfg.descriptors[0][0], 0);

    // Client and server are different protocols of the same code.
    cfg.ResetPort(1, ProtocolIndex::ModbusTcpClient);
    // Byte 53 is record byte 11, which is 0 for the client and 1 for the server, so only the
    // switch to server rewrites it.
    cfg.ports[1][42 + 11] = 5;
    cfg.ResetPort(1, ProtocolIndex::ModbusTcpClient);
    EXPECT_EQ(cfg.ports[1][42 + 11], 5);
    cfg.ResetPort(1, ProtocolIndex::ModbusTcpServer);
    EXPECT_EQ(cfg.ports[1][42 + 11], 1);
}

TEST(ResetPort, IndexesWithoutAStandardProtocolLeaveTheBlock)
{
    // These indexes have no standard layout, so ResetPort leaves both the block and the descriptor
    // unchanged.
    for (ProtocolIndex i : {ProtocolIndex::Df1Slave, ProtocolIndex::DeviceNetMaster, ProtocolIndex::DeviceNetProxy,
                            ProtocolIndex::ProfibusMaster, ProtocolIndex::Wit2410Radio, ProtocolIndex::Ac5124cRadio}) {
        StandardConfig cfg;
        cfg.ResetPort(0, ProtocolIndex::ModbusSlave);
        auto before = cfg.ports[0];
        cfg.descriptors[0][3] = 9;
        cfg.ResetPort(0, i);
        EXPECT_EQ(cfg.ports[0], before) << protocolName(i);
        EXPECT_EQ(cfg.descriptors[0][3], 9);
    }
    // Selecting nothing on an empty port does not touch its descriptor.
    StandardConfig cfg;
    cfg.descriptors[1][0] = 4;
    cfg.ResetPort(1, ProtocolIndex::None);
    EXPECT_EQ(cfg.descriptors[1][0], 4);
}

TEST(ProtocolList, IndexOfABlock)
{
    // The code at 6 picks the protocol and one role byte splits the roles. For 1040 and 1041, byte
    // 44 equal to 1 means slave and 0 or 2 means master. For 1043, byte 44 is ignored and byte 310
    // equal to 1 gives DF1 slave. For 1159, a nonzero byte 310 such as 1 or 7 means client. Codes
    // 1056 and 0 give None.
    struct {
        std::uint16_t code;
        std::size_t roleOffset;
        std::uint8_t role;
        ProtocolIndex want;
    } cases[] = {
        {1040, 44, 1, ProtocolIndex::ModbusSlave},   {1040, 44, 2, ProtocolIndex::ModbusMaster},
        {1041, 44, 1, ProtocolIndex::ModbusSlave},   {1041, 44, 0, ProtocolIndex::ModbusMaster},
        {1043, 44, 1, ProtocolIndex::Df1Master},     // a DF1 port always reads back as master
        {1043, 310, 1, ProtocolIndex::Df1Slave},     {1159, 310, 1, ProtocolIndex::ModbusTcpClient},
        {1159, 310, 7, ProtocolIndex::ModbusTcpClient}, {1159, 310, 0, ProtocolIndex::ModbusTcpServer},
        {1156, 44, 0, ProtocolIndex::ProfibusProxy}, {1157, 44, 0, ProtocolIndex::ProfibusSlave},
        {1184, 44, 0, ProtocolIndex::DeviceNetSlave}, {1056, 44, 0, ProtocolIndex::None},
        {0, 44, 0, ProtocolIndex::None},
    };
    for (auto& c : cases) {
        std::array<std::uint8_t, 512> b{};
        putLe16(b, 6, c.code);
        b[c.roleOffset] = c.role;
        EXPECT_EQ(ProtocolListIndex(b), c.want) << c.code << " byte " << c.roleOffset << "=" << int(c.role);
    }
    EXPECT_EQ(protocolName(ProtocolIndex::None), "<Select Protocol>");
    EXPECT_EQ(protocolName(ProtocolIndex::Ac5124cRadio), "AC5124C 2.4GHz SS Radio");
    EXPECT_EQ(protocolName(ProtocolIndex::Wit2410Radio), "Wit2410 2.4GHz SS Radio");
    EXPECT_EQ(protocolKind(ProtocolIndex::DeviceNetProxy), ProtocolKind::Master);
    EXPECT_EQ(protocolKind(ProtocolIndex::Df1Slave), ProtocolKind::Slave);
    EXPECT_EQ(protocolKind(ProtocolIndex::ProfibusMaster), ProtocolKind::None);
}

TEST(StandardImage, PortSummaryNamesAndMasterFlag)
{
    StandardConfig cfg;
    // A port with code 0 is named Unknown Device; master is 1 for the TCP client and 0 for the
    // Profibus slave, and port is the index asked for.
    EXPECT_EQ(cfg.portSummary(0).name, "Unknown Device");
    cfg.ResetPort(0, ProtocolIndex::ModbusTcpClient);
    cfg.ResetPort(1, ProtocolIndex::ProfibusSlave);
    PortSummary a = cfg.portSummary(0), b = cfg.portSummary(1);
    EXPECT_EQ(a.name, "Modbus TCP Client");
    EXPECT_EQ(a.master, 1);
    EXPECT_EQ(a.protocol, 1159);
    EXPECT_EQ(b.name, "Profibus Slave");
    EXPECT_EQ(b.master, 0);
    EXPECT_EQ(b.port, 1);
    cfg.ResetPort(1, ProtocolIndex::Df1Master);
    EXPECT_EQ(cfg.portSummary(1).name, "DF1 Master");
}

TEST(StandardImage, AcceptBlocksCheckTheChecksum)
{
    StandardConfig src;
    src.ResetPort(0, ProtocolIndex::DeviceNetSlave);
    // Two data map entries give a block of 398 + 2 × 64 = 526 bytes.
    putLe16(src.dataMap, 394, 2);
    src.dataMap[396] = 0x10;
    src.BuildImage();
    std::vector<std::uint8_t> port(src.imagePortBlock(0).begin(), src.imagePortBlock(0).end());
    std::vector<std::uint8_t> dm(src.imageDataMapBlock().begin(), src.imageDataMapBlock().end());
    ASSERT_EQ(dm.size(), 398u + 128u);

    StandardConfig dst;
    // The port index comes from the caller: a block built for port 0 is accepted into port 1.
    EXPECT_TRUE(dst.AcceptPortBlock(port, 1));
    EXPECT_EQ(le16(dst.ports[1], 6), 1184);
    // One flipped bit breaks the checksum, so the block is refused and port 0 keeps code 0.
    port[100] ^= 1;
    EXPECT_FALSE(dst.AcceptPortBlock(port, 0));
    EXPECT_EQ(le16(dst.ports[0], 6), 0);

    dst.dataMap[396 + 128 + 10] = 0x77; // stale data where the block id lands
    // After accepting, the 64 bytes from 524, where the block id sat in the 526-byte block, are
    // zero again despite the stale 0x77.
    EXPECT_TRUE(dst.AcceptDataMapBlock(dm));
    EXPECT_EQ(dst.dataMap[396], 0x10);
    for (std::size_t i = 396 + 128; i < 396 + 192; ++i)
        ASSERT_EQ(dst.dataMap[i], 0) << i; // where the block id was
    dm[5] ^= 1;
    EXPECT_FALSE(dst.AcceptDataMapBlock(dm));
}

TEST(StandardImage, FullDataMap)
{
    StandardConfig cfg;
    // 960 entries give 398 + 64 × 960 = 61838 bytes, the id at 61836 and an image of 1024 + 61838
    // = 62862; the last entry starts at 396 + 64 × 959 = 61772.
    putLe16(cfg.dataMap, 394, 960);
    cfg.dataMap[396 + 64 * 959] = 0xAB;
    cfg.BuildImage();
    CBytes dm = cfg.imageDataMapBlock();
    ASSERT_EQ(dm.size(), 61838u);
    EXPECT_EQ(le16(dm, 0), 61838);
    EXPECT_EQ(le16(dm, 61836), 0xB011);
    EXPECT_EQ(cfg.imageLength(), 62862u);

    StandardConfig back;
    // Accepting the block back zeroes the two id bytes at 61836, while the last entry's 0xAB
    // stays.
    ASSERT_TRUE(back.AcceptDataMapBlock(dm));
    EXPECT_EQ(back.dataMap[61836], 0);
    EXPECT_EQ(back.dataMap[61837], 0);
    EXPECT_EQ(back.dataMap[396 + 64 * 959], 0xAB);
}

TEST(StandardImage, ModifiedComparesTheWholeImage)
{
    StandardConfig cfg;
    // isModified compares the current image with the one stored by takeReference, so clearing the
    // description makes it false again.
    EXPECT_TRUE(cfg.isModified()); // never saved
    cfg.takeReference();
    EXPECT_FALSE(cfg.isModified());
    cfg.description = "x";
    EXPECT_TRUE(cfg.isModified());
    cfg.description.clear();
    EXPECT_FALSE(cfg.isModified());
    // A byte past the end of the data map block still counts.
    cfg.dataMap[DataMapOff::Room - 1] = 1;
    EXPECT_TRUE(cfg.isModified());
    cfg.dataMap[DataMapOff::Room - 1] = 0;
    // A change inside port 1's block at byte 300 also counts.
    cfg.ports[1][300] = 1;
    EXPECT_TRUE(cfg.isModified());
}

TEST(StandardImage, ClearAllEmptiesEverything)
{
    StandardConfig cfg;
    cfg.ResetPort(0, ProtocolIndex::ModbusSlave);
    cfg.ResetPort(1, ProtocolIndex::ProfibusSlave);
    cfg.descriptors[1][0] = 1;
    cfg.dataMap[394] = 3;
    cfg.deviceList.devices.resize(2);
    // ClearAll zeroes both port blocks, the descriptors and the data map, and it empties the
    // device list.
    cfg.ClearAll();
    for (auto& p : cfg.ports)
        for (auto v : p)
            ASSERT_EQ(v, 0);
    EXPECT_EQ(cfg.descriptors[1][0], 0);
    EXPECT_EQ(cfg.dataMap[394], 0);
    EXPECT_TRUE(cfg.deviceList.devices.empty());
}
