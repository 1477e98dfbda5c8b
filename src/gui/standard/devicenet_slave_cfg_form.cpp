/*
 * Edits a DeviceNet Slave port: the MAC address, the input size, the output size and the baud
 * rate. The constructor builds the edits and the baud group, then fills them from the view of the
 * copy that OpenDeviceNetSlavePort prepared. inputs() reads the controls back for the validate and
 * collect hooks of TPortDialog. The given, working and result copies work the same way as in the
 * other port dialogs: result_ changes only through writeBack.
 */
#include "standard/devicenet_slave_cfg_form.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "controls/numeric_edit.h"

// copy_ is the prepared record; given_ and result_ are the record as passed in, so data() returns
// the input until Ok.
TDeviceNetSlaveCfgForm::TDeviceNetSlaveCfgForm(std::uint16_t kind, const sv::DeviceNetSlavePortData& port,
                                               sv::Prompter& prompter, QWidget* parent)
    : TPortDialog(prompter, parent), kind_(kind), given_(port), copy_(sv::OpenDeviceNetSlavePort(port)),
      result_(port)
{
    setObjectName("DeviceNetSlaveCfgForm");
    setWindowTitle("DeviceNet Slave Configuration");

    // The two size edits share one range, Size; the MAC edit has its own.
    macAddressEdit_ = cardinalEdit("MacAddressEdit", sv::DeviceNetRange::Mac);
    setHint(macAddressEdit_, "Range 0 - 63");
    inputSizeEdit_ = cardinalEdit("InputSizeEdit", sv::DeviceNetRange::Size);
    setHint(inputSizeEdit_, "Range (0 - 256) in bytes");
    outputSizeEdit_ = cardinalEdit("OutputSizeEdit", sv::DeviceNetRange::Size);
    setHint(outputSizeEdit_, "Range (0 - 256) in bytes");

    auto* edits = new QGridLayout;
    edits->setHorizontalSpacing(8);
    edits->setVerticalSpacing(8);
    edits->addWidget(label("Mac Address:", macAddressEdit_), 0, 0);
    edits->addWidget(macAddressEdit_, 0, 1);
    edits->addWidget(label("Input Size:", inputSizeEdit_), 1, 0);
    edits->addWidget(inputSizeEdit_, 1, 1);
    edits->addWidget(label("Output Size:", outputSizeEdit_), 2, 0);
    edits->addWidget(outputSizeEdit_, 2, 1);
    // The empty fourth row takes the extra height, so the three edit rows stay at the top next to
    // the taller baud group.
    edits->setRowStretch(3, 1);

    QGroupBox* baud = radioGroup("BaudRateGroup", "Baud Rate", baudRate_, {"125k Baud", "250k Baud", "500k Baud"});

    auto* body = new QHBoxLayout;
    body->setSpacing(24);
    body->addLayout(edits);
    body->addWidget(baud);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(16, 12, 16, 12);
    main->setSpacing(12);
    main->addWidget(heading("Configure DeviceNet Slave Protocol"));
    main->addLayout(body);
    main->addLayout(okCancelRow("Ok", "Cancel"));
    main->setSizeConstraint(QLayout::SetFixedSize);

    // Values are set after the layout is built.
    const sv::DeviceNetSlaveView v = sv::ShowDeviceNetSlavePort(copy_);
    macAddressEdit_->setValue(v.mac);
    inputSizeEdit_->setValue(v.inputSize);
    outputSizeEdit_->setValue(v.outputSize);
    // The baud enum value is used directly as the button index, so its order must match the button
    // list: 125k, 250k, 500k.
    checkItem(baudRate_, static_cast<int>(v.baud));
}

sv::DeviceNetSlaveInputs TDeviceNetSlaveCfgForm::inputs() const
{
    sv::DeviceNetSlaveInputs in;
    in.mac = macAddressEdit_->Value();
    in.inputSize = inputSizeEdit_->Value();
    in.outputSize = outputSizeEdit_->Value();
    // K500 is the fallback passed to checkedItem. The index is cast back into the enum, which
    // relies on the same button order.
    in.baud = static_cast<sv::DeviceNetBaud>(checkedItem(baudRate_, static_cast<int>(sv::DeviceNetBaud::K500)));
    return in;
}

// Only the working copy changes here.
void TDeviceNetSlaveCfgForm::collect() { sv::CollectDeviceNetSlave(copy_, inputs()); }

// Validation looks only at the control values, not at the copy.
sv::PortDialogCheck TDeviceNetSlaveCfgForm::validate() const { return sv::ValidateDeviceNetSlave(inputs()); }
