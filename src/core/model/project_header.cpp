/*
 * Builds, encodes and checks the 16-byte header that opens every project file, and maps kinds to
 * display names. ReadProjectHeader checks size and signature before fromBytes decodes, so
 * fromBytes gets at least 16 bytes there.
 */
#include "project_header.h"

#include <algorithm>

#include "common/format.h"

#ifndef SV_PRODUCT_VERSION
// Without a build-supplied version the text is "0.0.0", whose digits give editor number 0.
#define SV_PRODUCT_VERSION "0.0.0"
#endif

namespace sv {

bool isStandardKind(std::uint16_t kind)
{
    return kind == ProjectKind::StandardDE || kind == ProjectKind::StandardDP || kind == ProjectKind::StandardEP;
}

std::string_view projectKindName(std::uint16_t kind)
{
    switch (kind) {
    case ProjectKind::RfNetwork: return "RF";
    case ProjectKind::ProfibusBridge: return "Profibus Bridge";
    case ProjectKind::StandardDE: return "D/E";
    case ProjectKind::StandardDP: return "D/P";
    case ProjectKind::StandardEP: return "E/P";
    default: return "";
    }
}

// Only the three standard kinds are tried, so "RF", "Profibus Bridge" or an empty name give
// nothing.
std::optional<std::uint16_t> standardKindFromName(std::string_view name)
{
    for (std::uint16_t k : {ProjectKind::StandardDE, ProjectKind::StandardDP, ProjectKind::StandardEP})
        if (projectKindName(k) == name)
            return k;
    return std::nullopt;
}

std::array<std::uint8_t, ProjectHeaderSize> ProjectHeader::toBytes() const
{
    // Layout: 16-bit fields at offsets 0 (kind), 2 (version), 4 (signature) and 14 (editor
    // number), version text at 6 to 13; fromBytes reads the same offsets.
    std::array<std::uint8_t, ProjectHeaderSize> b{};
    putLe16(b, 0, kind);
    putLe16(b, 2, version);
    putLe16(b, 4, signature);
    for (std::size_t i = 0; i < 8; ++i)
        b[6 + i] = static_cast<std::uint8_t>(versionText[i]);
    putLe16(b, 14, editorNumber);
    return b;
}

ProjectHeader ProjectHeader::fromBytes(CBytes b)
{
    ProjectHeader h;
    h.kind = le16(b, 0);
    h.version = le16(b, 2);
    h.signature = le16(b, 4);
    for (std::size_t i = 0; i < 8; ++i)
        h.versionText[i] = static_cast<char>(b[6 + i]);
    h.editorNumber = le16(b, 14);
    return h;
}

std::string ProjectHeader::versionString() const
{
    return getText(CBytes(reinterpret_cast<const std::uint8_t*>(versionText.data()), versionText.size()), 0, 8);
}

std::uint16_t EditorNumber(std::string_view text)
{
    std::uint32_t n = 0;
    int digits = 0;
    // Example: "12.3.4-beta" skips the dots, takes 1, 2, 3, 4 and stops at '-', giving 1234;
    // "1234567" stops after five digits at 12345.
    for (char c : text) {
        if (c == '.')
            continue;
        if (c < '0' || c > '9' || digits == 5)
            break;
        n = n * 10 + static_cast<std::uint32_t>(c - '0');
        ++digits;
    }
    return static_cast<std::uint16_t>(n);
}

std::string_view productVersion() { return SV_PRODUCT_VERSION; }

std::uint16_t thisEditorNumber() { return EditorNumber(productVersion()); }

ProjectHeader makeProjectHeader(std::uint16_t kind, std::uint16_t editorNumber)
{
    ProjectHeader h;
    h.kind = kind;
    h.version = ProjectVersion;
    h.signature = ProjectSignature;
    // Gives "Vr01.04", seven characters; at most seven are copied, so the eighth byte stays zero.
    std::string text = format("Vr%2.2d.%2.2d", 1, 4);
    std::copy_n(text.begin(), std::min<std::size_t>(text.size(), 7), h.versionText.begin());
    h.editorNumber = editorNumber;
    return h;
}

Result<ProjectHeader> ReadProjectHeader(CBytes file)
{
    if (file.size() < ProjectHeaderSize)
        return loadError("Invalid Project File!",
                         format("the file has %zu bytes, fewer than the %zu of a project header", file.size(),
                                ProjectHeaderSize));
    // Size is checked first, so the signature read at offset 4 and fromBytes stay inside the file.
    if (le16(file, 4) != ProjectSignature)
        return loadError("Invalid Project File!", format("the signature is 0x%04X, expected 0x%04X (at byte 0x0004)",
                                                         unsigned{le16(file, 4)}, unsigned{ProjectSignature}));
    return ProjectHeader::fromBytes(file);
}

} // namespace sv
