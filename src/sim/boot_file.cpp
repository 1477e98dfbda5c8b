/*
 * Writes and reads the boot loader file header, and makes whole test boot files. The header is the
 * magic, then body size and body CRC as little-endian 32-bit words at offsets 4 and 8. Decoding
 * refuses a wrong length, a wrong magic, an empty body or one over MaxBootBodySize. makeBootFile
 * fills the body from a fixed seed, so equal sizes give equal bytes.
 */
#include "boot_file.h"

#include <algorithm>

#include "app_file.h"
#include "link/frames.h"

namespace sv::sim {

std::vector<std::uint8_t> encodeBootHeader(const BootHeader& h)
{
    std::vector<std::uint8_t> out(BootHeaderSize, 0);
    std::copy(std::begin(BootMagic), std::end(BootMagic), out.begin());
    putLe32(out, 4, h.bodySize);
    putLe32(out, 8, h.bodyCrc);
    return out;
}

std::optional<BootHeader> decodeBootHeader(CBytes b)
{
    if (b.size() != BootHeaderSize || !std::equal(std::begin(BootMagic), std::end(BootMagic), b.begin()))
        return std::nullopt;
    BootHeader h{le32(b, 4), le32(b, 8)};
    if (h.bodySize == 0 || h.bodySize > MaxBootBodySize)
        return std::nullopt;
    return h;
}

std::vector<std::uint8_t> makeBootFile(std::size_t fileSize)
{
    // A fileSize of 12 or less still gives a one-byte body, so the header never announces zero,
    // which decodeBootHeader would refuse.
    const std::size_t n = fileSize > BootHeaderSize ? fileSize - BootHeaderSize : 1;
    std::vector<std::uint8_t> body(n);
    std::uint32_t x = 0x2545F491u;
    for (auto& b : body) {
        x = x * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(x >> 23);
    }
    // Bytes that look like traffic: a unit information request and a probe.
    const std::vector<std::uint8_t> frame = BuildFrame(FrameFields{CmdGetUnitInfo, 0, 0, 0, 0, 0});
    constexpr std::uint8_t probe[] = {'!', 'D', 'L', '\n'};
    if (n >= 64 + sizeof probe) {
        std::copy(frame.begin(), frame.end(), body.begin() + 16);
        std::copy(std::begin(probe), std::end(probe), body.begin() + 64);
    }
    std::vector<std::uint8_t> file = encodeBootHeader({static_cast<std::uint32_t>(n), crc32(body)});
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

} // namespace sv::sim
