#pragma once
// The configuration fingerprint: the first 8 hexadecimal digits (upper case)
// of the SHA-256 of the sections exactly as a send writes them, in address
// order. Equal fingerprints mean the unit runs exactly this project, so the
// same function serves a project's image and the sections read back from a unit.

#include <span>
#include <string>

#include "model/bytes.h"
#include "model/image_sections.h"

namespace sv {

// The fingerprint of `image` sent as `sections` (the table of its kind).
std::string ConfigurationFingerprint(CBytes image, std::span<const ImageSection> sections);

// The fingerprint of sections as a unit holds them, given in address order.
std::string sectionsFingerprint(std::span<const CBytes> sectionsInAddressOrder);

} // namespace sv
