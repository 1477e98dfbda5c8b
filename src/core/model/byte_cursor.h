#pragma once
// Cursors over the bytes of a file. The reader checks every read against what
// is left, so a short or damaged file can only make a read fail, never reach
// past its end; a failed read leaves the position where it was.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "bytes.h"

namespace sv {

class ByteReader {
public:
    explicit ByteReader(CBytes data, std::size_t pos = 0) : data_(data), pos_(std::min(pos, data.size())) {}

    std::size_t position() const { return pos_; }
    std::size_t remaining() const { return data_.size() - pos_; }

    // Fills `out` completely or not at all.
    bool read(Bytes out)
    {
        if (remaining() < out.size())
            return false;
        std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(pos_), out.size(), out.begin());
        pos_ += out.size();
        return true;
    }
    bool u8(std::uint8_t& v) { return read(Bytes(&v, 1)); }
    bool u16(std::uint16_t& v)
    {
        std::uint8_t b[2];
        if (!read(b))
            return false;
        v = le16(b, 0);
        return true;
    }
    bool u32(std::uint32_t& v)
    {
        std::uint8_t b[4];
        if (!read(b))
            return false;
        v = le32(b, 0);
        return true;
    }
    bool i32(std::int32_t& v)
    {
        std::uint32_t u = 0;
        if (!u32(u))
            return false;
        v = static_cast<std::int32_t>(u);
        return true;
    }
    // Takes the next two bytes when they are `tag`; otherwise (another tag, or
    // the end of the data) the position stays where it was.
    bool tag(std::uint16_t tag)
    {
        if (remaining() < 2 || le16(data_, pos_) != tag)
            return false;
        pos_ += 2;
        return true;
    }

private:
    CBytes data_;
    std::size_t pos_;
};

class ByteWriter {
public:
    void bytes(CBytes b) { out_.insert(out_.end(), b.begin(), b.end()); }
    void u8(std::uint8_t v) { out_.push_back(v); }
    void u16(std::uint16_t v)
    {
        std::uint8_t b[2];
        putLe16(b, 0, v);
        bytes(b);
    }
    void u32(std::uint32_t v)
    {
        std::uint8_t b[4];
        putLe32(b, 0, v);
        bytes(b);
    }
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }

    std::size_t size() const { return out_.size(); }
    CBytes written() const { return out_; }
    std::vector<std::uint8_t> take() { return std::move(out_); }

private:
    std::vector<std::uint8_t> out_;
};

} // namespace sv
