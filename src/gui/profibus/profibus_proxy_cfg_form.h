#pragma once
// "Profibus Configuration" of a Profibus Proxy port: the address of its one
// slave device, a baud rate the slave supports, and the slave's modules and
// parameters through the GSD window.

#include <QString>

#include <cstdint>

#include "common/file_dialogs.h"
#include "controls/port_dialog_widgets.h"
#include "profibus/profibus_port_rules.h"

class QButtonGroup;
class QGroupBox;
class QGridLayout;
class QLabel;
class QPushButton;
class TCardinalEdit;

class TProfibusProxyCfgForm : public TPortDialog {
    Q_OBJECT
public:
    // `port`: the record, the two words, the descriptor and a copy of the
    // port's device; `dialogs` and `gsdDir` serve the GSD window.
    TProfibusProxyCfgForm(std::uint16_t kind, const sv::ProfibusProxyPortData& port, sv::Prompter& prompter,
                          sv::FileDialogs& dialogs, const QString& gsdDir, QWidget* parent = nullptr);

    // What the dialog was given until Ok, then the edited copies.
    const sv::ProfibusProxyPortData& data() const { return result_; }
    std::uint16_t kind() const { return kind_; }

    void GSDButtonClick();

protected:
    void collect() override;
    bool changed() const override { return copy_ != given_; }
    sv::PortDialogCheck validate() const override;
    void writeBack() override { result_ = copy_; }

private:
    sv::ProfibusProxyInputs inputs() const;
    // The group lists the rates of the descriptor's support mask; `code` is checked when listed.
    void fillBaudGroup(int code);

    std::uint16_t kind_;
    sv::ProfibusProxyPortData given_, copy_, result_;
    sv::FileDialogs& dialogs_;
    QString gsdDir_;
    TCardinalEdit* addressEdit_ = nullptr;
    QGroupBox* baudGroup_ = nullptr;
    QGridLayout* baudGrid_ = nullptr;
    QButtonGroup* baudRate_ = nullptr;
    QLabel* deviceLabel_ = nullptr;
    QPushButton* gsdButton_ = nullptr;
};
