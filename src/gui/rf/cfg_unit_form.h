#pragma once
// "Configure Radio Unit": one unit of an RF network, its description, radio
// and wired protocol, on copies that go back to the caller only on OK.

#include <QDialog>

#include <bitset>
#include <cstdint>

#include "rf/rf_editing.h"

class EditorHost;

class TCfgUnitForm : public QDialog {
    Q_OBJECT
public:
    // `unit`: the unit's header, station, descriptor, option word and proxy
    // modules; the header's role tells base from remote. `addressMap`: the
    // network's radio addresses (the dialog clears the unit's own).
    TCfgUnitForm(EditorHost& host, std::uint16_t projectKind, const sv::RfUnitInput& unit,
                 std::uint16_t baseRadioKind, const std::bitset<256>& addressMap, QWidget* parent = nullptr);
    ~TCfgUnitForm() override;

    // What OK gives back.
    const sv::RfUnitInput& unit() const;

    void ProtocolBoxChange();
    void RadioButtonClick();
    void ProtocolButtonClick();
    void OkButtonClick();
    void CancelButtonClick();

protected:
    // Closing otherwise than by Ok or Cancel: the close question.
    void reject() override;

private:
    struct Impl;
    Impl* d_;
};
