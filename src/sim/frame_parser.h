#pragma once
// The simulated unit's receiver: takes the byte stream from the line in any
// pieces and gives back whole request frames.

#include <cstdint>
#include <vector>

#include "link/frames.h"
#include "model/bytes.h"

namespace sv::sim {

class FrameParser {
public:
    // `cap`: the largest frame taken, and so the most bytes ever buffered.
    explicit FrameParser(std::size_t cap = FrameMaxSize);

    // Appends `bytes` and returns the frames completed by them, in order.
    // Bytes before a sync byte are dropped; a sync byte whose frame would exceed
    // the cap or whose checksum is wrong is dropped, and the search for the
    // next sync byte starts right after it.
    std::vector<std::vector<std::uint8_t>> feed(CBytes bytes);

    // Forgets a partial frame (the line was idle too long for it to be one).
    void reset();

    std::size_t buffered() const { return buf_.size() - start_; }
    std::size_t cap() const { return cap_; }
    std::uint64_t droppedBytes() const { return dropped_; }
    std::uint64_t badChecksums() const { return badChecksums_; }

private:
    void scan(std::vector<std::vector<std::uint8_t>>& out);
    void drop(std::size_t n);

    std::size_t cap_;
    std::vector<std::uint8_t> buf_;
    std::size_t start_ = 0; // first unconsumed byte of buf_
    std::uint64_t dropped_ = 0;
    std::uint64_t badChecksums_ = 0;
};

} // namespace sv::sim
