#include "rf/view_rf_datamap_form.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <string>
#include <utility>

#include "datamap/page_layout.h"
#include "model/project_header.h"
#include "model/standard_rules.h"
#include "print/listing_printer.h"

namespace {

// A display line is at most 1 + 18 + 1 + 26 + 1 + 11 + 1 + 20 characters
// when its references fit their fields; room for a few more.
constexpr int MemoColumns = 84;
constexpr int MemoRows = 30;

bool qtPrintDialog(QPrinter& printer, QWidget* parent)
{
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

TViewRFDataMapForm::PrintDialog& printDialog()
{
    static TViewRFDataMapForm::PrintDialog dialog = qtPrintDialog;
    return dialog;
}

} // namespace

TViewRFDataMapForm::PrintDialog TViewRFDataMapForm::setPrintDialog(PrintDialog dialog)
{
    return std::exchange(printDialog(), dialog ? std::move(dialog) : PrintDialog(qtPrintDialog));
}

TViewRFDataMapForm::TViewRFDataMapForm(sv::RfListingSource source, Mode mode, sv::Brand brand,
                                       sv::Prompter& prompter, QWidget* parent)
    : QDialog(parent), listing_(std::move(source)), mode_(mode), brand_(brand), prompter_(prompter)
{
    setObjectName("ViewRFDataMapForm");
    setWindowTitle("View Data Map");

    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName("DataMapMemo");
    memo_->setReadOnly(true);
    memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    const QFontMetrics fm(memo_->font());
    const int frame = 2 * memo_->frameWidth() + 2 * static_cast<int>(memo_->document()->documentMargin());
    const int scroll = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    memo_->setMinimumSize(fm.horizontalAdvance(QString(MemoColumns, QLatin1Char('0'))) + frame + scroll,
                          MemoRows * fm.lineSpacing() + frame + scroll);

    printButton_ = new QPushButton("Print", this);
    printButton_->setObjectName("PrintButton");
    okButton_ = new QPushButton("Ok", this);
    okButton_->setObjectName("OkButton");
    okButton_->setDefault(true);
    connect(printButton_, &QPushButton::clicked, this, [this] { PrintButtonClick(); });
    connect(okButton_, &QPushButton::clicked, this, &TViewRFDataMapForm::OkButtonClick);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(printButton_);
    buttons->addWidget(okButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(memo_);
    layout->addLayout(buttons);

    if (mode_ == Mode::Display)
        memo_->setPlainText(ListingText(listing_.displayText()));
}

int TViewRFDataMapForm::exec()
{
    if (mode_ == Mode::Display)
        return QDialog::exec();
    PrintButtonClick();
    setResult(QDialog::Accepted);
    return QDialog::Accepted;
}

bool TViewRFDataMapForm::PrintButtonClick()
{
    const bool dazarud = brand_ == sv::Brand::Dazarud;
    const sv::PrintHeading heading{listing_.source().fileName, "", sv::TodayText(), std::string(sv::productVersion()),
                                   dazarud};
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(ListingText(sv::RfPrintDocumentTitle(heading.fileName, dazarud)));
    // In print mode the window itself is never shown.
    if (!printDialog()(printer, isVisible() ? this : parentWidget()))
        return false;
    if (PrintRfListing(listing_, heading, printer))
        return true;
    prompter_.message("Unable to print the Data Map.", sv::DataMapErrorCaption(sv::DataMapAction::Print),
                      sv::Icon::Error);
    return false;
}
