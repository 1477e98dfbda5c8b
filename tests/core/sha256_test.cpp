/*
 * Checks the Sha256 hasher against known digests, through the one-call Sha256::of and through a
 * Sha256 object fed by update() and closed by finish(). Results are compared as lowercase hex from
 * hexDigest, or directly as the values finish() and of() return.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "common/sha256.h"

namespace sv {
namespace {

// Views the string's characters as bytes without copying, so the span is valid only while those
// characters live.
std::span<const std::uint8_t> bytesOf(std::string_view s)
{
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(Sha256, StandardVectors)
{
    struct {
        std::string_view message;
        std::string_view digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        // 112 bytes: the padding needs a block of its own.
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
    };
    // The message goes into the failure text, so a mismatch names the vector that failed.
    for (const auto& c : cases)
        EXPECT_EQ(hexDigest(Sha256::of(bytesOf(c.message))), c.digest) << '"' << c.message << '"';
}

TEST(Sha256, AMillionAFedInUnevenPieces)
{
    // Pieces of 1..127 bytes cross the 64-byte blocks at every position.
    const std::vector<std::uint8_t> a(127, 'a');
    Sha256 h;
    std::size_t left = 1000000;
    // piece runs 1, 2, ..., 127 and then wraps: at 127, 127 % 127 + 1 gives 1.
    for (std::size_t piece = 1; left > 0; piece = piece % 127 + 1) {
        // The last piece is clamped to what is left, so exactly one million bytes go in.
        const std::size_t n = std::min(piece, left);
        h.update(std::span(a).first(n));
        left -= n;
    }
    EXPECT_EQ(hexDigest(h.finish()), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256, PiecesGiveTheDigestOfTheWhole)
{
    std::vector<std::uint8_t> data(300);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 7 + 3);
    const auto whole = Sha256::of(data);
    // Cuts 0 and 300 leave one update empty; the others fall just before, on and after the 64-byte
    // block edges and the 56-byte point.
    for (const std::size_t cut : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 128u, 299u, 300u}) {
        Sha256 h;
        h.update(std::span(data).first(cut));
        h.update(std::span(data).subspan(cut));
        EXPECT_EQ(h.finish(), whole) << "cut at " << cut;
    }
}

} // namespace
} // namespace sv
