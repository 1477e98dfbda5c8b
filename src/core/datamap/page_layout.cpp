#include "page_layout.h"

#include <algorithm>
#include <ctime>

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
        : listing_(listing), heading_(heading), page_(page), metrics_(metrics), texts_(brandTexts(heading.dazarud))
    {
        left_ = page_.leftMargin();
        column2_ = left_ + (page_.width - page_.leftMargin() - page_.rightMargin()) / 2;
        bottom_ = page_.height - page_.bottomMargin;
        groupLine_ = lineHeight(ListingPoints::Group);
    }

    PageLayout run()
    {
        layout_.documentTitle = PrintDocumentTitle(heading_.fileName, heading_.dazarud);
        firstPage();
        for (int port = 0; port < 2; ++port) {
            breakUnlessRoom(4 * groupLine_);
            centred(listing_.portHeading(port), ListingPoints::Project);
            advance(ListingPoints::Project);
            fresh_ = false;
            for (const ListingGroup& g : listing_.groups(port)) {
                breakUnlessRoom(4 * groupLine_);
                groupHeading(g);
                for (const ListingLine& l : g.lines) {
                    // A group cut by a page break repeats its headings on the next page.
                    if (breakUnlessRoom(groupLine_))
                        groupHeading(g);
                    place(l.reference, left_, ListingPoints::Line);
                    place(l.second, column2_, ListingPoints::Line);
                    advance(ListingPoints::Line);
                    fresh_ = false;
                }
                advance(ListingPoints::Group);
            }
        }
        return std::move(layout_);
    }

private:
    double lineHeight(double points) const { return std::max(metrics_.lineHeight(points), 1.0); }

    void place(std::string text, double x, double points, bool underline = false)
    {
        PlacedText t;
        t.width = metrics_.textWidth(text, points);
        t.text = std::move(text);
        t.x = x;
        t.y = y_;
        t.height = lineHeight(points);
        t.pointSize = points;
        t.underline = underline;
        layout_.pages.back().texts.push_back(std::move(t));
    }

    void centred(std::string text, double points)
    {
        const double x = (page_.width - metrics_.textWidth(text, points)) / 2;
        place(std::move(text), x, points);
    }

    void advance(double points) { y_ += lineHeight(points); }

    void newPage()
    {
        layout_.pages.emplace_back();
        y_ = page_.topMargin;
        fresh_ = true;
    }

    void firstPage()
    {
        newPage();
        const double titleX = (page_.width - metrics_.textWidth(texts_.rfTitle, ListingPoints::Title)) / 2;
        place(texts_.title, titleX, ListingPoints::Title);
        advance(ListingPoints::Title);
        centred("Version " + heading_.version, ListingPoints::Title);
        advance(ListingPoints::Title);
        centred(heading_.fileName, ListingPoints::Project);
        advance(ListingPoints::Project);
        centred(heading_.description, ListingPoints::Project);
        advance(ListingPoints::Project);
        centred(heading_.date, ListingPoints::Project);
        advance(ListingPoints::Project);
        advance(ListingPoints::Group);
        fresh_ = false;
    }

    // Starts a continuation page when less than `room` is left. A page that holds
    // no port heading or line yet is never left, so every page takes at least one.
    bool breakUnlessRoom(double room)
    {
        if (fresh_ || bottom_ - y_ >= room)
            return false;
        newPage();
        place(texts_.shortName, left_, ListingPoints::Group);
        const std::string number = format("Page %d", static_cast<int>(layout_.pages.size()));
        place(number, page_.width - page_.rightMargin() - metrics_.textWidth(number, ListingPoints::Group),
              ListingPoints::Group);
        advance(ListingPoints::Group);
        centred(heading_.fileName + "      " + heading_.date, ListingPoints::Group);
        advance(ListingPoints::Group);
        place("Data Map (cont):", left_, ListingPoints::Group);
        advance(ListingPoints::Group);
        return true;
    }

    void groupHeading(const ListingGroup& g)
    {
        place(g.heading, left_, ListingPoints::Group);
        advance(ListingPoints::Group);
        place(g.title, left_, ListingPoints::Line, true);
        place("Data Reference", column2_, ListingPoints::Line, true);
        advance(ListingPoints::Line);
    }

    const StandardListing& listing_;
    const PrintHeading& heading_;
    const PageGeometry& page_;
    const FontMetrics& metrics_;
    const BrandTexts& texts_;
    PageLayout layout_;
    double left_ = 0;
    double column2_ = 0;
    double bottom_ = 0;
    double groupLine_ = 1;
    double y_ = 0;
    bool fresh_ = false;
};

} // namespace

std::string TodayText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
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
    return brandTexts(dazarud).documentTitle + std::string(fileName);
}

PageLayout LayoutDataMapPages(const StandardListing& listing, const PrintHeading& heading, const PageGeometry& page,
                              const FontMetrics& metrics)
{
    return Layouter(listing, heading, page, metrics).run();
}

} // namespace sv
