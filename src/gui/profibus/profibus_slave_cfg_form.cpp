/*
 * Works on a copy opened with `OpenProfibusSlavePort`. `ShowProfibusSlavePort` turns that copy
 * into widget values, `inputs()` reads the widgets back, `CollectProfibusSlave` writes them into
 * the copy, and `ValidateProfibusSlave` checks them. The input and output size boxes constrain
 * each other: each lists the `SlaveSizeChoices` for the other's current size, and both are
 * refilled on every change of either.
 */
#include "profibus/profibus_slave_cfg_form.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/qt_prompter.h"
#include "controls/numeric_edit.h"

namespace {

// Ids of the hidden Byte and Word buttons, as passed to `checkItem` and compared with
// `checkedItem`.
constexpr int ByteItem = 0;
constexpr int WordItem = 1;

QComboBox* sizeBox(const char* name, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    // The box width follows its longest text.
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return box;
}

// `box` offers `choices` and shows `words`.
void fillSizeBox(QComboBox* box, const std::vector<std::uint8_t>& choices, std::uint8_t words)
{
    // Refilling fires `currentIndexChanged`; blocking it stops `SizeBoxChange` from re-entering
    // while a box is half built.
    const QSignalBlocker quiet(box);
    box->clear();
    for (const std::uint8_t w : choices)
        box->addItem(toQString(sv::SlaveSizeText(w)), int(w));
    // If `words` is not among the choices, `findData` gives -1 and the box shows no item.
    box->setCurrentIndex(box->findData(int(words)));
}

std::uint8_t shownWords(const QComboBox* box)
{
    const QVariant data = box->currentData();
    // A box with no current item reads as 0 words.
    return data.isValid() ? static_cast<std::uint8_t>(data.toInt()) : 0;
}

} // namespace

TProfibusSlaveCfgForm::TProfibusSlaveCfgForm(std::uint16_t kind, const sv::ProfibusSlavePortData& port,
                                             sv::Prompter& prompter, QWidget* parent)
    : TPortDialog(prompter, parent), kind_(kind), given_(port), copy_(sv::OpenProfibusSlavePort(port)),
      result_(port)
{
    setObjectName("ProfibusSlaveCfgForm");
    setWindowTitle(toQString(sv::ProfibusDialogCaption));

    addressEdit_ = cardinalEdit("AddressEdit", sv::ProfibusRange::Address);
    setHint(addressEdit_, "Range 2 to 126");
    diagSizeEdit_ = cardinalEdit("UserDiagSizeEdit", sv::ProfibusRange::DiagSize);
    setHint(diagSizeEdit_, "Range: 0 - 62");
    inputSizeBox_ = sizeBox("InputSizeBox", this);
    outputSizeBox_ = sizeBox("OutputSizeBox", this);

    auto* edits = new QGridLayout;
    edits->setHorizontalSpacing(8);
    edits->setVerticalSpacing(8);
    edits->addWidget(label("Profibus Address:", addressEdit_), 0, 0);
    edits->addWidget(addressEdit_, 0, 1, Qt::AlignLeft);
    edits->addWidget(label("Diagnostic Data Size:", diagSizeEdit_), 1, 0);
    edits->addWidget(diagSizeEdit_, 1, 1, Qt::AlignLeft);
    edits->addWidget(label("Input Data Size:", inputSizeBox_), 2, 0);
    edits->addWidget(inputSizeBox_, 2, 1);
    edits->addWidget(label("Output Data Size:", outputSizeBox_), 3, 0);
    edits->addWidget(outputSizeBox_, 3, 1);
    edits->setRowStretch(4, 1);

    QStringList baudItems;
    for (const std::string_view item : sv::SlaveBaudItems)
        baudItems << toQString(item);
    QGroupBox* baud = radioGroup("BaudRateGroup", "Baud Rate", baudRate_, baudItems, 2);

    // Kept for the word-mode flag word; never shown.
    QGroupBox* dataSize = radioGroup("DataSizeGroup", "Default Data Size", dataSize_, {"Byte", "Word"});
    dataSize->hide();

    auto* body = new QHBoxLayout;
    body->setSpacing(24);
    body->addLayout(edits);
    body->addWidget(baud);
    body->addWidget(dataSize);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(16, 12, 16, 12);
    main->setSpacing(12);
    main->addWidget(heading("Configure Profibus Slave Protocol"));
    main->addLayout(body);
    main->addLayout(okCancelRow("Ok", "Cancel"));
    main->setSizeConstraint(QLayout::SetFixedSize);

    // Tab order runs from the edits through the two boxes and each baud button, then to Ok.
    setTabOrder(addressEdit_, diagSizeEdit_);
    setTabOrder(diagSizeEdit_, inputSizeBox_);
    setTabOrder(inputSizeBox_, outputSizeBox_);
    QWidget* last = outputSizeBox_;
    for (QAbstractButton* b : baudRate_->buttons()) {
        setTabOrder(last, b);
        last = b;
    }
    setTabOrder(last, okButton());

    const sv::ProfibusSlaveView v = sv::ShowProfibusSlavePort(copy_);
    addressEdit_->setValue(v.address);
    diagSizeEdit_->setValue(v.diagSize);
    checkItem(baudRate_, v.baudItem);
    // The hidden group still holds the word-mode flag, so `inputs()` can hand it back unchanged.
    checkItem(dataSize_, v.wordData ? WordItem : ByteItem);
    fillSizeBoxes(v.inputWords, v.outputWords);

    connect(inputSizeBox_, &QComboBox::currentIndexChanged, this, &TProfibusSlaveCfgForm::SizeBoxChange);
    connect(outputSizeBox_, &QComboBox::currentIndexChanged, this, &TProfibusSlaveCfgForm::SizeBoxChange);
}

void TProfibusSlaveCfgForm::fillSizeBoxes(std::uint8_t inputWords, std::uint8_t outputWords)
{
    // Each box lists only the sizes that pair with the other box's current size.
    fillSizeBox(inputSizeBox_, sv::SlaveSizeChoices(outputWords), inputWords);
    fillSizeBox(outputSizeBox_, sv::SlaveSizeChoices(inputWords), outputWords);
}

// Both shown sizes are read before either box is refilled, so each list is built from the pair the
// user just set.
void TProfibusSlaveCfgForm::SizeBoxChange() { fillSizeBoxes(shownWords(inputSizeBox_), shownWords(outputSizeBox_)); }

sv::ProfibusSlaveInputs TProfibusSlaveCfgForm::inputs() const
{
    sv::ProfibusSlaveInputs in;
    in.address = addressEdit_->Value();
    in.diagSize = diagSizeEdit_->Value();
    // With no checked baud button, item 0 is used.
    in.baudItem = checkedItem(baudRate_, 0);
    in.inputWords = shownWords(inputSizeBox_);
    in.outputWords = shownWords(outputSizeBox_);
    // Comes from the hidden group, so the flag passes through as it was shown.
    in.wordData = checkedItem(dataSize_, ByteItem) == WordItem;
    return in;
}

void TProfibusSlaveCfgForm::collect() { sv::CollectProfibusSlave(copy_, inputs()); }

sv::PortDialogCheck TProfibusSlaveCfgForm::validate() const { return sv::ValidateProfibusSlave(inputs()); }
