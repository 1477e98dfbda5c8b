/*
 * Builds and runs the serial Modbus port dialog. The constructor opens a working copy through
 * sv::OpenModbusPort, lays out the controls, then fills them from one view of that copy. Each
 * radio button's id is the value it stands for, so a choice is checked and read back by value
 * rather than by position. The routing button writes an accepted routing table into the copy at
 * once. The other fields reach the copy only through collect, which reads them with inputs().
 * result_ keeps the given data until writeBack copies the edited copy into it.
 */
#include "standard/modbus_cfg_form.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <vector>

#include "app/qt_prompter.h"
#include "controls/numeric_edit.h"
#include "controls/widget_builders.h"
#include "model/protocols.h"
#include "standard/mb_slave_routing_form.h"

namespace {

// Turns a core ModbusRange into the minimum, maximum and digit count that the numeric edits take,
// so every bounded edit below takes its limits from sv::ModbusLimit.
sv::PortValueRange edit(const sv::ModbusRange& r) { return {r.min, r.max, r.digits}; }

// Each radio button's id becomes the value it stands for (a baud rate, a code, ...).
void useValuesAsIds(QButtonGroup* group, const std::vector<int>& values)
{
    const QList<QAbstractButton*> buttons = group->buttons();
    // Buttons and values are paired by position and the pairing stops at the shorter list, so
    // extra buttons keep their ids and extra values are ignored; for example, two buttons with {7,
    // 8} get the ids 7 and 8.
    for (qsizetype i = 0; i < buttons.size() && i < qsizetype(values.size()); ++i)
        group->setId(buttons[i], values[std::size_t(i)]);
}

} // namespace

// copy_ starts from OpenModbusPort, which gets the kind and the slave role; given_ stays untouched
// so changed() can compare against it. The controls must exist before showValues writes into them.
TModbusCfgForm::TModbusCfgForm(const sv::ModbusPortData& data, std::uint16_t kind, bool slave,
                               sv::Prompter& prompter, QWidget* parent)
    : TPortDialog(prompter, parent), kind_(kind), given_(data), copy_(sv::OpenModbusPort(data, kind, slave)),
      result_(data)
{
    setObjectName("ModbusCfgForm");
    setWindowTitle("Modbus Configuration");
    buildControls();
    showValues();
}

void TModbusCfgForm::buildControls()
{
    // The heading starts empty; showValues sets its text from the view.
    heading_ = heading(QString());

    QGroupBox* type = radioGroup("ModbusTypeGroup", "Modbus Type", typeButtons_, {"ASCII", "RTU"});
    // The type ids become product codes, so the view's code and the code read back in inputs()
    // match the buttons directly.
    useValuesAsIds(typeButtons_, {sv::ProductCode::ModbusAscii, sv::ProductCode::ModbusRtu});

    std::vector<int> rates;
    QStringList rateTexts;
    for (std::uint32_t r : sv::ModbusBaudRates) {
        rates.push_back(int(r));
        rateTexts << toQString(sv::ModbusBaudText(r));
    }
    // The group is built with no buttons, because the rates come from the core table; they are
    // added into its grid below.
    QGroupBox* baud = radioGroup("BaudRateGroup", "Baud Rate", baudButtons_, {}, 2);
    {
        // The builder takes a fixed list; the rates come from the core's table.
        auto* grid = static_cast<QGridLayout*>(baud->layout());
        // Rounding up and filling column by column: with 7 rates, rows is 4, so rates 0 to 3 go
        // down column 0 and rates 4 to 6 go down column 1 (row i % rows, column i / rows).
        const int rows = int(rates.size() + 1) / 2;
        for (int i = 0; i < int(rates.size()); ++i) {
            auto* radio = new QRadioButton(rateTexts[i], baud);
            // The id is the rate itself, so checkItem(baudButtons_, int(v.baud)) finds the button
            // for the stored rate.
            baudButtons_->addButton(radio, rates[std::size_t(i)]);
            grid->addWidget(radio, i % rows, i / rows);
        }
        tabLandsOnChecked(baudButtons_);
    }
    setHint(baud, "Baud Rate of Serial Port");

    QGroupBox* dataBits = radioGroup("DataBitsGroup", "Data Bits", dataBitsButtons_, {"7 Bits", "8 Bits"});
    // The ids are the bit counts, so the checked id is the dataBits value that inputs() reads
    // back.
    useValuesAsIds(dataBitsButtons_, {7, 8});
    setHint(dataBits, "Serial Port Data Bits");

    QGroupBox* parity = radioGroup("ParityGroup", "Parity", parityButtons_, {"None", "Even", "Odd", "Mark", "Space"});
    // The ids are the ModbusParity values; inputs() casts the checked id back to the enum.
    useValuesAsIds(parityButtons_,
                   {int(sv::ModbusParity::None), int(sv::ModbusParity::Even), int(sv::ModbusParity::Odd),
                    int(sv::ModbusParity::Mark), int(sv::ModbusParity::Space)});
    setHint(parity, "Serial Port Parity");

    turnAroundEdit_ = cardinalEdit("TurnAroundEdit", edit(sv::ModbusLimit::Turnaround));
    setHint(turnAroundEdit_, "Minimum time to delay between messages (ms)");
    timeOutEdit_ = cardinalEdit("TimeOutEdit", edit(sv::ModbusLimit::TimeOut));
    setHint(timeOutEdit_, "Maximum amout of time (ms) to wait for a response");
    // The label is kept in a member so that showValues can hide it together with the time-out
    // edit.
    timeOutLabel_ = label("Response Time Out (ms)", timeOutEdit_);
    timeOutLabel_->setObjectName("TimeOutLabel");

    slaveRouteButton_ = new QPushButton("Set Modbus Slave Id Routing", this);
    slaveRouteButton_->setObjectName("SlaveRouteButton");
    // Without autoDefault, Enter does not open the routing dialog while this button has focus.
    slaveRouteButton_->setAutoDefault(false);
    connect(slaveRouteButton_, &QPushButton::clicked, this, &TModbusCfgForm::SlaveRouteButtonClick);

    groupBox1_ = new QGroupBox(this);
    groupBox1_->setObjectName("GroupBox1");
    controlBox_ = new QCheckBox("Use as Network Control Module", groupBox1_);
    controlBox_->setObjectName("ControlBox");
    // QCheckBox::clicked fires only on a user action, not on setChecked, so showValues enables or
    // disables the setup fields itself.
    connect(controlBox_, &QCheckBox::clicked, this, &TModbusCfgForm::ControlBoxClick);
    controlSlaveIdEdit_ = cardinalEdit("ControlSlaveIdEdit", edit(sv::ModbusLimit::SlaveId));
    controlInputRegEdit_ = realEdit("ControlInputRegEdit", edit(sv::ModbusLimit::Register));
    setHint(controlInputRegEdit_, "Enter Starting Register for Input Data");
    controlOutputRegEdit_ = realEdit("ControlOutputRegEdit", edit(sv::ModbusLimit::Register));
    setHint(controlOutputRegEdit_, "Enter Starting Register for Output Data");
    slaveIdLabel_ = label("Slave Id:", controlSlaveIdEdit_);
    slaveIdLabel_->setObjectName("ControlSlaveIdLabel");
    inputRegLabel_ = label("Input Register: ", controlInputRegEdit_);
    inputRegLabel_->setObjectName("ControlInputRegLabel");
    outputRegLabel_ = label("Output Register:", controlOutputRegEdit_);
    outputRegLabel_->setObjectName("ControlOutputRegLabel");
    // The check box spans the first row; the labels sit in column 0 and the edits in column 1.
    // Column 2 stretches and keeps both to the left.
    auto* setup = new QGridLayout(groupBox1_);
    setup->setHorizontalSpacing(8);
    setup->setVerticalSpacing(6);
    setup->addWidget(controlBox_, 0, 0, 1, 3);
    setup->addWidget(slaveIdLabel_, 1, 0);
    setup->addWidget(controlSlaveIdEdit_, 1, 1);
    setup->addWidget(inputRegLabel_, 2, 0);
    setup->addWidget(controlInputRegEdit_, 2, 1);
    setup->addWidget(outputRegLabel_, 3, 0);
    setup->addWidget(controlOutputRegEdit_, 3, 1);
    setup->setColumnStretch(2, 1);

    auto* times = new QGridLayout;
    times->setHorizontalSpacing(8);
    times->setVerticalSpacing(8);
    times->addWidget(label("Turnaround Time (ms)", turnAroundEdit_), 0, 0);
    times->addWidget(turnAroundEdit_, 0, 1);
    times->addWidget(timeOutLabel_, 1, 0);
    times->addWidget(timeOutEdit_, 1, 1);
    // The route button spans both columns, and the empty row 3 stretches so the time rows stay at
    // the top.
    times->addWidget(slaveRouteButton_, 2, 0, 1, 2);
    times->setRowStretch(3, 1);

    auto* sideGroups = new QVBoxLayout;
    sideGroups->addWidget(type);
    sideGroups->addWidget(dataBits);
    sideGroups->addStretch(1);
    auto* groups = new QHBoxLayout;
    groups->addWidget(baud);
    groups->addLayout(sideGroups);
    groups->addWidget(parity, 0, Qt::AlignTop);

    auto* lower = new QHBoxLayout;
    lower->addLayout(times);
    lower->addWidget(groupBox1_, 0, Qt::AlignTop);
    lower->addStretch(1);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(16, 12, 16, 12);
    main->setSpacing(12);
    main->addWidget(heading_);
    main->addLayout(groups);
    main->addLayout(lower);
    main->addLayout(okCancelRow("&Ok", "&Cancel", "Save Port Configuration and Exit", "Cancel Changes and Exit"));
    // With a fixed size the dialog follows its layout's size hint, so controls that showValues
    // hides take no space.
    main->setSizeConstraint(QLayout::SetFixedSize);

    // Tab follows the layout: the groups left to right, then the times, the
    // control module's fields and the buttons (creation order would put Modbus Type first).
    setTabChain({baud, type, dataBits, parity, turnAroundEdit_, timeOutEdit_, slaveRouteButton_, groupBox1_, okButton(),
                 findChild<QPushButton*>("CancelButton")});

    // F10 runs the same handler as the Ok button.
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(f10, &QShortcut::activated, this, &TModbusCfgForm::OkButtonClick);
}

void TModbusCfgForm::showValues()
{
    // Every caption, visibility flag and value comes from one view of copy_ for this kind, so the
    // dialog's look follows the port's role and mode.
    const sv::ModbusView v = sv::ShowModbusPort(copy_, kind_);
    setWindowTitle(toQString(v.caption));
    heading_->setText(toQString(v.heading));
    groupBox1_->setTitle(toQString(v.groupCaption));
    slaveRouteButton_->setVisible(v.routeButtonVisible);
    controlBox_->setVisible(v.controlBoxVisible);
    controlBox_->setChecked(v.controlBoxChecked);
    groupBox1_->setVisible(v.groupVisible);
    timeOutEdit_->setVisible(v.timeOutVisible);
    timeOutLabel_->setVisible(v.timeOutVisible);
    controlSlaveIdEdit_->setValue(v.slaveId);
    controlInputRegEdit_->setValue(v.inputRegister);
    controlOutputRegEdit_->setValue(v.outputRegister);
    // This must be called here, because the setChecked above does not emit clicked and so does not
    // reach ControlBoxClick.
    enableSetup(v.setupEnabled);

    // checkItem is given the stored value, which is also the button id set in buildControls.
    checkItem(typeButtons_, v.code);
    checkItem(baudButtons_, int(v.baud));
    checkItem(dataBitsButtons_, v.dataBits);
    checkItem(parityButtons_, int(v.parity));
    turnAroundEdit_->setValue(v.turnaround);
    timeOutEdit_->setValue(v.timeOut);
}

void TModbusCfgForm::enableSetup(bool on)
{
    // The labels are disabled along with their edits; the check box stays enabled so it can switch
    // them back on.
    for (QWidget* w : std::initializer_list<QWidget*>{controlSlaveIdEdit_, controlInputRegEdit_,
                                                      controlOutputRegEdit_, slaveIdLabel_, inputRegLabel_,
                                                      outputRegLabel_})
        w->setEnabled(on);
}

// This runs on clicked, after the box has toggled, so isChecked already gives the new state.
void TModbusCfgForm::ControlBoxClick() { enableSetup(controlBox_->isChecked()); }

void TModbusCfgForm::SlaveRouteButtonClick()
{
    // The nested dialog starts from the routes in copy_, not from the given data. On Accept its
    // table goes into copy_ at once, so changed() sees it before Ok. On Cancel copy_ stays as it
    // was.
    TMBSlaveRoutingTableForm form(int(sv::MaxRoutes), sv::ModbusRoutes(copy_), prompter(), this);
    if (form.exec() == QDialog::Accepted)
        sv::SetModbusRoutes(copy_, form.table());
}

sv::ModbusInputs TModbusCfgForm::inputs() const
{
    // The view is rebuilt from copy_ on each call, because collect and validate both call
    // inputs(); each checkedItem call gets the view's value as its second argument.
    const sv::ModbusView shown = sv::ShowModbusPort(copy_, kind_);
    sv::ModbusInputs in;
    in.code = std::uint16_t(checkedItem(typeButtons_, shown.code));
    in.baud = std::uint32_t(checkedItem(baudButtons_, int(shown.baud)));
    in.dataBits = std::uint8_t(checkedItem(dataBitsButtons_, shown.dataBits));
    in.parity = sv::ModbusParity(checkedItem(parityButtons_, int(shown.parity)));
    // The edit values are passed on unchecked; sv::ValidateModbus checks them in validate().
    in.turnaround = turnAroundEdit_->Value();
    in.timeOut = timeOutEdit_->Value();
    in.controlBox = controlBox_->isChecked();
    in.slaveId = controlSlaveIdEdit_->Value();
    in.inputRegister = controlInputRegEdit_->Value();
    in.outputRegister = controlOutputRegEdit_->Value();
    return in;
}
