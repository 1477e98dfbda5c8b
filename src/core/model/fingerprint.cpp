/*
 * Hashes the bytes each send would write, in address order, with SHA-256 and keeps the first 8 hex
 * digits in upper case, so a project's image and sections read back from a unit give comparable
 * strings.
 */
#include "model/fingerprint.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "common/sha256.h"

namespace sv {

std::string sectionsFingerprint(std::span<const CBytes> sectionsInAddressOrder)
{
    Sha256 h;
    for (const CBytes s : sectionsInAddressOrder)
        h.update(s);
    std::string hex = hexDigest(h.finish()).substr(0, 8);
    std::transform(hex.begin(), hex.end(), hex.begin(),
                   [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
    return hex;
}

std::string ConfigurationFingerprint(CBytes image, std::span<const ImageSection> sections)
{
    // The hash depends on the order of the sections, so a copy is sorted by address and the table
    // may be passed in any order.
    std::vector<ImageSection> ordered(sections.begin(), sections.end());
    std::sort(ordered.begin(), ordered.end(),
              [](const ImageSection& a, const ImageSection& b) { return a.address < b.address; });
    std::vector<CBytes> sent;
    sent.reserve(ordered.size());
    for (const ImageSection& s : ordered)
        sent.push_back(sentSection(image, s));
    return sectionsFingerprint(sent);
}

} // namespace sv
