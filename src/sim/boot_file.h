#pragma once
// The boot loader file ("Sv_boot.sdb") as the simulated unit's boot ROM takes
// it. The editor sends the file raw, in 0x8000-byte chunks without replies,
// right after the boot ROM has answered the probe "!DL\n" with "G\n".
//
// Layout (our own; the editor treats the file as opaque bytes):
//   0  4 bytes  magic "SVBL"
//   4  u32      body length N (1 .. MaxBootBodySize)
//   8  u32      CRC-32 (IEEE) of the body
//  12  N bytes  body
//
// The header tells the boot ROM where the loader ends: once the magic has
// arrived, the next 8 + N bytes are loader bytes whatever they look like (the
// body may well hold 0xBA or "!DL\n"); the byte after them is the loaded boot
// loader's. A body whose CRC differs is thrown away.

#include <cstdint>
#include <optional>
#include <vector>

#include "model/bytes.h"

namespace sv::sim {

inline constexpr std::size_t BootHeaderSize = 12;
inline constexpr std::uint32_t MaxBootBodySize = 1u << 20;
inline constexpr std::size_t BootChunkSize = 0x8000;

struct BootHeader {
    std::uint32_t bodySize = 0;
    std::uint32_t bodyCrc = 0;
    bool operator==(const BootHeader&) const = default;
};

inline constexpr std::uint8_t BootMagic[4] = {'S', 'V', 'B', 'L'};

std::vector<std::uint8_t> encodeBootHeader(const BootHeader& h);
// Empty when the bytes are not a header of ours or announce no body or one over
// MaxBootBodySize.
std::optional<BootHeader> decodeBootHeader(CBytes bytes);

// A whole boot loader file of `fileSize` bytes (at least BootHeaderSize + 1).
// The body is deterministic and carries a complete request frame and a probe,
// so a receiver that looks for either inside a loader is caught.
std::vector<std::uint8_t> makeBootFile(std::size_t fileSize);

} // namespace sv::sim
