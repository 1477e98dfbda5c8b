#pragma once
// svcfg commands of RF network projects: regenerating the data map from the
// control nodes' device lists, and the RF data map listing.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "common/prompter.h"
#include "model/project_header.h"

namespace svcfg {

// Opens the RF project, regenerates its data map from the device lists as
// loaded and saves it to `out` (which may be `in`). The Profibus capacity and
// entry limit notes go to the prompter.
int runRegenerate(const std::filesystem::path& in, const std::filesystem::path& out, sv::Prompter& prompter);

// The listing of an RF project whose bytes and header `listing` has read: the
// display text (the data map as stored) on stdout, or the printed pages in
// `pdf`. Needs a QGuiApplication for a PDF.
int runRfListing(const std::vector<std::uint8_t>& bytes, const sv::ProjectHeader& header,
                 const std::filesystem::path& file, const std::filesystem::path& pdf, bool dazarud,
                 sv::Prompter& prompter);

} // namespace svcfg
