#pragma once
// svcfg listing: the data map listing of a standard or RF project, as text or
// as the printed pages in a PDF file.

#include <filesystem>
#include <functional>
#include <string_view>

#include "common/prompter.h"

class QPagedPaintDevice;

namespace svcfg {

inline constexpr std::string_view NoFontsText =
    "No fonts are installed, so the listing cannot be printed (install fonts-dejavu-core)";

// A standard project with nothing to list. The editor's texts point at its
// window's buttons; svcfg says what the project lacks.
inline constexpr std::string_view NoDataMapText =
    "This project has no data map: no port is set up to produce one.";
inline constexpr std::string_view EmptyDataMapText =
    "This project has no data map yet: its ports produce one, but no device or transfer is set up.";

// Writes the pages `print` draws into the PDF file `pdf` titled `title`,
// replacing the file only once every page was written. Reports a failure.
int writeListingPdf(const std::filesystem::path& pdf, std::string_view title,
                    const std::function<bool(QPagedPaintDevice&)>& print, sv::Prompter& prompter);

// Opens the project as the editor does (the data map derived anew). Without
// `pdf` prints the display listing to stdout; with it writes the listing's pages
// there, replacing the file only once every page was written. Needs a QGuiApplication.
int runListing(const std::filesystem::path& file, const std::filesystem::path& pdf, bool dazarud,
             sv::Prompter& prompter);

} // namespace svcfg
