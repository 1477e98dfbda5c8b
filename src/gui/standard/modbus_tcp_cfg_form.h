#pragma once
// "Modbus TCP Configuration": one Modbus TCP port as client or server, in
// standard mode (the standard models) or network mode (any other kind). The
// role comes from the record's client byte, which the editor sets before opening.

#include <cstdint>

#include "controls/port_dialog_widgets.h"

class QLabel;
class QPushButton;
class TCardinalEdit;

class TModbusTCPCfgForm : public TPortDialog {
    Q_OBJECT
public:
    // `port`: the record, the first 9 bytes of the DataMappingSetup, the
    // PortDescriptor and the port flags word.
    TModbusTCPCfgForm(std::uint16_t kind, const sv::ModbusTcpPortData& port, sv::Prompter& prompter,
                      QWidget* parent = nullptr);

    // What the dialog was given until Ok, then the edited copies.
    const sv::ModbusTcpPortData& data() const { return result_; }
    // The copies as they stand (the routing table and the time-out go there at once).
    const sv::ModbusTcpPortData& workingCopy() const { return copy_; }

    void SlaveRouteButtonClick();
    void ControlBoxClick();
    void TimeOutEditChange();

protected:
    void collect() override;
    bool changed() const override { return copy_ != given_; }
    sv::PortDialogCheck validate() const override;
    void writeBack() override { result_ = copy_; }

private:
    sv::ModbusTcpInputs inputs() const;

    std::uint16_t kind_;
    sv::ModbusTcpPortData given_, copy_, result_;
    sv::ModbusTcpRouting routing_ = sv::ModbusTcpRouting::Nothing;

    std::array<TCardinalEdit*, 4> tcpAddr_{};
    std::array<TCardinalEdit*, 4> subMask_{};
    TCardinalEdit* timeOutEdit_ = nullptr;
    QLabel* timeOutLabel_ = nullptr;
    QPushButton* slaveRouteButton_ = nullptr;
    SetupGroup setup_;
};
