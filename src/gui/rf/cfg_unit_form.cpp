/*
 * Implements the "Configure Radio Unit" dialog on three copies of one unit. `given` stays as
 * passed in, `copy` takes every edit, and `result`, which `unit()` returns, changes only when the
 * dialog ends accepted. The radio and port dialogs write straight into `copy`, but the protocol,
 * radio and description chosen here sit in Impl until `applyChoices` folds them in on Ok or on the
 * close path. `addressMap` starts as the network's radio addresses without this unit's own, and
 * the radio dialog is always shown the others' addresses. Ok and Cancel set `ending`, and any
 * other close goes through `reject`, which asks before it discards changes.
 */
#include "rf/cfg_unit_form.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/editor_host.h"
#include "app/qt_prompter.h"
#include "model/routing_rules.h"
#include "profibus/profibus_proxy_cfg_form.h"
#include "profibus/profibus_slave_cfg_form.h"
#include "rf/radio_forms.h"
#include "rf/unit_rules.h"
#include "standard/devicenet_slave_cfg_form.h"
#include "standard/df1_cfg_form.h"
#include "standard/modbus_cfg_form.h"
#include "standard/modbus_tcp_cfg_form.h"

// Private state behind `d_`. The dialog owns it and deletes it in the destructor.
struct TCfgUnitForm::Impl {
    EditorHost& host;
    std::uint16_t projectKind;
    std::uint16_t baseRadioKind;
    // `given` is only compared against at close. `result` starts equal to the input, so after
    // Cancel `unit()` gives back what was passed.
    sv::RfUnitInput given, copy, result;
    // The network's addresses as this dialog keeps them (the unit's own cleared at first).
    std::bitset<256> addressMap;
    // Both of these are overwritten in the constructor, from the station and from the base radio
    // kind.
    sv::ProtocolIndex protocol = sv::ProtocolIndex::None;
    sv::ProtocolIndex radio = sv::ProtocolIndex::Wit2410Radio;
    bool ending = false; // Ok or Cancel pressed: no close question

    QLineEdit* descEdit = nullptr;
    QLineEdit* radioEdit = nullptr;
    QComboBox* radioBox = nullptr;
    QPushButton* radioButton = nullptr;
    QComboBox* protocolBox = nullptr;
    QPushButton* protocolButton = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

    Impl(EditorHost& h, std::uint16_t kind, const sv::RfUnitInput& unit, std::uint16_t baseKind,
         const std::bitset<256>& map)
        : host(h), projectKind(kind), baseRadioKind(baseKind), given(unit), copy(unit), result(unit),
          addressMap(map)
    {
    }

    // The description goes through Latin-1, and Qt turns characters outside it into '?'.
    sv::UnitChoices choices() const
    {
        return {protocol, radio, baseRadioKind, descEdit->text().toLatin1().toStdString()};
    }
    // This changes `copy` alone, so a different protocol in the box has no effect on the unit
    // until Ok or the close question.
    void applyChoices() { sv::ApplyUnitChoices(copy, choices(), addressMap); }
};

namespace {

// Each button gets an object name so that it can be found by that name.
QPushButton* button(const QString& text, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

} // namespace

TCfgUnitForm::TCfgUnitForm(EditorHost& host, std::uint16_t projectKind, const sv::RfUnitInput& unit,
                           std::uint16_t baseRadioKind, const std::bitset<256>& addressMap, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      d_(new Impl(host, projectKind, unit, baseRadioKind, addressMap))
{
    setObjectName("CfgUnitForm");
    setWindowTitle(sv::ConfigureRadioUnitCaption);
    setModal(true);

    // The radio kind comes from the base's radio kind, not from this unit's header.
    d_->protocol = sv::ProtocolListIndex(d_->copy.station);
    d_->radio = sv::unitRadioIndex(baseRadioKind);
    // The unit's own address is cleared so that the map holds only the other units' addresses.
    d_->addressMap.reset(sv::unitRadioAddress(d_->copy.header));

    d_->descEdit = new QLineEdit(
        toQString(sv::getText(d_->copy.station, sv::PortBlockOff::Description, sv::PortBlockOff::DescriptionWidth)), this);
    d_->descEdit->setObjectName("DescEdit");
    // The station description holds 31 characters and its NUL.
    d_->descEdit->setMaxLength(int(sv::PortBlockOff::DescriptionWidth) - 1);
    // About 34 average characters wide, a little more than the 31 the field accepts.
    d_->descEdit->setMinimumWidth(d_->descEdit->fontMetrics().averageCharWidth() * 34);
    auto* descLabel = new QLabel("Station Description", this);
    descLabel->setObjectName("DescLabel");
    descLabel->setBuddy(d_->descEdit);

    auto* radioPanel = new QGroupBox("Radio", this);
    radioPanel->setObjectName("RadioPanel");
    d_->radioEdit = new QLineEdit(radioPanel);
    d_->radioEdit->setObjectName("RadioEdit");
    d_->radioEdit->setReadOnly(true);
    d_->radioEdit->setFocusPolicy(Qt::NoFocus);
    // The box is filled with both radio kinds and set to the current one, but it stays hidden and
    // no handler is connected to it. The panel shows `radioEdit`'s text instead.
    d_->radioBox = new QComboBox(radioPanel);
    d_->radioBox->setObjectName("RadioBox");
    for (const sv::ProtocolIndex i : {sv::ProtocolIndex::Wit2410Radio, sv::ProtocolIndex::Ac5124cRadio})
        d_->radioBox->addItem(toQString(sv::protocolName(i)), int(i));
    d_->radioBox->setCurrentIndex(d_->radioBox->findData(int(d_->radio)));
    d_->radioBox->hide();
    d_->radioButton = button("Configure", "RadioButton", radioPanel);
    auto* radioRow = new QHBoxLayout(radioPanel);
    radioRow->addWidget(d_->radioEdit, 1);
    radioRow->addWidget(d_->radioBox, 1);
    radioRow->addWidget(d_->radioButton);

    auto* protocolPanel = new QGroupBox("Protocol", this);
    protocolPanel->setObjectName("ProtocolPanel");
    d_->protocolBox = new QComboBox(protocolPanel);
    d_->protocolBox->setObjectName("ProtocolBox");
    for (const sv::ProtocolIndex i : sv::UnitProtocols)
        d_->protocolBox->addItem(toQString(sv::protocolName(i)), int(i));
    // `unitProtocolRow` turns the protocol into its row in `UnitProtocols` order, the same order
    // the loop above added the items in.
    d_->protocolBox->setCurrentIndex(sv::unitProtocolRow(d_->protocol));
    d_->protocolButton = button("Configure", "ProtocolButton", protocolPanel);
    auto* protocolRow = new QHBoxLayout(protocolPanel);
    protocolRow->addWidget(d_->protocolBox, 1);
    protocolRow->addWidget(d_->protocolButton);

    d_->okButton = button("Ok", "OkButton", this);
    d_->okButton->setDefault(true);
    d_->cancelButton = button("Cancel", "CancelButton", this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(d_->okButton);
    buttons->addWidget(d_->cancelButton);

    auto* desc = new QHBoxLayout;
    desc->addWidget(descLabel);
    desc->addWidget(d_->descEdit, 1);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(16, 12, 16, 12);
    main->setSpacing(12);
    main->addLayout(desc);
    main->addWidget(radioPanel);
    main->addWidget(protocolPanel);
    main->addLayout(buttons);
    // The dialog takes the layout's size and cannot be resized.
    main->setSizeConstraint(QLayout::SetFixedSize);

    // The read-only `radioEdit` (NoFocus) and the hidden `radioBox` are left out of the tab chain.
    setTabOrder(d_->descEdit, d_->radioButton);
    setTabOrder(d_->radioButton, d_->protocolBox);
    setTabOrder(d_->protocolBox, d_->protocolButton);
    setTabOrder(d_->protocolButton, d_->okButton);
    setTabOrder(d_->okButton, d_->cancelButton);

    d_->radioEdit->setText(toQString(sv::unitRadioText(baseRadioKind, d_->copy.header)));
    d_->protocolButton->setEnabled(d_->protocol != sv::ProtocolIndex::None);
    d_->radioButton->setEnabled(d_->radio != sv::ProtocolIndex::None);

    // The signal is connected after the box was set, so the initial selection does not run
    // `ProtocolBoxChange`.
    connect(d_->protocolBox, &QComboBox::currentIndexChanged, this, &TCfgUnitForm::ProtocolBoxChange);
    connect(d_->radioButton, &QPushButton::clicked, this, &TCfgUnitForm::RadioButtonClick);
    connect(d_->protocolButton, &QPushButton::clicked, this, &TCfgUnitForm::ProtocolButtonClick);
    connect(d_->okButton, &QPushButton::clicked, this, &TCfgUnitForm::OkButtonClick);
    connect(d_->cancelButton, &QPushButton::clicked, this, &TCfgUnitForm::CancelButtonClick);
}

// The widgets are children of the dialog and Qt deletes them. Only Impl needs a delete here.
TCfgUnitForm::~TCfgUnitForm() { delete d_; }

const sv::RfUnitInput& TCfgUnitForm::unit() const { return d_->result; }

void TCfgUnitForm::ProtocolBoxChange()
{
    // An invalid value, such as no current row, leaves the protocol as it was.
    const QVariant data = d_->protocolBox->currentData();
    if (!data.isValid())
        return;
    d_->protocol = static_cast<sv::ProtocolIndex>(data.toInt());
    d_->protocolButton->setEnabled(d_->protocol != sv::ProtocolIndex::None);
}

void TCfgUnitForm::RadioButtonClick()
{
    // `ConfigureRadio` edits `copy.header` in place. Afterwards the old address is cleared and the
    // header's current one is set. Example: the address was 5 and the dialog makes it 7, so the
    // map loses 5 and gains 7. If it stays 5, bit 5 ends up set.
    const std::uint8_t had = sv::unitRadioAddress(d_->copy.header);
    // The radio dialog sees the unit's own address as free.
    std::bitset<256> others = d_->addressMap;
    others.reset(had);
    ConfigureRadio(this, d_->host, d_->copy.header, sv::radioKindOf(d_->radio),
                   sv::unitRole(d_->copy.header) == sv::RadioRoleBase, others, d_->projectKind);
    d_->addressMap.reset(had);
    d_->addressMap.set(sv::unitRadioAddress(d_->copy.header));
    d_->radioEdit->setText(toQString(sv::unitRadioText(d_->baseRadioKind, d_->copy.header)));
}

// The port dialog is chosen by the protocol now in the box, even before `applyChoices` has run.
// The Modbus dialog is told whether the protocol is Modbus slave, and the Modbus TCP port is built
// for that protocol.
void TCfgUnitForm::ProtocolButtonClick()
{
    sv::RfUnitInput& unit = d_->copy;
    sv::Prompter& prompter = d_->host.prompter();
    const std::uint16_t kind = d_->projectKind;
    // Each port dialog works on its own copies; only its OK reaches the unit's copy.
    switch (sv::unitPortDialog(d_->protocol)) {
    case sv::UnitPortDialog::Df1: {
        TAbDf1CfgForm form(kind, false, sv::unitDf1Port(unit), prompter, this);
        if (form.exec() == QDialog::Accepted)
            sv::takeDf1Port(unit, form.data());
        break;
    }
    case sv::UnitPortDialog::DeviceNetSlave: {
        TDeviceNetSlaveCfgForm form(kind, sv::unitDeviceNetSlavePort(unit), prompter, this);
        if (form.exec() == QDialog::Accepted)
            sv::takeDeviceNetSlavePort(unit, form.data());
        break;
    }
    case sv::UnitPortDialog::Modbus: {
        TModbusCfgForm form(sv::unitModbusPort(unit), kind, d_->protocol == sv::ProtocolIndex::ModbusSlave,
                            prompter, this);
        if (form.exec() == QDialog::Accepted)
            sv::takeModbusPort(unit, form.data());
        break;
    }
    case sv::UnitPortDialog::ModbusTcp: {
        TModbusTCPCfgForm form(kind, sv::unitModbusTcpPort(unit, d_->protocol), prompter, this);
        if (form.exec() == QDialog::Accepted)
            sv::takeModbusTcpPort(unit, form.data());
        break;
    }
    case sv::UnitPortDialog::ProfibusProxy: {
        // The working module list lives in the dialog's copy; only OK makes it the unit's.
        TProfibusProxyCfgForm form(kind, sv::unitProfibusProxyPort(unit), prompter, d_->host.fileDialogs(),
                                   d_->host.gsdDir(), this);
        if (form.exec() == QDialog::Accepted)
            sv::takeProfibusProxyPort(unit, form.data());
        break;
    }
    case sv::UnitPortDialog::ProfibusSlave: {
        TProfibusSlaveCfgForm form(kind, sv::unitProfibusSlavePort(unit), prompter, this);
        if (form.exec() == QDialog::Accepted)
            sv::takeProfibusSlavePort(unit, form.data());
        break;
    }
    // No port dialog exists for this protocol, so the click does nothing.
    case sv::UnitPortDialog::None: break;
    }
}

void TCfgUnitForm::OkButtonClick()
{
    // The choices are applied before copying, so `result` holds the description, radio and
    // protocol shown.
    d_->applyChoices();
    d_->result = d_->copy;
    d_->ending = true;
    accept();
}

// `QDialog::reject` is called directly, which skips the override and its question. `result` keeps
// the input.
void TCfgUnitForm::CancelButtonClick()
{
    d_->ending = true;
    QDialog::reject();
}

// Qt routes Escape and the window's close button here. The choices are applied first so that a
// changed description or protocol counts as a change.
void TCfgUnitForm::reject()
{
    if (d_->ending) {
        QDialog::reject();
        return;
    }
    d_->applyChoices();
    if (sv::unitChanged(d_->given, d_->copy)) {
        // Yes keeps the edits as Ok does, and No discards them. Cancel, or any other answer,
        // leaves the dialog open with `ending` still false.
        switch (d_->host.prompter().ask(sv::DataNotSavedQuestion, sv::DataNotSavedCaption, sv::Buttons::YesNoCancel,
                                        sv::Icon::Question)) {
        case sv::Answer::Yes:
            d_->result = d_->copy;
            d_->ending = true;
            accept();
            return;
        case sv::Answer::No: break;
        default: return; // stays open
        }
    }
    d_->ending = true;
    QDialog::reject();
}
