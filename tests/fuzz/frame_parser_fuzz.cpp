// libFuzzer target: any bytes as the line into the simulated unit's receiver.
// The first byte sets the receiver's cap, the second how the rest is cut into
// pieces; whatever the pieces, the same frames must come out, each whole, with
// a good checksum and within the cap, and no more than the cap ever buffered.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "frame_parser.h"

namespace {

void expect(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    // Small caps reach the dropping of oversized frames with short inputs.
    const std::size_t cap = data[0] < 0xF0 ? std::size_t(data[0]) + 1 : sv::FrameMaxSize;
    const std::size_t step = data[1] == 0 ? size : data[1];
    const sv::CBytes line(data + 2, size - 2);

    sv::sim::FrameParser whole(cap);
    const auto frames = whole.feed(line);
    for (const auto& f : frames)
        expect(f.size() <= whole.cap() && sv::frameChecksumOk(f) && sv::frameSize(f) == f.size());
    expect(whole.buffered() < whole.cap());

    sv::sim::FrameParser pieces(cap);
    std::vector<std::vector<std::uint8_t>> again;
    for (std::size_t at = 0; at < line.size(); at += step) {
        for (auto& f : pieces.feed(line.subspan(at, std::min(step, line.size() - at))))
            again.push_back(std::move(f));
        expect(pieces.buffered() < pieces.cap());
    }
    expect(again == frames);
    expect(pieces.buffered() == whole.buffered() && pieces.droppedBytes() == whole.droppedBytes() &&
           pieces.badChecksums() == whole.badChecksums());

    // After a reset nothing partial is left.
    pieces.reset();
    expect(pieces.buffered() == 0);
    return 0;
}
