#pragma once
// The serial routing table of a Modbus slave port in an RF network (slave ids
// routed to a radio id and an address): the list dialog
// TMBSlaveRoutingTableForm and the entry dialog TRoutDataForm. The Modbus
// dialog opens it in network mode, and so does the Modbus TCP dialog of a
// server in an RF network (on its routing area).

#include <cstdint>
#include <memory>

#include "controls/port_dialog_widgets.h"
#include "model/routing_rules.h"
#include "standard/routing_list_base.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class TCardinalEdit;

class TRoutDataForm : public TPortDialog {
    Q_OBJECT
public:
    // `used` marks the ids of the other entries (without the entry's own).
    TRoutDataForm(const sv::SerialRoute& route, const sv::IdOccupancy& used, sv::Prompter& prompter,
                  QWidget* parent = nullptr);

    // The given entry until Ok, then the edited one.
    const sv::SerialRoute& route() const { return result_; }

    // Every change of an edit or of the mode refreshes the "to" labels and the mode group.
    void EditChange();

protected:
    void collect() override { copy_ = sv::SerialRouteFrom(inputs()); }
    bool changed() const override { return copy_ != given_; }
    sv::RuleCheck validate() const override { return sv::ValidateSerialRoute(inputs(), used_); }
    void writeBack() override { result_ = copy_; }

private:
    sv::SerialRouteInputs inputs() const;

    sv::SerialRoute given_, copy_, result_;
    sv::IdOccupancy used_;
    TCardinalEdit* slaveIdEdit_ = nullptr;
    TCardinalEdit* numSlaveIdsEdit_ = nullptr;
    TCardinalEdit* radioIdEdit_ = nullptr;
    TCardinalEdit* addressEdit_ = nullptr;
    QGroupBox* flagGroup_ = nullptr;
    QButtonGroup* flagButtons_ = nullptr;
    QLabel* slaveIdToLabel_ = nullptr;
    QLabel* radioIdToLabel_ = nullptr;
    QLabel* addressToLabel_ = nullptr;
    int lastModeItem_ = -1; // shown again when the count comes back to two or more
};

using TSerialRoutingList = TRoutingTableForm<sv::SerialRoute, TRoutDataForm>;

class TMBSlaveRoutingTableForm : public TSerialRoutingList {
    Q_OBJECT
public:
    // `table` holds the entries and the count; at most `maxEntries` (at most 32) are kept.
    TMBSlaveRoutingTableForm(int maxEntries, const sv::SerialRoutingTable& table, sv::Prompter& prompter,
                             QWidget* parent = nullptr);

protected:
    std::unique_ptr<TRoutDataForm> entryForm(const sv::SerialRoute& entry, const sv::IdOccupancy& used) override;
};
