/*
 * Builds, parses and checks application-mode frames. BuildFrame writes the header fields
 * little-endian at the FrameOff offsets, copies the payload and appends FrameChecksum. The readers
 * (frameLength, framePayload, frameFields, FrameChecksum) accept short buffers and return zero or
 * a shortened view instead of reading past the end. CheckReply runs frameChecksumOk, then the
 * echoed command, then the status, and only reports through the prompter; the caller acts on the
 * ReplyCheck.
 */
#include "link/frames.h"

#include <algorithm>

namespace sv {

std::string_view replyStatusMessage(std::uint16_t status)
{
    switch (status) {
    case StatusInvalidCommand: return "Packet Error!  Invalid Command!";
    case StatusWriteFailed: return "Packet Error!  Write Failed!";
    case StatusInvalidConfiguration: return "Packet Error!  Invalid Configuration!";
    case StatusReceiveError: return "Packet Error!  Error in Receive Data!";
    case StatusSequenceError: return "Packet Error!  Block Sequence Error!";
    case StatusWrongMode: return "Packet Error!  Wrong Mode!";
    default: return {};
    }
}

// The write, open, download and application-block commands wait 5000 ms. Every other command,
// including an unknown code, waits 500 ms.
int commandReadTimeout(std::uint8_t command)
{
    switch (command) {
    case CmdOpenSection:
    case CmdWriteBlock:
    case CmdStartFwDownload:
    case CmdAppBlock:
        return 5000;
    case CmdGetUnitInfo:
    case CmdGetSectionHeader:
    case CmdReadBlock:
    case CmdStartAppUpdate:
    case CmdEndAppUpdate:
    default:
        return 500;
    }
}

std::uint32_t frameLength(CBytes frame)
{
    // The length field occupies bytes 1..4, so a buffer shorter than 5 bytes has no length and
    // reads as 0.
    return frame.size() < FrameOff::Length + 4 ? 0 : le32(frame, FrameOff::Length);
}

std::uint64_t frameSize(CBytes frame)
{
    // Widening before adding 20 keeps a length near 0xFFFFFFFF from wrapping.
    return std::uint64_t{frameLength(frame)} + FrameOverhead;
}

CBytes framePayload(CBytes frame)
{
    if (frame.size() <= FrameOff::Payload)
        return {};
    std::size_t room = frame.size() - FrameOff::Payload;
    // The payload is the smaller of the declared length and the bytes actually present. For
    // example, a 25-byte buffer declaring L = 100 yields 7 payload bytes.
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(frameLength(frame), room));
    return frame.subspan(FrameOff::Payload, n);
}

std::uint16_t FrameChecksum(CBytes frame)
{
    if (frame.size() <= FrameOff::Command)
        return 0;
    // The sum runs from the command byte up to 18 + L, exclusive, clipped to the buffer. For L = 2
    // it covers bytes 5..19, and the checksum itself sits at 20..21 outside the sum.
    std::uint64_t end = std::min<std::uint64_t>(std::uint64_t{FrameHeaderSize} + frameLength(frame), frame.size());
    return sum16(frame.subspan(FrameOff::Command, static_cast<std::size_t>(end) - FrameOff::Command));
}

bool frameChecksumOk(CBytes frame)
{
    // Requiring all 20 + L bytes is what keeps the le16 read at 18 + L inside the buffer.
    if (frame.size() < FrameOverhead || frameSize(frame) > frame.size())
        return false;
    std::size_t at = FrameHeaderSize + frameLength(frame);
    return le16(frame, at) == FrameChecksum(frame);
}

std::vector<std::uint8_t> BuildFrame(const FrameFields& f, CBytes payload)
{
    std::vector<std::uint8_t> frame(FrameOverhead + payload.size());
    Bytes b(frame);
    b[FrameOff::Sync] = FrameSync;
    putLe32(b, FrameOff::Length, static_cast<std::uint32_t>(payload.size()));
    b[FrameOff::Command] = f.command;
    putLe16(b, FrameOff::Status, f.status);
    putLe16(b, FrameOff::Address, f.address);
    putLe32(b, FrameOff::BlockSize, f.blockSize);
    putLe16(b, FrameOff::BlockIndex, f.blockIndex);
    putLe16(b, FrameOff::BlockCount, f.blockCount);
    std::copy(payload.begin(), payload.end(), frame.begin() + FrameOff::Payload);
    // The checksum is computed last because it covers every header field and the payload. Its own
    // two bytes lie outside the summed range, so their zero contents do not matter.
    putLe16(b, FrameHeaderSize + payload.size(), FrameChecksum(frame));
    return frame;
}

FrameFields frameFields(CBytes frame)
{
    FrameFields f;
    if (frame.size() < FrameHeaderSize)
        return f;
    f.command = frame[FrameOff::Command];
    f.status = le16(frame, FrameOff::Status);
    f.address = le16(frame, FrameOff::Address);
    f.blockSize = le32(frame, FrameOff::BlockSize);
    f.blockIndex = le16(frame, FrameOff::BlockIndex);
    f.blockCount = le16(frame, FrameOff::BlockCount);
    return f;
}

ReplyCheck CheckReply(CBytes reply, std::uint8_t sentCommand, Prompter& prompter)
{
    if (!frameChecksumOk(reply)) {
        errorMessage(prompter, InvalidCheckSumText);
        return ReplyCheck::Failed;
    }
    FrameFields f = frameFields(reply);
    // The reply must echo the sent command with the top bit set, e.g. 0x05 is answered by 0x85.
    if (f.command != static_cast<std::uint8_t>(sentCommand | ReplyBit)) {
        errorMessage(prompter, InvalidResponseText);
        return ReplyCheck::Failed;
    }
    if (f.status == StatusAccepted)
        return ReplyCheck::Accepted;
    if (f.status == StatusNotTaken)
        return ReplyCheck::Skipped;
    // A status without a message, i.e. an unknown code, fails without showing anything.
    std::string_view text = replyStatusMessage(f.status);
    if (!text.empty())
        errorMessage(prompter, text);
    return ReplyCheck::Failed;
}

} // namespace sv
