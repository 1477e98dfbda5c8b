#pragma once
// Application firmware files ("sv_se.dnl", "sv_rf.dnl") as the simulated unit
// takes them: a 2-byte version, a 24-byte descriptor sent with
// CmdStartAppUpdate, and the image sent in 8192-byte blocks.
//
// Descriptor (our own layout; the editor sends it unchanged):
//   0  4 bytes  magic "SVAP"
//   4  u16      application version (the same as file offset 0)
//   6  byte     unit family the application is for (0x01 RF, 0x02 standard)
//   7  byte     0
//   8  u32      image size in bytes
//  12  u32      CRC-32 (IEEE) of the image
//  16  8 bytes  0

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/bytes.h"

namespace sv::sim {

inline constexpr std::size_t AppVersionSize = 2;
inline constexpr std::size_t AppDescriptorSize = 24;
inline constexpr std::size_t AppImageOffset = AppVersionSize + AppDescriptorSize; // 26
inline constexpr std::size_t AppBlockSize = 8192;

struct AppDescriptor {
    std::uint16_t version = 0;
    std::uint8_t family = 0;
    std::uint32_t imageSize = 0;
    std::uint32_t imageCrc = 0;
    bool operator==(const AppDescriptor&) const = default;
};

// CRC-32 (IEEE 802.3) of `image`.
std::uint32_t crc32(CBytes image);
// The same, over bytes that come in pieces.
class Crc32 {
public:
    void add(CBytes bytes);
    std::uint32_t value() const { return ~state_; }

private:
    std::uint32_t state_ = 0xFFFFFFFFu;
};
std::vector<std::uint8_t> encodeDescriptor(const AppDescriptor& d);
// Empty when the bytes are not a descriptor of ours.
std::optional<AppDescriptor> decodeDescriptor(CBytes bytes);
// Blocks of an image: rounded up.
std::size_t appBlockCount(std::size_t imageSize);

// A whole application file with an image of `imageSize` deterministic bytes.
std::vector<std::uint8_t> makeAppFile(std::uint16_t version, std::uint8_t family, std::size_t imageSize);

// "sv_se.dnl" for the standard family, "sv_rf.dnl" for every other.
std::string appFileNameFor(std::uint8_t family);

} // namespace sv::sim
