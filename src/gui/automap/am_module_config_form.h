#pragma once
// The module dialogs of the data map: TAMModbusModuleConfigForm (a register,
// coil or input range of a Modbus or Modbus TCP device) and
// TAMDf1ModuleConfigForm (an element range of a DF1 file). Each edits one
// module of one item and gives the 86-byte record back on Ok.

#include <cstdint>

#include "controls/port_dialog_widgets.h"
#include "model/automap_rules.h"

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class TCardinalEdit;

// What both module dialogs share: the name, the direction, the number, count
// and change-of-state edits with their labels.
class TAMModuleConfigForm : public TPortDialog {
    Q_OBJECT
public:
    // The given module until Ok, then the edited one.
    const sv::MapModule& module() const { return result_; }

protected:
    TAMModuleConfigForm(std::uint16_t kind, const sv::MapModule& module, sv::Prompter& prompter, QWidget* parent);

    // Builds the shared controls; `extra` rows go between the direction and the number.
    void buildForm(const std::string& name, bool output, QWidget* extraLabel, QWidget* extraField);
    // Labels, ranges and the change-of-state row for a choice.
    void showFields(const sv::ModuleFields& f);
    bool outputChecked() const;

    std::uint16_t kind_;
    sv::MapModule given_, result_;

    QLineEdit* moduleNameEdit_ = nullptr;
    QGroupBox* dataDirGroup_ = nullptr;
    QButtonGroup* dataDirButtons_ = nullptr;
    TCardinalEdit* regNumEdit_ = nullptr;
    TCardinalEdit* numOfEdit_ = nullptr;
    TCardinalEdit* cosEdit_ = nullptr;
    QLabel* regNumLabel_ = nullptr;
    QLabel* numOfLabel_ = nullptr;
    QLabel* cosLabel_ = nullptr;
};

class TAMModbusModuleConfigForm : public TAMModuleConfigForm {
    Q_OBJECT
public:
    // `kind` is the ProjectKind; the standard models hide the change of state of input registers.
    TAMModbusModuleConfigForm(std::uint16_t kind, const sv::MapModule& module, sv::Prompter& prompter,
                              QWidget* parent = nullptr);

    // The direction changed: the register types follow it.
    void DataDirGroupClick();
    // The register type changed: labels, count range and change of state follow it.
    void RegTypeGroupChange();

    sv::ModbusModuleInputs inputs() const;

protected:
    void collect() override { inputs_ = inputs(); }
    bool changed() const override { return inputs_ != shown_; }
    sv::RuleCheck validate() const override { return sv::ValidateModbusModule(kind_, inputs()); }
    void writeBack() override;

private:
    void fillRegisterTypes(bool output, sv::ModbusDataType select);
    sv::ModbusDataType selectedType() const;

    sv::ModbusModuleInputs shown_, inputs_;
    QComboBox* regTypeGroup_ = nullptr;
    TCardinalEdit* bitNumEdit_ = nullptr;
};

class TAMDf1ModuleConfigForm : public TAMModuleConfigForm {
    Q_OBJECT
public:
    TAMDf1ModuleConfigForm(std::uint16_t kind, const sv::MapModule& module, sv::Prompter& prompter,
                           QWidget* parent = nullptr);

    // The direction changed: the change of state follows it.
    void DataDirGroupClick();

    sv::Df1ModuleInputs inputs() const;

protected:
    void collect() override { inputs_ = inputs(); }
    bool changed() const override { return inputs_ != shown_; }
    sv::RuleCheck validate() const override { return sv::ValidateDf1Module(kind_, inputs()); }
    void writeBack() override;

private:
    sv::Df1FileType fileType() const;

    sv::Df1ModuleInputs shown_, inputs_;
    TCardinalEdit* fileNumEdit_ = nullptr;
    QGroupBox* fileTypeGroup_ = nullptr; // hidden: holds the file type of the module
    QButtonGroup* fileTypeButtons_ = nullptr;
    QLabel* fileTypeLabel_ = nullptr;
};
