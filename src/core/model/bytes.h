#pragma once
// Little-endian access to configuration blocks and the block checksum.
// Layouts are expressed as offsets into byte spans, never as packed structs:
// several fields sit on odd offsets and the bytes must not depend on the compiler.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace sv {

using Bytes = std::span<std::uint8_t>;
using CBytes = std::span<const std::uint8_t>;

inline std::uint8_t get8(CBytes b, std::size_t off) { return b[off]; }
inline void put8(Bytes b, std::size_t off, std::uint8_t v) { b[off] = v; }

inline std::uint16_t le16(CBytes b, std::size_t off)
{
    return static_cast<std::uint16_t>(b[off] | (b[off + 1] << 8));
}

inline void putLe16(Bytes b, std::size_t off, std::uint16_t v)
{
    b[off] = static_cast<std::uint8_t>(v);
    b[off + 1] = static_cast<std::uint8_t>(v >> 8);
}

inline std::uint32_t le32(CBytes b, std::size_t off)
{
    return static_cast<std::uint32_t>(b[off]) | (static_cast<std::uint32_t>(b[off + 1]) << 8) |
           (static_cast<std::uint32_t>(b[off + 2]) << 16) | (static_cast<std::uint32_t>(b[off + 3]) << 24);
}

inline void putLe32(Bytes b, std::size_t off, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[off + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline std::int32_t le32s(CBytes b, std::size_t off) { return static_cast<std::int32_t>(le32(b, off)); }

// 16-bit wrapping sum of the unsigned bytes.
inline std::uint16_t sum16(CBytes b)
{
    std::uint16_t s = 0;
    for (std::uint8_t v : b)
        s = static_cast<std::uint16_t>(s + v);
    return s;
}

// Block checksum: the sum of the bytes from offset 4 to the end of the block.
inline std::uint16_t blockChecksum(CBytes block)
{
    return block.size() <= 4 ? 0 : sum16(block.subspan(4));
}

// A NUL-terminated text field of `width` bytes; stops at the first NUL or at the end.
inline std::string getText(CBytes b, std::size_t off, std::size_t width)
{
    std::string s;
    for (std::size_t i = 0; i < width && b[off + i] != 0; ++i)
        s.push_back(static_cast<char>(b[off + i]));
    return s;
}

// Writes at most width - 1 characters and a NUL; the bytes after the NUL keep what they held.
inline void putText(Bytes b, std::size_t off, std::size_t width, std::string_view text)
{
    std::size_t n = text.size() < width - 1 ? text.size() : width - 1;
    for (std::size_t i = 0; i < n; ++i)
        b[off + i] = static_cast<std::uint8_t>(text[i]);
    b[off + n] = 0;
}

} // namespace sv
