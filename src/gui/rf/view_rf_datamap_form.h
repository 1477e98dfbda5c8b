#pragma once
// "View Data Map" of an RF network: the control nodes' listing in a read-only
// text box, or the three sections of node groups printed over numbered pages.
// The window works on copies and never changes the network.

#include <QDialog>

#include <functional>

#include "app/brand.h"
#include "common/prompter.h"
#include "rf/rf_listing.h"

class QPlainTextEdit;
class QPrinter;
class QPushButton;

class TViewRFDataMapForm : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Display, Print };

    // Asks the user for the printer and its settings; false cancels the print.
    // The default is Qt's print dialog; tests put a printer to a PDF file instead.
    using PrintDialog = std::function<bool(QPrinter& printer, QWidget* parent)>;
    // Sets the dialog every window uses from then on (an empty one restores
    // Qt's) and gives back the one used so far.
    static PrintDialog setPrintDialog(PrintDialog dialog);

    // `source` holds the file name part of the caption and copies of the
    // station blocks, the NodeSummary records and the DataMapBlock. `brand`
    // chooses the printed brand texts.
    TViewRFDataMapForm(sv::RfListingSource source, Mode mode, sv::Brand brand, sv::Prompter& prompter,
                       QWidget* parent = nullptr);

    // Display mode: the listing, modal, until Ok. Print mode: the print dialog
    // and the print, without showing the window.
    int exec() override;

    Mode mode() const { return mode_; }
    const sv::RfListing& listing() const { return listing_; }

    // The print dialog, then every section over numbered pages. False when
    // cancelled or when printing failed (told through the prompter).
    bool PrintButtonClick();
    void OkButtonClick() { accept(); }

public slots:
    // Closing ends with Ok, however the window is closed.
    void reject() override { accept(); }

private:
    sv::RfListing listing_;
    Mode mode_;
    sv::Brand brand_;
    sv::Prompter& prompter_;

    QPlainTextEdit* memo_ = nullptr;
    QPushButton* printButton_ = nullptr;
    QPushButton* okButton_ = nullptr;
};
