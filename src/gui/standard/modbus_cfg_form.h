#pragma once
// TModbusCfgForm: the dialog of a Modbus RTU or ASCII serial port, as master
// or slave, in standard mode (the standard models) or network mode (the RF
// network, where a slave routes slave ids and a port can be the network's
// control module).

#include <cstdint>

#include "controls/port_dialog_widgets.h"
#include "model/modbus_rules.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class TCardinalEdit;
class TRealEdit;

class TModbusCfgForm : public TPortDialog {
    Q_OBJECT
public:
    // `data` holds the port's record, setup and flags word; `kind` the
    // ProjectKind; `slave` the role the port has.
    TModbusCfgForm(const sv::ModbusPortData& data, std::uint16_t kind, bool slave, sv::Prompter& prompter,
                   QWidget* parent = nullptr);

    // What the dialog was given until Ok (or Yes in the close question), then the edited copies.
    const sv::ModbusPortData& data() const { return result_; }

    void SlaveRouteButtonClick();
    void ControlBoxClick();

protected:
    void collect() override { sv::CollectModbus(copy_, inputs(), kind_); }
    bool changed() const override { return copy_ != given_; }
    sv::RuleCheck validate() const override { return sv::ValidateModbus(copy_, inputs(), kind_); }
    void writeBack() override { result_ = copy_; }

private:
    void buildControls();
    void showValues();
    void enableSetup(bool on);
    sv::ModbusInputs inputs() const;

    std::uint16_t kind_;
    sv::ModbusPortData given_, copy_, result_;

    QLabel* heading_ = nullptr;
    QButtonGroup* typeButtons_ = nullptr;
    QButtonGroup* baudButtons_ = nullptr;
    QButtonGroup* dataBitsButtons_ = nullptr;
    QButtonGroup* parityButtons_ = nullptr;
    TCardinalEdit* turnAroundEdit_ = nullptr;
    TCardinalEdit* timeOutEdit_ = nullptr;
    QLabel* timeOutLabel_ = nullptr;
    QPushButton* slaveRouteButton_ = nullptr;
    QGroupBox* groupBox1_ = nullptr;
    QCheckBox* controlBox_ = nullptr;
    TCardinalEdit* controlSlaveIdEdit_ = nullptr;
    TRealEdit* controlInputRegEdit_ = nullptr;
    TRealEdit* controlOutputRegEdit_ = nullptr;
    QLabel* slaveIdLabel_ = nullptr;
    QLabel* inputRegLabel_ = nullptr;
    QLabel* outputRegLabel_ = nullptr;
};
