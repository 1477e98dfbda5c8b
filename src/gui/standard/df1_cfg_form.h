#pragma once
// "Allen-Bradley DF1 Configuration": one DF1 serial port as master or slave,
// in standard mode (the standard models) or network mode (any other kind).

#include <cstdint>

#include "controls/port_dialog_widgets.h"

class QButtonGroup;
class QLabel;
class QPushButton;
class TCardinalEdit;

class TAbDf1CfgForm : public TPortDialog {
    Q_OBJECT
public:
    // `port`: the record, the first 15 bytes of the DataMappingSetup and the port flags word.
    TAbDf1CfgForm(std::uint16_t kind, bool slave, const sv::Df1PortData& port, sv::Prompter& prompter,
                  QWidget* parent = nullptr);

    // What the dialog was given until Ok, then the edited copies.
    const sv::Df1PortData& data() const { return result_; }

    void ControlBoxClick();
    // The routing table of a DF1 slave is not edited here; the button does nothing.
    void SlaveRouteButtonClick() {}

protected:
    void collect() override;
    bool changed() const override { return copy_ != given_; }
    sv::PortDialogCheck validate() const override;
    void writeBack() override { result_ = copy_; }

private:
    sv::Df1Inputs inputs() const;

    std::uint16_t kind_;
    sv::Df1PortData given_, copy_, result_;

    QButtonGroup* baudRate_ = nullptr;
    QButtonGroup* parity_ = nullptr;
    QButtonGroup* portType_ = nullptr;
    QButtonGroup* checksum_ = nullptr;
    TCardinalEdit* svIdEdit_ = nullptr;
    TCardinalEdit* turnAroundEdit_ = nullptr;
    TCardinalEdit* timeOutEdit_ = nullptr;
    QLabel* timeOutLabel_ = nullptr;
    QPushButton* slaveRouteButton_ = nullptr;
    SetupGroup setup_;
};
