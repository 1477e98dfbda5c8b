/*
 * Lays out a data map listing as pages of positioned texts, measured through FontMetrics instead
 * of a printer. PageWriter keeps a vertical cursor and appends PlacedText records to the last page
 * of a PageLayout it holds by reference. Layouter drives it: first a title block on page 1, then
 * for each of the two ports a centred heading and its groups, with each line split into two
 * columns. Before each block it checks the room left, so a page break inserts a continuation
 * heading. The free functions build the print heading and the print job title.
 */
#include "page_layout.h"

#include <algorithm>
#include <ctime>
#include <utility>

#include "common/format.h"
#include "model/project_file.h"

namespace sv {

namespace {

struct BrandTexts {
    const char* title;
    const char* rfTitle; // the title is placed where this one would be centred
    const char* documentTitle;
    const char* shortName; // left of the continuation heading
};

// Picks one of two fixed text sets by the brand flag. The static objects live for the whole
// program, so texts_ can safely hold a reference to them.
const BrandTexts& brandTexts(bool dazarud)
{
    static const BrandTexts sondreVale{"SondreVale Configuration Editor", "SondreVale RF Configuration Editor",
                                       "SondreVale Configuration Editor - ", "Sondrvale"};
    static const BrandTexts dazarudTexts{"Dazarud Configuration Editor", "Dazarud RF Configuration Editor",
                                         "DazaRud Configuration Editor - ", "Dazarud"};
    return dazarud ? dazarudTexts : sondreVale;
}

class Layouter {
public:
    Layouter(const StandardListing& listing, const PrintHeading& heading, const PageGeometry& page,
             const FontMetrics& metrics)
        : listing_(listing), heading_(heading), page_(page), texts_(brandTexts(heading.dazarud)),
          w_(layout_, page, metrics, [&metrics](double points) { return std::max(metrics.lineHeight(points), 1.0); })
    {
        left_ = page_.leftMargin();
        // The second column starts halfway across the printable width. With a width of 850, each
        // margin is 850*3/34 = 75, so column2_ = 75 + 700/2 = 425.
        column2_ = left_ + (page_.width - page_.leftMargin() - page_.rightMargin()) / 2;
        // One group-font line is the unit for page breaks. A port heading or a group needs four of
        // them, and each listing line needs one.
        groupLine_ = w_.lineHeight(ListingPoints::Group);
    }

    PageLayout run()
    {
        layout_.documentTitle = PrintDocumentTitle(heading_.fileName, heading_.dazarud);
        firstPage();
        // The two ports run on in the same page sequence; the second port does not force a new
        // page.
        for (int port = 0; port < 2; ++port) {
            breakUnlessRoom(4 * groupLine_);
            w_.centred(listing_.portHeading(port), ListingPoints::Project);
            w_.advance(ListingPoints::Project);
            // Clearing fresh_ once something is placed is what allows the next check to break the
            // page again.
            fresh_ = false;
            for (const ListingGroup& g : listing_.groups(port)) {
                breakUnlessRoom(4 * groupLine_);
                groupHeading(g);
                for (const ListingLine& l : g.lines) {
                    // A group cut by a page break repeats its headings on the next page.
                    if (breakUnlessRoom(groupLine_))
                        groupHeading(g);
                    w_.place(l.reference, left_, ListingPoints::Line);
                    w_.place(l.second, column2_, ListingPoints::Line);
                    w_.advance(ListingPoints::Line);
                    fresh_ = false;
                }
                w_.advance(ListingPoints::Group);
            }
        }
        // The layout is moved out, leaving this Layouter's copy empty. LayoutDataMapPages builds a
        // new Layouter for each call.
        return std::move(layout_);
    }

private:
    void newPage()
    {
        w_.newPage();
        fresh_ = true;
    }

    void firstPage()
    {
        newPage();
        // The title is measured by the longer title text but drawn as the shorter one. Both are
        // measured at the same point size.
        const double titleX = (page_.width - w_.textWidth(texts_.rfTitle, ListingPoints::Title)) / 2;
        w_.place(texts_.title, titleX, ListingPoints::Title);
        w_.advance(ListingPoints::Title);
        w_.centred("Version " + heading_.version, ListingPoints::Title);
        w_.advance(ListingPoints::Title);
        w_.centred(heading_.fileName, ListingPoints::Project);
        w_.advance(ListingPoints::Project);
        w_.centred(heading_.description, ListingPoints::Project);
        w_.advance(ListingPoints::Project);
        w_.centred(heading_.date, ListingPoints::Project);
        w_.advance(ListingPoints::Project);
        w_.advance(ListingPoints::Group);
        fresh_ = false;
    }

    // Starts a continuation page when less than `room` is left. A page that holds
    // no port heading or line yet is never left, so every page takes at least one.
    bool breakUnlessRoom(double room)
    {
        // A break right after newPage is refused. A block taller than a page therefore runs on
        // past the bottom margin instead of producing empty pages.
        if (fresh_ || w_.roomLeft() >= room)
            return false;
        newPage();
        w_.place(texts_.shortName, left_, ListingPoints::Group);
        // The page count already includes the page just added, so the first continuation page
        // reads "Page 2".
        w_.rightAligned(format("Page %d", static_cast<int>(w_.pageCount())), page_.width - page_.rightMargin(),
                        ListingPoints::Group);
        w_.advance(ListingPoints::Group);
        // File name and date are joined by six spaces and centred as a single text.
        w_.centred(heading_.fileName + "      " + heading_.date, ListingPoints::Group);
        w_.advance(ListingPoints::Group);
        w_.place("Data Map (cont):", left_, ListingPoints::Group);
        w_.advance(ListingPoints::Group);
        return true;
    }

    // The item title and the fixed "Data Reference" caption are underlined; they head the two
    // columns that the lines fill.
    void groupHeading(const ListingGroup& g)
    {
        w_.place(g.heading, left_, ListingPoints::Group);
        w_.advance(ListingPoints::Group);
        w_.place(g.title, left_, ListingPoints::Line, true);
        w_.place("Data Reference", column2_, ListingPoints::Line, true);
        w_.advance(ListingPoints::Line);
    }

    const StandardListing& listing_;
    const PrintHeading& heading_;
    const PageGeometry& page_;
    const BrandTexts& texts_;
    PageLayout layout_;
    PageWriter w_;
    double left_ = 0;
    double column2_ = 0;
    double groupLine_ = 1;
    bool fresh_ = false;
};

} // namespace

PageWriter::PageWriter(PageLayout& layout, const PageGeometry& page, const FontMetrics& metrics,
                       std::function<double(double)> lineHeight)
    : layout_(layout), page_(page), metrics_(metrics), lineHeight_(std::move(lineHeight))
{
}

// Clamped here as well, so a lineHeight function passed by another caller still never advances the
// cursor by less than 1.
double PageWriter::lineHeight(double points) const { return std::max(lineHeight_(points), 1.0); }

void PageWriter::newPage()
{
    layout_.pages.emplace_back();
    // Each new page starts its cursor at the top margin.
    y_ = page_.topMargin;
}

void PageWriter::place(std::string text, double x, double points, bool underline)
{
    const double width = metrics_.textWidth(text, points);
    placeSized(std::move(text), x, width, points, underline);
}

void PageWriter::placeSized(std::string text, double x, double width, double points, bool underline)
{
    // The first page is created on demand, so placing text works before any newPage call. In that
    // case y_ keeps its current value, which is 0 for a new writer.
    if (layout_.pages.empty())
        layout_.pages.emplace_back();
    PlacedText t;
    t.width = width;
    t.text = std::move(text);
    t.x = x;
    t.y = y_;
    // The stored height is the line height of the point size, not a height measured from the text.
    t.height = lineHeight(points);
    t.pointSize = points;
    t.underline = underline;
    layout_.pages.back().texts.push_back(std::move(t));
}

void PageWriter::centred(std::string text, double points)
{
    // Centres across the full page width and ignores the margins. A page 850 wide and a text 200
    // wide give x = 325.
    const double x = (page_.width - metrics_.textWidth(text, points)) / 2;
    place(std::move(text), x, points);
}

void PageWriter::rightAligned(std::string text, double right, double points)
{
    // The text ends at `right`; if the text is wider than `right`, x comes out negative.
    const double x = right - metrics_.textWidth(text, points);
    place(std::move(text), x, points);
}

std::string TodayText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    // Both forms fill the caller's tm rather than a shared static one; the Windows form takes its
    // arguments in the reverse order.
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    // "mm/dd/yyyy" needs 10 characters plus the terminator, which fits in 16.
    char text[16] = {};
    std::strftime(text, sizeof text, "%m/%d/%Y", &local);
    return text;
}

PrintHeading MakePrintHeading(const ListingSource& source, bool dazarud)
{
    PrintHeading h;
    h.fileName = source.fileName;
    h.description = source.description;
    h.date = TodayText();
    h.version = std::string(productVersion());
    h.dazarud = dazarud;
    return h;
}

std::string PrintDocumentTitle(std::string_view fileName, bool dazarud)
{
    // The document title already ends in " - ", so a file "plant.prj" gives the brand title, then
    // the dash, then "plant.prj".
    return brandTexts(dazarud).documentTitle + std::string(fileName);
}

PageLayout LayoutDataMapPages(const StandardListing& listing, const PrintHeading& heading, const PageGeometry& page,
                              const FontMetrics& metrics)
{
    return Layouter(listing, heading, page, metrics).run();
}

} // namespace sv
