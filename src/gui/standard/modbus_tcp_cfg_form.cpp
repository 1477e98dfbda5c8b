/*
 * Builds the Modbus TCP port dialog from one view of the working copy: four octet edits each for
 * the IP address and the subnet mask, a time-out edit, a routing button and a shared setup group.
 * The routing kind is read once from the view and decides which nested table the button opens. The
 * time-out and an accepted routing table go into copy_ at once; the other fields reach it only
 * through collect. validate checks the inputs against copy_ and the kind.
 */
#include "standard/modbus_tcp_cfg_form.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/qt_prompter.h"
#include "controls/numeric_edit.h"
#include "model/records.h"
#include "standard/mb_slave_routing_form.h"
#include "standard/tcp_routing_form.h"

namespace {

// The object names per octet; the index is the octet's position in the address.
const char* const AddrNames[4] = {"TCPAddr0", "TCPAddr1", "TCPAddr2", "TCPAddr3"};
const char* const MaskNames[4] = {"SubMask0", "SubMask1", "SubMask2", "SubMask3"};

} // namespace

TModbusTCPCfgForm::TModbusTCPCfgForm(std::uint16_t kind, const sv::ModbusTcpPortData& port, sv::Prompter& prompter,
                                     QWidget* parent)
    : TPortDialog(prompter, parent), kind_(kind), given_(port), copy_(sv::OpenModbusTcpPort(port, kind)),
      result_(port)
{
    setObjectName("ModbusTCPCfgForm");
    const sv::ModbusTcpView v = sv::ShowModbusTcpPort(copy_, kind_);
    routing_ = v.routing;
    setWindowTitle(toQString(v.caption));

    auto* address = new QGridLayout;
    address->setHorizontalSpacing(3);
    address->setVerticalSpacing(8);
    // Grid columns: the label in column 0, a spacer column 1 at least 10 wide, octets in columns
    // 2, 4, 6 and 8, and dots in columns 3, 5 and 7. For example, i = 1 puts its edits in column 4
    // and a dot in column 5; no dot follows the fourth octet.
    for (int i = 0; i < 4; ++i) {
        const auto k = static_cast<std::size_t>(i);
        tcpAddr_[k] = cardinalEdit(AddrNames[i], sv::ModbusTcpRange::Address);
        subMask_[k] = cardinalEdit(MaskNames[i], sv::ModbusTcpRange::Address);
        tcpAddr_[k]->setAlignmentLeftRight(Qt::AlignRight);
        subMask_[k]->setAlignmentLeftRight(Qt::AlignRight);
        address->addWidget(tcpAddr_[k], 0, 2 + 2 * i);
        address->addWidget(subMask_[k], 1, 2 + 2 * i);
        if (i < 3) {
            address->addWidget(new QLabel(".", this), 0, 3 + 2 * i);
            address->addWidget(new QLabel(".", this), 1, 3 + 2 * i);
        }
    }
    address->addWidget(label("IP Address", tcpAddr_[0]), 0, 0);
    address->addWidget(label("Subnet Mask", subMask_[0]), 1, 0);
    address->setColumnMinimumWidth(1, 10);

    timeOutEdit_ = cardinalEdit("TimeOutEdit", v.timeOutRange);
    // The width comes from the first address edit plus 16. The edit spans columns 2 to 4 and is
    // aligned left, so it does not stretch across the octets.
    timeOutEdit_->setFixedWidth(tcpAddr_[0]->width() + 16);
    timeOutLabel_ = label(toQString(v.timeOutLabel), timeOutEdit_);
    setHint(timeOutEdit_, toQString(v.timeOutHint));
    address->addWidget(timeOutLabel_, 2, 0);
    address->addWidget(timeOutEdit_, 2, 2, 1, 3, Qt::AlignLeft);
    address->setColumnStretch(9, 1);

    slaveRouteButton_ = new QPushButton(toQString(v.routeButtonText), this);
    slaveRouteButton_->setObjectName("SlaveRouteButton");
    slaveRouteButton_->setAutoDefault(false);
    connect(slaveRouteButton_, &QPushButton::clicked, this, &TModbusTCPCfgForm::SlaveRouteButtonClick);

    // The setup group's check box emits clicked only on user action, so the constructor sets the
    // edits' enabled state itself further down.
    setup_ = setupGroup("Unit Id:", sv::ModbusTcpRange::UnitId, sv::ModbusTcpRange::Register);
    connect(setup_.controlBox, &QCheckBox::clicked, this, &TModbusTCPCfgForm::ControlBoxClick);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(16, 12, 16, 12);
    main->setSpacing(12);
    main->addWidget(heading(toQString(v.heading)));
    main->addLayout(address);
    main->addWidget(slaveRouteButton_, 0, Qt::AlignLeft);
    main->addWidget(setup_.box);
    main->addLayout(okCancelRow("&Ok", "&Cancel", "Save Port Configuration and Exit", "Cancel Changes and Exit"));
    main->setSizeConstraint(QLayout::SetFixedSize);

    // These values are set after the layout is built; with the fixed size, parts that are hidden
    // take no space.
    slaveRouteButton_->setVisible(v.routeButtonVisible);
    setup_.box->setTitle(toQString(v.groupCaption));
    setup_.box->setVisible(v.groupVisible);
    setup_.controlBox->setVisible(v.controlBoxVisible);
    setup_.controlBox->setChecked(v.controlBoxChecked);
    setup_.setEditsEnabled(v.setupEnabled);
    setup_.showValues(v.slaveId, v.inputRegister, v.outputRegister);
    for (std::size_t i = 0; i < 4; ++i) {
        tcpAddr_[i]->setValue(v.ip[i]);
        subMask_[i]->setValue(v.mask[i]);
    }
    timeOutEdit_->setValue(v.timeOut);
    // The connection is made only after the initial setValue, so filling the edit does not go
    // through StoreModbusTcpTimeOut. Each later change writes the time-out into copy_ at once, and
    // workingCopy() shows it before Ok.
    connect(timeOutEdit_, &QLineEdit::textChanged, this, &TModbusTCPCfgForm::TimeOutEditChange);
}

void TModbusTCPCfgForm::ControlBoxClick() { setup_.setEditsEnabled(setup_.controlBox->isChecked()); }

void TModbusTCPCfgForm::TimeOutEditChange() { sv::StoreModbusTcpTimeOut(copy_, timeOutEdit_->Value()); }

void TModbusTCPCfgForm::SlaveRouteButtonClick()
{
    // routing_ was fixed in the constructor. Nothing opens no dialog. In both table cases the
    // dialog starts from the routes in copy_, and an accepted table is stored back into copy_ at
    // once.
    switch (routing_) {
    case sv::ModbusTcpRouting::IpAddressTable: {
        TMBSlaveTCPRoutingTableForm table(kind_, int(sv::MaxRoutes), sv::ModbusTcpClientRoutes(copy_), prompter(),
                                          this);
        if (table.exec() == QDialog::Accepted)
            sv::SetModbusTcpClientRoutes(copy_, table.table());
        break;
    }
    case sv::ModbusTcpRouting::SerialTable: {
        TMBSlaveRoutingTableForm table(int(sv::MaxRoutes), sv::ModbusTcpServerRoutes(copy_), prompter(), this);
        if (table.exec() == QDialog::Accepted)
            sv::SetModbusTcpServerRoutes(copy_, table.table());
        break;
    }
    case sv::ModbusTcpRouting::Nothing: break;
    }
}

sv::ModbusTcpInputs TModbusTCPCfgForm::inputs() const
{
    // The inputs are read fresh on each call; collect and validate each call this.
    sv::ModbusTcpInputs in;
    for (std::size_t i = 0; i < 4; ++i) {
        in.ip[i] = tcpAddr_[i]->Value();
        in.mask[i] = subMask_[i]->Value();
    }
    in.timeOut = timeOutEdit_->Value();
    in.controlBox = setup_.controlBox->isChecked();
    in.slaveId = setup_.slaveId->Value();
    in.inputRegister = setup_.inputRegister->Value();
    in.outputRegister = setup_.outputRegister->Value();
    return in;
}

void TModbusTCPCfgForm::collect() { sv::CollectModbusTcp(copy_, inputs(), kind_); }

sv::PortDialogCheck TModbusTCPCfgForm::validate() const { return sv::ValidateModbusTcp(copy_, inputs(), kind_); }
