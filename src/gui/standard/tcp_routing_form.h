#pragma once
// The IP address routing table of a Modbus TCP client: the list dialog
// TMBSlaveTCPRoutingTableForm and the entry dialog TTCPRoutDataForm. The
// standard models call the routed ids "Device Ids", every other kind "Slave Ids".

#include <array>
#include <cstdint>
#include <functional>

#include "model/routing_rules.h"
#include "standard/port_dialog_widgets.h"

class QLabel;
class QPushButton;
class QTreeWidget;
class TCardinalEdit;

class TTCPRoutDataForm : public TPortDialog {
    Q_OBJECT
public:
    // `used` marks the ids of the other entries.
    TTCPRoutDataForm(std::uint16_t kind, const sv::TcpRoute& route, const sv::IdOccupancy& used,
                     sv::Prompter& prompter, QWidget* parent = nullptr);

    // The given entry until Ok, then the edited one.
    const sv::TcpRoute& route() const { return result_; }

    // Every change of an edit refreshes the "to" labels.
    void EditChange();

protected:
    void collect() override { copy_ = sv::TcpRouteFrom(inputs()); }
    bool changed() const override { return copy_ != given_; }
    sv::PortDialogCheck validate() const override { return sv::ValidateTcpRoute(inputs(), used_); }
    void writeBack() override { result_ = copy_; }

private:
    sv::TcpRouteInputs inputs() const;

    sv::TcpRoute given_, copy_, result_;
    sv::IdOccupancy used_;
    TCardinalEdit* slaveIdEdit_ = nullptr;
    TCardinalEdit* numSlaveIdsEdit_ = nullptr;
    std::array<TCardinalEdit*, 4> ipAddr_{};
    TCardinalEdit* unitIdEdit_ = nullptr;
    QLabel* slaveIdToLabel_ = nullptr;
    QLabel* unitIdToLabel_ = nullptr;
};

class TMBSlaveTCPRoutingTableForm : public TPortDialog {
    Q_OBJECT
public:
    // `table` holds the entries and the count; a table is never given more
    // than `maxEntries` (at most 32) entries.
    TMBSlaveTCPRoutingTableForm(std::uint16_t kind, int maxEntries, const sv::TcpRoutingTable& table,
                                sv::Prompter& prompter, QWidget* parent = nullptr);

    // The given table until Ok, then the edited one.
    const sv::TcpRoutingTable& table() const { return result_; }
    // The row selected in the list, or -1.
    int selectedRow() const;
    void selectRow(int row);

    void AddSButtonClick();
    void EditSButtonClick();
    void ClearSButtonClick();
    void ClearAllSButtonClick();

    // Runs the entry dialog; true on Ok. Replaceable so a test can fill it in.
    using EntryEditor = std::function<bool(TTCPRoutDataForm& form)>;
    void setEntryEditor(EntryEditor editor) { editor_ = std::move(editor); }

protected:
    void collect() override {}
    bool changed() const override { return copy_ != given_; }
    sv::PortDialogCheck validate() const override { return std::nullopt; }
    void writeBack() override { result_ = copy_; }

private:
    void fillList(int select);
    void updateButtons();

    std::uint16_t kind_;
    int max_;
    sv::TcpRoutingTable given_, copy_, result_;
    sv::IdOccupancy used_;
    EntryEditor editor_;

    QTreeWidget* routingList_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QPushButton* editButton_ = nullptr;
    QPushButton* clearButton_ = nullptr;
    QPushButton* clearAllButton_ = nullptr;
};
