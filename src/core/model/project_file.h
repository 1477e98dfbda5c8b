#pragma once
// Project files: the 16-byte header every kind starts with, and the standard
// bridge project (three blocks and the sections 0x8A34, 0x8A35, 0x8A36).

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "common/prompter.h"
#include "bytes.h"
#include "standard_image.h"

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

inline constexpr std::uint16_t TagDeviceList = 0x8A34;
inline constexpr std::uint16_t TagDevice = 0x8A35;
inline constexpr std::uint16_t TagDescriptors = 0x8A36;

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

// Reads a whole project file. Returns false when it cannot be opened or read.
bool readProjectFile(const std::filesystem::path& path, std::vector<std::uint8_t>& out);

// Fewer than 16 bytes or a wrong signature: "Invalid Project File!".
std::optional<ProjectHeader> ReadProjectHeader(CBytes file, Prompter& prompter);

struct StandardProject {
    StandardConfig config;
    std::uint16_t kind = ProjectKind::StandardDE;
    ProjectHeader header; // as read from the file
};

// `file` is the whole file; reading starts after the header. 0 on success, -1
// after the failure was reported (the image then holds the reference copy again).
int LoadStandardProject(CBytes file, const ProjectHeader& header, StandardProject& project, Prompter& prompter);

// The bytes of the project file; builds the image first.
std::vector<std::uint8_t> SerializeStandardProject(StandardProject& project,
                                                   std::uint16_t editorNumber = thisEditorNumber());

// Writes through a temporary file in the same folder that replaces the old file
// only when everything was written. 0 on success, -1 after the failure was reported.
int SaveStandardProject(const std::filesystem::path& path, StandardProject& project, Prompter& prompter,
                        std::uint16_t editorNumber = thisEditorNumber());

// What a failed write reports; shared by every project kind.
enum class WriteFailure { None, Create, Write, Replace };
WriteFailure writeFileReplacing(const std::filesystem::path& path, CBytes data);
void reportWriteFailure(WriteFailure f, Prompter& prompter);

} // namespace sv
