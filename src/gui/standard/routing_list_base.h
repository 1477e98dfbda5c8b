#pragma once
// The list dialog of a routing table: the rows in order of their first id,
// Add / Edit / Delete / Delete All, and the occupancy that keeps every id in
// one entry. The serial table (TMBSlaveRoutingTableForm) and the IP address
// table (TMBSlaveTCPRoutingTableForm) differ only in their columns and their
// entry dialog.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "controls/port_dialog_widgets.h"
#include "model/routing_rules.h"

class QPushButton;
class QTreeWidget;

// What tells the two list dialogs apart on screen.
struct RoutingListLook {
    const char* objectName;
    QString title;
    QString heading;
    QStringList columns;
    void (*sizeColumns)(QTreeWidget& list); // column widths and the list's minimum size
};

class TRoutingListForm : public TPortDialog {
    Q_OBJECT
public:
    // The row selected in the list, or -1.
    int selectedRow() const;
    void selectRow(int row);

    void AddSButtonClick();
    void EditSButtonClick();
    void ClearSButtonClick();
    void ClearAllSButtonClick();

protected:
    // At most `maxEntries` (at most 32) entries are kept.
    TRoutingListForm(const RoutingListLook& look, int maxEntries, sv::Prompter& prompter, QWidget* parent);

    void collect() override {}
    sv::PortDialogCheck validate() const override { return std::nullopt; }

    void fillList(int select);
    // Stops the list's signals before the table behind the rows goes.
    void detachList();

    // The table behind the rows.
    virtual int entryCount() const = 0;
    virtual std::array<std::string, 3> rowText(int row) const = 0;
    // Run the entry dialog for a new entry or for row `row`; on Ok the row the entry went to.
    virtual std::optional<int> addEntry() = 0;
    virtual std::optional<int> editEntry(int row) = 0;
    virtual void deleteEntry(int row) = 0;
    virtual void clearEntries() = 0;

    const int max_;

private:
    void updateButtons();

    QTreeWidget* routingList_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QPushButton* editButton_ = nullptr;
    QPushButton* clearButton_ = nullptr;
    QPushButton* clearAllButton_ = nullptr;
};

// The list dialog over a table of `Entry` edited in a `Form` (an entry dialog
// with route() giving the entry after Ok).
template <typename Entry, typename Form>
class TRoutingTableForm : public TRoutingListForm {
public:
    using Table = sv::RoutingTable<Entry>;

    // The given table until Ok, then the edited one.
    const Table& table() const { return result_; }

    // Runs the entry dialog; true on Ok. Replaceable so a test can fill it in.
    using EntryEditor = std::function<bool(Form& form)>;
    void setEntryEditor(EntryEditor editor) { editor_ = std::move(editor); }

protected:
    using RowOf = std::array<std::string, 3> (*)(const Entry& e);
    using NewEntry = Entry (*)();

    TRoutingTableForm(const RoutingListLook& look, int maxEntries, const Table& table, RowOf rowOf,
                      NewEntry newEntry, sv::Prompter& prompter, QWidget* parent)
        : TRoutingListForm(look, maxEntries, prompter, parent), given_(table), copy_(table), result_(table),
          rowOf_(rowOf), newEntry_(newEntry)
    {
        copy_.count = std::clamp(copy_.count, 0, max_);
        used_ = sv::BuildOccupancy(copy_);
        editor_ = [](Form& form) { return form.exec() == QDialog::Accepted; };
        fillList(copy_.count > 0 ? 0 : -1);
    }
    ~TRoutingTableForm() override { detachList(); }

    // The entry dialog for `entry`, checked against the ids in `used`.
    virtual std::unique_ptr<Form> entryForm(const Entry& entry, const sv::IdOccupancy& used) = 0;

    bool changed() const override { return copy_ != given_; }
    void writeBack() override { result_ = copy_; }

    int entryCount() const override { return copy_.count; }
    std::array<std::string, 3> rowText(int row) const override { return rowOf_(copy_.entries[std::size_t(row)]); }

    std::optional<int> addEntry() override
    {
        // A new entry is checked against every id in use: it owns none yet.
        const std::unique_ptr<Form> form = entryForm(newEntry_(), used_);
        if (editor_ && editor_(*form))
            return sv::AddRoute(copy_, used_, form->route(), max_);
        return std::nullopt;
    }
    std::optional<int> editEntry(int row) override
    {
        const Entry entry = copy_.entries[std::size_t(row)];
        const std::unique_ptr<Form> form = entryForm(entry, sv::OccupancyWithout(used_, entry));
        if (editor_ && editor_(*form))
            return sv::ReplaceRoute(copy_, used_, row, form->route());
        return std::nullopt;
    }
    void deleteEntry(int row) override { sv::DeleteRoute(copy_, used_, row); }
    void clearEntries() override { sv::ClearRoutes(copy_, used_); }

private:
    Table given_, copy_, result_;
    sv::IdOccupancy used_;
    RowOf rowOf_;
    NewEntry newEntry_;
    EntryEditor editor_;
};
