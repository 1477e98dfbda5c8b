#pragma once
// What both data map listing windows share: the read-only, fixed-pitch listing
// with "Print" and "Ok" in display mode, the print dialog and the print without
// showing the window in print mode, and the message when printing fails.

#include <QDialog>

#include <functional>
#include <string>

#include "common/prompter.h"

class QPlainTextEdit;
class QPrinter;
class QPushButton;

class TListingForm : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Display, Print };

    // Asks the user for the printer and its settings; false cancels the print.
    // The default is Qt's print dialog; tests put a printer to a PDF file instead.
    using PrintDialog = std::function<bool(QPrinter& printer, QWidget* parent)>;
    // Sets the dialog every listing window uses from then on (an empty one
    // restores Qt's) and gives back the one used so far.
    static PrintDialog setPrintDialog(PrintDialog dialog);

    // Display mode: the listing, modal, until Ok. Print mode: the print dialog
    // and the print, without showing the window.
    int exec() override;

    Mode mode() const { return mode_; }

    // The print dialog, then the listing over numbered pages. False when
    // cancelled or when printing failed (told through the prompter).
    bool PrintButtonClick();
    void OkButtonClick() { accept(); }

public slots:
    // Closing ends with Ok, however the window is closed.
    void reject() override { accept(); }

protected:
    // `columns`: the widest display line the text box makes room for.
    TListingForm(const char* objectName, Mode mode, int columns, sv::Prompter& prompter, QWidget* parent);

    // The display text, set by the window once its listing exists.
    void showListing(const std::string& text);
    QPlainTextEdit* memo() const { return memo_; }

    // The print job's title, and the pages onto a printer the user chose.
    virtual std::string documentTitle() const = 0;
    virtual bool printPages(QPrinter& printer) = 0;

private:
    Mode mode_;
    sv::Prompter& prompter_;
    QPlainTextEdit* memo_ = nullptr;
    QPushButton* printButton_ = nullptr;
    QPushButton* okButton_ = nullptr;
};
