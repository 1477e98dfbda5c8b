/*
 * Edits one Allen-Bradley DF1 serial port. The constructor prepares a working copy with
 * OpenDf1Port for the kind and role, takes a view of it with ShowDf1Port, and builds baud, parity,
 * port type and checksum groups, three edits, a routing button and a setup group. The view decides
 * which of these are visible and what they start with. inputs() reads every control back, and
 * collect and validate pass those values with the kind to the DF1 rules. The result record changes
 * only through writeBack.
 */
#include "standard/df1_cfg_form.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "app/qt_prompter.h"
#include "controls/numeric_edit.h"
#include "controls/widget_builders.h"

TAbDf1CfgForm::TAbDf1CfgForm(std::uint16_t kind, bool slave, const sv::Df1PortData& port, sv::Prompter& prompter,
                             QWidget* parent)
    : TPortDialog(prompter, parent), kind_(kind), given_(port), copy_(sv::OpenDf1Port(port, kind, slave)),
      result_(port)
{
    setObjectName("AbDf1CfgForm");
    const sv::Df1View v = sv::ShowDf1Port(copy_, kind_);
    setWindowTitle(toQString(v.caption));

    // The baud list comes from ModbusBaudRates, so button indexes follow that table's order. The
    // view's baudItem and Df1BaudItem use those same indexes.
    QStringList rates;
    for (std::uint32_t rate : sv::ModbusBaudRates)
        rates << toQString(sv::ModbusBaudText(rate));
    QGroupBox* baud = radioGroup("BaudRateGroup", "Baud Rate", baudRate_, rates, 2);
    setHint(baud, "Baud Rate of Serial Port");
    QGroupBox* parity = radioGroup("ParityGroup", "Parity", parity_, {"None", "Even"});
    setHint(parity, "Serial Port Parity");
    QGroupBox* portType = radioGroup("PortTypeGroup", "Port Type", portType_, {"RS232", "RS485", "RS422"});
    QGroupBox* checksum = radioGroup("ChecksumGroup", "Checksum", checksum_, {"CRC", "BCC"});

    svIdEdit_ = cardinalEdit("SVIdEdit", sv::Df1Range::StationId);
    setHint(svIdEdit_, "Range 0 to 255");
    turnAroundEdit_ = cardinalEdit("TurnAroundEdit", sv::Df1Range::Turnaround);
    setHint(turnAroundEdit_, "Minimum time to delay between messages (ms)");
    timeOutEdit_ = cardinalEdit("TimeOutEdit", sv::Df1Range::TimeOut);
    setHint(timeOutEdit_, "Maximum amout of time (ms) to wait for a response");
    // The label is kept as a member because it is hidden together with the time out edit.
    timeOutLabel_ = label("Response Time Out (ms)", timeOutEdit_);

    auto* edits = new QGridLayout;
    edits->setHorizontalSpacing(8);
    edits->setVerticalSpacing(8);
    edits->addWidget(label("SondreVale Id:", svIdEdit_), 0, 0);
    edits->addWidget(svIdEdit_, 0, 1);
    edits->addWidget(label("Turnaround Time (ms)", turnAroundEdit_), 1, 0);
    edits->addWidget(turnAroundEdit_, 1, 1);
    edits->addWidget(timeOutLabel_, 2, 0);
    edits->addWidget(timeOutEdit_, 2, 1);
    edits->setRowStretch(3, 1);

    slaveRouteButton_ = new QPushButton("Set Modbus Slave Id Routing", this);
    slaveRouteButton_->setObjectName("SlaveRouteButton");
    // With auto default off, Enter does not press this button.
    slaveRouteButton_->setAutoDefault(false);
    connect(slaveRouteButton_, &QPushButton::clicked, this, &TAbDf1CfgForm::SlaveRouteButtonClick);

    // The setup group holds the control box and the slave id, input register and output register
    // edits, each with its own range.
    setup_ = setupGroup("Slave Id:", sv::Df1Range::SlaveId, sv::Df1Range::Register);
    connect(setup_.controlBox, &QCheckBox::clicked, this, &TAbDf1CfgForm::ControlBoxClick);

    auto* groups = new QVBoxLayout;
    groups->addWidget(parity);
    groups->addWidget(checksum);
    groups->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(baud);
    top->addLayout(groups);
    // The Port Type group is aligned to the top so it does not stretch to the height of the taller
    // baud group.
    top->addWidget(portType, 0, Qt::AlignTop);

    auto* left = new QVBoxLayout;
    left->addLayout(edits);
    left->addStretch(1);
    left->addWidget(slaveRouteButton_, 0, Qt::AlignLeft);
    auto* middle = new QHBoxLayout;
    middle->setSpacing(20);
    middle->addLayout(left);
    middle->addWidget(setup_.box, 0, Qt::AlignTop);
    middle->addStretch(1);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(16, 12, 16, 12);
    main->setSpacing(12);
    main->addWidget(heading(toQString(v.heading)));
    main->addLayout(top);
    main->addLayout(middle);
    main->addLayout(okCancelRow("&Ok", "&Cancel", "Save Port Configuration and Exit", "Cancel Changes and Exit"));
    main->setSizeConstraint(QLayout::SetFixedSize);
    // Tab follows the layout: Checksum stands below Parity, Port Type to their right.
    setTabChain({baud, parity, checksum, portType, svIdEdit_, turnAroundEdit_, timeOutEdit_, slaveRouteButton_,
                 setup_.box, okButton(), findChild<QPushButton*>("CancelButton")});
    // F10 triggers the same Ok handling as the Ok button.
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(f10, &QShortcut::activated, this, &TAbDf1CfgForm::OkButtonClick);

    // What the mode and the role show.
    slaveRouteButton_->setVisible(v.routeButtonVisible);
    timeOutLabel_->setVisible(v.timeOutVisible);
    timeOutEdit_->setVisible(v.timeOutVisible);
    setup_.box->setTitle(toQString(v.groupCaption));
    setup_.box->setVisible(v.groupVisible);
    // Whether the control box is visible or checked, and whether the setup edits are enabled, come
    // from the view independently of each other.
    setup_.controlBox->setVisible(v.controlBoxVisible);
    setup_.controlBox->setChecked(v.controlBoxChecked);
    setup_.setEditsEnabled(v.setupEnabled);
    setup_.showValues(v.slaveId, v.inputRegister, v.outputRegister);

    // The enum values are used as button indexes, so each enum's order must match its button list:
    // RS232, RS485, RS422; None, Even; CRC, BCC.
    checkItem(portType_, static_cast<int>(v.portType));
    checkItem(baudRate_, v.baudItem);
    checkItem(parity_, static_cast<int>(v.parity));
    checkItem(checksum_, static_cast<int>(v.checksum));
    svIdEdit_->setValue(v.stationId);
    timeOutEdit_->setValue(v.timeOut);
    turnAroundEdit_->setValue(v.turnaround);
}

// Checking or clearing the control box enables or disables the setup edits to match.
void TAbDf1CfgForm::ControlBoxClick() { setup_.setEditsEnabled(setup_.controlBox->isChecked()); }

// Every control is read, hidden ones included, so hidden values still go into the inputs. The
// second argument of each checkedItem call is that group's fallback item.
sv::Df1Inputs TAbDf1CfgForm::inputs() const
{
    sv::Df1Inputs in;
    in.baudItem = checkedItem(baudRate_, sv::Df1BaudItem(9600));
    in.parity = static_cast<sv::Df1Parity>(checkedItem(parity_, static_cast<int>(sv::Df1Parity::Even)));
    in.portType = static_cast<sv::Df1PortType>(checkedItem(portType_, static_cast<int>(sv::Df1PortType::Rs485)));
    in.checksum = static_cast<sv::Df1Checksum>(checkedItem(checksum_, static_cast<int>(sv::Df1Checksum::Crc)));
    in.stationId = svIdEdit_->Value();
    in.turnaround = turnAroundEdit_->Value();
    in.timeOut = timeOutEdit_->Value();
    in.controlBox = setup_.controlBox->isChecked();
    in.slaveId = setup_.slaveId->Value();
    in.inputRegister = setup_.inputRegister->Value();
    in.outputRegister = setup_.outputRegister->Value();
    return in;
}

void TAbDf1CfgForm::collect() { sv::CollectDf1(copy_, inputs(), kind_); }

// Unlike the other port dialogs, validation also looks at the working copy as well as the inputs.
sv::PortDialogCheck TAbDf1CfgForm::validate() const { return sv::ValidateDf1(copy_, inputs(), kind_); }
