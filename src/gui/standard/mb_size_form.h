#pragma once
// TAutoMapMBSizeForm ("Enter Input/Output Registers"): the number of Modbus
// registers a Modbus Slave and a Modbus TCP Server exchange, 0..400.

#include <cstdint>

#include "controls/port_dialog_widgets.h"
#include "model/automap_rules.h"

class TCardinalEdit;

class TAutoMapMBSizeForm : public TPortDialog {
    Q_OBJECT
public:
    TAutoMapMBSizeForm(std::uint16_t count, sv::Prompter& prompter, QWidget* parent = nullptr);

    // The given count until Ok, then the entered one.
    std::uint16_t count() const { return result_; }

protected:
    void collect() override { entered_ = edited(); }
    bool changed() const override { return entered_ != given_; }
    sv::RuleCheck validate() const override { return sv::ValidatePairRegisterCount(edited()); }
    void writeBack() override { result_ = static_cast<std::uint16_t>(entered_); }

private:
    std::int32_t edited() const;

    std::int32_t given_, entered_;
    std::uint16_t result_;
    TCardinalEdit* mbSizeEdit_ = nullptr;
};
