#pragma once
// The printed form of a data map listing as pages of placed texts. The layout
// is computed against FontMetrics, so where pages break is decided here and
// tested without a printer; the window only draws what it is given.

#include <string>
#include <string_view>
#include <vector>

#include "standard_listing.h"

namespace sv {

// Sizes of the printer's font, in the units of the page (device pixels or points).
struct FontMetrics {
    virtual ~FontMetrics() = default;
    virtual double textWidth(std::string_view text, double pointSize) const = 0;
    virtual double lineHeight(double pointSize) const = 0;
};

struct PageGeometry {
    double width = 0;
    double height = 0;
    double topMargin = 0;
    double bottomMargin = 0;
    double leftMargin() const { return width * 3 / 34; }
    double rightMargin() const { return leftMargin(); }
    // Top and bottom margins of half an inch on a letter page, in proportion.
    static PageGeometry withMargins(double width, double height) { return {width, height, height / 22, height / 22}; }
};

namespace ListingPoints {
inline constexpr double Title = 16;   // the editor's name and version on page 1
inline constexpr double Project = 12; // file name, description, date; port headings
inline constexpr double Group = 10;   // group headings; the page-break measure; continuation heading
inline constexpr double Line = 8;     // table headings and lines
} // namespace ListingPoints

struct PlacedText {
    std::string text;
    double x = 0; // left edge
    double y = 0; // top of the line
    double width = 0;
    double height = 0;
    double pointSize = 0;
    bool underline = false;
    bool operator==(const PlacedText&) const = default;
};

struct LayoutPage {
    std::vector<PlacedText> texts;
};

// What page 1 and the continuation headings say besides the listing.
struct PrintHeading {
    std::string fileName;
    std::string description;
    std::string date;    // today's date as printed
    std::string version; // the program's product version
    bool dazarud = false; // the brand setting selects the "Dazarud" texts
};

// Fills the heading from the listing's source, the product version and today's date.
PrintHeading MakePrintHeading(const ListingSource& source, bool dazarud);
// Today's date as the listing prints it ("mm/dd/yyyy").
std::string TodayText();

// "SondreVale Configuration Editor - <file>" (the print job's title).
std::string PrintDocumentTitle(std::string_view fileName, bool dazarud);

struct PageLayout {
    std::string documentTitle;
    std::vector<LayoutPage> pages;
};

// Both ports of the listing: page 1 heading, each port's heading and groups;
// a new page with the continuation heading when the next group has fewer than
// four group-font lines left, or the next line less than one.
PageLayout LayoutDataMapPages(const StandardListing& listing, const PrintHeading& heading, const PageGeometry& page,
                              const FontMetrics& metrics);

} // namespace sv
