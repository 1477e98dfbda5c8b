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

namespace {

const char* const IpNames[4] = {"IPAddr0", "IPAddr1", "IPAddr2", "IPAddr3"};

} // namespace

// ---------------------------------------------------------------- entry dialog

TTCPRoutDataForm::TTCPRoutDataForm(std::uint16_t kind, const sv::TcpRoute& route, const sv::IdOccupancy& used,
                                   sv::Prompter& prompter, QWidget* parent)
    : TPortDialog(prompter, parent), given_(route), copy_(route), result_(route), used_(used)
{
    setObjectName("TCPRoutDataForm");
    setWindowTitle("Enter IP Address Routing ");
    const bool standard = sv::isStandardDialogKind(kind);

    slaveIdEdit_ = cardinalEdit("SlaveIdEdit", sv::PortValueRange{sv::RouteLimit::SlaveId.min, sv::RouteLimit::SlaveId.max, 3});
    numSlaveIdsEdit_ = cardinalEdit("NumSlaveIdsEdit", sv::PortValueRange{sv::RouteLimit::IdCount.min, sv::RouteLimit::IdCount.max, 3});
    unitIdEdit_ = cardinalEdit("UnitIdEdit", sv::PortValueRange{sv::RouteLimit::UnitId.min, sv::RouteLimit::UnitId.max, 3});
    slaveIdToLabel_ = new QLabel(this);
    slaveIdToLabel_->setObjectName("SlaveIdToLabel");
    unitIdToLabel_ = new QLabel(this);
    unitIdToLabel_->setObjectName("UnitIdToLabel");

    auto* ip = new QHBoxLayout;
    ip->setSpacing(3);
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
    grid->setColumnMinimumWidth(2, fontMetrics().horizontalAdvance("to 9999"));
    grid->setColumnStretch(3, 1);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(16, 12, 16, 12);
    main->setSpacing(12);
    main->addWidget(heading("Modbus Client IP Address Routing"));
    main->addLayout(grid);
    main->addLayout(okCancelRow("Ok", "Cancel"));
    main->setSizeConstraint(QLayout::SetFixedSize);

    const sv::TcpRouteInputs shown = sv::TcpRouteInputsOf(route);
    slaveIdEdit_->setValue(shown.firstId);
    numSlaveIdsEdit_->setValue(shown.idCount);
    for (std::size_t i = 0; i < 4; ++i)
        ipAddr_[i]->setValue(shown.ip[i]);
    unitIdEdit_->setValue(shown.unitId);
    EditChange();
    for (TCardinalEdit* e : {slaveIdEdit_, numSlaveIdsEdit_, unitIdEdit_})
        connect(e, &QLineEdit::textChanged, this, &TTCPRoutDataForm::EditChange);
}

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

TMBSlaveTCPRoutingTableForm::TMBSlaveTCPRoutingTableForm(std::uint16_t kind, int maxEntries,
                                                         const sv::TcpRoutingTable& table, sv::Prompter& prompter,
                                                         QWidget* parent)
    : TPortDialog(prompter, parent), kind_(kind), max_(std::clamp(maxEntries, 0, int(sv::MaxRoutes))), given_(table),
      copy_(table), result_(table)
{
    setObjectName("MBSlaveTCPRoutingTableForm");
    setWindowTitle("Set Modbus Client IP Address Routing");
    copy_.count = std::clamp(copy_.count, 0, max_);
    used_ = sv::BuildOccupancy(copy_);
    editor_ = [](TTCPRoutDataForm& form) { return form.exec() == QDialog::Accepted; };

    routingList_ = new QTreeWidget(this);
    routingList_->setObjectName("RoutingList");
    setHint(routingList_, "Click to select an Entry");
    routingList_->setRootIsDecorated(false);
    routingList_->setUniformRowHeights(true);
    routingList_->setSelectionMode(QAbstractItemView::SingleSelection);
    routingList_->setHeaderLabels(
        {sv::isStandardDialogKind(kind) ? "Device Ids" : "Slave Ids", "IP Address", "Unit Ids"});
    const QFontMetrics fm = routingList_->fontMetrics();
    routingList_->setColumnWidth(0, fm.horizontalAdvance("Device Ids") + 50);
    routingList_->setColumnWidth(1, fm.horizontalAdvance("255.255.255.255") + 30);
    routingList_->setMinimumWidth(routingList_->columnWidth(0) + routingList_->columnWidth(1) +
                                  fm.horizontalAdvance("Unit Ids") + 60);
    routingList_->setMinimumHeight(fm.height() * 12);
    connect(routingList_, &QTreeWidget::itemSelectionChanged, this, &TMBSlaveTCPRoutingTableForm::updateButtons);
    connect(routingList_, &QTreeWidget::itemDoubleClicked, this, &TMBSlaveTCPRoutingTableForm::EditSButtonClick);

    auto button = [this](const char* name, const QString& text, const QString& hint) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        setHint(b, hint);
        return b;
    };
    addButton_ = button("AddSButton", "Add", "Add Entry to Modbus Slave Routing Table");
    editButton_ = button("EditSButton", "Edit", "Edit highlighted Modbus Slave Routing Table Entry");
    clearButton_ = button("ClearSButton", "Delete", "Delete highlighted Modbus Slave Routing Table Entry");
    clearAllButton_ = button("ClearAllSButton", "Delete All", "Remove all Modbus Slave Routing Table Entries");
    connect(addButton_, &QPushButton::clicked, this, &TMBSlaveTCPRoutingTableForm::AddSButtonClick);
    connect(editButton_, &QPushButton::clicked, this, &TMBSlaveTCPRoutingTableForm::EditSButtonClick);
    connect(clearButton_, &QPushButton::clicked, this, &TMBSlaveTCPRoutingTableForm::ClearSButtonClick);
    connect(clearAllButton_, &QPushButton::clicked, this, &TMBSlaveTCPRoutingTableForm::ClearAllSButtonClick);

    auto* side = new QVBoxLayout;
    side->addWidget(addButton_);
    side->addWidget(editButton_);
    side->addWidget(clearButton_);
    side->addWidget(clearAllButton_);
    side->addStretch(1);
    auto* body = new QHBoxLayout;
    body->addWidget(routingList_, 1);
    body->addLayout(side);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(16, 12, 16, 12);
    main->setSpacing(12);
    main->addWidget(heading("Modbus Client IP Address Routing Table"));
    main->addLayout(body, 1);
    main->addLayout(
        okCancelRow("Ok", "Cancel", "Accept Modbus Slave Routing Table and Exit", "Cancel Changes and Exit"));

    fillList(copy_.count > 0 ? 0 : -1);
}

int TMBSlaveTCPRoutingTableForm::selectedRow() const
{
    const QList<QTreeWidgetItem*> items = routingList_->selectedItems();
    return items.isEmpty() ? -1 : routingList_->indexOfTopLevelItem(items.first());
}

void TMBSlaveTCPRoutingTableForm::selectRow(int row)
{
    routingList_->clearSelection();
    if (QTreeWidgetItem* item = routingList_->topLevelItem(row)) {
        item->setSelected(true);
        routingList_->setCurrentItem(item);
    }
    updateButtons();
}

void TMBSlaveTCPRoutingTableForm::fillList(int select)
{
    routingList_->clear();
    for (int i = 0; i < copy_.count; ++i) {
        const auto row = sv::TcpRouteRow(copy_.entries[std::size_t(i)]);
        routingList_->addTopLevelItem(
            new QTreeWidgetItem(QStringList{toQString(row[0]), toQString(row[1]), toQString(row[2])}));
    }
    selectRow(select);
}

void TMBSlaveTCPRoutingTableForm::updateButtons()
{
    const bool selected = selectedRow() >= 0;
    addButton_->setEnabled(copy_.count < max_);
    editButton_->setEnabled(selected);
    clearButton_->setEnabled(selected);
    clearAllButton_->setEnabled(copy_.count > 0);
}

void TMBSlaveTCPRoutingTableForm::AddSButtonClick()
{
    if (copy_.count >= max_)
        return;
    TTCPRoutDataForm form(kind_, sv::NewTcpRoute(), used_, prompter(), this);
    if (editor_ && editor_(form))
        fillList(sv::AddRoute(copy_, used_, form.route(), max_));
}

void TMBSlaveTCPRoutingTableForm::EditSButtonClick()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    const sv::TcpRoute& entry = copy_.entries[std::size_t(row)];
    TTCPRoutDataForm form(kind_, entry, sv::OccupancyWithout(used_, entry), prompter(), this);
    if (editor_ && editor_(form))
        fillList(sv::ReplaceRoute(copy_, used_, row, form.route()));
}

void TMBSlaveTCPRoutingTableForm::ClearSButtonClick()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    sv::DeleteRoute(copy_, used_, row);
    fillList(std::min(row, copy_.count - 1));
}

void TMBSlaveTCPRoutingTableForm::ClearAllSButtonClick()
{
    if (prompter().ask(sv::ClearEntriesQuestion, sv::ClearEntriesCaption, sv::Buttons::YesNo, sv::Icon::Question) !=
        sv::Answer::Yes)
        return;
    sv::ClearRoutes(copy_, used_);
    fillList(-1);
}
