/*
 * Shows a standard project's data map listing in TListingForm's read-only text view and prints it.
 * documentTitle and printPages both build the print heading from the listing's source and the
 * brand, then derive the title from it or hand it to PrintListing.
 */
#include "standard/view_datamap_form.h"

#include <QPrinter>

#include <utility>

#include "datamap/page_layout.h"
#include "model/standard_rules.h"
#include "print/listing_printer.h"

namespace {

// The widest listing line has about 90 characters; room for a few more.
constexpr int MemoColumns = 94;

} // namespace

TViewSEDataMapForm::TViewSEDataMapForm(sv::ListingSource source, Mode mode, sv::Brand brand, sv::Prompter& prompter,
                                       QWidget* parent)
    : TListingForm("ViewSEDataMapForm", mode, MemoColumns, prompter, parent), listing_(std::move(source)),
      brand_(brand)
{
    // The listing is shown once, at construction.
    showListing(listing_.displayText());
}

std::string TViewSEDataMapForm::documentTitle() const
{
    const sv::PrintHeading heading = sv::MakePrintHeading(listing_.source(), brand_ == sv::Brand::Dazarud);
    return sv::PrintDocumentTitle(heading.fileName, heading.dazarud);
}

bool TViewSEDataMapForm::printPages(QPrinter& printer)
{
    return PrintListing(listing_, sv::MakePrintHeading(listing_.source(), brand_ == sv::Brand::Dazarud), printer);
}
