/*
 * Edits one numeric parameter value as text. Parsing, range checks and the hex/decimal switch are
 * all left to a `PrmValueEditor` built from the definition and the given value. The form shows
 * type, range and mode labels and refreshes the mode-dependent ones through `showMode()` after
 * each toggle. `changed()`, `validate()` and `writeBack()` each reparse the current text with
 * `accept()`: `validate()` returns its refusal and `writeBack()` stores its value into the
 * caller's variable.
 */
#include "profibus/prbus_prm_data_value_edit_form.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <string>
#include <utility>

namespace {

// The length is passed explicitly because a `string_view` need not end in a null.
QString latin1(std::string_view s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }

} // namespace

TPrBusPrmDataValueEditForm::TPrBusPrmDataValueEditForm(sv::GsdPrmDef def, std::int32_t& value, sv::Prompter& prompter,
                                                       QWidget* parent)
    : TPortDialog(prompter, parent), editor_(std::move(def), value), value_(value), given_(value)
{
    setObjectName("PrBusPrmDataValueEditForm");
    setWindowTitle(latin1(editor_.def().name));

    auto valueLabel = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(name);
        return l;
    };
    dataTypeLbl_ = valueLabel("DataTypeLbl");
    dataTypeLbl_->setText(latin1(sv::PrmTypeName(editor_.def().type)));
    QLabel* offsetLbl = valueLabel("OffsetLbl");
    minValueLbl_ = valueLabel("MinValueLbl");
    maxValueLbl_ = valueLabel("MaxValueLbl");
    decHexLbl_ = valueLabel("DecHexLbl");

    valueEdit_ = new QLineEdit(this);
    valueEdit_->setObjectName("ValueEdit");
    setHint(valueEdit_, "Enter Data Value");
    valueEdit_->setText(latin1(editor_.valueText()));
    const QFontMetrics fm = valueEdit_->fontMetrics();
    // Wide enough for the longest 32-bit decimal, "-2147483648", plus 16.
    valueEdit_->setFixedWidth(fm.horizontalAdvance("-2147483648") + 16);
    hdButton_ = new QPushButton(this);
    hdButton_->setObjectName("HDButton");
    // Not an auto-default button, so having focus does not make it take Enter.
    hdButton_->setAutoDefault(false);
    connect(hdButton_, &QPushButton::clicked, this, &TPrBusPrmDataValueEditForm::HDButtonClick);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    grid->addWidget(new QLabel("Data Type:", this), 0, 0);
    grid->addWidget(dataTypeLbl_, 0, 1);
    grid->addWidget(new QLabel("Offset:", this), 1, 0);
    grid->addWidget(offsetLbl, 1, 1);
    grid->addWidget(new QLabel("Min Value:", this), 2, 0);
    grid->addWidget(minValueLbl_, 2, 1);
    grid->addWidget(new QLabel("Max Value:", this), 3, 0);
    grid->addWidget(maxValueLbl_, 3, 1);
    auto* valueRow = new QHBoxLayout;
    valueRow->setSpacing(10);
    valueRow->addWidget(valueEdit_);
    valueRow->addWidget(decHexLbl_);
    valueRow->addWidget(hdButton_);
    valueRow->addStretch(1);
    grid->addWidget(label("Value:", valueEdit_), 4, 0);
    grid->addLayout(valueRow, 4, 1);
    // The range labels keep their width while the mode changes.
    grid->setColumnMinimumWidth(1, fm.horizontalAdvance("(-2147483648) dec") + 8);
    decHexLbl_->setMinimumWidth(fm.horizontalAdvance("hex") + 8);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(16, 12, 16, 12);
    main->setSpacing(12);
    main->addLayout(grid);
    main->addLayout(okCancelRow("Ok", "Cancel"));
    // The dialog takes its layout's size and cannot be resized.
    main->setSizeConstraint(QLayout::SetFixedSize);
    // At least the title's width plus 120, so the title is not cut off.
    setMinimumWidth(fm.horizontalAdvance(windowTitle()) + 120);

    // Fills the mode, button and range labels before the form first shows.
    showMode();
    valueEdit_->setFocus();
    valueEdit_->selectAll();
}

// Characters outside Latin-1 are replaced by `toLatin1()`, so the editor only ever sees Latin-1
// bytes.
std::string TPrBusPrmDataValueEditForm::text() const { return valueEdit_->text().toLatin1().toStdString(); }

void TPrBusPrmDataValueEditForm::showMode()
{
    decHexLbl_->setText(latin1(editor_.modeLabel()));
    hdButton_->setText(latin1(editor_.modeButton()));
    minValueLbl_->setText(latin1(editor_.minText()));
    maxValueLbl_->setText(latin1(editor_.maxText()));
}

void TPrBusPrmDataValueEditForm::HDButtonClick()
{
    // The editor converts the current text to the other mode and returns it; the labels are then
    // refreshed to match the new mode.
    valueEdit_->setText(latin1(editor_.toggleMode(text())));
    showMode();
}

bool TPrBusPrmDataValueEditForm::changed() const
{
    const sv::PrmValueEditor::Result r = editor_.accept(text());
    // A refused text counts as a change, so a bad entry is not treated like an untouched value.
    return r.refusal.has_value() || r.value != given_;
}

sv::PortDialogCheck TPrBusPrmDataValueEditForm::validate() const { return editor_.accept(text()).refusal; }

// Reparses the text instead of keeping an earlier result, so the stored value is whatever the edit
// holds now.
void TPrBusPrmDataValueEditForm::writeBack() { value_ = editor_.accept(text()).value; }
