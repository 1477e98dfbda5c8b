#pragma once
// The reader of a Profibus slave's GSD file (the device description text of the
// public Profibus GSD standard), as far as a proxy port needs it: identity and
// limits, modules with their configuration and parameter bytes, the common
// parameter bytes, the parameter definitions and their text lists.
//
// It reads a fixed subset of keywords, line by line, in two passes over the
// same text: the first counts and checks, the second stores. Whatever it does
// not read or refuses is listed, line by line, by lintGsdText().

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace sv {

// Data types of a parameter definition (the value stored in GsdPrmDef::type).
namespace GsdType {
inline constexpr std::uint8_t Unsigned8 = 1;
inline constexpr std::uint8_t Unsigned16 = 2;
inline constexpr std::uint8_t Unsigned32 = 3;
inline constexpr std::uint8_t Signed8 = 4;
inline constexpr std::uint8_t Signed16 = 5;
inline constexpr std::uint8_t Signed32 = 6;
inline constexpr std::uint8_t Bit = 7;
inline constexpr std::uint8_t BitArea = 8;
} // namespace GsdType

inline constexpr std::size_t GsdMaxConfigBytes = 244;   // of one module
inline constexpr std::size_t GsdMaxTexts = 512;         // over the whole file
inline constexpr std::size_t GsdMaxCommonRefs = 256;
inline constexpr std::uint8_t GsdMaxModules = 64;       // the proxy's module slots
inline constexpr std::size_t GsdCommonPrmRoom = 160;    // parameter bytes of the proxy record

// A definition that describes the value at `offset` of the common bytes or of
// one module's bytes.
struct GsdPrmRef {
    std::uint8_t offset = 0;
    std::int16_t number = 0;
    bool operator==(const GsdPrmRef&) const = default;
};

struct GsdPrmTextEntry {
    std::int16_t list = 0; // the number of its PrmText block
    std::int32_t value = 0;
    std::string text;      // Latin-1, 1 to 32 characters
    bool operator==(const GsdPrmTextEntry&) const = default;
};

struct GsdPrmDef {
    std::int16_t number = 0;
    std::string name;      // at most 33 characters; empty for a "[n]" name
    std::uint8_t type = 0; // GsdType
    std::uint8_t firstBit = 0;
    std::uint8_t lastBit = 0;
    std::int32_t defaultValue = 0;
    std::int32_t minValue = 0; // 0 and 0 when the file gives no range
    std::int32_t maxValue = 0;
    std::int16_t textRef = -1; // PrmText list, -1 when none
    bool operator==(const GsdPrmDef&) const = default;
};

// A module holds offsets and counts into the description's three pools.
struct GsdModuleDef {
    std::string name;            // at most 33 characters
    std::uint16_t reference = 0; // 0 when the file gives none
    std::uint32_t cfgOffset = 0;
    std::uint8_t cfgLen = 0;     // 1 to 244
    std::uint32_t prmOffset = 0;
    std::uint8_t prmLen = 0;
    std::uint32_t refOffset = 0;
    std::uint32_t refCount = 0;
    bool operator==(const GsdModuleDef&) const = default;
};

struct GsdDescription {
    std::string modelName; // Latin-1, at most 32 characters
    std::uint8_t protocolIdent = 255;
    std::uint8_t stationType = 255;
    std::uint8_t gsdRevision = 0;
    // Goes into the ident field of the proxy record; none when the file gives none.
    std::optional<std::uint16_t> identNumber;
    std::uint16_t baudMask = 0; // bit n = BaudCode n supported
    bool modularStation = false;
    std::uint8_t maxModules = GsdMaxModules;
    std::uint8_t maxInputLen = 0;
    std::uint8_t maxOutputLen = 0;
    std::uint16_t maxDataLen = 0;
    std::uint8_t commonPrmLen = 0;
    std::array<std::uint8_t, 256> commonPrm{};
    std::vector<GsdPrmRef> commonRefs;
    std::vector<GsdModuleDef> modules;
    std::vector<std::uint8_t> cfgPool;
    std::vector<std::uint8_t> prmPool;
    std::vector<GsdPrmRef> refPool;
    std::vector<GsdPrmTextEntry> texts;
    std::vector<GsdPrmDef> prmDefs;

    std::span<const std::uint8_t> commonBytes() const { return {commonPrm.data(), commonPrmLen}; }
    std::span<const std::uint8_t> cfgBytes(const GsdModuleDef& m) const
    {
        return std::span<const std::uint8_t>(cfgPool).subspan(m.cfgOffset, m.cfgLen);
    }
    std::span<const std::uint8_t> prmBytes(const GsdModuleDef& m) const
    {
        return std::span<const std::uint8_t>(prmPool).subspan(m.prmOffset, m.prmLen);
    }
    std::span<const GsdPrmRef> refs(const GsdModuleDef& m) const
    {
        return std::span<const GsdPrmRef>(refPool).subspan(m.refOffset, m.refCount);
    }
};

// What reading gave: the description once the second pass ran (a file refused
// for its DPV1 lines has one too), and the messages the user is shown, in order,
// each in its own box (caption "Error", error icon). Not a Result: one file can
// give several messages.
struct GsdReading {
    std::optional<GsdDescription> description;
    std::vector<LoadError> errors;

    bool ok() const { return errors.empty() && description.has_value(); }
    explicit operator bool() const { return ok(); }
};

GsdReading ReadGsdFile(const std::filesystem::path& path);
// The file's bytes, each one Latin-1 character.
GsdReading readGsdText(std::string_view text);

// The whole file; "Error Opening File" when it cannot be opened or read.
Result<std::string> loadGsdFile(const std::filesystem::path& path);

// One line the reader did not read, or refused, and why.
struct GsdLineNote {
    std::size_t line = 0; // from 1
    std::string text;     // the line as in the file, without its line end
    std::string why;
};

struct GsdLint {
    GsdReading reading;
    std::vector<GsdLineNote> notes; // in line order; blank and comment lines are not listed
};

GsdLint lintGsdText(std::string_view text);

} // namespace sv
