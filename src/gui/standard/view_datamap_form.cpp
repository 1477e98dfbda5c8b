#include "standard/view_datamap_form.h"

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

#include <utility>

#include "datamap/page_layout.h"
#include "model/standard_rules.h"
#include "print/listing_printer.h"

namespace {

// The widest listing line has about 90 characters; room for a few more.
constexpr int MemoColumns = 94;
constexpr int MemoRows = 30;

bool qtPrintDialog(QPrinter& printer, QWidget* parent)
{
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

TViewSEDataMapForm::PrintDialog& printDialog()
{
    static TViewSEDataMapForm::PrintDialog dialog = qtPrintDialog;
    return dialog;
}

} // namespace

TViewSEDataMapForm::PrintDialog TViewSEDataMapForm::setPrintDialog(PrintDialog dialog)
{
    PrintDialog old = std::exchange(printDialog(), dialog ? std::move(dialog) : PrintDialog(qtPrintDialog));
    return old;
}

TViewSEDataMapForm::TViewSEDataMapForm(sv::ListingSource source, Mode mode, sv::Brand brand, sv::Prompter& prompter,
                                       QWidget* parent)
    : QDialog(parent), listing_(std::move(source)), mode_(mode), brand_(brand), prompter_(prompter)
{
    setObjectName("ViewSEDataMapForm");
    setWindowTitle("View Data Map");

    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName("DataMapMemo");
    memo_->setReadOnly(true);
    memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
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
    connect(okButton_, &QPushButton::clicked, this, &TViewSEDataMapForm::OkButtonClick);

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

int TViewSEDataMapForm::exec()
{
    if (mode_ == Mode::Display)
        return QDialog::exec();
    PrintButtonClick();
    setResult(QDialog::Accepted);
    return QDialog::Accepted;
}

bool TViewSEDataMapForm::PrintButtonClick()
{
    const sv::PrintHeading heading = sv::MakePrintHeading(listing_.source(), brand_ == sv::Brand::Dazarud);
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(ListingText(sv::PrintDocumentTitle(heading.fileName, heading.dazarud)));
    // In print mode the window itself is never shown.
    if (!printDialog()(printer, isVisible() ? this : parentWidget()))
        return false;
    if (PrintListing(listing_, heading, printer))
        return true;
    prompter_.message("Unable to print the Data Map.", sv::DataMapErrorCaption(sv::DataMapAction::Print),
                      sv::Icon::Error);
    return false;
}
