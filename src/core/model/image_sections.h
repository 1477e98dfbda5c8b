#pragma once
// The sections of every configuration image: the address a section is sent
// and read under (also the block id it ends with), where it lies in the image
// and how many bytes it may hold. The transfer engine, the unit checks, svcfg
// and the simulated unit all walk these tables; no other place spells them out.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "model/bytes.h"

namespace sv {

struct ImageSection {
    std::uint16_t address;
    std::size_t offset; // in the image
    std::size_t room;   // the longest block the section may hold
};

namespace SectionAddress {
inline constexpr std::uint16_t StandardPort1 = 0x8011;
inline constexpr std::uint16_t StandardPort2 = 0x9011;
inline constexpr std::uint16_t StandardDataMap = 0xB011;
inline constexpr std::uint16_t RfUnitHeader = 0x8001;
inline constexpr std::uint16_t RfStation = 0x9001;
inline constexpr std::uint16_t RfRemoteTable = 0xA001;
inline constexpr std::uint16_t RfDataMap = 0xB001;
} // namespace SectionAddress

// A standard bridge: two port blocks and the data map block.
inline constexpr std::array<ImageSection, 3> StandardSections{{
    {SectionAddress::StandardPort1, 0, 512},
    {SectionAddress::StandardPort2, 512, 512},
    {SectionAddress::StandardDataMap, 1024, 61838},
}};

// An RF unit: a base has all four, a remote the first two. The receive image of
// Get Configuration has this layout whichever unit answers.
inline constexpr std::array<ImageSection, 4> RfSections{{
    {SectionAddress::RfUnitHeader, 0, 256},
    {SectionAddress::RfStation, 256, 512},
    {SectionAddress::RfRemoteTable, 768, 49436},
    {SectionAddress::RfDataMap, 50204, 61838},
}};
inline constexpr std::size_t RfRemoteSectionCount = 2;

enum class ImageKind { Standard, RfBase, RfRemote };

constexpr std::span<const ImageSection> imageSections(ImageKind kind)
{
    switch (kind) {
    case ImageKind::Standard: return StandardSections;
    case ImageKind::RfBase: return RfSections;
    case ImageKind::RfRemote: return std::span<const ImageSection>(RfSections).first(RfRemoteSectionCount);
    }
    return {};
}

// Bytes from the first section's offset to the last section's room end.
constexpr std::size_t imageSize(ImageKind kind)
{
    const auto s = imageSections(kind);
    return s.back().offset + s.back().room;
}

// The longest room of any section: enough for one section read back.
constexpr std::size_t largestSectionRoom()
{
    std::size_t n = 0;
    for (const ImageSection& s : StandardSections)
        n = s.room > n ? s.room : n;
    for (const ImageSection& s : RfSections)
        n = s.room > n ? s.room : n;
    return n;
}

constexpr std::optional<ImageSection> findSection(ImageKind kind, std::uint16_t address)
{
    for (const ImageSection& s : imageSections(kind))
        if (s.address == address)
            return s;
    return std::nullopt;
}

// The sections lie back to back, each inside the image.
constexpr bool sectionsAdjoin(std::span<const ImageSection> s)
{
    for (std::size_t i = 1; i < s.size(); ++i)
        if (s[i].offset != s[i - 1].offset + s[i - 1].room)
            return false;
    return !s.empty() && s.front().offset == 0;
}
static_assert(sectionsAdjoin(StandardSections) && sectionsAdjoin(RfSections));

// The bytes of `section` a send writes: as many as the section's length word
// says, cut at the image's end.
inline CBytes sentSection(CBytes image, const ImageSection& section)
{
    if (section.offset + 2 > image.size())
        return {};
    const std::size_t n = std::min<std::size_t>(le16(image, section.offset), image.size() - section.offset);
    return image.subspan(section.offset, n);
}

} // namespace sv
