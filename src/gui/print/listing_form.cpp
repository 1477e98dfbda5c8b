/*
 * Shared listing dialog: in display mode exec shows the read-only fixed-pitch text with Print and
 * Ok, while in print mode exec runs only PrintButtonClick. PrintButtonClick asks the current print
 * dialog hook for a printer, then calls the derived printPages and reports a failure through the
 * prompter. The hook is one static shared by every listing window, replaced through
 * setPrintDialog.
 */
#include "print/listing_form.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <utility>

#include "model/standard_rules.h"
#include "print/listing_printer.h"

namespace {

constexpr int MemoRows = 30;

bool qtPrintDialog(QPrinter& printer, QWidget* parent)
{
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

TListingForm::PrintDialog& printDialog()
{
    // A function-local static, created on first use with Qt's dialog; setPrintDialog swaps it for
    // all windows.
    static TListingForm::PrintDialog dialog = qtPrintDialog;
    return dialog;
}

} // namespace

TListingForm::PrintDialog TListingForm::setPrintDialog(PrintDialog dialog)
{
    // An empty function is replaced by Qt's dialog, so the stored hook is never empty; the
    // previous hook is returned.
    return std::exchange(printDialog(), dialog ? std::move(dialog) : PrintDialog(qtPrintDialog));
}

TListingForm::TListingForm(const char* objectName, Mode mode, int columns, sv::Prompter& prompter, QWidget* parent)
    : QDialog(parent), mode_(mode), prompter_(prompter)
{
    setObjectName(objectName);
    setWindowTitle("View Data Map");

    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName("DataMapMemo");
    memo_->setReadOnly(true);
    memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    const QFontMetrics fm(memo_->font());
    const int frame = 2 * memo_->frameWidth() + 2 * static_cast<int>(memo_->document()->documentMargin());
    const int scroll = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The minimum fits `columns` zeros wide and 30 lines high, plus frames, document margins and a
    // scroll bar each way.
    memo_->setMinimumSize(fm.horizontalAdvance(QString(columns, QLatin1Char('0'))) + frame + scroll,
                          MemoRows * fm.lineSpacing() + frame + scroll);

    printButton_ = new QPushButton("Print", this);
    printButton_->setObjectName("PrintButton");
    okButton_ = new QPushButton("Ok", this);
    okButton_->setObjectName("OkButton");
    okButton_->setDefault(true);
    // The lambda drops PrintButtonClick's bool result.
    connect(printButton_, &QPushButton::clicked, this, [this] { PrintButtonClick(); });
    connect(okButton_, &QPushButton::clicked, this, &TListingForm::OkButtonClick);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(printButton_);
    buttons->addWidget(okButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(memo_);
    layout->addLayout(buttons);
}

void TListingForm::showListing(const std::string& text)
{
    // In print mode the text box stays empty; the pages come from printPages instead.
    if (mode_ == Mode::Display)
        memo_->setPlainText(ListingText(text));
}

int TListingForm::exec()
{
    if (mode_ == Mode::Display)
        return QDialog::exec();
    PrintButtonClick();
    // Print mode reports Accepted whether the print was cancelled, failed or done.
    setResult(QDialog::Accepted);
    return QDialog::Accepted;
}

bool TListingForm::PrintButtonClick()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(ListingText(documentTitle()));
    // In print mode the window itself is never shown.
    if (!printDialog()(printer, isVisible() ? this : parentWidget()))
        return false;
    if (printPages(printer))
        return true;
    // Only a failed print is reported; a cancelled print dialog returns false without a message.
    prompter_.message("Unable to print the Data Map.", sv::DataMapErrorCaption(sv::DataMapAction::Print),
                      sv::Icon::Error);
    return false;
}
