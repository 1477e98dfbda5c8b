/*
 * Converts the serial and TCP routing tables between their 32-slot byte areas and structs, formats
 * their list rows and "to" labels, and checks and converts what the entry dialogs hold. An entry
 * dialog's inputs go through the matching Validate function first: the shared id checks, then the
 * protocol's own ranges, against an occupancy that leaves out the edited entry's ids. Only then
 * should the From function build the entry, because it clamps every value into a byte instead of
 * refusing it. The InputsOf functions turn a stored entry back into dialog inputs.
 */
#include "routing_rules.h"

#include "common/format.h"

namespace sv {

namespace {

// Clamps before narrowing, so an out-of-range edit becomes 0 or 255 instead of wrapping: 300 gives
// 255 and -5 gives 0.
std::uint8_t byteOf(std::int32_t v) { return static_cast<std::uint8_t>(std::clamp<std::int32_t>(v, 0, 255)); }

// Refusals that are errors all carry the caption "Error!". The count check in checkIds uses
// "Information" instead.
RuleMessage error(std::string text) { return {std::move(text), "Error!"}; }

// The first id of first .. first + count - 1 that another entry uses.
std::optional<int> firstUsedId(std::int32_t first, std::int32_t count, const IdOccupancy& used)
{
    // The sum is taken in 64 bits so a large count cannot overflow, and it is capped at 255 so the
    // bitset is never indexed past its end. Starting at max(first, 0) does the same for a negative
    // first id. Example: first 250, count 10 checks ids 250 to 255 only.
    const std::int64_t last = std::min<std::int64_t>(255, std::int64_t(first) + count - 1);
    for (std::int64_t id = std::max<std::int32_t>(first, 0); id <= last; ++id)
        if (used.test(std::size_t(id)))
            return int(id);
    return std::nullopt;
}

// Checks 1 to 4, the same in both entry dialogs.
RuleCheck checkIds(std::int32_t first, std::int32_t count, const IdOccupancy& used)
{
    // The checks run in a fixed order: first id range, last id, overlap with other entries, then
    // the id count. With a count of 0 or less, the last id falls below the first, so checks 2 and
    // 3 pass and check 4 reports it.
    const RouteRange id = RouteLimit::SlaveId;
    if (!id.contains(first))
        return error(format("Slave Id must be between %d and %d!", id.min, id.max));
    // Example: first 250 with count 10 gives 259, which is above 255 and is refused.
    if (std::int64_t(first) + count - 1 > id.max)
        return error(format("Last Slave Id can not be greater than %d!", id.max));
    if (const auto usedId = firstUsedId(first, count, used))
        return error(format("Slave Id %d is used in another Modbus Routing Entry", *usedId));
    const RouteRange n = RouteLimit::IdCount;
    if (!n.contains(count))
        return RuleMessage{format("Number of Slave Ids must be between %d and %d!", n.min, n.max), "Information"};
    return std::nullopt;
}

// Example: first 5 with count 4 gives "to 8".
std::string lastText(std::int64_t first, std::int32_t count) { return format("to %d", int(first + count - 1)); }

} // namespace

// Every one of the 32 slots is read whatever the count, so slots past the count keep whatever
// bytes the area holds. The area must hold at least 32 × 6 = 192 bytes.
SerialRoutingTable ReadSerialRoutes(CBytes area, int count)
{
    SerialRoutingTable t;
    t.count = std::clamp(count, 0, int(MaxRoutes));
    for (std::size_t i = 0; i < MaxRoutes; ++i) {
        const std::size_t o = i * SerialRouteOff::Size;
        auto& e = t.entries[i];
        e.firstId = area[o + SerialRouteOff::FirstId];
        e.idCount = area[o + SerialRouteOff::IdCount];
        e.radioId = area[o + SerialRouteOff::RadioId];
        e.address = area[o + SerialRouteOff::Address];
        e.mode = le16(area, o + SerialRouteOff::Mode);
    }
    return t;
}

// Writes all 32 slots, so cleared slots past the count are written as zeros. The count itself is
// not part of the area and is not written here.
void WriteSerialRoutes(Bytes area, const SerialRoutingTable& t)
{
    for (std::size_t i = 0; i < MaxRoutes; ++i) {
        const std::size_t o = i * SerialRouteOff::Size;
        const auto& e = t.entries[i];
        area[o + SerialRouteOff::FirstId] = e.firstId;
        area[o + SerialRouteOff::IdCount] = e.idCount;
        area[o + SerialRouteOff::RadioId] = e.radioId;
        area[o + SerialRouteOff::Address] = e.address;
        putLe16(area, o + SerialRouteOff::Mode, e.mode);
    }
}

// Needs at least 32 × 8 = 256 bytes. The four address bytes are copied in stored order.
TcpRoutingTable ReadTcpRoutes(CBytes area, int count)
{
    TcpRoutingTable t;
    t.count = std::clamp(count, 0, int(MaxRoutes));
    for (std::size_t i = 0; i < MaxRoutes; ++i) {
        const std::size_t o = i * TcpRouteOff::Size;
        auto& e = t.entries[i];
        e.firstId = area[o + TcpRouteOff::FirstId];
        e.idCount = area[o + TcpRouteOff::IdCount];
        for (std::size_t k = 0; k < 4; ++k)
            e.ip[k] = area[o + TcpRouteOff::IpAddress + k];
        e.unitId = area[o + TcpRouteOff::FirstUnitId];
        e.flags = area[o + TcpRouteOff::Flags];
    }
    return t;
}

void WriteTcpRoutes(Bytes area, const TcpRoutingTable& t)
{
    for (std::size_t i = 0; i < MaxRoutes; ++i) {
        const std::size_t o = i * TcpRouteOff::Size;
        const auto& e = t.entries[i];
        area[o + TcpRouteOff::FirstId] = e.firstId;
        area[o + TcpRouteOff::IdCount] = e.idCount;
        for (std::size_t k = 0; k < 4; ++k)
            area[o + TcpRouteOff::IpAddress + k] = e.ip[k];
        area[o + TcpRouteOff::FirstUnitId] = e.unitId;
        area[o + TcpRouteOff::Flags] = e.flags;
    }
}

// A count of 1 or less shows only the first value. Example: 5 with count 5 gives "5 - 9".
std::string RouteIdsText(int first, int count)
{
    if (count > 1)
        return format("%d - %d", first, first + count - 1);
    return format("%d", first);
}

// The radio and address columns show a range only when their mode bit is set. Example: ids 10 with
// count 3, radio 4, mode 2 gives "10 - 12", "4 - 6" and a single address.
std::array<std::string, 3> SerialRouteRow(const SerialRoute& e)
{
    const int n = e.idCount;
    return {RouteIdsText(e.firstId, n), RouteIdsText(e.radioId, (e.mode & RouteModeRadios) ? n : 1),
            RouteIdsText(e.address, (e.mode & RouteModeAddresses) ? n : 1)};
}

std::array<std::string, 3> TcpRouteRow(const TcpRoute& e)
{
    const int n = e.idCount;
    return {RouteIdsText(e.firstId, n), format("%d.%d.%d.%d", e.ip[0], e.ip[1], e.ip[2], e.ip[3]),
            RouteIdsText(e.unitId, (e.flags & TcpRouteUnitsCountUp) ? n : 1)};
}

SerialRoute NewSerialRoute() { return {1, 1, 1, 1, 0}; }
TcpRoute NewTcpRoute() { return {1, 1, {0, 0, 0, 0}, 1, 0}; }

// Labels appear only for two ids or more. The radio and address labels also follow their mode
// bits.
SerialRouteLabels SerialRouteToLabels(const SerialRouteInputs& in)
{
    SerialRouteLabels l;
    if (in.idCount >= 2) {
        l.slaveTo = lastText(in.firstId, in.idCount);
        if (in.mode & RouteModeRadios)
            l.radioTo = lastText(in.radioId, in.idCount);
        if (in.mode & RouteModeAddresses)
            l.addressTo = lastText(in.address, in.idCount);
    }
    return l;
}

// The unit label does not depend on the flags, because TcpRouteFrom always sets the count-up flag
// for two ids or more.
TcpRouteLabels TcpRouteToLabels(const TcpRouteInputs& in)
{
    TcpRouteLabels l;
    if (in.idCount >= 2) {
        l.slaveTo = lastText(in.firstId, in.idCount);
        l.unitTo = lastText(in.unitId, in.idCount);
    }
    return l;
}

bool SerialModeEnabled(std::int32_t idCount) { return idCount >= 2; }

// Items 0, 1 and 2 map to modes 1 (addresses count up), 2 (radio ids count up) and 3 (both). Any
// other item, including -1, gives 0.
std::uint16_t SerialModeOfItem(int item) { return item >= 0 && item <= 2 ? std::uint16_t(item + 1) : 0; }

int SerialItemOfMode(std::uint16_t mode) { return mode >= 1 && mode <= 3 ? mode - 1 : -1; }

// The last-value checks apply only for several ids whose mode bit makes that value count up.
// Otherwise the value stays fixed. Example: radio 248, count 5, radio mode gives 252, above 250,
// which is refused.
RuleCheck ValidateSerialRoute(const SerialRouteInputs& in, const IdOccupancy& used)
{
    if (auto ids = checkIds(in.firstId, in.idCount, used))
        return ids;
    const bool several = in.idCount > 1;
    const RouteRange radio = RouteLimit::RadioId;
    if (!radio.contains(in.radioId))
        return error(format("Radio Id must be between %d and %d!", radio.min, radio.max));
    if (several && (in.mode & RouteModeRadios) && std::int64_t(in.radioId) + in.idCount - 1 > radio.max)
        return error(format("Last Radio Id can not be greater than %d!", radio.max));
    const RouteRange address = RouteLimit::Address;
    if (!address.contains(in.address))
        return error(format("Address must be between %d and %d!", address.min, address.max));
    if (several && (in.mode & RouteModeAddresses) && std::int64_t(in.address) + in.idCount - 1 > address.max)
        return error(format("Last Address can not be greater than %d!", address.max));
    return std::nullopt;
}

// The last-unit check depends only on the count, which matches the flag that TcpRouteFrom sets.
RuleCheck ValidateTcpRoute(const TcpRouteInputs& in, const IdOccupancy& used)
{
    if (auto ids = checkIds(in.firstId, in.idCount, used))
        return ids;
    const RouteRange part = RouteLimit::IpPart;
    for (std::int32_t p : in.ip)
        if (!part.contains(p))
            return error(format("IP Address values must be between %d and %d!", part.min, part.max));
    const RouteRange unit = RouteLimit::UnitId;
    if (!unit.contains(in.unitId))
        return error(format("Unit Id must be between %d and %d!", unit.min, unit.max));
    if (in.idCount > 1 && std::int64_t(in.unitId) + in.idCount - 1 > unit.max)
        return error(format("Last Unit Id can not be greater than %d!", unit.max));
    return std::nullopt;
}

SerialRoute SerialRouteFrom(const SerialRouteInputs& in)
{
    // The mode is kept only when the mode group is enabled, so a single-id entry always stores
    // mode 0.
    return {byteOf(in.firstId), byteOf(in.idCount), byteOf(in.radioId), byteOf(in.address),
            SerialModeEnabled(in.idCount) ? in.mode : std::uint16_t(0)};
}

TcpRoute TcpRouteFrom(const TcpRouteInputs& in)
{
    TcpRoute e;
    e.firstId = byteOf(in.firstId);
    e.idCount = byteOf(in.idCount);
    for (std::size_t k = 0; k < 4; ++k)
        e.ip[k] = byteOf(in.ip[k]);
    e.unitId = byteOf(in.unitId);
    // TcpRouteInputs carries no flags, so the flags are derived from the count alone.
    e.flags = in.idCount >= 2 ? TcpRouteUnitsCountUp : 0;
    return e;
}

SerialRouteInputs SerialRouteInputsOf(const SerialRoute& e)
{
    return {e.firstId, e.idCount, e.radioId, e.address, e.mode};
}

// The flags are dropped here because TcpRouteFrom recomputes them from the count.
TcpRouteInputs TcpRouteInputsOf(const TcpRoute& e)
{
    return {e.firstId, e.idCount, {e.ip[0], e.ip[1], e.ip[2], e.ip[3]}, e.unitId};
}

} // namespace sv
