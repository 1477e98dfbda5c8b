#pragma once
// "View Data Map": the data map of a standard project as a readable listing,
// shown in a read-only text box or printed. The window works on copies and
// never changes the project.

#include "app/brand.h"
#include "common/prompter.h"
#include "datamap/standard_listing.h"
#include "print/listing_form.h"

class TViewSEDataMapForm : public TListingForm {
    Q_OBJECT
public:
    // `source` holds the file name part of the caption, copies of the port
    // blocks, the PortSummary records and the DataMapBlock. `brand` chooses
    // the printed brand texts.
    TViewSEDataMapForm(sv::ListingSource source, Mode mode, sv::Brand brand, sv::Prompter& prompter,
                       QWidget* parent = nullptr);

    const sv::StandardListing& listing() const { return listing_; }

protected:
    std::string documentTitle() const override;
    // Both ports' listing over numbered pages.
    bool printPages(QPrinter& printer) override;

private:
    sv::StandardListing listing_;
    sv::Brand brand_;
};
