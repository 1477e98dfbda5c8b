// The simulated unit's push parser: any split of the stream gives the same
// frames, wrong sync bytes and false frames are skipped, and the buffer never
// grows past its cap.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "frame_parser.h"
#include "link/frames.h"

using namespace sv;
using namespace sv::sim;

namespace {

using Frame = std::vector<std::uint8_t>;

// Builds a frame with the given command and payload size. The payload bytes follow seed + 13·i
// modulo 256, and every other header field is the same for all frames.
Frame frameWith(std::uint8_t command, std::size_t payloadSize, std::uint8_t seed)
{
    Frame payload(payloadSize);
    for (std::size_t i = 0; i < payloadSize; ++i)
        payload[i] = static_cast<std::uint8_t>(seed + i * 13); // includes 0xBA now and then
    return BuildFrame({command, 0, 0x9011, 8192, 1, 2}, payload);
}

void append(Frame& to, const Frame& from) { to.insert(to.end(), from.begin(), from.end()); }

// Feeds the stream in pieces of piece bytes, with the last piece possibly shorter, and gathers the
// frames in the order they come out.
std::vector<Frame> feedInPieces(FrameParser& parser, const Frame& stream, std::size_t piece)
{
    std::vector<Frame> out;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
        auto got = parser.feed(CBytes(stream).subspan(at, std::min(piece, stream.size() - at)));
        out.insert(out.end(), got.begin(), got.end());
    }
    return out;
}

TEST(FrameParser, AnySplitOfTheStreamGivesTheSameFrames)
{
    const std::vector<Frame> frames = {frameWith(CmdGetUnitInfo, 0, 0), frameWith(CmdWriteBlock, 37, 5),
                                       frameWith(CmdWriteBlock, 300, 0xB0)};
    // Three junk bytes lead the stream and a zero sits between the second and third frames, so the
    // parser must skip both.
    Frame stream = {0x00, 0x11, 0x47};
    append(stream, frames[0]);
    append(stream, frames[1]);
    stream.push_back(0x00);
    append(stream, frames[2]);

    // Every split, including an empty first or second feed, must give the three frames and leave
    // nothing buffered.
    for (std::size_t split = 0; split <= stream.size(); ++split) {
        FrameParser parser;
        auto a = parser.feed(CBytes(stream).first(split));
        auto b = parser.feed(CBytes(stream).subspan(split));
        a.insert(a.end(), b.begin(), b.end());
        ASSERT_EQ(a, frames) << "split at " << split;
        EXPECT_EQ(parser.buffered(), 0u);
    }
    // An empty-payload frame is 64 − 44 = 20 bytes, so piece sizes 19, 20 and 21 cut right around
    // the first frame's end.
    for (std::size_t piece : {1u, 2u, 3u, 7u, 19u, 20u, 21u, 64u}) {
        FrameParser parser;
        EXPECT_EQ(feedInPieces(parser, stream, piece), frames) << "pieces of " << piece;
    }
}

TEST(FrameParser, SkipsWrongSyncBytesAndFalseFrames)
{
    Frame good = frameWith(CmdReadBlock, 10, 1);
    // Incrementing the last byte spoils this frame, which the case below labels the wrong
    // checksum.
    Frame badSum = frameWith(CmdReadBlock, 10, 2);
    ++badSum.back();
    Frame badSync = frameWith(CmdReadBlock, 10, 3);
    badSync[0] = 0xBB;
    // A stray sync byte whose "length" swallows the start of the good frame.
    Frame falseStart = {0xBA, 0x04, 0x00, 0x00, 0x00};

    struct Case {
        const char* what;
        Frame before;
    };
    const Case cases[] = {{"wrong checksum", badSum}, {"wrong sync byte", badSync}, {"false sync", falseStart}};
    // Each bad lead-in is followed by the good frame and fed one byte at a time. Only the good
    // frame may come out, and some bytes must be counted as dropped.
    for (const Case& c : cases) {
        Frame stream = c.before;
        append(stream, good);
        FrameParser parser;
        EXPECT_EQ(feedInPieces(parser, stream, 1), std::vector<Frame>{good}) << c.what;
        EXPECT_GT(parser.droppedBytes(), 0u) << c.what;
    }
}

TEST(FrameParser, NeverBuffersMoreThanItsCap)
{
    // With a 64-byte cap, exact fills the buffer and tooBig is one byte over. tooBig must be
    // skipped without losing the frames that follow it.
    FrameParser parser(64);
    Frame exact = frameWith(CmdWriteBlock, 44, 9); // 64 bytes
    Frame tooBig = frameWith(CmdWriteBlock, 45, 9);
    Frame small = frameWith(CmdGetUnitInfo, 0, 0);
    Frame stream = tooBig;
    append(stream, exact);
    append(stream, small);
    EXPECT_EQ(feedInPieces(parser, stream, 1000), (std::vector<Frame>{exact, small}));

    // Sync bytes announcing frames that would fit, but never complete.
    Frame flood;
    // The flood is 120000 bytes made of six-byte pieces that each start with the sync byte. Fed in
    // 333-byte chunks, the buffer must never exceed the cap.
    for (int i = 0; i < 20000; ++i)
        append(flood, {0xBA, 0x20, 0x00, 0x00, 0x00, 0x01});
    for (std::size_t at = 0; at < flood.size(); at += 333) {
        parser.feed(CBytes(flood).subspan(at, std::min<std::size_t>(333, flood.size() - at)));
        ASSERT_LE(parser.buffered(), parser.cap());
    }
    // Reset drops whatever partial data the flood left, so a clean frame afterwards parses on its
    // own.
    parser.reset();
    EXPECT_EQ(parser.feed(small), std::vector<Frame>{small});

    FrameParser full; // the link's limit
    // The payload is FrameMaxSize − FrameOverhead, so the default parser must accept a frame at
    // the largest size, given in 4096-byte pieces.
    Frame largest = frameWith(CmdWriteBlock, FrameMaxSize - FrameOverhead, 4);
    EXPECT_EQ(feedInPieces(full, largest, 4096), std::vector<Frame>{largest});
}

TEST(FrameParser, ResetForgetsAPartialFrame)
{
    Frame good = frameWith(CmdReadBlock, 10, 1);
    FrameParser parser;
    // The first 12 bytes stay buffered as a partial frame. After reset, the whole frame fed anew
    // comes out exactly once.
    parser.feed(CBytes(good).first(12));
    EXPECT_EQ(parser.buffered(), 12u);
    parser.reset();
    EXPECT_EQ(parser.feed(good), std::vector<Frame>{good});
}

} // namespace
