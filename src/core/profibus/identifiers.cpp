/*
 * Counts the input and output data that Profibus DP configuration identifier bytes describe, in
 * two ways: DecodeIdentifiers gives exact byte and word counts per direction, and ProxyWordsOf
 * gives words as the proxy's data map counts them. Both walk the bytes one identifier at a time. A
 * general identifier takes one byte; a special one takes one byte plus its length bytes and
 * manufacturer bytes. Both refuse bytes whose last identifier runs past the end.
 */
#include "profibus/identifiers.h"

namespace sv {

std::optional<IdentifierCounts> DecodeIdentifiers(std::span<const std::uint8_t> cfg)
{
    IdentifierCounts c;
    std::size_t at = 0;
    while (at < cfg.size()) {
        const std::uint8_t id = cfg[at];
        // Bits 4 and 5 pick the direction, and either one set makes a general identifier: 0x31 is
        // 2 bytes of input and 2 of output, 0x63 is 4 output words.
        if ((id & 0x30) != 0) {
            // General identifier: one byte, its length in bits 0..3.
            const std::uint32_t len = (id & 0x0Fu) + 1;
            const bool words = (id & 0x40) != 0;
            if ((id & 0x20) != 0)
                (words ? c.outputWords : c.outputBytes) += len;
            if ((id & 0x10) != 0)
                (words ? c.inputWords : c.inputBytes) += len;
            ++at;
            continue;
        }
        // Special identifier: length bytes (output first), then manufacturer bytes.
        std::size_t next = at + 1;
        auto lengthByte = [&](std::uint32_t& bytes, std::uint32_t& words) {
            if (next >= cfg.size())
                return false;
            const std::uint8_t e = cfg[next++];
            ((e & 0x40) != 0 ? words : bytes) += (e & 0x3Fu) + 1;
            return true;
        };
        if ((id & 0x80) != 0 && !lengthByte(c.outputBytes, c.outputWords))
            return std::nullopt;
        if ((id & 0x40) != 0 && !lengthByte(c.inputBytes, c.inputWords))
            return std::nullopt;
        // A 0x00 byte has neither length nor manufacturer bytes, so it is passed over as one byte
        // that adds nothing.
        next += id & 0x0Fu;
        if (next > cfg.size())
            return std::nullopt;
        at = next;
    }
    return c;
}

namespace {

// Without the word bit, a length field of n+1 bytes counts as (n>>1)+1 words: 0x05 (6 bytes) gives
// 3 words, 0x45 gives 6 words.
std::uint32_t lengthByteWords(std::uint8_t e) { return (e & 0x40) != 0 ? (e & 0x3Fu) + 1 : ((e >> 1) & 0x1Fu) + 1; }

} // namespace

std::optional<ProxyWords> ProxyWordsOf(std::span<const std::uint8_t> cfg)
{
    const std::size_t n = cfg.size();
    if (n == 0)
        return std::nullopt;
    // A length byte past the last identifier byte reads as 0; the walk then overruns and is refused.
    auto at = [&](std::size_t i) -> std::uint8_t { return i < n ? cfg[i] : 0; };
    ProxyWords w;
    std::size_t used = 0;
    while (used < n) {
        const std::uint8_t c = at(used);
        if ((c & 0x30) != 0) {
            // 0x13 (4 input bytes) counts ((3>>1)&7)+1 = 2 input words; 0x53 counts 4 input words.
            const std::uint32_t words = (c & 0x40) != 0 ? (c & 0x0Fu) + 1 : ((c >> 1) & 7u) + 1;
            if ((c & 0x20) != 0)
                w.output += words;
            if ((c & 0x10) != 0)
                w.input += words;
            used += 1;
        } else {
            std::size_t lengths = 0;
            if ((c & 0x80) != 0)
                w.output += lengthByteWords(at(used + 1 + lengths++));
            if ((c & 0x40) != 0)
                w.input += lengthByteWords(at(used + 1 + lengths++));
            used += 1 + lengths + (c & 0x0Fu);
        }
    }
    // The loop stops once used reaches or passes n, and passing n means the last identifier was
    // cut short.
    if (used > n)
        return std::nullopt;
    return w;
}

} // namespace sv
