/*
 * Builds the two dialogs for a Modbus TCP client's IP address routing table: an entry dialog that
 * edits one route, and a list dialog that shows every route and opens an entry dialog for each
 * one. The entry dialog fills its numeric edits from sv::TcpRouteInputsOf(route) and reads them
 * back through inputs(). It passes those inputs to the sv rules that make the "to" labels, turn
 * the inputs back into a route, and check them against the ids the other entries use. The list
 * dialog gives TRoutingTableForm its captions, a column sizer and the row and new-route functions,
 * and supplies entry dialogs through entryForm using its stored kind.
 */
#include "standard/tcp_routing_form.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "app/qt_prompter.h"
#include "controls/numeric_edit.h"
#include "controls/widget_builders.h"

namespace {

// Object names of the four address-part edits, indexed by the position 0..3 that ipAddr_ and
// TcpRouteInputs::ip also use.
const char* const IpNames[4] = {"IPAddr0", "IPAddr1", "IPAddr2", "IPAddr3"};

} // namespace

// ---------------------------------------------------------------- entry dialog

TTCPRoutDataForm::TTCPRoutDataForm(std::uint16_t kind, const sv::TcpRoute& route, const sv::IdOccupancy& used,
                                   sv::Prompter& prompter, QWidget* parent)
    : TPortDialog(prompter, parent), given_(route), copy_(route), result_(route), used_(used)
{
    setObjectName("TCPRoutDataForm");
    setWindowTitle("Enter IP Address Routing ");
    // Only the captions depend on the kind: standard kinds say "Device Id" where the others say
    // "Slave Id", and the limits stay the same.
    const bool standard = sv::isStandardDialogKind(kind);

    slaveIdEdit_ = cardinalEdit("SlaveIdEdit", sv::PortValueRange{sv::RouteLimit::SlaveId.min, sv::RouteLimit::SlaveId.max, 3});
    numSlaveIdsEdit_ = cardinalEdit("NumSlaveIdsEdit", sv::PortValueRange{sv::RouteLimit::IdCount.min, sv::RouteLimit::IdCount.max, 3});
    unitIdEdit_ = cardinalEdit("UnitIdEdit", sv::PortValueRange{sv::RouteLimit::UnitId.min, sv::RouteLimit::UnitId.max, 3});
    // These labels show the slaveTo and unitTo texts from sv::TcpRouteToLabels; only EditChange
    // sets them.
    slaveIdToLabel_ = new QLabel(this);
    slaveIdToLabel_->setObjectName("SlaveIdToLabel");
    unitIdToLabel_ = new QLabel(this);
    unitIdToLabel_->setObjectName("UnitIdToLabel");

    auto* ip = new QHBoxLayout;
    ip->setSpacing(3);
    // Four edits with a "." label between each pair, so the row reads a.b.c.d; the stretch added
    // after the loop keeps them packed to the left.
    for (int i = 0; i < 4; ++i) {
        auto*& e = ipAddr_[static_cast<std::size_t>(i)];
        e = cardinalEdit(IpNames[i], sv::PortValueRange{sv::RouteLimit::IpPart.min, sv::RouteLimit::IpPart.max, 3});
        e->setAlignmentLeftRight(Qt::AlignRight);
        ip->addWidget(e);
        if (i < 3)
            ip->addWidget(new QLabel(".", this));
    }
    ip->addStretch(1);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    // Rows 0 and 1 hold the routed ids, row 2 a bold heading, row 3 the address spanning columns 1
    // to 3, and row 4 the unit ids; column 2 holds the "to" labels.
    grid->addWidget(label(standard ? "Device Id:" : "Slave Id:", slaveIdEdit_), 0, 0);
    grid->addWidget(slaveIdEdit_, 0, 1);
    grid->addWidget(slaveIdToLabel_, 0, 2);
    grid->addWidget(label(standard ? "Number of Device Ids:" : "Number of Slave Ids:", numSlaveIdsEdit_), 1, 0);
    grid->addWidget(numSlaveIdsEdit_, 1, 1);
    auto* routedTo = new QLabel("Routed to:", this);
    QFont bold = routedTo->font();
    bold.setBold(true);
    routedTo->setFont(bold);
    grid->addWidget(routedTo, 2, 0);
    grid->addWidget(label("IP Address:", ipAddr_[0]), 3, 0);
    grid->addLayout(ip, 3, 1, 1, 3);
    grid->addWidget(label("Unit Ids:", unitIdEdit_), 4, 0);
    grid->addWidget(unitIdEdit_, 4, 1);
    grid->addWidget(unitIdToLabel_, 4, 2);
    // Column 2 is reserved wide enough for a text like "to 9999", so the fixed-size dialog keeps
    // its width as the label texts change.
    grid->setColumnMinimumWidth(2, fontMetrics().horizontalAdvance("to 9999"));
    grid->setColumnStretch(3, 1);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(16, 12, 16, 12);
    main->setSpacing(12);
    main->addWidget(heading("Modbus Client IP Address Routing"));
    main->addLayout(grid);
    main->addLayout(okCancelRow("Ok", "Cancel"));
    // SetFixedSize pins the dialog to its layout's size hint, so the user cannot resize it.
    main->setSizeConstraint(QLayout::SetFixedSize);

    // The unit ids stand below the address but are made before it.
    setTabChain({slaveIdEdit_, numSlaveIdsEdit_, ipAddr_[0], ipAddr_[1], ipAddr_[2], ipAddr_[3], unitIdEdit_,
                 okButton(), findChild<QPushButton*>("CancelButton")});

    const sv::TcpRouteInputs shown = sv::TcpRouteInputsOf(route);
    slaveIdEdit_->setValue(shown.firstId);
    numSlaveIdsEdit_->setValue(shown.idCount);
    for (std::size_t i = 0; i < 4; ++i)
        ipAddr_[i]->setValue(shown.ip[i]);
    unitIdEdit_->setValue(shown.unitId);
    // The values are loaded before the textChanged connections exist, so loading does not fire
    // EditChange once per edit; this single call still fills the labels at the start.
    EditChange();
    // The four address edits are not connected, so typing in them does not refresh the labels.
    for (TCardinalEdit* e : {slaveIdEdit_, numSlaveIdsEdit_, unitIdEdit_})
        connect(e, &QLineEdit::textChanged, this, &TTCPRoutDataForm::EditChange);
}

// A snapshot of the current edit values; collect, validate and EditChange all read the dialog
// through it, so routes are built from the edits in one place only.
sv::TcpRouteInputs TTCPRoutDataForm::inputs() const
{
    sv::TcpRouteInputs in;
    in.firstId = slaveIdEdit_->Value();
    in.idCount = numSlaveIdsEdit_->Value();
    for (std::size_t i = 0; i < 4; ++i)
        in.ip[i] = ipAddr_[i]->Value();
    in.unitId = unitIdEdit_->Value();
    return in;
}

void TTCPRoutDataForm::EditChange()
{
    const sv::TcpRouteLabels l = sv::TcpRouteToLabels(inputs());
    slaveIdToLabel_->setText(toQString(l.slaveTo));
    unitIdToLabel_->setText(toQString(l.unitTo));
}

// ----------------------------------------------------------------- list dialog

namespace {

// Column 0 fits the "Device Ids" caption and column 1 the widest dotted address; the minimum width
// also leaves room for "Unit Ids" in the last column, and the minimum height is twelve text lines.
void sizeTcpColumns(QTreeWidget& list)
{
    const QFontMetrics fm = list.fontMetrics();
    list.setColumnWidth(0, fm.horizontalAdvance("Device Ids") + 50);
    list.setColumnWidth(1, fm.horizontalAdvance("255.255.255.255") + 30);
    list.setMinimumWidth(list.columnWidth(0) + list.columnWidth(1) + fm.horizontalAdvance("Unit Ids") + 60);
    list.setMinimumHeight(fm.height() * 12);
}

} // namespace

// The dialog description (object name, title, heading, column captions, sizer) and the row and
// new-route functions go to TRoutingTableForm; kind_ is kept for the entry dialogs.
TMBSlaveTCPRoutingTableForm::TMBSlaveTCPRoutingTableForm(std::uint16_t kind, int maxEntries,
                                                         const sv::TcpRoutingTable& table, sv::Prompter& prompter,
                                                         QWidget* parent)
    : TTcpRoutingList({"MBSlaveTCPRoutingTableForm", "Set Modbus Client IP Address Routing",
                       "Modbus Client IP Address Routing Table",
                       {sv::isStandardDialogKind(kind) ? "Device Ids" : "Slave Ids", "IP Address", "Unit Ids"},
                       sizeTcpColumns},
                      maxEntries, table, sv::TcpRouteRow, sv::NewTcpRoute, prompter, parent),
      kind_(kind)
{
}

// Each entry dialog gets this list's kind and prompter and has the list as its parent; `used`
// comes from the base and marks the ids of the other entries.
std::unique_ptr<TTCPRoutDataForm> TMBSlaveTCPRoutingTableForm::entryForm(const sv::TcpRoute& entry,
                                                                         const sv::IdOccupancy& used)
{
    return std::make_unique<TTCPRoutDataForm>(kind_, entry, used, prompter(), this);
}
