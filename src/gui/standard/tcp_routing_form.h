#pragma once
// The IP address routing table of a Modbus TCP client: the list dialog
// TMBSlaveTCPRoutingTableForm and the entry dialog TTCPRoutDataForm. The
// standard models call the routed ids "Device Ids", every other kind "Slave Ids".

#include <array>
#include <cstdint>
#include <memory>

#include "controls/port_dialog_widgets.h"
#include "model/routing_rules.h"
#include "standard/routing_list_base.h"

class QLabel;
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

using TTcpRoutingList = TRoutingTableForm<sv::TcpRoute, TTCPRoutDataForm>;

class TMBSlaveTCPRoutingTableForm : public TTcpRoutingList {
    Q_OBJECT
public:
    // `table` holds the entries and the count; a table is never given more
    // than `maxEntries` (at most 32) entries.
    TMBSlaveTCPRoutingTableForm(std::uint16_t kind, int maxEntries, const sv::TcpRoutingTable& table,
                                sv::Prompter& prompter, QWidget* parent = nullptr);

protected:
    std::unique_ptr<TTCPRoutDataForm> entryForm(const sv::TcpRoute& entry, const sv::IdOccupancy& used) override;

private:
    std::uint16_t kind_;
};
