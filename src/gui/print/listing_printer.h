#pragma once
// Puts the printed data map listing on paper: the core computes the pages
// (datamap/page_layout.h) against the printer's own font sizes, and this only
// draws each placed text. Uses QtGui alone, so svcfg prints to PDF without
// widgets; the window hands it a QPrinter, svcfg a QPdfWriter.

#include <QFont>
#include <QFontMetricsF>

#include <map>
#include <string_view>

#include "datamap/page_layout.h"
#include "rf/rf_listing.h"

class QPaintDevice;
class QPagedPaintDevice;

// Sizes of the listing's font on one device, in its pixels.
class ListingFontMetrics final : public sv::FontMetrics {
public:
    explicit ListingFontMetrics(const QPaintDevice* device, QFont family = listingFont());

    double textWidth(std::string_view text, double pointSize) const override;
    double lineHeight(double pointSize) const override;
    double ascent(double pointSize) const;
    QFont font(double pointSize, bool underline = false) const;

    // The family printed listings use.
    static QFont listingFont();

private:
    const QFontMetricsF& metrics(double pointSize) const;

    const QPaintDevice* device_;
    QFont family_;
    mutable std::map<double, QFontMetricsF> cache_;
};

// The whole sheet in device pixels with the listing's margins. The painter of
// DrawListingPages works in the same sheet coordinates.
sv::PageGeometry ListingPageGeometry(const QPagedPaintDevice& device);

// Draws a computed layout page by page. False when the device cannot be
// painted on (no printer, a file that cannot be written) or a page cannot be
// started; what was drawn before stays with the device.
bool DrawListingPages(const sv::PageLayout& layout, QPagedPaintDevice& device, const ListingFontMetrics& metrics);

// Without any font a PDF comes out with empty pages and nobody is told.
bool ListingFontsAvailable();

// Lays the listing out for the device and draws it; false as DrawListingPages,
// or when no font is installed.
bool PrintListing(const sv::StandardListing& listing, const sv::PrintHeading& heading, QPagedPaintDevice& device);

// The same for the listing of an RF network.
bool PrintRfListing(const sv::RfListing& listing, const sv::PrintHeading& heading, QPagedPaintDevice& device);

// Project texts are 8-bit, taken as the editor's windows take them.
QString ListingText(std::string_view text);
