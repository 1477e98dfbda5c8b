/*
 * Builds and checks the simulated unit's application files: a bitwise CRC-32, the fixed 24-byte
 * descriptor codec, block counts, and a generator of whole files with deterministic images.
 * makeAppFile computes the image CRC with crc32, encodes the descriptor with encodeDescriptor, and
 * lays out version, descriptor and image in that order.
 */
#include "app_file.h"

#include <algorithm>
#include <array>

namespace sv::sim {

namespace {
constexpr std::array<std::uint8_t, 4> Magic = {'S', 'V', 'A', 'P'};
}

void Crc32::add(CBytes bytes)
{
    std::uint32_t crc = state_;
    for (std::uint8_t b : bytes) {
        crc ^= b;
        // Reflected CRC, one bit per step: 0u - (crc & 1) is all ones when the low bit is set, so
        // the polynomial is XORed in only then.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    state_ = crc;
}

std::uint32_t crc32(CBytes image)
{
    Crc32 c;
    c.add(image);
    return c.value();
}

std::vector<std::uint8_t> encodeDescriptor(const AppDescriptor& d)
{
    std::vector<std::uint8_t> out(AppDescriptorSize, 0);
    std::copy(Magic.begin(), Magic.end(), out.begin());
    putLe16(out, 4, d.version);
    out[6] = d.family;
    putLe32(out, 8, d.imageSize);
    putLe32(out, 12, d.imageCrc);
    return out;
}

std::optional<AppDescriptor> decodeDescriptor(CBytes b)
{
    // Only the size and the magic are checked; version, family, size and CRC come back as stored,
    // and the zero padding is not examined.
    if (b.size() != AppDescriptorSize || !std::equal(Magic.begin(), Magic.end(), b.begin()))
        return std::nullopt;
    return AppDescriptor{le16(b, 4), b[6], le32(b, 8), le32(b, 12)};
}

// 8192 bytes give 1 block, 8193 give 2, and 0 give 0.
std::size_t appBlockCount(std::size_t imageSize) { return (imageSize + AppBlockSize - 1) / AppBlockSize; }

std::vector<std::uint8_t> makeAppFile(std::uint16_t version, std::uint8_t family, std::size_t imageSize)
{
    std::vector<std::uint8_t> image(imageSize);
    // A small linear congruential sequence: every file of a version is the same.
    std::uint32_t x = 0x9E3779B9u ^ version;
    for (auto& b : image) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(x >> 24);
    }
    // The descriptor's CRC covers the image alone, not the version or the descriptor.
    AppDescriptor d{version, family, static_cast<std::uint32_t>(imageSize), crc32(image)};
    std::vector<std::uint8_t> file(AppVersionSize);
    putLe16(file, 0, version);
    auto desc = encodeDescriptor(d);
    file.insert(file.end(), desc.begin(), desc.end());
    file.insert(file.end(), image.begin(), image.end());
    return file;
}

std::string appFileNameFor(std::uint8_t family) { return family == 0x02 ? "sv_se.dnl" : "sv_rf.dnl"; }

} // namespace sv::sim
