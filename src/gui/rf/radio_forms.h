#pragma once
// The radio dialogs of an RF unit: WIT2410 and AC5124C, base and remote.

#include <bitset>
#include <cstdint>

#include "controls/port_dialog_widgets.h"
#include "rf/radio_rules.h"
#include "rf/rf_network.h"

class QButtonGroup;
class QWidget;
class EditorHost;
class TCardinalEdit;

// What the four dialogs share: the copies of the record and the address map,
// the controls the dialog's kind has (the others stay null), the checks and the
// close question of every port dialog.
class TRadioCfgForm : public TPortDialog {
    Q_OBJECT
public:
    // What the dialog was given until Ok, then the edited record.
    const sv::RadioRecord& record() const { return result_; }
    sv::RadioDialog dialogKind() const { return dialog_; }
    std::uint16_t projectKind() const { return projectKind_; }

protected:
    TRadioCfgForm(sv::RadioDialog dialog, std::uint16_t projectKind, const sv::RadioAddressMap& addressMap,
                  const sv::RadioRecord& record, sv::Prompter& prompter, QWidget* parent);

    void collect() override;
    bool changed() const override { return copy_ != given_; }
    sv::PortDialogCheck validate() const override;
    void writeBack() override { result_ = copy_; }

private:
    sv::RadioInputs inputs() const;

    sv::RadioDialog dialog_;
    std::uint16_t projectKind_;
    sv::RadioStart start_;
    sv::RadioRecord given_, copy_, result_;
    TCardinalEdit* radioIdEdit_ = nullptr;
    TCardinalEdit* hopEdit_ = nullptr;
    TCardinalEdit* rangeOptEdit_ = nullptr;
    QButtonGroup* freqBand_ = nullptr;
    QButtonGroup* transmitPower_ = nullptr;
    QButtonGroup* hopping_ = nullptr;
};

class TWit2410BaseCfgForm : public TRadioCfgForm {
    Q_OBJECT
public:
    TWit2410BaseCfgForm(std::uint16_t projectKind, const sv::RadioAddressMap& addressMap, const sv::RadioRecord& record,
                        sv::Prompter& prompter, QWidget* parent = nullptr)
        : TRadioCfgForm(sv::RadioDialog::Wit2410Base, projectKind, addressMap, record, prompter, parent)
    {
    }
};

class TWit2410RemoteCfgForm : public TRadioCfgForm {
    Q_OBJECT
public:
    TWit2410RemoteCfgForm(std::uint16_t projectKind, const sv::RadioAddressMap& addressMap,
                          const sv::RadioRecord& record, sv::Prompter& prompter, QWidget* parent = nullptr)
        : TRadioCfgForm(sv::RadioDialog::Wit2410Remote, projectKind, addressMap, record, prompter, parent)
    {
    }
};

class TAC5124CBaseCfgForm : public TRadioCfgForm {
    Q_OBJECT
public:
    TAC5124CBaseCfgForm(std::uint16_t projectKind, const sv::RadioAddressMap& addressMap, const sv::RadioRecord& record,
                        sv::Prompter& prompter, QWidget* parent = nullptr)
        : TRadioCfgForm(sv::RadioDialog::Ac5124cBase, projectKind, addressMap, record, prompter, parent)
    {
    }
};

class TAC5124CRemoteCfgForm : public TRadioCfgForm {
    Q_OBJECT
public:
    TAC5124CRemoteCfgForm(std::uint16_t projectKind, const sv::RadioAddressMap& addressMap,
                          const sv::RadioRecord& record, sv::Prompter& prompter, QWidget* parent = nullptr)
        : TRadioCfgForm(sv::RadioDialog::Ac5124cRemote, projectKind, addressMap, record, prompter, parent)
    {
    }
};

// Opens the radio dialog that fits `radioKind` (1056 WIT2410, 1057 AC5124C)
// and `base`, on a copy of the header's RadioRecord. `addressMap`: the
// network's addresses with the edited unit's own address already cleared.
// On OK the record (and the header's radio kind word) is written back and the
// result is true; on Cancel the header is left exactly as it was.
// A new unit with no free address left gets a notice instead of a dialog (false).
bool ConfigureRadio(QWidget* parent, EditorHost& host, sv::UnitHeaderBlock& header, std::uint16_t radioKind, bool base,
                    const std::bitset<256>& addressMap, std::uint16_t projectKind);
