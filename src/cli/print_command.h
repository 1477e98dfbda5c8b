#pragma once
// svcfg listing: the data map listing of a standard project, as text or as the
// printed pages in a PDF file.

#include <filesystem>

#include "common/prompter.h"

namespace svcfg {

// Opens the project as the editor does (the data map derived anew). Without
// `pdf` prints the display listing to stdout; with it writes the listing's pages
// there, replacing the file only once every page was written. Needs a QGuiApplication.
int runListing(const std::filesystem::path& file, const std::filesystem::path& pdf, bool dazarud,
             sv::Prompter& prompter);

} // namespace svcfg
