/*
 * Builds the two dialogs for Modbus slave id routing. TRoutDataForm edits one serial route with
 * four cardinal edits and a three-button mode group; each change of an edit or a mode button
 * re-runs EditChange, which enables the group only when sv::SerialModeEnabled accepts the id count
 * and refreshes the "to" labels from sv::SerialRouteToLabels. TMBSlaveRoutingTableForm configures
 * the shared TSerialRoutingList with this table's names, column headers, column sizing, row text
 * and new-route factory. It also supplies that list with a TRoutDataForm for each entry to edit.
 */
#include "standard/mb_slave_routing_form.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "app/qt_prompter.h"
#include "controls/numeric_edit.h"

namespace {

// Keeps the limit's min and max as the edit's range.
sv::PortValueRange edit(const sv::RouteRange& r) { return {r.min, r.max, 3}; }

// An exclusive QButtonGroup refuses to uncheck its checked button, so exclusivity is lifted for
// that one call and then restored; nothing happens when no button is checked.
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
    // The "to" labels start empty; EditChange fills them.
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
    // Reserves width in the label column for a text as wide as "to 9999".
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

    // The edits show the route as sv::SerialRouteInputsOf presents it, not its raw fields.
    const sv::SerialRouteInputs shown = sv::SerialRouteInputsOf(route);
    slaveIdEdit_->setValue(shown.firstId);
    numSlaveIdsEdit_->setValue(shown.idCount);
    radioIdEdit_->setValue(shown.radioId);
    addressEdit_->setValue(shown.address);
    // The stored mode is remembered only when the id count allows a mode, so EditChange can
    // re-check it.
    if (sv::SerialModeEnabled(shown.idCount))
        lastModeItem_ = sv::SerialItemOfMode(shown.mode);
    // Run once before the connections below, so the setValue calls above do not each trigger
    // EditChange while the other edits are still unset.
    EditChange();
    for (TCardinalEdit* e : {slaveIdEdit_, numSlaveIdsEdit_, radioIdEdit_, addressEdit_})
        connect(e, &QLineEdit::textChanged, this, &TRoutDataForm::EditChange);
    // idClicked fires on clicks only, so lastModeItem_ records the user's choice and not the
    // re-check done in EditChange.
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
    // When the count allows no mode, the mode is 0 whatever button state remains.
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
    // The labels are computed after the check state is settled, so inputs() reads the mode the
    // user now sees.
    const sv::SerialRouteLabels l = sv::SerialRouteToLabels(inputs());
    slaveIdToLabel_->setText(toQString(l.slaveTo));
    radioIdToLabel_->setText(toQString(l.radioTo));
    addressToLabel_->setText(toQString(l.addressTo));
}

// ----------------------------------------------------------------- list dialog

namespace {

// The first two columns fit the wider of "255 - 255" plus 40 pixels and "Radio Id(s)" plus 30; the
// list's minimum width is two such columns plus one more "255 - 255" column and 10 pixels, and its
// minimum height is 12 lines of text.
void sizeSerialColumns(QTreeWidget& list)
{
    const QFontMetrics fm = list.fontMetrics();
    const int column = fm.horizontalAdvance("255 - 255") + 40;
    for (int c = 0; c < 2; ++c)
        list.setColumnWidth(c, std::max(column, fm.horizontalAdvance("Radio Id(s)") + 30));
    list.setMinimumWidth(2 * list.columnWidth(0) + column + 10);
    list.setMinimumHeight(fm.height() * 12);
}

} // namespace

TMBSlaveRoutingTableForm::TMBSlaveRoutingTableForm(int maxEntries, const sv::SerialRoutingTable& table,
                                                   sv::Prompter& prompter, QWidget* parent)
    : TSerialRoutingList({"MBSlaveRoutingTableForm", "Set Modbus Slave Id Routing", "Modbus Slave Id Routing Table",
                          {"Slave Ids", "Radio Id(s)", "Addresses"}, sizeSerialColumns},
                         maxEntries, table, sv::SerialRouteRow, sv::NewSerialRoute, prompter, parent)
{
}

// The entry dialog shares this list's prompter and is parented to it; `used` passes the occupancy
// of ids that TRoutDataForm keeps.
std::unique_ptr<TRoutDataForm> TMBSlaveRoutingTableForm::entryForm(const sv::SerialRoute& entry,
                                                                   const sv::IdOccupancy& used)
{
    return std::make_unique<TRoutDataForm>(entry, used, prompter(), this);
}
