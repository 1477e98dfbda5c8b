#pragma once
// "View Data Map" of an RF network: the control nodes' listing in a read-only
// text box, or the three sections of node groups printed over numbered pages.
// The window works on copies and never changes the network.

#include "app/brand.h"
#include "common/prompter.h"
#include "print/listing_form.h"
#include "rf/rf_listing.h"

class TViewRFDataMapForm : public TListingForm {
    Q_OBJECT
public:
    // `source` holds the file name part of the caption and copies of the
    // station blocks, the NodeSummary records and the DataMapBlock. `brand`
    // chooses the printed brand texts.
    TViewRFDataMapForm(sv::RfListingSource source, Mode mode, sv::Brand brand, sv::Prompter& prompter,
                       QWidget* parent = nullptr);

    const sv::RfListing& listing() const { return listing_; }

protected:
    std::string documentTitle() const override;
    // Every section over numbered pages.
    bool printPages(QPrinter& printer) override;

private:
    sv::PrintHeading heading() const;

    sv::RfListing listing_;
    sv::Brand brand_;
};
