#pragma once
// "DeviceNet Slave Configuration": the MAC address, the input and output sizes
// and the baud rate of a DeviceNet Slave port. Its sizes drive the device that
// is generated for a DeviceNet Slave pair.

#include <cstdint>

#include "controls/port_dialog_widgets.h"

class QButtonGroup;
class TCardinalEdit;

class TDeviceNetSlaveCfgForm : public TPortDialog {
    Q_OBJECT
public:
    // `port` is the record, the 16-bit value at port block offset 474 and the
    // descriptor; `kind` is the ProjectKind (both modes look the same).
    TDeviceNetSlaveCfgForm(std::uint16_t kind, const sv::DeviceNetSlavePortData& port, sv::Prompter& prompter,
                           QWidget* parent = nullptr);

    // What the dialog was given until Ok, then the edited copies.
    const sv::DeviceNetSlavePortData& data() const { return result_; }
    std::uint16_t kind() const { return kind_; }

protected:
    void collect() override;
    bool changed() const override { return copy_ != given_; }
    sv::PortDialogCheck validate() const override;
    void writeBack() override { result_ = copy_; }

private:
    sv::DeviceNetSlaveInputs inputs() const;

    std::uint16_t kind_;
    sv::DeviceNetSlavePortData given_, copy_, result_;
    TCardinalEdit* macAddressEdit_ = nullptr;
    TCardinalEdit* inputSizeEdit_ = nullptr;
    TCardinalEdit* outputSizeEdit_ = nullptr;
    QButtonGroup* baudRate_ = nullptr;
};
