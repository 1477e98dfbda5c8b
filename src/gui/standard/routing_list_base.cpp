/*
 * Holds the list logic shared by the routing table dialogs. Every button goes through a virtual
 * table operation and then fillList. fillList rebuilds all rows from entryCount and rowText, then
 * selects a row, which in turn refreshes the buttons. The tree only shows text; the subclass's
 * table is the only state.
 */
#include "standard/routing_list_base.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/qt_prompter.h"

TRoutingListForm::TRoutingListForm(const RoutingListLook& look, int maxEntries, sv::Prompter& prompter,
                                   QWidget* parent)
    : TPortDialog(prompter, parent), max_(std::clamp(maxEntries, 0, int(sv::MaxRoutes)))
{
    setObjectName(look.objectName);
    setWindowTitle(look.title);

    routingList_ = new QTreeWidget(this);
    routingList_->setObjectName("RoutingList");
    setHint(routingList_, "Click to select an Entry");
    routingList_->setRootIsDecorated(false);
    routingList_->setUniformRowHeights(true);
    routingList_->setSelectionMode(QAbstractItemView::SingleSelection);
    routingList_->setHeaderLabels(look.columns);
    look.sizeColumns(*routingList_);
    // A change of selection recomputes which buttons are enabled; a double click edits the
    // selected row, just as Edit does.
    connect(routingList_, &QTreeWidget::itemSelectionChanged, this, &TRoutingListForm::updateButtons);
    connect(routingList_, &QTreeWidget::itemDoubleClicked, this, &TRoutingListForm::EditSButtonClick);

    auto button = [this](const char* name, const QString& text, const QString& hint) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        // Without autoDefault, Enter does not press whichever list button has focus.
        b->setAutoDefault(false);
        setHint(b, hint);
        return b;
    };
    addButton_ = button("AddSButton", "Add", "Add Entry to Modbus Slave Routing Table");
    editButton_ = button("EditSButton", "Edit", "Edit highlighted Modbus Slave Routing Table Entry");
    clearButton_ = button("ClearSButton", "Delete", "Delete highlighted Modbus Slave Routing Table Entry");
    clearAllButton_ = button("ClearAllSButton", "Delete All", "Remove all Modbus Slave Routing Table Entries");
    connect(addButton_, &QPushButton::clicked, this, &TRoutingListForm::AddSButtonClick);
    connect(editButton_, &QPushButton::clicked, this, &TRoutingListForm::EditSButtonClick);
    connect(clearButton_, &QPushButton::clicked, this, &TRoutingListForm::ClearSButtonClick);
    connect(clearAllButton_, &QPushButton::clicked, this, &TRoutingListForm::ClearAllSButtonClick);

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
    main->addWidget(heading(look.heading));
    main->addLayout(body, 1);
    main->addLayout(
        okCancelRow("Ok", "Cancel", "Accept Modbus Slave Routing Table and Exit", "Cancel Changes and Exit"));
}

int TRoutingListForm::selectedRow() const
{
    const QList<QTreeWidgetItem*> items = routingList_->selectedItems();
    // The list allows a single selection only, so the first selected item is the only one.
    return items.isEmpty() ? -1 : routingList_->indexOfTopLevelItem(items.first());
}

void TRoutingListForm::selectRow(int row)
{
    routingList_->clearSelection();
    // topLevelItem returns null for -1 or for a row out of range, so such a row only clears the
    // selection. updateButtons then runs in every case.
    if (QTreeWidgetItem* item = routingList_->topLevelItem(row)) {
        item->setSelected(true);
        routingList_->setCurrentItem(item);
    }
    updateButtons();
}

void TRoutingListForm::fillList(int select)
{
    // The list is rebuilt from scratch; each row shows the three strings from rowText.
    routingList_->clear();
    for (int i = 0; i < entryCount(); ++i) {
        const std::array<std::string, 3> row = rowText(i);
        routingList_->addTopLevelItem(
            new QTreeWidgetItem(QStringList{toQString(row[0]), toQString(row[1]), toQString(row[2])}));
    }
    selectRow(select);
}

// This cuts every signal from the list to this dialog. Otherwise a selection signal during
// teardown could reach updateButtons and its call to entryCount.
void TRoutingListForm::detachList() { routingList_->disconnect(this); }

void TRoutingListForm::updateButtons()
{
    const bool selected = selectedRow() >= 0;
    // Add stays enabled while the count is below max_; with max_ 32 and 32 entries it is disabled.
    addButton_->setEnabled(entryCount() < max_);
    editButton_->setEnabled(selected);
    clearButton_->setEnabled(selected);
    clearAllButton_->setEnabled(entryCount() > 0);
}

void TRoutingListForm::AddSButtonClick()
{
    // The same limit as the Add button's state, checked again here in case the handler is called
    // while the button is enabled for other reasons.
    if (entryCount() >= max_)
        return;
    // nullopt (the entry dialog was cancelled or no row came back) leaves the list as it was.
    if (const std::optional<int> row = addEntry())
        fillList(*row);
}

void TRoutingListForm::EditSButtonClick()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    // The returned row can differ from the edited row, because rows are kept in order of their
    // first id; the selection follows the entry.
    if (const std::optional<int> to = editEntry(row))
        fillList(*to);
}

void TRoutingListForm::ClearSButtonClick()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    deleteEntry(row);
    // The same index now points at the next entry. If the last row was deleted the one before is
    // chosen, and if the table is empty the result is -1. Example: with 3 entries, deleting row 2
    // leaves 2 and selects row 1.
    fillList(std::min(row, entryCount() - 1));
}

void TRoutingListForm::ClearAllSButtonClick()
{
    // Any answer but Yes leaves the table untouched.
    if (prompter().ask(sv::ClearEntriesQuestion, sv::ClearEntriesCaption, sv::Buttons::YesNo, sv::Icon::Question) !=
        sv::Answer::Yes)
        return;
    clearEntries();
    // With -1 nothing is selected, so Edit, Delete and Delete All are disabled.
    fillList(-1);
}
