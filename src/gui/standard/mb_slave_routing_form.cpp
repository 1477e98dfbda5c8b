#include "standard/mb_slave_routing_form.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "app/qt_prompter.h"
#include "controls/numeric_edit.h"

namespace {

sv::PortValueRange edit(const sv::RouteRange& r) { return {r.min, r.max, 3}; }

void uncheckAll(QButtonGroup* group)
{
    if (QAbstractButton* b = group->checkedButton()) {
        group->setExclusive(false);
        b->setChecked(false);
        group->setExclusive(true);
    }
}

} // namespace

// ---------------------------------------------------------------- entry dialog

TRoutDataForm::TRoutDataForm(const sv::SerialRoute& route, const sv::IdOccupancy& used, sv::Prompter& prompter,
                             QWidget* parent)
    : TPortDialog(prompter, parent), given_(route), copy_(route), result_(route), used_(used)
{
    setObjectName("RoutDataForm");
    setWindowTitle("Modbus Slave Id Routing Information");

    slaveIdEdit_ = cardinalEdit("SlaveIdEdit", edit(sv::RouteLimit::SlaveId));
    setHint(slaveIdEdit_, "Range 1 to 255");
    numSlaveIdsEdit_ = cardinalEdit("NumSlaveIdsEdit", edit(sv::RouteLimit::IdCount));
    radioIdEdit_ = cardinalEdit("RadioIdEdit", edit(sv::RouteLimit::RadioId));
    setHint(radioIdEdit_, "Range 1 to 250");
    addressEdit_ = cardinalEdit("AddressEdit", edit(sv::RouteLimit::Address));
    auto toLabel = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(name);
        return l;
    };
    slaveIdToLabel_ = toLabel("SlaveIdToLabel");
    radioIdToLabel_ = toLabel("RadioIdToLabel");
    addressToLabel_ = toLabel("AddressToLabel");
    flagGroup_ = radioGroup("FlagGroup", QString(), flagButtons_,
                            {"Single Radio/Multiple Addresses", "Multilple Radios/Single Address",
                             "Multilple Radios/Multiple Addresses"});

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    grid->addWidget(label("Slave Id:", slaveIdEdit_), 0, 0);
    grid->addWidget(slaveIdEdit_, 0, 1);
    grid->addWidget(slaveIdToLabel_, 0, 2);
    grid->addWidget(label("Number of Slave Ids:", numSlaveIdsEdit_), 1, 0);
    grid->addWidget(numSlaveIdsEdit_, 1, 1);
    auto* routedTo = new QLabel("Routed to:", this);
    QFont bold = routedTo->font();
    bold.setBold(true);
    routedTo->setFont(bold);
    grid->addWidget(routedTo, 2, 0);
    grid->addWidget(label("Radio Id:", radioIdEdit_), 3, 0);
    grid->addWidget(radioIdEdit_, 3, 1);
    grid->addWidget(radioIdToLabel_, 3, 2);
    grid->addWidget(label("Address:", addressEdit_), 4, 0);
    grid->addWidget(addressEdit_, 4, 1);
    grid->addWidget(addressToLabel_, 4, 2);
    grid->setColumnMinimumWidth(2, fontMetrics().horizontalAdvance("to 9999"));
    grid->setColumnStretch(3, 1);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(16, 12, 16, 12);
    main->setSpacing(12);
    main->addWidget(heading("Modbus Slave Id Routing"));
    main->addLayout(grid);
    main->addWidget(flagGroup_);
    main->addLayout(okCancelRow("Ok", "Cancel"));
    main->setSizeConstraint(QLayout::SetFixedSize);

    const sv::SerialRouteInputs shown = sv::SerialRouteInputsOf(route);
    slaveIdEdit_->setValue(shown.firstId);
    numSlaveIdsEdit_->setValue(shown.idCount);
    radioIdEdit_->setValue(shown.radioId);
    addressEdit_->setValue(shown.address);
    if (sv::SerialModeEnabled(shown.idCount))
        lastModeItem_ = sv::SerialItemOfMode(shown.mode);
    EditChange();
    for (TCardinalEdit* e : {slaveIdEdit_, numSlaveIdsEdit_, radioIdEdit_, addressEdit_})
        connect(e, &QLineEdit::textChanged, this, &TRoutDataForm::EditChange);
    connect(flagButtons_, &QButtonGroup::idClicked, this, [this](int item) {
        lastModeItem_ = item;
        EditChange();
    });
}

sv::SerialRouteInputs TRoutDataForm::inputs() const
{
    sv::SerialRouteInputs in;
    in.firstId = slaveIdEdit_->Value();
    in.idCount = numSlaveIdsEdit_->Value();
    in.radioId = radioIdEdit_->Value();
    in.address = addressEdit_->Value();
    in.mode = sv::SerialModeEnabled(in.idCount) ? sv::SerialModeOfItem(flagButtons_->checkedId()) : 0;
    return in;
}

void TRoutDataForm::EditChange()
{
    const bool several = sv::SerialModeEnabled(numSlaveIdsEdit_->Value());
    flagGroup_->setEnabled(several);
    // Typing "10" passes through "1": the mode chosen before comes back with the second digit.
    if (!several)
        uncheckAll(flagButtons_);
    else if (flagButtons_->checkedId() < 0 && lastModeItem_ >= 0)
        checkItem(flagButtons_, lastModeItem_);
    const sv::SerialRouteLabels l = sv::SerialRouteToLabels(inputs());
    slaveIdToLabel_->setText(toQString(l.slaveTo));
    radioIdToLabel_->setText(toQString(l.radioTo));
    addressToLabel_->setText(toQString(l.addressTo));
}

// ----------------------------------------------------------------- list dialog

TMBSlaveRoutingTableForm::TMBSlaveRoutingTableForm(int maxEntries, const sv::SerialRoutingTable& table,
                                                   sv::Prompter& prompter, QWidget* parent)
    : TPortDialog(prompter, parent), max_(std::clamp(maxEntries, 0, int(sv::MaxRoutes))), given_(table),
      copy_(table), result_(table)
{
    setObjectName("MBSlaveRoutingTableForm");
    setWindowTitle("Set Modbus Slave Id Routing");
    copy_.count = std::clamp(copy_.count, 0, max_);
    used_ = sv::BuildOccupancy(copy_);
    editor_ = [](TRoutDataForm& form) { return form.exec() == QDialog::Accepted; };

    routingList_ = new QTreeWidget(this);
    routingList_->setObjectName("RoutingList");
    setHint(routingList_, "Click to select an Entry");
    routingList_->setRootIsDecorated(false);
    routingList_->setUniformRowHeights(true);
    routingList_->setSelectionMode(QAbstractItemView::SingleSelection);
    routingList_->setHeaderLabels({"Slave Ids", "Radio Id(s)", "Addresses"});
    const QFontMetrics fm = routingList_->fontMetrics();
    const int column = fm.horizontalAdvance("255 - 255") + 40;
    for (int c = 0; c < 2; ++c)
        routingList_->setColumnWidth(c, std::max(column, fm.horizontalAdvance("Radio Id(s)") + 30));
    routingList_->setMinimumWidth(2 * routingList_->columnWidth(0) + column + 10);
    routingList_->setMinimumHeight(fm.height() * 12);
    connect(routingList_, &QTreeWidget::itemSelectionChanged, this, &TMBSlaveRoutingTableForm::updateButtons);
    connect(routingList_, &QTreeWidget::itemDoubleClicked, this, &TMBSlaveRoutingTableForm::EditSButtonClick);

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
    connect(addButton_, &QPushButton::clicked, this, &TMBSlaveRoutingTableForm::AddSButtonClick);
    connect(editButton_, &QPushButton::clicked, this, &TMBSlaveRoutingTableForm::EditSButtonClick);
    connect(clearButton_, &QPushButton::clicked, this, &TMBSlaveRoutingTableForm::ClearSButtonClick);
    connect(clearAllButton_, &QPushButton::clicked, this, &TMBSlaveRoutingTableForm::ClearAllSButtonClick);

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
    main->addWidget(heading("Modbus Slave Id Routing Table"));
    main->addLayout(body, 1);
    main->addLayout(
        okCancelRow("Ok", "Cancel", "Accept Modbus Slave Routing Table and Exit", "Cancel Changes and Exit"));

    fillList(copy_.count > 0 ? 0 : -1);
}

int TMBSlaveRoutingTableForm::selectedRow() const
{
    const QList<QTreeWidgetItem*> items = routingList_->selectedItems();
    return items.isEmpty() ? -1 : routingList_->indexOfTopLevelItem(items.first());
}

void TMBSlaveRoutingTableForm::selectRow(int row)
{
    routingList_->clearSelection();
    if (QTreeWidgetItem* item = routingList_->topLevelItem(row)) {
        item->setSelected(true);
        routingList_->setCurrentItem(item);
    }
    updateButtons();
}

void TMBSlaveRoutingTableForm::fillList(int select)
{
    routingList_->clear();
    for (int i = 0; i < copy_.count; ++i) {
        const auto row = sv::SerialRouteRow(copy_.entries[std::size_t(i)]);
        routingList_->addTopLevelItem(
            new QTreeWidgetItem(QStringList{toQString(row[0]), toQString(row[1]), toQString(row[2])}));
    }
    selectRow(select);
}

void TMBSlaveRoutingTableForm::updateButtons()
{
    const bool selected = selectedRow() >= 0;
    addButton_->setEnabled(copy_.count < max_);
    editButton_->setEnabled(selected);
    clearButton_->setEnabled(selected);
    clearAllButton_->setEnabled(copy_.count > 0);
}

void TMBSlaveRoutingTableForm::AddSButtonClick()
{
    if (copy_.count >= max_)
        return;
    // A new entry is checked against every id in use: it owns none yet.
    TRoutDataForm form(sv::NewSerialRoute(), used_, prompter(), this);
    if (editor_ && editor_(form))
        fillList(sv::AddRoute(copy_, used_, form.route(), max_));
}

void TMBSlaveRoutingTableForm::EditSButtonClick()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    const sv::SerialRoute entry = copy_.entries[std::size_t(row)];
    TRoutDataForm form(entry, sv::OccupancyWithout(used_, entry), prompter(), this);
    if (editor_ && editor_(form))
        fillList(sv::ReplaceRoute(copy_, used_, row, form.route()));
}

void TMBSlaveRoutingTableForm::ClearSButtonClick()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    sv::DeleteRoute(copy_, used_, row);
    fillList(std::min(row, copy_.count - 1));
}

void TMBSlaveRoutingTableForm::ClearAllSButtonClick()
{
    if (prompter().ask(sv::ClearEntriesQuestion, sv::ClearEntriesCaption, sv::Buttons::YesNo, sv::Icon::Question) !=
        sv::Answer::Yes)
        return;
    sv::ClearRoutes(copy_, used_);
    fillList(-1);
}
