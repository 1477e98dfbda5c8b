#pragma once
// Routing tables of Modbus ports: where a request is forwarded by its slave
// id. The serial table (slave ids to a radio id and an address) and the IP
// address table of a Modbus TCP client (ids to an IP address and a unit id)
// share the bookkeeping: a table of 32 entries sorted by first id, and an
// occupancy flag per id so that no id is routed twice.

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bytes.h"
#include "records.h"

namespace sv {

// A refusal shown in a message box without icon; the dialog stays open.
struct RuleMessage {
    std::string text;
    std::string caption;
    bool operator==(const RuleMessage&) const = default;
};
using RuleCheck = std::optional<RuleMessage>;

// The close question of the Modbus dialog, the routing tables and their entry dialogs.
inline constexpr std::string_view DataNotSavedQuestion = "Data has not been saved.\nSave it?";
inline constexpr std::string_view DataNotSavedCaption = "Save data?";
inline constexpr std::string_view ClearEntriesQuestion = "Are you sure you want to clear all entries?";
inline constexpr std::string_view ClearEntriesCaption = "Clear Entries?";

struct SerialRoute {
    std::uint8_t firstId = 0;
    std::uint8_t idCount = 0;
    std::uint8_t radioId = 0;
    std::uint8_t address = 0;
    std::uint16_t mode = 0; // bit 0: addresses count up, bit 1: radio ids count up
    bool operator==(const SerialRoute&) const = default;
};
inline constexpr std::uint16_t RouteModeAddresses = 0x0001;
inline constexpr std::uint16_t RouteModeRadios = 0x0002;

struct TcpRoute {
    std::uint8_t firstId = 0;
    std::uint8_t idCount = 0;
    std::array<std::uint8_t, 4> ip{};
    std::uint8_t unitId = 0;
    std::uint8_t flags = 0; // bit 0: unit ids count up with the id
    bool operator==(const TcpRoute&) const = default;
};
inline constexpr std::uint8_t TcpRouteUnitsCountUp = 0x01;

template <typename Entry>
struct RoutingTable {
    std::array<Entry, MaxRoutes> entries{};
    int count = 0;
    bool operator==(const RoutingTable&) const = default;
};
using SerialRoutingTable = RoutingTable<SerialRoute>;
using TcpRoutingTable = RoutingTable<TcpRoute>;

// One flag per id 0..255, set for every id an entry covers.
using IdOccupancy = std::bitset<256>;

// Tables from and to their bytes: `area` holds 32 entries (192 bytes serial,
// 256 bytes TCP). A count above 32 is read as 32.
SerialRoutingTable ReadSerialRoutes(CBytes area, int count);
void WriteSerialRoutes(Bytes area, const SerialRoutingTable& table);
TcpRoutingTable ReadTcpRoutes(CBytes area, int count);
void WriteTcpRoutes(Bytes area, const TcpRoutingTable& table);

// The ids first .. first + count - 1 that exist (at most 255).
template <typename Entry>
void MarkIds(IdOccupancy& occ, const Entry& e, bool used)
{
    const int last = std::min(255, int(e.firstId) + int(e.idCount) - 1);
    for (int id = e.firstId; id <= last; ++id)
        occ.set(std::size_t(id), used);
}

template <typename Entry>
IdOccupancy BuildOccupancy(const RoutingTable<Entry>& t)
{
    IdOccupancy occ;
    for (int i = 0; i < t.count; ++i)
        MarkIds(occ, t.entries[std::size_t(i)], true);
    return occ;
}

// Sorts by first id, ascending, with neighbour swaps (equal ids keep their
// order); returns where the entry at `follow` went.
template <typename Entry>
int SortRoutes(RoutingTable<Entry>& t, int follow)
{
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (int i = 0; i + 1 < t.count; ++i) {
            auto& a = t.entries[std::size_t(i)];
            auto& b = t.entries[std::size_t(i + 1)];
            if (a.firstId > b.firstId) {
                std::swap(a, b);
                if (follow == i)
                    follow = i + 1;
                else if (follow == i + 1)
                    follow = i;
                swapped = true;
            }
        }
    }
    return follow;
}

// Appends, marks and sorts; the new entry's row, or -1 when the table is full.
template <typename Entry>
int AddRoute(RoutingTable<Entry>& t, IdOccupancy& occ, const Entry& e, int maximum = int(MaxRoutes))
{
    maximum = std::clamp(maximum, 0, int(MaxRoutes));
    if (t.count >= maximum)
        return -1;
    t.entries[std::size_t(t.count)] = e;
    MarkIds(occ, e, true);
    ++t.count;
    return SortRoutes(t, t.count - 1);
}

// Replaces row `row`: unmarks its ids, marks the new ones, sorts; the row it went to.
template <typename Entry>
int ReplaceRoute(RoutingTable<Entry>& t, IdOccupancy& occ, int row, const Entry& e)
{
    if (row < 0 || row >= t.count)
        return row;
    MarkIds(occ, t.entries[std::size_t(row)], false);
    t.entries[std::size_t(row)] = e;
    MarkIds(occ, e, true);
    return SortRoutes(t, row);
}

// Removes row `row`, moving the following entries up and clearing the freed slot.
template <typename Entry>
void DeleteRoute(RoutingTable<Entry>& t, IdOccupancy& occ, int row)
{
    if (row < 0 || row >= t.count)
        return;
    MarkIds(occ, t.entries[std::size_t(row)], false);
    for (int i = row; i + 1 < t.count; ++i)
        t.entries[std::size_t(i)] = t.entries[std::size_t(i + 1)];
    t.entries[std::size_t(t.count - 1)] = Entry{};
    --t.count;
}

template <typename Entry>
void ClearRoutes(RoutingTable<Entry>& t, IdOccupancy& occ)
{
    t = RoutingTable<Entry>{};
    occ.reset();
}

// The occupancy an entry dialog checks against: the table's, without the
// entry's own ids (so that an edited entry may keep them).
template <typename Entry>
IdOccupancy OccupancyWithout(IdOccupancy occ, const Entry& own)
{
    MarkIds(occ, own, false);
    return occ;
}

// List rows: "5" or "5 - 9" per column.
std::string RouteIdsText(int first, int count);
std::array<std::string, 3> SerialRouteRow(const SerialRoute& e); // ids, radio id(s), addresses
std::array<std::string, 3> TcpRouteRow(const TcpRoute& e);       // ids, IP address, unit ids

// Entry dialog defaults: ids 1, one id, radio id 1, address 1, mode 0 / IP 0.0.0.0, unit id 1.
SerialRoute NewSerialRoute();
TcpRoute NewTcpRoute();

// What the entry dialogs' edits hold (they may be out of range).
struct SerialRouteInputs {
    std::int32_t firstId = 1, idCount = 1, radioId = 1, address = 1;
    std::uint16_t mode = 0;
};
struct TcpRouteInputs {
    std::int32_t firstId = 1, idCount = 1;
    std::array<std::int32_t, 4> ip{};
    std::int32_t unitId = 1;
};

struct RouteRange {
    std::int32_t min = 0, max = 0;
    bool contains(std::int64_t v) const { return v >= min && v <= max; }
};
namespace RouteLimit {
inline constexpr RouteRange SlaveId{1, 255};
inline constexpr RouteRange IdCount{1, 255};
inline constexpr RouteRange RadioId{1, 250};
inline constexpr RouteRange Address{1, 255};
inline constexpr RouteRange IpPart{0, 255};
inline constexpr RouteRange UnitId{0, 255};
} // namespace RouteLimit

// The "to %d" labels; empty where the label shows nothing.
struct SerialRouteLabels {
    std::string slaveTo, radioTo, addressTo;
};
SerialRouteLabels SerialRouteToLabels(const SerialRouteInputs& in);
struct TcpRouteLabels {
    std::string slaveTo, unitTo;
};
TcpRouteLabels TcpRouteToLabels(const TcpRouteInputs& in);

// The mode group: enabled for two ids or more; for fewer the mode is 0.
bool SerialModeEnabled(std::int32_t idCount);
// Items "Single Radio/Multiple Addresses", ... are the modes 1, 2, 3.
std::uint16_t SerialModeOfItem(int item); // -1 (no item) gives 0
int SerialItemOfMode(std::uint16_t mode);  // -1 for mode 0 or unknown

// Checks of Ok in their order; `used` is the occupancy without the entry's own ids.
RuleCheck ValidateSerialRoute(const SerialRouteInputs& in, const IdOccupancy& used);
RuleCheck ValidateTcpRoute(const TcpRouteInputs& in, const IdOccupancy& used);

// The entry the edits make (after the checks passed; values are clamped to their byte).
SerialRoute SerialRouteFrom(const SerialRouteInputs& in);
TcpRoute TcpRouteFrom(const TcpRouteInputs& in); // flags bit 0 for two ids or more
SerialRouteInputs SerialRouteInputsOf(const SerialRoute& e);
TcpRouteInputs TcpRouteInputsOf(const TcpRoute& e);

} // namespace sv
