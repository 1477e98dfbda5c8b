/*
 * Edits one automap device: its name, its slave id, a PLC type for DF1 devices, and its list of
 * modules. Module changes go to copy_, a copy of the given device, so nothing reaches result_
 * until writeBack builds it from copy_ and inputs_. The Modbus and DF1 subclasses differ only in
 * their title, in whether the PLC group exists, and in which module dialog editModule opens. The
 * base's Add and Edit handlers call editModule and then refresh the list and the buttons.
 */
#include "automap/am_device_config_form.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "automap/am_module_config_form.h"
#include "automap/am_widgets.h"
#include "controls/numeric_edit.h"

TAMDeviceConfigForm::TAMDeviceConfigForm(std::uint16_t kind, const sv::MapDevice& device, bool df1,
                                         sv::Prompter& prompter, QWidget* parent)
    : TPortDialog(prompter, parent), kind_(kind), given_(device), copy_(device), result_(device),
      inputs_(sv::DeviceInputsOf(device))
{
    deviceNameEdit_ = automap::nameEdit(this, "DeviceNameEdit", inputs_.name, static_cast<int>(sv::DeviceNameLength));
    // The slave id's allowed range comes from the device's protocol.
    slaveIdEdit_ = cardinalEdit("SlaveIdEdit", sv::SlaveIdRange(device.protocol()));
    slaveIdEdit_->setValue(inputs_.slaveId);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    grid->addWidget(label("Device Name:", deviceNameEdit_), 0, 0);
    grid->addWidget(deviceNameEdit_, 0, 1, 1, 2);
    grid->addWidget(label(toQString(sv::SlaveIdLabel(kind, device.protocol())), slaveIdEdit_), 1, 0);
    grid->addWidget(slaveIdEdit_, 1, 1);
    grid->setColumnStretch(2, 1);
    if (df1) {
        // Only DF1 devices get this group; inputs() and rowOf() treat a missing group as a non-DF1
        // device.
        plcGroup_ = radioGroup("PLCGroup", "PLC Type", plcButtons_, {"SLC 5", "PLC-5"}, 2);
        checkItem(plcButtons_, static_cast<int>(inputs_.plc));
        grid->addWidget(plcGroup_, 2, 0, 1, 3);
    }

    // Beside the name (ours): each module's direction and what it maps.
    moduleList_ = automap::listView(this, "ModuleList", {"Module Name", "Direction", "Range"});
    const QFontMetrics fm = moduleList_->fontMetrics();
    // Column widths come from the font: twelve M's for the name and "Output" plus 24 pixels for
    // the direction. The list is at least 36 M's wide and ten lines high.
    moduleList_->setColumnWidth(0, fm.horizontalAdvance(QString(12, QChar('M'))));
    moduleList_->setColumnWidth(1, fm.horizontalAdvance("Output") + 24);
    moduleList_->setMinimumWidth(fm.horizontalAdvance(QString(36, QChar('M'))));
    moduleList_->setMinimumHeight(fm.height() * 10);
    connect(moduleList_, &QTreeWidget::itemSelectionChanged, this, &TAMDeviceConfigForm::updateButtons);
    connect(moduleList_, &QTreeWidget::itemDoubleClicked, this, [this] {
        // A double-click edits only when the Edit button is enabled, so a row must be selected.
        if (editModuleButton_->isEnabled())
            EditModuleButtonClick();
    });

    addModuleButton_ = automap::sideButton(this, "AddModuleButton", "Add Module");
    editModuleButton_ = automap::sideButton(this, "EditModuleButton", "Edit Module");
    deleteModuleButton_ = automap::sideButton(this, "DeleteModuleButton", "Delete Module");
    connect(addModuleButton_, &QPushButton::clicked, this, &TAMDeviceConfigForm::AddModuleButtonClick);
    connect(editModuleButton_, &QPushButton::clicked, this, &TAMDeviceConfigForm::EditModuleButtonClick);
    connect(deleteModuleButton_, &QPushButton::clicked, this, &TAMDeviceConfigForm::DeleteModuleButtonClick);

    auto* side = new QVBoxLayout;
    side->addWidget(addModuleButton_);
    side->addWidget(editModuleButton_);
    side->addWidget(deleteModuleButton_);
    side->addStretch(1);
    auto* body = new QHBoxLayout;
    body->addWidget(moduleList_, 1);
    body->addLayout(side);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(16, 12, 16, 12);
    main->setSpacing(12);
    main->addLayout(grid);
    main->addLayout(body, 1);
    main->addLayout(okCancelRow("Ok", "Cancel"));

    // The first module is selected if there is one; -1 selects nothing.
    fillList(copy_.modules.empty() ? -1 : 0);
}

sv::DeviceInputs TAMDeviceConfigForm::inputs() const
{
    sv::DeviceInputs in;
    in.name = automap::nameBytes(deviceNameEdit_->text(), sv::DeviceNameLength);
    in.slaveId = slaveIdEdit_->Value();
    // Index 1 of the group is "PLC-5". No group, or no check (which falls back to 0), means SLC 5.
    in.plc = plcButtons_ != nullptr && checkedItem(plcButtons_, 0) == 1 ? sv::PlcType::Plc5 : sv::PlcType::Slc5;
    return in;
}

void TAMDeviceConfigForm::writeBack()
{
    result_ = copy_;
    // The module list comes from copy_, and CollectDevice adds the other fields from inputs_.
    sv::CollectDevice(result_, inputs_);
}

int TAMDeviceConfigForm::selectedModule() const { return automap::selectedRow(moduleList_); }

void TAMDeviceConfigForm::selectModule(int row)
{
    automap::selectRow(moduleList_, row);
    updateButtons();
}

void TAMDeviceConfigForm::fillList(int select)
{
    moduleList_->clear();
    for (const sv::MapModule& m : copy_.modules)
        moduleList_->addTopLevelItem(new QTreeWidgetItem(rowOf(m)));
    // The selection is set after the list is refilled, so updateButtons sees the new rows.
    selectModule(select);
}

QStringList TAMDeviceConfigForm::rowOf(const sv::MapModule& module) const
{
    // The DF1 flag passed to the summary is whether the PLC group exists.
    const sv::ModuleSummary summary = sv::SummarizeModule(module, plcGroup_ != nullptr);
    return {toQString(module.name()), toQString(summary.direction), toQString(summary.range)};
}

void TAMDeviceConfigForm::updateButtons()
{
    const bool selected = selectedModule() >= 0;
    // At sv::MaxModules the Add button is disabled and its hint says the list is full.
    const bool room = copy_.modules.size() < sv::MaxModules;
    addModuleButton_->setEnabled(room);
    setHint(addModuleButton_, room ? QString() : toQString(sv::ModuleListFullHint));
    editModuleButton_->setEnabled(selected);
    deleteModuleButton_->setEnabled(selected);
}

void TAMDeviceConfigForm::AddModuleButtonClick()
{
    // Repeats updateButtons' rule, so a full list takes no new module.
    if (copy_.modules.size() >= sv::MaxModules)
        return;
    sv::MapModule module = sv::NewMapModule();
    if (editModule(module))
        fillList(sv::AddModule(copy_, module));
}

void TAMDeviceConfigForm::EditModuleButtonClick()
{
    const int row = selectedModule();
    if (row < 0)
        return;
    // The dialog edits a copy of the module, so Cancel leaves copy_ unchanged.
    sv::MapModule module = copy_.modules[static_cast<std::size_t>(row)];
    if (!editModule(module))
        return;
    copy_.modules[static_cast<std::size_t>(row)] = module;
    const QStringList cells = rowOf(module);
    // Only this row's cells are rewritten, so the current selection stays.
    for (int c = 0; c < cells.size(); ++c)
        moduleList_->topLevelItem(row)->setText(c, cells[c]);
}

void TAMDeviceConfigForm::DeleteModuleButtonClick()
{
    const int row = selectedModule();
    // Nothing is deleted unless a row is selected and the user answers Yes.
    if (row < 0 || prompter().ask(sv::DeleteEntryQuestion, sv::DeleteEntryCaption, sv::Buttons::YesNo,
                                  sv::Icon::Question) != sv::Answer::Yes)
        return;
    sv::DeleteModule(copy_, row);
    // The same row stays selected, or the new last row if needed: deleting row 2 of 3 selects row
    // 1, and deleting the only module selects -1, which is nothing.
    fillList(std::min(row, static_cast<int>(copy_.modules.size()) - 1));
}

TAMMbDeviceConfigForm::TAMMbDeviceConfigForm(std::uint16_t kind, const sv::MapDevice& device, sv::Prompter& prompter,
                                             QWidget* parent)
    : TAMDeviceConfigForm(kind, device, false, prompter, parent)
{
    setObjectName("AMMbDeviceConfigForm");
    setWindowTitle(toQString(sv::ModbusDeviceCaption));
}

bool TAMMbDeviceConfigForm::editModule(sv::MapModule& module)
{
    TAMModbusModuleConfigForm form(kind_, module, prompter(), this);
    if (form.exec() != QDialog::Accepted)
        return false;
    // The caller's module changes only when the dialog is accepted.
    module = form.module();
    return true;
}

TAMDf1DeviceConfigForm::TAMDf1DeviceConfigForm(std::uint16_t kind, const sv::MapDevice& device,
                                               sv::Prompter& prompter, QWidget* parent)
    : TAMDeviceConfigForm(kind, device, true, prompter, parent)
{
    setObjectName("AMDf1DeviceConfigForm");
    setWindowTitle(toQString(sv::Df1DeviceCaption));
}

bool TAMDf1DeviceConfigForm::editModule(sv::MapModule& module)
{
    TAMDf1ModuleConfigForm form(kind_, module, prompter(), this);
    if (form.exec() != QDialog::Accepted)
        return false;
    // The caller's module changes only when the DF1 module dialog is accepted.
    module = form.module();
    return true;
}
