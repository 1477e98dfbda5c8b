/*
 * Measures and paints printed listings on a paged Qt device. PrintListing and PrintRfListing first
 * require at least one installed font family. They then build one ListingFontMetrics bound to the
 * device and give it, with the sheet geometry, to the core layout. The same metrics go to
 * DrawListingPages, so the widths the layout measured are the widths that get painted.
 */
#include "print/listing_printer.h"

#include <QFontDatabase>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPen>
#include <QStringList>

#include <algorithm>
#include <utility>

ListingFontMetrics::ListingFontMetrics(const QPaintDevice* device, QFont family)
    : device_(device), family_(std::move(family))
{
}

QFont ListingFontMetrics::listingFont()
{
    QFont f;
    f.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    f.setStyleHint(QFont::SansSerif);
    // No ligatures: "Configuration" stays searchable in a PDF.
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

QFont ListingFontMetrics::font(double pointSize, bool underline) const
{
    QFont f = family_;
    // A size of zero or below becomes 1 point, so the font never gets a size it cannot take.
    f.setPointSizeF(pointSize > 0 ? pointSize : 1);
    f.setUnderline(underline);
    return f;
}

const QFontMetricsF& ListingFontMetrics::metrics(double pointSize) const
{
    // One QFontMetricsF per distinct point size, built once for this device. A std::map keeps its
    // nodes in place on later inserts, so the returned reference stays valid while the object
    // lives.
    auto it = cache_.find(pointSize);
    if (it == cache_.end())
        it = cache_.emplace(pointSize, QFontMetricsF(font(pointSize), device_)).first;
    return it->second;
}

double ListingFontMetrics::textWidth(std::string_view text, double pointSize) const
{
    return metrics(pointSize).horizontalAdvance(ListingText(text));
}

double ListingFontMetrics::lineHeight(double pointSize) const { return metrics(pointSize).lineSpacing(); }

double ListingFontMetrics::ascent(double pointSize) const { return metrics(pointSize).ascent(); }

QString ListingText(std::string_view text)
{
    // Decoded with the system's local 8-bit encoding. Measuring in textWidth and drawing in
    // DrawListingPages both go through here, so both see the same characters.
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

namespace {

// The horizontal logical DPI is the resolution for both pixel rectangles, the full sheet and the
// paint rect, so their coordinates agree.
int resolution(const QPagedPaintDevice& device) { return device.logicalDpiX(); }

} // namespace

sv::PageGeometry ListingPageGeometry(const QPagedPaintDevice& device)
{
    // The whole sheet, ignoring the device's own margins; withMargins then applies the listing's
    // margins to it.
    const QRect sheet = device.pageLayout().fullRectPixels(resolution(device));
    sv::PageGeometry g = sv::PageGeometry::withMargins(sheet.width(), sheet.height());
    // Points to pixels from the vertical DPI, e.g. 600 dpi gives 600 / 72 ≈ 8.33 pixels per point.
    g.pixelsPerPoint = device.logicalDpiY() / 72.0;
    return g;
}

bool DrawListingPages(const sv::PageLayout& layout, QPagedPaintDevice& device, const ListingFontMetrics& metrics)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    for (std::size_t page = 0; page < layout.pages.size(); ++page) {
        // The first page exists once begin succeeds, so newPage runs only between pages. On
        // failure the painter is ended before returning.
        if (page > 0 && !device.newPage()) {
            painter.end();
            return false;
        }
        // The painter starts at the corner of the printable area; the layout
        // measures from the corner of the sheet.
        painter.resetTransform();
        // Shifting by minus the printable corner maps sheet coordinates to it, e.g. with the
        // printable area at (50, 60), a text placed at (50, 60) lands on the painter's origin.
        painter.translate(-device.pageLayout().paintRectPixels(resolution(device)).topLeft());
        for (const sv::PlacedText& t : layout.pages[page].texts) {
            if (t.text.empty())
                continue;
            const QFont font = metrics.font(t.pointSize, t.underline);
            painter.setFont(font);
            // The layout gives the top of the line, drawText wants the baseline: y 100 with an
            // ascent of 40 draws at 140.
            const double baseline = t.y + metrics.ascent(t.pointSize);
            painter.drawText(QPointF(t.x, baseline), ListingText(t.text));
            // A heading underlined across its whole column, beyond its text.
            if (t.underline && t.width > metrics.textWidth(t.text, t.pointSize) + 0.5) {
                const QFontMetricsF fm(font, &device);
                const double y = baseline + fm.underlinePos();
                painter.save();
                // The pen keeps its colour but is at least 1 pixel thick, so a thin underline does
                // not vanish.
                painter.setPen(QPen(painter.pen().color(), std::max(fm.lineWidth(), 1.0)));
                painter.drawLine(QPointF(t.x, y), QPointF(t.x + t.width, y));
                painter.restore();
            }
        }
    }
    // The result of end tells whether the painting finished on the device.
    return painter.end();
}

bool ListingFontsAvailable() { return !QFontDatabase::families().isEmpty(); }

bool PrintListing(const sv::StandardListing& listing, const sv::PrintHeading& heading, QPagedPaintDevice& device)
{
    if (!ListingFontsAvailable())
        return false;
    // Built on the target device, so the layout measures in the same pixels the drawing uses.
    const ListingFontMetrics metrics(&device);
    const sv::PageLayout layout = sv::LayoutDataMapPages(listing, heading, ListingPageGeometry(device), metrics);
    return DrawListingPages(layout, device, metrics);
}

bool PrintRfListing(const sv::RfListing& listing, const sv::PrintHeading& heading, QPagedPaintDevice& device)
{
    if (!ListingFontsAvailable())
        return false;
    const ListingFontMetrics metrics(&device);
    const sv::PageLayout layout = sv::LayoutRfDataMapPages(listing, heading, ListingPageGeometry(device), metrics);
    return DrawListingPages(layout, device, metrics);
}
