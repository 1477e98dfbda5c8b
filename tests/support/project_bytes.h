#pragma once
// Builds project files byte by byte from the documented layout, without the
// editor's own writer, so the reader is checked against the layout itself.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace sv::test {

class FileBytes {
public:
    std::vector<std::uint8_t> b;

    FileBytes& u8(unsigned v) { b.push_back(static_cast<std::uint8_t>(v)); return *this; }
    FileBytes& u16(unsigned v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
    FileBytes& i32(std::int32_t v)
    {
        auto u = static_cast<std::uint32_t>(v);
        return u16(u & 0xFFFF).u16(u >> 16);
    }
    FileBytes& raw(const std::vector<std::uint8_t>& v) { b.insert(b.end(), v.begin(), v.end()); return *this; }
    FileBytes& zeros(std::size_t n) { b.insert(b.end(), n, 0); return *this; }
    FileBytes& text(const std::string& s, std::size_t width)
    {
        for (std::size_t i = 0; i < width; ++i)
            u8(i < s.size() ? static_cast<unsigned char>(s[i]) : 0);
        return *this;
    }
    FileBytes& header(unsigned kind, unsigned version = 104, unsigned signature = 0x47F7, unsigned editor = 10400)
    {
        u16(kind).u16(version).u16(signature).text("Vr01.04", 8).u16(editor);
        return *this;
    }
};

// A block of `len` bytes with the given fields set; length, version, id and checksum filled in.
struct Field {
    std::size_t off;
    int width; // 1, 2 or 4
    std::uint32_t value;
};

inline void setField(std::vector<std::uint8_t>& blk, const Field& f)
{
    for (int i = 0; i < f.width; ++i)
        blk[f.off + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(f.value >> (8 * i));
}

inline void sealBlock(std::vector<std::uint8_t>& blk, unsigned blockId)
{
    std::size_t len = blk.size();
    blk[0] = len & 0xFF;
    blk[1] = (len >> 8) & 0xFF;
    blk[4] = 104;
    blk[5] = 0;
    blk[len - 2] = blockId & 0xFF;
    blk[len - 1] = (blockId >> 8) & 0xFF;
    unsigned sum = 0;
    for (std::size_t i = 4; i < len; ++i)
        sum = (sum + blk[i]) & 0xFFFF;
    blk[2] = sum & 0xFF;
    blk[3] = (sum >> 8) & 0xFF;
}

inline std::vector<std::uint8_t> portBlock(unsigned code, std::initializer_list<Field> fields, unsigned blockId,
                                           unsigned recordSize = 430)
{
    std::vector<std::uint8_t> blk(512, 0);
    setField(blk, {6, 2, code});
    setField(blk, {40, 2, recordSize});
    if (code != 0)
        setField(blk, {42, 2, code});
    for (const Field& f : fields)
        setField(blk, f);
    sealBlock(blk, blockId);
    return blk;
}

// A data map block with n entries; each entry gets its source and destination codes.
inline std::vector<std::uint8_t> dataMapBlock(std::size_t n, std::initializer_list<Field> fields = {})
{
    std::vector<std::uint8_t> blk(398 + 64 * n, 0);
    setField(blk, {392, 2, 64});
    setField(blk, {394, 2, static_cast<std::uint32_t>(n)});
    for (const Field& f : fields)
        setField(blk, f);
    sealBlock(blk, 0xB011);
    return blk;
}

} // namespace sv::test
