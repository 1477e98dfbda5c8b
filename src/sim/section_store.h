#pragma once
// Sections kept in a directory, one file per section: "section-8011.bin" holds
// the section of address 8011 (hex) exactly as it arrived.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/bytes.h"
#include "unit.h"

namespace sv::sim {

std::string sectionFileName(std::uint16_t address);

// Every section-XXXX.bin in `dir`. Files that cannot be read or exceed
// MaxSectionSize are left out and named in `errors`.
SectionMap loadSections(const std::string& dir, std::vector<std::string>& errors);

// Writes through a temporary file and a rename, so a reader never sees half a section.
bool saveSection(const std::string& dir, std::uint16_t address, CBytes bytes, std::string& error);

// A whole file of at most `maxSize` bytes; empty when it cannot be read or is larger.
std::optional<std::vector<std::uint8_t>> readFile(const std::string& path, std::size_t maxSize);
bool writeFile(const std::string& path, CBytes bytes);

} // namespace sv::sim
