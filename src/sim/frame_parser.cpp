/*
 * Reassembles request frames from a byte stream that arrives in arbitrary pieces. feed appends
 * input to a buffer that never grows past the cap, one slice at a time. After each slice, scan
 * resynchronises on the sync byte, checks the announced size and checksum, and copies out whole
 * frames. start_ marks where the unconsumed bytes begin, so consumed bytes are erased once per
 * slice rather than once per frame.
 */
#include "frame_parser.h"

#include <algorithm>

namespace sv::sim {

FrameParser::FrameParser(std::size_t cap) : cap_(std::max(cap, FrameOverhead))
{
    buf_.reserve(cap_);
}

void FrameParser::reset()
{
    dropped_ += buffered();
    buf_.clear();
    start_ = 0;
}

void FrameParser::drop(std::size_t n)
{
    start_ += n;
    dropped_ += n;
}

std::vector<std::vector<std::uint8_t>> FrameParser::feed(CBytes bytes)
{
    std::vector<std::vector<std::uint8_t>> out;
    while (!bytes.empty()) {
        // Compact, then take no more than the cap allows; scan() always leaves
        // less than a frame's worth, so there is room for at least one byte.
        if (start_ > 0) {
            buf_.erase(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(start_));
            start_ = 0;
        }
        std::size_t n = std::min(cap_ - buf_.size(), bytes.size());
        buf_.insert(buf_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        bytes = bytes.subspan(n);
        scan(out);
    }
    return out;
}

void FrameParser::scan(std::vector<std::vector<std::uint8_t>>& out)
{
    for (;;) {
        auto first = buf_.begin() + static_cast<std::ptrdiff_t>(start_);
        auto sync = std::find(first, buf_.end(), FrameSync);
        drop(static_cast<std::size_t>(sync - first));
        CBytes rest = CBytes(buf_).subspan(start_);
        if (rest.size() < FrameOff::Command)
            return; // the length is not complete yet
        // A frame announcing more than the cap could never fit in the buffer; dropping only its
        // sync byte lets a real frame that starts inside the rejected bytes still be found.
        if (frameSize(rest) > cap_) {
            drop(1);
            continue;
        }
        std::size_t size = static_cast<std::size_t>(frameSize(rest));
        if (rest.size() < size)
            return;
        CBytes frame = rest.first(size);
        if (!frameChecksumOk(frame)) {
            ++badChecksums_;
            drop(1);
            continue;
        }
        out.emplace_back(frame.begin(), frame.end());
        start_ += size;
    }
}

} // namespace sv::sim
