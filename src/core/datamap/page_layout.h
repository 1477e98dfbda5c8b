#pragma once
// The printed form of a data map listing as pages of placed texts. The layout
// is computed against FontMetrics, so where pages break is decided here and
// tested without a printer; the window only draws what it is given.

#include <functional>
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
    double pixelsPerPoint = 1; // the device's vertical resolution / 72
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

// Places texts on the pages of a layout from the top down; every printed
// listing builds its pages with it. `lineHeight` gives the height of a line of
// a point size (at least 1).
class PageWriter {
public:
    PageWriter(PageLayout& layout, const PageGeometry& page, const FontMetrics& metrics,
               std::function<double(double)> lineHeight);

    void newPage(); // continues at the top margin
    void place(std::string text, double x, double points, bool underline = false);
    // `width` instead of the text's width: an underline across a column.
    void placeSized(std::string text, double x, double width, double points, bool underline);
    void centred(std::string text, double points);
    void rightAligned(std::string text, double right, double points);
    void advance(double points) { y_ += lineHeight(points); }
    void skip(double height) { y_ += height; }
    void moveTo(double y) { y_ = y; }

    double lineHeight(double points) const;
    double textWidth(std::string_view text, double points) const { return metrics_.textWidth(text, points); }
    double y() const { return y_; }
    double roomLeft() const { return page_.height - page_.bottomMargin - y_; }
    std::size_t pageCount() const { return layout_.pages.size(); }
    const PageGeometry& page() const { return page_; }

private:
    PageLayout& layout_;
    const PageGeometry& page_;
    const FontMetrics& metrics_;
    std::function<double(double)> lineHeight_;
    double y_ = 0;
};

// Both ports of the listing: page 1 heading, each port's heading and groups;
// a new page with the continuation heading when the next group has fewer than
// four group-font lines left, or the next line less than one.
PageLayout LayoutDataMapPages(const StandardListing& listing, const PrintHeading& heading, const PageGeometry& page,
                              const FontMetrics& metrics);

} // namespace sv
