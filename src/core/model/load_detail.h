#pragma once
// The details of a refused project file, worded alike for every kind: which
// block or record, what it holds against what it may hold, and at which byte.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/format.h"

namespace sv {

inline std::string atByte(std::size_t pos) { return format(" (at byte 0x%04zX)", pos); }

// "port block 2 has length 600, expected 512 (at byte 0x0214)"; a range when the block may be shorter.
inline std::string blockLengthDetail(std::string_view block, std::size_t length, std::size_t least,
                                     std::size_t most, std::size_t pos)
{
    const std::string expected = least == most ? format("%zu", most) : format("%zu to %zu", least, most);
    return format("%s has length %zu, expected %s", std::string(block).c_str(), length, expected.c_str()) +
           atByte(pos);
}

// The file ends where a block's length or its bytes should be.
inline std::string blockCutDetail(std::string_view block, std::size_t have, std::size_t length, std::size_t pos)
{
    if (length == 0)
        return format("the file ends before %s", std::string(block).c_str()) + atByte(pos);
    return format("the file ends inside %s: %zu of its %zu bytes", std::string(block).c_str(), have, length) +
           atByte(pos);
}

inline std::string checksumDetail(std::string_view block, std::uint16_t stored, std::uint16_t computed,
                                  std::size_t pos)
{
    return format("%s has checksum 0x%04X, its bytes sum to 0x%04X", std::string(block).c_str(), unsigned{stored},
                  unsigned{computed}) +
           atByte(pos);
}

inline std::string versionDetail(std::uint16_t version, std::uint16_t least, std::uint16_t most)
{
    return format("the file has version %u, this editor reads versions %u to %u", unsigned{version},
                  unsigned{least}, unsigned{most}) +
           atByte(2);
}

} // namespace sv
