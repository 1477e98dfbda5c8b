// Frames: the checksum's coverage, the layout BuildFrame writes, the read
// time-outs, and the generic reply check with its messages.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fake_prompter.h"
#include "link/frames.h"

using namespace sv;
using sv::test::FakePrompter;
using sv::test::Shown;

namespace {

// Builds a well-formed reply at address 0x8011 with a correct checksum. Callers pass the echoed
// command, with 0x80 set when the reply should be valid.
std::vector<std::uint8_t> reply(std::uint8_t command, std::uint16_t status = 0, std::vector<std::uint8_t> payload = {})
{
    FrameFields f;
    f.command = command;
    f.status = status;
    f.address = 0x8011;
    return BuildFrame(f, payload);
}

TEST(FrameChecksum, CoversExactlyTheBytesAfterTheLengthUpToThePayloadEnd)
{
    std::vector<std::uint8_t> payload = {1, 2, 3, 4, 5, 6, 7};
    // The fields go in the order command, status, address, a 32-bit word, then two 16-bit words.
    std::vector<std::uint8_t> frame = BuildFrame({CmdWriteBlock, 0, 0x9011, 8192, 1, 2}, payload);
    // A frame inside a larger receive buffer: the bytes after it do not count.
    std::vector<std::uint8_t> buffer = frame;
    // Padding the frame to 64 bytes with 0x55 stands for the rest of a receive buffer.
    buffer.resize(64, 0x55);
    std::uint16_t base = FrameChecksum(buffer);
    // The checksum is stored little-endian right after the payload, here at byte 18 + 7 = 25.
    ASSERT_EQ(base, le16(frame, 18 + payload.size()));

    for (std::size_t i = 0; i < buffer.size(); ++i) {
        if (i >= 1 && i <= 4)
            continue; // the length bytes: below
        std::vector<std::uint8_t> b = buffer;
        ++b[i];
        // With a 7-byte payload, bytes 5 to 24 are summed. Byte 0, the checksum at 25 and 26 and
        // the padding are not. Raising a covered byte by one raises the 16-bit sum by one, so the
        // checksum is a plain byte sum.
        bool covered = i >= 5 && i <= 17 + payload.size();
        EXPECT_EQ(FrameChecksum(b), static_cast<std::uint16_t>(base + (covered ? 1 : 0))) << "byte " << i;
    }

    // A longer frame whose extra payload byte is zero differs only in its length bytes.
    std::vector<std::uint8_t> longer = payload;
    // The added zero byte adds nothing to the sum, and the length bytes it changes lie outside the
    // sum.
    longer.push_back(0);
    EXPECT_EQ(FrameChecksum(BuildFrame({CmdWriteBlock, 0, 0x9011, 8192, 1, 2}, longer)), base);
}

TEST(FrameChecksum, HeaderOnlyFrameSumsBytes5To17)
{
    // With no payload, the sum runs over bytes 5 to 17 only. Changing byte 0 leaves it as it is.
    std::vector<std::uint8_t> frame = BuildFrame({CmdGetUnitInfo, 0x1234, 0xB011, 0x01020304, 0x0506, 0x0708});
    unsigned sum = 0;
    for (std::size_t i = 5; i <= 17; ++i)
        sum += frame[i];
    EXPECT_EQ(FrameChecksum(frame), static_cast<std::uint16_t>(sum));
    frame[0] = 0x00;
    EXPECT_EQ(FrameChecksum(frame), static_cast<std::uint16_t>(sum));
    // Too short to hold a header: no crash, nothing to sum.
    EXPECT_EQ(FrameChecksum(CBytes(frame).first(3)), 0);
}

TEST(BuildFrame, WritesTheHeaderLittleEndianThenPayloadAndChecksum)
{
    std::vector<std::uint8_t> payload(300);
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<std::uint8_t>(i * 7);
    FrameFields f{CmdReadBlock, 0xFFF6, 0xA001, 0x00012000, 0x0304, 0x0506};
    std::vector<std::uint8_t> frame = BuildFrame(f, payload);

    // The frame is 18 header bytes, 300 payload bytes and the 2 checksum bytes, 320 in all.
    ASSERT_EQ(frame.size(), 20u + 300u);
    // Bytes 1 to 4 hold the payload length 300 (0x012C) little-endian. The six fields follow in
    // order, each little-endian.
    const std::vector<std::uint8_t> header = {0xBA, 0x2C, 0x01, 0x00, 0x00, 0x05, 0xF6, 0xFF, 0x01,
                                              0xA0, 0x00, 0x20, 0x01, 0x00, 0x04, 0x03, 0x06, 0x05};
    EXPECT_EQ(std::vector<std::uint8_t>(frame.begin(), frame.begin() + 18), header);
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), frame.begin() + 18));
    EXPECT_EQ(le16(frame, 318), FrameChecksum(frame));
    // The field, length and payload readers give back exactly what BuildFrame wrote.
    EXPECT_EQ(frameFields(frame), f);
    EXPECT_EQ(frameLength(frame), 300u);
    EXPECT_EQ(framePayload(frame).size(), 300u);
    EXPECT_TRUE(frameChecksumOk(frame));
}

TEST(FrameFields, ShortInputGivesZeroFieldsAndAnEmptyPayload)
{
    std::vector<std::uint8_t> frame = BuildFrame({CmdReadBlock, 0, 0xA001, 8192, 1, 2}, std::vector<std::uint8_t>(50, 9));
    // 17 bytes are one short of the 18-byte header, so every field reads as zero. Four bytes
    // cannot hold the length that ends at byte 4, so the length reads as 0.
    EXPECT_EQ(frameFields(CBytes(frame).first(17)), FrameFields{});
    EXPECT_EQ(frameLength(CBytes(frame).first(4)), 0u);
    // A payload cut short by the buffer is cut, not read beyond.
    EXPECT_EQ(framePayload(CBytes(frame).first(30)).size(), 12u);
    EXPECT_FALSE(frameChecksumOk(CBytes(frame).first(frame.size() - 1)));
}

// Commands that open sections, write blocks, start a firmware download or carry application blocks
// wait 5000 ms for a reply. The others wait 500 ms.
TEST(CommandReadTimeout, FollowsTheCommandTable)
{
    const std::pair<std::uint8_t, int> table[] = {
        {CmdGetUnitInfo, 500},     {CmdOpenSection, 5000},     {CmdWriteBlock, 5000},
        {CmdGetSectionHeader, 500}, {CmdReadBlock, 500},        {CmdStartFwDownload, 5000},
        {CmdStartAppUpdate, 500},  {CmdAppBlock, 5000},        {CmdEndAppUpdate, 500},
    };
    for (auto [command, ms] : table)
        EXPECT_EQ(commandReadTimeout(command), ms) << int{command};
}

// Zero is accepted silently. 0xFFF4 is skipped with no message. 0xFFF1 to 0xFFF7 other than 0xFFF4
// fail with their own error box. Any other nonzero status, such as 0x0001, 0xFFF0 or 0xFFF8, fails
// without a message.
TEST(CheckReply, StatusCodesGiveTheirResultAndMessage)
{
    struct Case {
        std::uint16_t status;
        ReplyCheck result;
        std::string message; // empty: none shown
    };
    const Case cases[] = {
        {0x0000, ReplyCheck::Accepted, ""},
        {0xFFF1, ReplyCheck::Failed, "Packet Error!  Invalid Command!"},
        {0xFFF2, ReplyCheck::Failed, "Packet Error!  Write Failed!"},
        {0xFFF3, ReplyCheck::Failed, "Packet Error!  Invalid Configuration!"},
        {0xFFF4, ReplyCheck::Skipped, ""},
        {0xFFF5, ReplyCheck::Failed, "Packet Error!  Error in Receive Data!"},
        {0xFFF6, ReplyCheck::Failed, "Packet Error!  Block Sequence Error!"},
        {0xFFF7, ReplyCheck::Failed, "Packet Error!  Wrong Mode!"},
        {0x0001, ReplyCheck::Failed, ""},
        {0xFFF0, ReplyCheck::Failed, ""},
        {0xFFF8, ReplyCheck::Failed, ""},
    };
    for (const Case& c : cases) {
        FakePrompter p;
        EXPECT_EQ(CheckReply(reply(CmdWriteBlock | 0x80, c.status), CmdWriteBlock, p), c.result) << c.status;
        if (c.message.empty())
            EXPECT_TRUE(p.shown.empty()) << c.status;
        else
            EXPECT_EQ(p.shown, (std::vector<Shown>{{c.message, "Error", Icon::Error}})) << c.status;
    }
}

TEST(CheckReply, ChecksumAndEchoAreCheckedBeforeTheStatus)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::string message;
    };
    // The status 0xFFF1 would show "Invalid Command". Since the checksum message appears instead,
    // the checksum is tested before the status.
    std::vector<std::uint8_t> badSum = reply(CmdGetUnitInfo | 0x80, 0xFFF1, {1, 2, 3});
    ++badSum.back();
    // This 20-byte reply lacks the 0x80 echo bit, and byte 19, the checksum's high byte, is
    // changed too. Only the checksum message appears, so the checksum is checked before the echo.
    std::vector<std::uint8_t> badSumAndEcho = reply(CmdGetUnitInfo, 0);
    ++badSumAndEcho[19];
    // The length word claims 40 payload bytes, but only 30 bytes of frame remain.
    std::vector<std::uint8_t> truncated = reply(CmdGetUnitInfo | 0x80, 0, std::vector<std::uint8_t>(40));
    truncated.resize(30);
    const Case cases[] = {
        {"wrong checksum", badSum, "Packet Error!  Invalid CheckSum"},
        {"wrong checksum and echo", badSumAndEcho, "Packet Error!  Invalid CheckSum"},
        {"shorter than its length", truncated, "Packet Error!  Invalid CheckSum"},
        {"echo without the top bit", reply(CmdGetUnitInfo, 0), "Packet Error!  Invalid Response"},
        {"echo of another command", reply(CmdReadBlock | 0x80, 0xFFF1), "Packet Error!  Invalid Response"},
        {"empty", {}, "Packet Error!  Invalid CheckSum"},
    };
    for (const Case& c : cases) {
        FakePrompter p;
        EXPECT_EQ(CheckReply(c.bytes, CmdGetUnitInfo, p), ReplyCheck::Failed) << c.what;
        EXPECT_EQ(p.shown, (std::vector<Shown>{{c.message, "Error", Icon::Error}})) << c.what;
    }
}

// The 20 framing bytes plus 0x8000 - 20 payload bytes fill the 0x8000-byte buffer exactly. A reply
// as long as the whole receive buffer is still read and accepted.
TEST(CheckReply, AcceptsAReplyAtTheStartOfTheReceiveBuffer)
{
    std::vector<std::uint8_t> rx(0x8000, 0xEE);
    std::vector<std::uint8_t> r = reply(CmdReadBlock | 0x80, 0, std::vector<std::uint8_t>(0x8000 - 20, 0x11));
    std::copy(r.begin(), r.end(), rx.begin());
    FakePrompter p;
    EXPECT_EQ(CheckReply(rx, CmdReadBlock, p), ReplyCheck::Accepted);
    EXPECT_TRUE(p.shown.empty());
}

} // namespace
