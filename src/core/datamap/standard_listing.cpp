/*
 * Turns a stored data map into the text listing of its transfer entries. MakeListingSource gathers
 * the ports, summaries and data map from a configuration. StandardListing keeps them and, at
 * construction, sorts the entry indices twice: once by source side and once by destination side.
 * groups() walks both orders for one port, merging entries that end at the port (inputs) with
 * entries that start there (outputs) into groups by node. The free functions turn each side into
 * fixed-column reference text. displayLines() and displayText() render only port 0's groups.
 */
#include "standard_listing.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "common/format.h"

namespace sv {

namespace {

// Modbus RTU, ASCII and TCP sides, the ones whose references are registers.
bool isRegisters(std::uint16_t code)
{
    return code == ProductCode::ModbusRtu || code == ProductCode::ModbusAscii || code == ProductCode::ModbusTcp;
}

// The five sort keys of one side, by its protocol.
std::array<std::uint32_t, 5> sortKeys(const EntrySide& s)
{
    // Keys come straight from the reference bytes and compare as unsigned numbers. Protocols with
    // no keys give all zeros, so their entries sort by port alone and keep their entry order.
    const CBytes r = s.ref;
    switch (s.code) {
    case ProductCode::ModbusRtu:
    case ProductCode::ModbusAscii:
    case ProductCode::ModbusTcp: return {r[0], r[1], le16(r, 4), le16(r, 6), 0};
    case ProductCode::Df1: return {r[0], r[1], le16(r, 4), le16(r, 6), le16(r, 8)};
    case ProductCode::ProfibusProxy: return {r[0], le16(r, 2), 0, 0, 0};
    case ProductCode::ProfibusSlave: return {r[0], le16(r, 2), le16(r, 4), 0, 0};
    default: return {0, 0, 0, 0, 0};
    }
}

// Maps a Profibus area number to its listing prefix; an unknown area gets an empty prefix, which
// FirstColumnText sends to pad40.
const char* profibusPrefix(std::uint8_t area)
{
    switch (area) {
    case 1: return "I";
    case 2: return "Q";
    case 3: return "DIAG";
    case 4: return "CFG";
    case 5: return "PARM";
    default: return "";
    }
}

// Maps a DeviceNet Slave area number to its prefix; an unknown area gets an empty prefix.
const char* deviceNetPrefix(std::uint8_t area)
{
    switch (area) {
    case 1: return "I";
    case 2: return "O";
    case 3: return "B";
    default: return "";
    }
}

// A run in an area: prefix, first byte and number of bytes.
struct AreaRun {
    const char* prefix = "";
    int start = 0;
    int bytes = 0;
    // Last byte of the run; for a one-byte run it equals start.
    int last() const { return start + bytes - 1; }
};

std::optional<AreaRun> areaRun(const EntrySide& s)
{
    const CBytes r = s.ref;
    switch (s.code) {
    case ProductCode::ProfibusProxy:
    case ProductCode::ProfibusSlave: {
        // Profibus counts are words when the word flag is set. A count of 4 words at offset 10
        // becomes 8 bytes, listed as I010 - I017.
        const int count = le16(r, s.code == ProductCode::ProfibusProxy ? ProxyRefOff::Count : AreaRefOff::Count);
        const bool words = (r[ProxyRefOff::Flags] & RefFlagWords) != 0;
        return AreaRun{profibusPrefix(r[0]), le16(r, ProxyRefOff::Offset), words ? 2 * count : count};
    }
    case ProductCode::DeviceNetSlave:
        // DeviceNet Slave counts are taken as bytes, as they stand.
        return AreaRun{deviceNetPrefix(r[0]), le16(r, AreaRefOff::Offset), le16(r, AreaRefOff::Count)};
    default: return std::nullopt;
    }
}

// Register type digit, first register and count of a Modbus or Modbus TCP side.
struct RegisterRun {
    int digit = 0;
    int first = 0;
    int count = 0;
    int last() const { return first + count - 1; }
};

RegisterRun registerRun(const EntrySide& s)
{
    // The digit is the register type byte, printed in front of the four-digit register number.
    return {s.ref[ModbusRefOff::RegisterType], le16(s.ref, ModbusRefOff::First), le16(s.ref, ModbusRefOff::Count)};
}

struct Df1Run {
    int file = 0;
    int element = 0;
    int count = 0;
    int last() const { return element + count - 1; }
};

Df1Run df1Run(const EntrySide& s)
{
    return {le16(s.ref, Df1RefOff::FileNumber), le16(s.ref, Df1RefOff::FirstElement), le16(s.ref, Df1RefOff::Count)};
}

// Pads short text to 40 characters; longer text is kept whole, not cut.
std::string pad40(std::string text)
{
    if (text.size() < 40)
        text.append(40 - text.size(), ' ');
    return text;
}

} // namespace

ListingSource MakeListingSource(const StandardConfig& cfg, std::string fileName)
{
    // Takes the file name and the parts of cfg that the listing reads.
    ListingSource s;
    s.fileName = std::move(fileName);
    s.description = cfg.description;
    s.ports = cfg.ports;
    s.summaries = {cfg.portSummary(0), cfg.portSummary(1)};
    s.dataMap = cfg.dataMap;
    return s;
}

int NodeNumber(const EntrySide& side)
{
    // The node is the slave or device id in the first reference byte for register and DF1 sides,
    // and 0 for every other side. All area entries of a port therefore fall into one node group.
    return isRegisters(side.code) || side.code == ProductCode::Df1 ? side.ref[0] : 0;
}

std::string ReferenceText(const EntrySide& side)
{
    if (isRegisters(side.code)) {
        const RegisterRun r = registerRun(side);
        // Example: digit 4, first 12 and count 3 give 40012 - 40014; a count of 0 or 1 prints the
        // first register alone.
        if (r.count > 1)
            return format("%1.1d%04.4d - %1.1d%04.4d", r.digit, r.first, r.digit, r.last());
        return format("%1.1d%04.4d", r.digit, r.first);
    }
    if (side.code == ProductCode::Df1) {
        const Df1Run r = df1Run(side);
        // Example: file 7, element 0 and count 10 give N7:0 - 9.
        if (r.count > 1)
            return format("N%d:%d - %d", r.file, r.element, r.last());
        return format("N%d:%d", r.file, r.element);
    }
    if (const auto a = areaRun(side)) {
        if (a->bytes > 1)
            return format("%s%03.3d - %s%03.3d", a->prefix, a->start, a->prefix, a->last());
        return format("%s%03.3d", a->prefix, a->start);
    }
    return {};
}

std::string FirstColumnText(const EntrySide& side)
{
    if (isRegisters(side.code)) {
        const RegisterRun r = registerRun(side);
        // Register columns fill 40 characters with the separating space: five digits plus 34
        // blanks, or a 13-character range plus 26.
        if (r.count > 1)
            return format("%1.1d%04.4d - %1.1d%04.4d %26.26s", r.digit, r.first, r.digit, r.last(), "");
        return format("%1.1d%04.4d %34.34s", r.digit, r.first, "");
    }
    if (side.code == ProductCode::Df1)
        return format("%-40.40s", ReferenceText(side).c_str());
    if (const auto a = areaRun(side)) {
        const std::size_t letters = std::string_view(a->prefix).size();
        const bool several = a->bytes > 1;
        // A one-letter DeviceNet prefix uses its own fill widths; any other DeviceNet prefix falls
        // through to pad40.
        if (side.code == ProductCode::DeviceNetSlave && letters == 1) {
            if (several)
                return format("%s%03.3d - %s%03.3d %29.29s", a->prefix, a->start, a->prefix, a->last(), "");
            return format("%s%03.3d %35.35s", a->prefix, a->start, "");
        }
        if (side.code != ProductCode::DeviceNetSlave && (letters == 1 || letters == 3 || letters == 4)) {
            // The fill width depends on the prefix length so that a Profibus run ends at 40
            // characters. Example: CFG000 - CFG009 is 15 characters plus 25 blanks, and PARM010
            // alone is 7 plus 33.
            const char* fill = several ? (letters == 1 ? "%29.29s" : letters == 3 ? "%25.25s" : "%23.23s")
                                       : (letters == 1 ? "%36.36s" : letters == 3 ? "%34.34s" : "%33.33s");
            return ReferenceText(side) + format(fill, "");
        }
        // An area no protocol defines: still one column of 40.
        return pad40(ReferenceText(side));
    }
    // Sides that are neither registers, DF1 nor an area give 40 blanks.
    return format("%40.40s", "");
}

StandardListing::StandardListing(ListingSource source) : src_(std::move(source))
{
    // room is the number of entry slots that fit in the stored block after the header. The count
    // is capped by room and by MaxTransferEntries, and is 0 when the block is shorter than its
    // fixed part.
    const std::size_t room = src_.dataMap.size() < DataMapOff::Entries
                                 ? 0
                                 : (src_.dataMap.size() - DataMapOff::Entries) / EntryOff::Size;
    count_ = src_.dataMap.size() < DataMapOff::Fixed ? 0
                                                     : std::min<std::size_t>({le16(src_.dataMap, DataMapOff::EntryCount),
                                                                              MaxTransferEntries, room});

    // Orders entry indices by the chosen side's port, then by its five protocol keys, compared
    // lexicographically as one six-part key.
    auto sorted = [&](auto sideOf) {
        std::vector<std::size_t> order(count_);
        std::vector<std::array<std::uint32_t, 6>> keys(count_);
        for (std::size_t i = 0; i < count_; ++i) {
            order[i] = i;
            const EntrySide s = sideOf(i);
            const auto k = sortKeys(s);
            keys[i] = {s.port, k[0], k[1], k[2], k[3], k[4]};
        }
        // Neighbour swaps only on a strictly greater key: equal entries keep their order.
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
        return order;
    };
    sourceOrder_ = sorted([this](std::size_t i) { return sourceSide(i); });
    destOrder_ = sorted([this](std::size_t i) { return destinationSide(i); });
}

// Reads one entry's source port, protocol and reference from the stored block; callers pass
// indices below count_, which the constructor keeps inside the block.
EntrySide StandardListing::sourceSide(std::size_t entry) const
{
    const CBytes e = CBytes(src_.dataMap).subspan(DataMapOff::Entries + EntryOff::Size * entry, EntryOff::Size);
    return {e[EntryOff::SourcePort], le16(e, EntryOff::SourceProtocol), e.subspan(EntryOff::Source, DataRefSize)};
}

EntrySide StandardListing::destinationSide(std::size_t entry) const
{
    const CBytes e = CBytes(src_.dataMap).subspan(DataMapOff::Entries + EntryOff::Size * entry, EntryOff::Size);
    return {e[EntryOff::DestPort], le16(e, EntryOff::DestProtocol), e.subspan(EntryOff::Dest, DataRefSize)};
}

// The role word of a port in group headings, from its summary.
std::string StandardListing::role(int port) const
{
    // Any port other than 0 and 1 is called Slave.
    if (port < 0 || port > 1)
        return "Slave";
    const PortSummary& s = src_.summaries[static_cast<std::size_t>(port)];
    if (s.protocol == ProductCode::ModbusTcp)
        return s.master != 0 ? "Client" : "Server";
    return s.master != 0 ? "Master" : "Slave";
}

// Where a Modbus TCP side is: the device id with the address and unit id of the
// client's routing entry that covers it (0.0.0.0 and unit 0 when none does), or
// the server's own address and unit id.
StandardListing::TcpNode StandardListing::tcpNode(const EntrySide& side) const
{
    // Port 0 is the TCP port when its protocol is Modbus TCP; otherwise port 1 is taken.
    const std::size_t tcp = le16(src_.ports[0], PortBlockOff::Protocol) == ProductCode::ModbusTcp ? 0 : 1;
    const CBytes rec = CBytes(src_.ports[tcp]).subspan(PortBlockOff::Record, PortBlockOff::RecordRoom);
    TcpNode n;
    n.client = rec[TcpOff::Client] != 0;
    if (!n.client) {
        for (std::size_t b = 0; b < 4; ++b)
            n.ip[b] = rec[TcpOff::IpAddress + b];
        n.unit = src_.ports[tcp][PortBlockOff::Mapping + MappingOff::SlaveId];
        return n;
    }
    // For a client, the side's first reference byte is the device id, which is looked up in the
    // routing table.
    n.device = side.ref[0];
    // The route count is capped at MaxRoutes, and the first route that covers the device wins.
    const std::size_t routes = std::min<std::size_t>(rec[TcpOff::RouteCount], MaxRoutes);
    for (std::size_t i = 0; i < routes; ++i) {
        const CBytes r = rec.subspan(TcpOff::Routes + i * TcpRouteOff::Size, TcpRouteOff::Size);
        const int first = r[TcpRouteOff::FirstId];
        const bool countsUp = (r[TcpRouteOff::Flags] & 1) != 0;
        // A route counts up when flag bit 0 is set. With first 5 and count 3 it covers devices 5
        // to 7, and device 6 gets the first unit id plus 1. Without the flag only device 5
        // matches, and it gets the first unit id.
        const int last = countsUp ? first + r[TcpRouteOff::IdCount] - 1 : first;
        if (n.device < first || n.device > last)
            continue;
        for (std::size_t b = 0; b < 4; ++b)
            n.ip[b] = r[TcpRouteOff::IpAddress + b];
        n.unit = r[TcpRouteOff::FirstUnitId] + (countsUp ? n.device - first : 0);
        break;
    }
    return n;
}

std::string StandardListing::nodeText(const EntrySide& side, int node) const
{
    // The heading ends in "to ", and groups() appends the other side's port name to it.
    const std::string r = role(side.port);
    switch (side.code) {
    case ProductCode::ModbusRtu:
    case ProductCode::ModbusAscii: return format("For Modbus %s (Slave Id: %d) to ", r.c_str(), node);
    case ProductCode::Df1: return format("For Allen-Bradley DF1 %s (Slave Id: %d) to ", r.c_str(), node);
    case ProductCode::ProfibusProxy: return "For Profibus Proxy to ";
    case ProductCode::ProfibusSlave: return "For Profibus Slave to ";
    case ProductCode::ModbusTcp: {
        const TcpNode t = tcpNode(side);
        if (t.client)
            return format("For Modbus TCP %s (Dev: %d, %d.%d.%d.%d, Unit %d) to ", r.c_str(), t.device, t.ip[0],
                          t.ip[1], t.ip[2], t.ip[3], t.unit);
        return format("For Modbus TCP %s (%d.%d.%d.%d, Unit %d) to ", r.c_str(), t.ip[0], t.ip[1], t.ip[2], t.ip[3],
                      t.unit);
    }
    case ProductCode::DeviceNetSlave: return "For DeviceNet Slave to ";
    default: return "For Undefined Node to ";
    }
}

std::string StandardListing::otherPortName(const EntrySide& side) const
{
    const std::string r = role(side.port);
    switch (side.code) {
    case ProductCode::ModbusRtu:
    case ProductCode::ModbusAscii: return format("Modbus %s", r.c_str());
    case ProductCode::Df1: return format("Allen-Bradley DF1 %s", r.c_str());
    case ProductCode::ProfibusProxy: return "Profibus Proxy";
    case ProductCode::ProfibusSlave: return "Profibus Slave";
    case ProductCode::ModbusTcp: return format("Modbus TCP %s", r.c_str());
    case ProductCode::DeviceNetSlave: return "DeviceNet Slave";
    default: return "Undefined Node";
    }
}

// Second column of a line: the other side's reference, with its slave id, device, address or unit
// spelled out.
std::string StandardListing::secondColumn(const EntrySide& side, bool inputGroup) const
{
    if (isRegisters(side.code)) {
        const RegisterRun r = registerRun(side);
        std::string text;
        if (side.code != ProductCode::ModbusTcp) {
            text = format("Slv %d, %1.1d%04.4d", side.ref[0], r.digit, r.first);
        } else if (const TcpNode t = tcpNode(side); t.client) {
            text = format("Dev %d, %d.%d.%d.%d, Unit %d, %1.1d%04.4d", t.device, t.ip[0], t.ip[1], t.ip[2], t.ip[3],
                          t.unit, r.digit, r.first);
        } else {
            text = format("%d.%d.%d.%d, Unit %d, %1.1d%04.4d", t.ip[0], t.ip[1], t.ip[2], t.ip[3], t.unit, r.digit,
                          r.first);
        }
        if (r.count > 1)
            text += format(" - %1.1d%04.4d", r.digit, r.last());
        return text;
    }
    if (side.code == ProductCode::Df1) {
        const Df1Run r = df1Run(side);
        std::string text = format("Slv %d, N%d:%d", side.ref[0], r.file, r.element);
        if (r.count > 1)
            text += format(inputGroup ? " - %5d" : " - %d", r.last());
        return text;
    }
    if (const auto a = areaRun(side)) {
        std::string text = format("%s%03.3d", a->prefix, a->start);
        if (a->bytes > 1)
            text += format(" - %s%03.3d", a->prefix, a->last());
        return text;
    }
    return {};
}

std::vector<ListingGroup> StandardListing::groups(int port) const
{
    // Inputs are entries whose destination is this port, in destination order; outputs are entries
    // whose source is this port, in source order.
    std::vector<std::size_t> inputs;
    std::vector<std::size_t> outputs;
    for (std::size_t i : destOrder_)
        if (destinationSide(i).port == port)
            inputs.push_back(i);
    for (std::size_t i : sourceOrder_)
        if (sourceSide(i).port == port)
            outputs.push_back(i);

    std::vector<ListingGroup> out;
    std::optional<std::pair<int, int>> lastInput;
    std::size_t ii = 0;
    std::size_t oi = 0;
    // Each turn takes the list whose head has the lower node, inputs first on a tie. It then
    // consumes entries from that list while port and node stay the same.
    while (ii < inputs.size() || oi < outputs.size()) {
        bool input = oi == outputs.size();
        if (ii < inputs.size() && oi < outputs.size()) {
            const EntrySide in = destinationSide(inputs[ii]);
            const EntrySide o = sourceSide(outputs[oi]);
            const int inNode = NodeNumber(in);
            const int outNode = NodeNumber(o);
            // Example: input nodes 1, 1, 2 and output nodes 1, 3 give the groups input 1 (both
            // entries), output 1, input 2 and output 3.
            input = in.port < o.port || (in.port == o.port && outNode >= inNode);
        }
        const std::vector<std::size_t>& list = input ? inputs : outputs;
        std::size_t& at = input ? ii : oi;
        auto ownSide = [&](std::size_t e) { return input ? destinationSide(e) : sourceSide(e); };
        auto otherSide = [&](std::size_t e) { return input ? sourceSide(e) : destinationSide(e); };

        const EntrySide head = ownSide(list[at]);
        ListingGroup g;
        g.input = input;
        g.port = head.port;
        g.node = NodeNumber(head);
        // The heading names only the other side of the group's first entry.
        g.heading = nodeText(head, g.node) + otherPortName(otherSide(list[at]));
        g.title = input ? "Input Data" : "Output Data";
        g.tableHeading = format(TableHeadingFormat.data(), g.title.c_str(), "Data Reference");
        // An output group hides its heading when the most recent input group had the same port and
        // node, as output 1 does in the example above.
        if (input)
            lastInput = std::pair{g.port, g.node};
        else
            g.headingShown = !(lastInput && *lastInput == std::pair{g.port, g.node});
        for (; at < list.size(); ++at) {
            const EntrySide own = ownSide(list[at]);
            if (own.port != g.port || NodeNumber(own) != g.node)
                break;
            // Each line holds the own side's reference, its padded first column, and the other
            // side's reference as the second column.
            g.lines.push_back({ReferenceText(own), FirstColumnText(own), secondColumn(otherSide(list[at]), input)});
        }
        out.push_back(std::move(g));
    }
    return out;
}

std::vector<std::string> StandardListing::displayLines() const
{
    std::vector<std::string> lines;
    // Only port 0's groups are rendered, each followed by a blank line.
    for (const ListingGroup& g : groups(0)) {
        if (g.headingShown)
            lines.push_back(g.heading);
        lines.push_back(g.tableHeading);
        for (const ListingLine& l : g.lines)
            lines.push_back(l.text());
        lines.emplace_back();
    }
    return lines;
}

std::string StandardListing::displayText() const
{
    std::string text;
    for (const std::string& l : displayLines()) {
        text += l;
        // Every line, the last one included, ends with a newline.
        text += '\n';
    }
    return text;
}

std::string StandardListing::portHeading(int port) const
{
    if (port < 0 || port > 1)
        return "Undefined Port";
    const auto& b = src_.ports[static_cast<std::size_t>(port)];
    const CBytes rec = CBytes(b).subspan(PortBlockOff::Record, PortBlockOff::RecordRoom);
    switch (le16(b, PortBlockOff::Protocol)) {
    case ProductCode::ModbusRtu:
    // A slave byte of 1 means Slave; any other value prints as Master.
    case ProductCode::ModbusAscii: return format("Modbus %s Port", rec[ModbusOff::Slave] == 1 ? "Slave" : "Master");
    case ProductCode::Df1: return format("Allen-Bradley DF1 %s Port", rec[Df1Off::Slave] == 1 ? "Slave" : "Master");
    case ProductCode::ProfibusProxy: return "Profibus Proxy Port";
    case ProductCode::ProfibusSlave: return "Profibus Slave Port";
    case ProductCode::ModbusTcp: return format("Modbus TCP %s Port", rec[TcpOff::Client] != 0 ? "Client" : "Server");
    case ProductCode::DeviceNetSlave: return "DeviceNet Slave Port";
    default: return "Undefined Port";
    }
}

} // namespace sv
