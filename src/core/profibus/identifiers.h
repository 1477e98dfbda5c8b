#pragma once
// Profibus DP configuration identifier bytes: how many input and output bytes
// and words a module (or a whole slave) exchanges.

#include <cstdint>
#include <optional>
#include <span>

namespace sv {

// Inputs and outputs as the master sees them: inputs are what the slave sends.
struct IdentifierCounts {
    std::uint32_t outputBytes = 0;
    std::uint32_t outputWords = 0;
    std::uint32_t inputBytes = 0;
    std::uint32_t inputWords = 0;

    std::uint32_t inputSize() const { return inputBytes + 2 * inputWords; }
    std::uint32_t outputSize() const { return outputBytes + 2 * outputWords; }
    std::uint32_t size() const { return inputSize() + outputSize(); }
    bool operator==(const IdentifierCounts&) const = default;
};

// A module's identifiers decoded by the DP identifier format (general and
// special identifiers, length bytes in bytes or words). nullopt when an
// identifier runs past the bytes: such a module is never offered.
std::optional<IdentifierCounts> DecodeIdentifiers(std::span<const std::uint8_t> cfg);

// Input and output words of a proxy unit's identifier bytes as the RF data
// map counts them for the proxy's "Profi Module" (a general identifier's
// length counts words only when its word bit is set, otherwise half the
// length field plus one; a length byte likewise). nullopt when there are no
// bytes or the identifiers do not end exactly at the last byte.
struct ProxyWords {
    std::uint32_t input = 0;
    std::uint32_t output = 0;
};
std::optional<ProxyWords> ProxyWordsOf(std::span<const std::uint8_t> cfg);

} // namespace sv
