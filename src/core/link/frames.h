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

// The read time-out of a command's reply header, in ms.
int commandReadTimeout(std::uint8_t command);

struct FrameFields {
    std::uint8_t command = 0;
    std::uint16_t status = 0;
    std::uint16_t address = 0;
    std::uint32_t blockSize = 0;
    std::uint16_t blockIndex = 0;
    std::uint16_t blockCount = 0;
};

// Checksum of a frame whose header (with its length) is in `frame`.
std::uint16_t FrameChecksum(CBytes frame);
// A complete frame: header, payload, checksum.
std::vector<std::uint8_t> BuildFrame(const FrameFields& fields, CBytes payload = {});
// The header fields of a frame (at least 18 bytes).
FrameFields frameFields(CBytes frame);
std::uint32_t frameLength(CBytes frame); // L

enum class ReplyCheck { Accepted, Skipped /* status 0xFFF4: go on without the reply */, Failed };
// The generic reply check for the sent command: checksum, echoed command, status.
// Shows the message of a failure through the prompter.
ReplyCheck CheckReply(CBytes reply, std::uint8_t sentCommand, Prompter& prompter);

} // namespace sv
