#pragma once
// The device dialogs of the data map: TAMMbDeviceConfigForm ("Add Modules to
// Device", a Modbus or Modbus TCP device) and TAMDf1DeviceConfigForm ("Add
// Modules to DF1 Device", with its PLC type). Each edits a copy of one device
// with its module list and gives the device back on Ok.

#include <QStringList>

#include <cstdint>

#include "controls/port_dialog_widgets.h"
#include "model/automap_rules.h"

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class TCardinalEdit;

class TAMDeviceConfigForm : public TPortDialog {
    Q_OBJECT
public:
    // The given device until Ok, then the edited one with its modules.
    const sv::MapDevice& device() const { return result_; }
    // The modules as the dialog holds them now.
    const sv::MapDevice& workingCopy() const { return copy_; }

    int selectedModule() const;
    void selectModule(int row);

    void AddModuleButtonClick();
    void EditModuleButtonClick();
    void DeleteModuleButtonClick();

    sv::DeviceInputs inputs() const;

protected:
    TAMDeviceConfigForm(std::uint16_t kind, const sv::MapDevice& device, bool df1, sv::Prompter& prompter,
                        QWidget* parent);

    // The module dialog of the device's protocol on `module`; true on Ok.
    virtual bool editModule(sv::MapModule& module) = 0;

    void collect() override { inputs_ = inputs(); }
    bool changed() const override { return sv::DeviceChanged(given_, copy_, inputs_); }
    sv::RuleCheck validate() const override { return sv::ValidateDevice(copy_, inputs()); }
    void writeBack() override;

    std::uint16_t kind_;

private:
    void fillList(int select);
    QStringList rowOf(const sv::MapModule& module) const;
    void updateButtons();

    sv::MapDevice given_, copy_, result_;
    sv::DeviceInputs inputs_;

    QLineEdit* deviceNameEdit_ = nullptr;
    TCardinalEdit* slaveIdEdit_ = nullptr;
    QGroupBox* plcGroup_ = nullptr;
    QButtonGroup* plcButtons_ = nullptr;
    QTreeWidget* moduleList_ = nullptr;
    QPushButton* addModuleButton_ = nullptr;
    QPushButton* editModuleButton_ = nullptr;
    QPushButton* deleteModuleButton_ = nullptr;
};

class TAMMbDeviceConfigForm : public TAMDeviceConfigForm {
    Q_OBJECT
public:
    TAMMbDeviceConfigForm(std::uint16_t kind, const sv::MapDevice& device, sv::Prompter& prompter,
                          QWidget* parent = nullptr);

protected:
    bool editModule(sv::MapModule& module) override;
};

class TAMDf1DeviceConfigForm : public TAMDeviceConfigForm {
    Q_OBJECT
public:
    TAMDf1DeviceConfigForm(std::uint16_t kind, const sv::MapDevice& device, sv::Prompter& prompter,
                           QWidget* parent = nullptr);

protected:
    bool editModule(sv::MapModule& module) override;
};
