#pragma once
// SHA-256 over bytes, fed in pieces of any size. Used for the configuration
// fingerprint; the core takes no outside library for it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace sv {

class Sha256 {
public:
    using Digest = std::array<std::uint8_t, 32>;

    Sha256();
    void update(std::span<const std::uint8_t> bytes);
    // The digest of everything updated so far; the object is spent afterwards.
    Digest finish();

    static Digest of(std::span<const std::uint8_t> bytes);

private:
    void compress(const std::uint8_t* block);

    std::array<std::uint32_t, 8> state_;
    std::array<std::uint8_t, 64> buffer_{};
    std::size_t buffered_ = 0;
    std::uint64_t length_ = 0; // bytes
};

// Lower case, two digits a byte.
std::string hexDigest(const Sha256::Digest& digest);

} // namespace sv
