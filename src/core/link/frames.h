#pragma once
// Frames exchanged with a unit in application mode: an 18-byte header, the
// payload and a 16-bit checksum over bytes 5 .. 17 + L.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "common/prompter.h"
#include "model/bytes.h"

namespace sv {

inline constexpr std::uint8_t FrameSync = 0xBA;
inline constexpr std::size_t FrameHeaderSize = 18;
inline constexpr std::size_t FrameOverhead = 20;
// A reply never exceeds the link's receive buffer.
inline constexpr std::size_t FrameMaxSize = 0x8000;
inline constexpr std::uint8_t ReplyBit = 0x80;

namespace FrameOff {
inline constexpr std::size_t Sync = 0;
inline constexpr std::size_t Length = 1;      // uint32
inline constexpr std::size_t Command = 5;
inline constexpr std::size_t Status = 6;      // uint16
inline constexpr std::size_t Address = 8;     // uint16
inline constexpr std::size_t BlockSize = 10;  // uint32
inline constexpr std::size_t BlockIndex = 14; // uint16
inline constexpr std::size_t BlockCount = 16; // uint16
inline constexpr std::size_t Payload = 18;
} // namespace FrameOff

enum Command : std::uint8_t {
    CmdGetUnitInfo = 0x01,
    CmdOpenSection = 0x02,
    CmdWriteBlock = 0x03,
    CmdGetSectionHeader = 0x04,
    CmdReadBlock = 0x05,
    CmdStartFwDownload = 0x70,
    CmdStartAppUpdate = 0x71,
    CmdAppBlock = 0x72,
    CmdEndAppUpdate = 0x73,
};

// Reply status codes.
inline constexpr std::uint16_t StatusAccepted = 0;
inline constexpr std::uint16_t StatusInvalidCommand = 0xFFF1;
inline constexpr std::uint16_t StatusWriteFailed = 0xFFF2;
inline constexpr std::uint16_t StatusInvalidConfiguration = 0xFFF3;
inline constexpr std::uint16_t StatusNotTaken = 0xFFF4; // the operation goes on without the reply
inline constexpr std::uint16_t StatusReceiveError = 0xFFF5;
inline constexpr std::uint16_t StatusSequenceError = 0xFFF6;
inline constexpr std::uint16_t StatusWrongMode = 0xFFF7;

inline constexpr std::string_view InvalidCheckSumText = "Packet Error!  Invalid CheckSum";
inline constexpr std::string_view InvalidResponseText = "Packet Error!  Invalid Response";
// When the buffer of a request with a payload cannot be had.
inline constexpr std::string_view OutOfMemoryText = "Error!  Out of Memory!";

// The message a reply status gives; empty for 0, 0xFFF4 and unknown codes.
std::string_view replyStatusMessage(std::uint16_t status);

// The read time-out of a command's reply header, in ms; 500 for a code
// outside the command table.
int commandReadTimeout(std::uint8_t command);

struct FrameFields {
    std::uint8_t command = 0;
    std::uint16_t status = 0;
    std::uint16_t address = 0;
    std::uint32_t blockSize = 0;
    std::uint16_t blockIndex = 0;
    std::uint16_t blockCount = 0;
    bool operator==(const FrameFields&) const = default;
};

// Checksum of a frame whose header (with its length) is in `frame`: the sum of
// bytes 5 .. 17 + L, as far as `frame` holds them.
std::uint16_t FrameChecksum(CBytes frame);
// A complete frame: header, payload, checksum. Throws std::bad_alloc when the
// buffer cannot be had; the caller shows OutOfMemoryText.
std::vector<std::uint8_t> BuildFrame(const FrameFields& fields, CBytes payload = {});
// The header fields of a frame; all zero when fewer than 18 bytes are given.
FrameFields frameFields(CBytes frame);
std::uint32_t frameLength(CBytes frame); // L; 0 when fewer than 5 bytes are given
// 20 + L, computed without overflow.
std::uint64_t frameSize(CBytes frame);
// The payload, cut to the bytes `frame` really holds.
CBytes framePayload(CBytes frame);
// `frame` holds all 20 + L bytes and the stored checksum matches.
bool frameChecksumOk(CBytes frame);

enum class ReplyCheck { Accepted, Skipped /* status 0xFFF4: go on without the reply */, Failed };
// The generic reply check for the sent command: checksum, echoed command, status.
// Shows the message of a failure through the prompter (caption "Error", error
// icon). A reply too short for its own length fails as a wrong checksum.
ReplyCheck CheckReply(CBytes reply, std::uint8_t sentCommand, Prompter& prompter);

} // namespace sv
