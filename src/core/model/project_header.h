#pragma once
// The 16-byte header every project file starts with, whatever its kind. The
// main window reads it first and chooses the window for the kind from it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bytes.h"
#include "common/result.h"

namespace sv {

namespace ProjectKind {
inline constexpr std::uint16_t RfNetwork = 0x4701;
inline constexpr std::uint16_t ProfibusBridge = 0x4702;
inline constexpr std::uint16_t StandardDE = 0x4703;
inline constexpr std::uint16_t StandardDP = 0x4704;
inline constexpr std::uint16_t StandardEP = 0x4705;
} // namespace ProjectKind

bool isStandardKind(std::uint16_t kind);
// "D/E", "D/P", "E/P", "RF", "Profibus Bridge"; empty for an unknown kind.
std::string_view projectKindName(std::uint16_t kind);
std::optional<std::uint16_t> standardKindFromName(std::string_view name);

inline constexpr std::uint16_t ProjectSignature = 0x47F7;
inline constexpr std::uint16_t ProjectVersion = 104;
inline constexpr std::size_t ProjectHeaderSize = 16;

struct ProjectHeader {
    std::uint16_t kind = 0;
    std::uint16_t version = ProjectVersion;
    std::uint16_t signature = ProjectSignature;
    std::array<char, 8> versionText{};
    std::uint16_t editorNumber = 0;

    std::array<std::uint8_t, ProjectHeaderSize> toBytes() const;
    static ProjectHeader fromBytes(CBytes b); // b holds at least 16 bytes
    std::string versionString() const;
};

// The digits of a product version text in order, dots skipped, at most five,
// up to the first other character: "1.01.15" gives 10115.
std::uint16_t EditorNumber(std::string_view productVersion);
std::string_view productVersion();   // set once in the build
std::uint16_t thisEditorNumber();
ProjectHeader makeProjectHeader(std::uint16_t kind, std::uint16_t editorNumber = thisEditorNumber());

// The header of a whole file. Fewer than 16 bytes or a wrong signature:
// "Invalid Project File!" (the detail says which). The kind and version are for the kind's reader to judge.
Result<ProjectHeader> ReadProjectHeader(CBytes file);

} // namespace sv
