#pragma once
// "Profibus Configuration" of a Profibus Slave port: its station address, the
// baud rate (or automatic detection), the user diagnostic size and the paired
// input and output sizes. Its sizes drive the device generated for a slave pair.

#include <cstdint>

#include "controls/port_dialog_widgets.h"
#include "profibus/profibus_port_rules.h"

class QButtonGroup;
class QComboBox;
class TCardinalEdit;

class TProfibusSlaveCfgForm : public TPortDialog {
    Q_OBJECT
public:
    // `port`: the record, the DataMappingSetup word, the word-mode flag word
    // and the descriptor; `kind` is the ProjectKind (every kind looks the same).
    TProfibusSlaveCfgForm(std::uint16_t kind, const sv::ProfibusSlavePortData& port, sv::Prompter& prompter,
                          QWidget* parent = nullptr);

    // What the dialog was given until Ok, then the edited copies.
    const sv::ProfibusSlavePortData& data() const { return result_; }
    std::uint16_t kind() const { return kind_; }

    // Either size box changed: both lists follow the pairing rule.
    void SizeBoxChange();

protected:
    void collect() override;
    bool changed() const override { return copy_ != given_; }
    sv::PortDialogCheck validate() const override;
    void writeBack() override { result_ = copy_; }

private:
    sv::ProfibusSlaveInputs inputs() const;
    void fillSizeBoxes(std::uint8_t inputWords, std::uint8_t outputWords);

    std::uint16_t kind_;
    sv::ProfibusSlavePortData given_, copy_, result_;
    TCardinalEdit* addressEdit_ = nullptr;
    TCardinalEdit* diagSizeEdit_ = nullptr;
    QButtonGroup* baudRate_ = nullptr;
    QComboBox* inputSizeBox_ = nullptr;
    QComboBox* outputSizeBox_ = nullptr;
    QButtonGroup* dataSize_ = nullptr;
};
