/*
 * Builds the dialog for one register count: a single cardinal edit limited to
 * sv::PairRegisterRange and prefilled with the given count, under a two-line caption, with an Ok
 * and Cancel row. The TPortDialog hooks in the header read this edit to collect, compare, validate
 * and write back the value.
 */
#include "standard/mb_size_form.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/qt_prompter.h"
#include "controls/numeric_edit.h"

// All three copies start at the given count, so count() returns it and changed() is false until Ok
// writes back an entered value.
TAutoMapMBSizeForm::TAutoMapMBSizeForm(std::uint16_t count, sv::Prompter& prompter, QWidget* parent)
    : TPortDialog(prompter, parent), given_(count), entered_(count), result_(count)
{
    setObjectName("AutoMapMBSizeForm");
    setWindowTitle(toQString(sv::PairRegisterCaption));

    mbSizeEdit_ = cardinalEdit("MBSizeEdit", sv::PairRegisterRange);
    setHint(mbSizeEdit_, "Range (0 to 400)");
    mbSizeEdit_->setValue(count);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(2);
    grid->addWidget(new QLabel("Number of Modbus Registers for ", this), 0, 0);
    grid->addWidget(label("Input and Output:", mbSizeEdit_), 1, 0);
    grid->addWidget(mbSizeEdit_, 1, 1);
    grid->setColumnStretch(2, 1);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(16, 14, 16, 12);
    main->setSpacing(14);
    main->addLayout(grid);
    main->addLayout(okCancelRow("Ok", "Cancel"));
    main->setSizeConstraint(QLayout::SetFixedSize);
}

// Read as a signed 32-bit value so validate() sees out-of-range input before writeBack() narrows
// it to 16 bits.
std::int32_t TAutoMapMBSizeForm::edited() const { return mbSizeEdit_->Value(); }
