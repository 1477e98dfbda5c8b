/*
 * Shows or prints an RF network's data map listing. The constructor copies the source into an
 * RfListing and shows its display text at once. Printing builds a heading from the source file
 * name, today's date, the product version and the brand, then passes everything to PrintRfListing.
 */
#include "rf/view_rf_datamap_form.h"

#include <QPlainTextEdit>
#include <QPrinter>

#include <string>
#include <utility>

#include "datamap/page_layout.h"
#include "model/project_header.h"
#include "print/listing_printer.h"

namespace {

// A display line is at most 1 + 18 + 1 + 26 + 1 + 11 + 1 + 20 characters
// when its references fit their fields; room for a few more.
constexpr int MemoColumns = 84;

} // namespace

// The vertical scroll bar is always shown, so the text width does not change when the listing
// grows past one screen.
TViewRFDataMapForm::TViewRFDataMapForm(sv::RfListingSource source, Mode mode, sv::Brand brand,
                                       sv::Prompter& prompter, QWidget* parent)
    : TListingForm("ViewRFDataMapForm", mode, MemoColumns, prompter, parent), listing_(std::move(source)),
      brand_(brand)
{
    memo()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    showListing(listing_.displayText());
}

// The second field of the heading is left empty. The last field is true only for the Dazarud
// brand.
sv::PrintHeading TViewRFDataMapForm::heading() const
{
    return {listing_.source().fileName, "", sv::TodayText(), std::string(sv::productVersion()),
            brand_ == sv::Brand::Dazarud};
}

std::string TViewRFDataMapForm::documentTitle() const
{
    return sv::RfPrintDocumentTitle(listing_.source().fileName, brand_ == sv::Brand::Dazarud);
}

// Returns whatever PrintRfListing reports for the listing, the heading and the printer.
bool TViewRFDataMapForm::printPages(QPrinter& printer) { return PrintRfListing(listing_, heading(), printer); }
