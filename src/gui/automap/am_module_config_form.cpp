/*
 * Builds the two module dialogs of the data map on one shared layout. The base constructor only
 * keeps the kind and two copies of the module. Each kind's constructor makes its own extra row,
 * calls buildForm for the shared controls, loads the values from its inputs struct and then runs
 * its change handler, so that showFields sets labels, ranges and the change-of-state row for the
 * shown choice. Of the overridden TPortDialog hooks, collect reads the controls into inputs_,
 * changed compares them with shown_, and writeBack starts again from the given module and lets the
 * sv rules write the collected inputs into it.
 */
#include "automap/am_module_config_form.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "automap/am_widgets.h"
#include "controls/numeric_edit.h"
#include "controls/widget_builders.h"

namespace {

// Ids by which checkItem and checkedItem set and read the direction radios.
constexpr int DirectionInput = 0;
constexpr int DirectionOutput = 1;

// The edits are as wide as the widest range they take; the range follows the choice.
constexpr sv::PortValueRange WidestNumber{0, 65535, 5};
constexpr sv::PortValueRange WidestCount{1, 1600, 4};

// Sets the accepted range and how many digits may be typed; WidestCount, for example, allows 1 to
// 1600 in at most 4 digits.
void setRange(TCardinalEdit* e, const sv::PortValueRange& r)
{
    e->setRange(r.min, r.max);
    e->setMaxLength(r.digits);
}

} // namespace

// --------------------------------------------------------------- shared part

TAMModuleConfigForm::TAMModuleConfigForm(std::uint16_t kind, const sv::MapModule& module, sv::Prompter& prompter,
                                         QWidget* parent)
    : TPortDialog(prompter, parent), kind_(kind), given_(module), result_(module)
{
}

// Must run after the kind's extra widgets exist and before any value is loaded, since it creates
// the shared edits those values go into.
void TAMModuleConfigForm::buildForm(const std::string& name, bool output, QWidget* extraLabel, QWidget* extraField)
{
    // Takes ModuleNameLength characters, or the whole of a longer stored name, so opening the
    // dialog never cuts a name.
    moduleNameEdit_ = automap::nameEdit(this, "ModuleNameEdit", name, static_cast<int>(sv::ModuleNameLength));
    dataDirGroup_ =
        radioGroup("DataDirGroup", "Data Direction", dataDirButtons_, {"Input (Read)", "Output (Write)"}, 2);
    checkItem(dataDirButtons_, output ? DirectionOutput : DirectionInput);

    // Built with the widest ranges so their minimum widths fit the longest value; showFields
    // narrows the ranges later.
    regNumEdit_ = cardinalEdit("RegNumEdit", WidestNumber);
    numOfEdit_ = cardinalEdit("NumOfEdit", WidestCount);
    cosEdit_ = cardinalEdit("CosEdit", sv::ModuleRange::ChangeOfState);
    regNumLabel_ = label(QString(), regNumEdit_);
    regNumLabel_->setObjectName("RegNumLabel");
    numOfLabel_ = label(QString(), numOfEdit_);
    numOfLabel_->setObjectName("NumOfLabel");
    cosLabel_ = label("Change Of State Value:", cosEdit_);
    cosLabel_->setObjectName("CosLabel");

    // One width for every number edit, so their column reads as one.
    int width = 0;
    // findChildren searches all descendants, so the DF1 file number edit, made inside its own row
    // widget before this call, gets the same width; the Modbus bit edit, made after, does not.
    const QList<TCardinalEdit*> edits = findChildren<TCardinalEdit*>();
    for (TCardinalEdit* e : edits)
        width = std::max(width, e->minimumWidth());
    for (TCardinalEdit* e : edits)
        e->setFixedWidth(width);

    // Column 0 holds the labels, column 1 the edits; the name edit and the direction group span
    // into column 2.
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    int row = 0;
    grid->addWidget(label("Module Name:", moduleNameEdit_), row, 0);
    grid->addWidget(moduleNameEdit_, row++, 1, 1, 2);
    grid->addWidget(dataDirGroup_, row++, 0, 1, 3);
    // With neither extra widget given, no row is added and the number row follows the direction
    // group directly.
    if (extraLabel != nullptr || extraField != nullptr) {
        if (extraLabel != nullptr)
            grid->addWidget(extraLabel, row, 0);
        if (extraField != nullptr)
            grid->addWidget(extraField, row, 1);
        ++row;
    }
    grid->addWidget(regNumLabel_, row, 0);
    grid->addWidget(regNumEdit_, row++, 1);
    grid->addWidget(numOfLabel_, row, 0);
    grid->addWidget(numOfEdit_, row++, 1);
    grid->addWidget(cosLabel_, row, 0);
    grid->addWidget(cosEdit_, row++, 1);
    // Column 2 takes all spare width, so the fixed-width edits stay packed against their labels.
    grid->setColumnStretch(2, 1);
    // The labels change with the choice; the column keeps the width of the longest.
    grid->setColumnMinimumWidth(0, fontMetrics().horizontalAdvance("Change Of State Value:") + 8);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(16, 12, 16, 12);
    main->setSpacing(12);
    main->addLayout(grid);
    main->addStretch(1);
    main->addLayout(okCancelRow("Ok", "Cancel"));
    // The dialog follows the layout's size hint, so it shrinks when showFields hides the
    // change-of-state row.
    main->setSizeConstraint(QLayout::SetFixedSize);

    // The kind's own row is made before the shared controls; Tab takes them as they stand.
    setTabChain({moduleNameEdit_, dataDirGroup_, extraField, regNumEdit_, numOfEdit_, cosEdit_, okButton(),
                 findChild<QPushButton*>("CancelButton")});
}

// Called after every choice change; only labels, ranges and visibility change here, not the values
// in the edits.
void TAMModuleConfigForm::showFields(const sv::ModuleFields& f)
{
    regNumLabel_->setText(toQString(f.numberLabel));
    numOfLabel_->setText(toQString(f.countLabel));
    setRange(regNumEdit_, f.number);
    setRange(numOfEdit_, f.count);
    // Label and edit are hidden together so the grid row collapses instead of leaving a gap.
    cosLabel_->setVisible(f.cosShown);
    cosEdit_->setVisible(f.cosShown);
}

bool TAMModuleConfigForm::outputChecked() const
{
    // With no radio checked the fallback id is DirectionInput, so the module counts as an input.
    return checkedItem(dataDirButtons_, DirectionInput) == DirectionOutput;
}

// -------------------------------------------------------------------- Modbus

TAMModbusModuleConfigForm::TAMModbusModuleConfigForm(std::uint16_t kind, const sv::MapModule& module,
                                                     sv::Prompter& prompter, QWidget* parent)
    : TAMModuleConfigForm(kind, module, prompter, parent), shown_(sv::ModbusModuleInputsOf(module)), inputs_(shown_)
{
    setObjectName("AMModbusModuleConfigForm");
    setWindowTitle(toQString(sv::ModbusModuleCaption));

    // AdjustToContents widens the combo to its longest register type text.
    regTypeGroup_ = new QComboBox(this);
    regTypeGroup_->setObjectName("RegTypeGroup");
    regTypeGroup_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* regTypeLabel = label("Register Type:", regTypeGroup_);
    // The combo is passed as the extra row, so it sits between the direction group and the
    // register number.
    buildForm(shown_.name, shown_.output, regTypeLabel, regTypeGroup_);

    // Kept as it was stored; the dialogs never show it.
    bitNumEdit_ = cardinalEdit("BitNumEdit", sv::ModuleRange::BitNumber);
    // Made after buildForm, it is neither in the grid nor in the width pass, yet inputs reads its
    // value, so the stored bit number goes back with the module unchanged.
    bitNumEdit_->hide();

    // Values are loaded while the edits still hold the widest ranges; the handler call then sets
    // the ranges and labels of the loaded type.
    fillRegisterTypes(shown_.output, shown_.type);
    regNumEdit_->setValue(shown_.number);
    bitNumEdit_->setValue(shown_.bit);
    numOfEdit_->setValue(shown_.count);
    cosEdit_->setValue(shown_.cos);
    RegTypeGroupChange();

    // Connected only after loading, so setting the initial values triggers no handler.
    connect(dataDirButtons_, &QButtonGroup::idClicked, this, &TAMModbusModuleConfigForm::DataDirGroupClick);
    connect(regTypeGroup_, &QComboBox::currentIndexChanged, this, &TAMModbusModuleConfigForm::RegTypeGroupChange);
}

void TAMModbusModuleConfigForm::fillRegisterTypes(bool output, sv::ModbusDataType select)
{
    // Blocks currentIndexChanged while the list is rebuilt; callers run RegTypeGroupChange
    // themselves once the new type is selected.
    QSignalBlocker block(regTypeGroup_);
    regTypeGroup_->clear();
    for (const sv::ChoiceItem& item : sv::ModbusRegisterTypes(output))
        regTypeGroup_->addItem(toQString(item.text), item.value);
    // The previous type is mapped to one offered for the new direction; if it is not in the list,
    // the first type is taken.
    const int at = regTypeGroup_->findData(static_cast<int>(sv::ModbusTypeForDirection(output, select)));
    regTypeGroup_->setCurrentIndex(at < 0 ? 0 : at);
}

sv::ModbusDataType TAMModbusModuleConfigForm::selectedType() const
{
    const QVariant v = regTypeGroup_->currentData();
    // An empty combo yields HoldingRegister.
    return v.isValid() ? static_cast<sv::ModbusDataType>(v.toInt()) : sv::ModbusDataType::HoldingRegister;
}

void TAMModbusModuleConfigForm::DataDirGroupClick()
{
    // The type chosen before is handed on, so a direction change keeps it where the rules allow.
    fillRegisterTypes(outputChecked(), selectedType());
    RegTypeGroupChange();
}

void TAMModbusModuleConfigForm::RegTypeGroupChange()
{
    showFields(sv::ModbusModuleFields(kind_, outputChecked(), selectedType()));
}

sv::ModbusModuleInputs TAMModbusModuleConfigForm::inputs() const
{
    sv::ModbusModuleInputs in;
    // Cut to one byte less than the record's name width, at whole characters (nameBytes).
    in.name = automap::nameBytes(moduleNameEdit_->text(), sv::MapModuleOff::NameWidth - 1);
    in.output = outputChecked();
    in.type = selectedType();
    in.number = regNumEdit_->Value();
    in.bit = bitNumEdit_->Value();
    in.count = numOfEdit_->Value();
    in.cos = cosEdit_->Value();
    return in;
}

void TAMModbusModuleConfigForm::writeBack()
{
    // Starting from the given module keeps every record field the dialog does not show; inputs_ is
    // the value collect stored, not a fresh read of the controls.
    result_ = given_;
    sv::CollectModbusModule(result_, kind_, inputs_);
}

// ----------------------------------------------------------------------- DF1

TAMDf1ModuleConfigForm::TAMDf1ModuleConfigForm(std::uint16_t kind, const sv::MapModule& module,
                                               sv::Prompter& prompter, QWidget* parent)
    : TAMModuleConfigForm(kind, module, prompter, parent), shown_(sv::Df1ModuleInputsOf(module)), inputs_(shown_)
{
    setObjectName("AMDf1ModuleConfigForm");
    setWindowTitle(toQString(sv::Df1ModuleCaption));

    // New modules are integer-file modules: the file type is shown, not chosen.
    fileTypeGroup_ = radioGroup("FileTypeGroup", QString(), fileTypeButtons_,
                                {toQString(sv::Df1FileTypeText(sv::Df1FileType::Integer)),
                                 toQString(sv::Df1FileTypeText(sv::Df1FileType::Bit))});
    // The hidden group holds the stored file type; fileType reads id 1 as Bit and any other as
    // Integer, so a stored bit-file module keeps its type though it is never offered.
    checkItem(fileTypeButtons_, static_cast<int>(shown_.type));
    fileTypeGroup_->hide();
    fileTypeLabel_ = new QLabel(toQString(sv::Df1FileTypeText(shown_.type)), this);
    fileTypeLabel_->setObjectName("FileTypeLabel");

    fileNumEdit_ = cardinalEdit("FileNumEdit", sv::ModuleRange::File);
    // The file number edit and the type label share one widget so they fit the single extra cell
    // of buildForm.
    auto* fileWidgets = new QWidget(this);
    auto* fileRow = new QHBoxLayout(fileWidgets);
    fileRow->setContentsMargins(0, 0, 0, 0);
    fileRow->setSpacing(16);
    fileRow->addWidget(fileNumEdit_);
    fileRow->addWidget(fileTypeLabel_);
    fileRow->addStretch(1);
    buildForm(shown_.name, shown_.output, label("File Number:", fileNumEdit_), fileWidgets);

    fileNumEdit_->setValue(shown_.file);
    regNumEdit_->setValue(shown_.number);
    numOfEdit_->setValue(shown_.count);
    cosEdit_->setValue(shown_.cos);
    // Called once directly to set labels, ranges and the change-of-state row before the signal is
    // connected.
    DataDirGroupClick();

    connect(dataDirButtons_, &QButtonGroup::idClicked, this, &TAMDf1ModuleConfigForm::DataDirGroupClick);
}

sv::Df1FileType TAMDf1ModuleConfigForm::fileType() const
{
    // No checked radio counts as an integer file.
    return checkedItem(fileTypeButtons_, 0) == 1 ? sv::Df1FileType::Bit : sv::Df1FileType::Integer;
}

void TAMDf1ModuleConfigForm::DataDirGroupClick()
{
    // The file type is fixed, so only the direction can change the fields.
    showFields(sv::Df1ModuleFields(kind_, outputChecked(), fileType()));
}

sv::Df1ModuleInputs TAMDf1ModuleConfigForm::inputs() const
{
    sv::Df1ModuleInputs in;
    in.name = automap::nameBytes(moduleNameEdit_->text(), sv::MapModuleOff::NameWidth - 1);
    in.output = outputChecked();
    in.type = fileType();
    in.file = fileNumEdit_->Value();
    in.number = regNumEdit_->Value();
    in.count = numOfEdit_->Value();
    in.cos = cosEdit_->Value();
    return in;
}

void TAMDf1ModuleConfigForm::writeBack()
{
    // Same order as the Modbus dialog: the given record first, then the collected inputs.
    result_ = given_;
    sv::CollectDf1Module(result_, kind_, inputs_);
}
