/*
 * Turns an RF network's data map into a listing, both as screen text and as laid-out printed
 * pages. MakeRfListingSource gathers the data map and each unit's summary and station rows.
 * RfListing reads the entries, sorts each side by node, classes each end as Control, Data or
 * Special, and merges them into per-node input and output groups. displayLines renders only the
 * Control groups. RfLayouter walks the three classes in order and places the same groups on pages,
 * starting a continuation page when room runs out.
 */
#include "rf/rf_listing.h"

#include <algorithm>
#include <utility>

#include "common/format.h"
#include "datamap/data_ref.h"

namespace sv {

namespace {

// The serial Modbus codes, as opposed to Modbus TCP; classOf reads the role differently for the
// two.
bool isModbusSerial(std::uint16_t code) { return code == ProductCode::ModbusRtu || code == ProductCode::ModbusAscii; }

// Sort key of one end: radio address, then the fields its protocol orders by.
std::array<std::uint32_t, 5> sortKey(const RfEndpoint& e)
{
    // Arrays compare lexicographically, so entries order by radio address first, then by the
    // protocol's own fields. For Modbus these are the slave id, the digit and two 16-bit fields.
    // Codes not listed sort by address alone and, through the stable sort, keep their entry order
    // within that address.
    const CBytes r = e.ref;
    if (isModbusProtocol(e.code))
        return {e.address, r[0], r[1], le16(r, 4), le16(r, 6)};
    if (e.code == ProductCode::ProfibusProxy)
        return {e.address, r[0], le16(r, 2), 0, 0};
    if (e.code == ProductCode::ProfibusSlave)
        return {e.address, r[0], le16(r, 2), le16(r, 4), 0};
    return {e.address, 0, 0, 0, 0};
}

// The flag bit picks word or byte prefixes for areas 1 and 2. An unknown area gives an empty
// prefix, so the reference prints as digits only.
const char* areaPrefix(const RfEndpoint& e)
{
    const bool words = (e.ref[ProxyRefOff::Flags] & RefFlagWords) != 0;
    switch (e.ref[ProxyRefOff::Area]) {
    case 1: return words ? "IW" : "IB";
    case 2: return words ? "QW" : "QB";
    case 3: return "DIAG";
    case 4: return "CFG";
    case 5: return "PARM";
    default: return "";
    }
}

// Extra digits of a number beyond the first.
int extraDigits(int v) { return v >= 100 ? 2 : v >= 10 ? 1 : 0; }

// Role values mean different things by protocol: for Modbus TCP, 0 is server and any other value
// client; elsewhere 1 is slave and any other value master.
std::string roleWord(std::uint16_t code, std::uint8_t role, bool shortForm)
{
    if (code == ProductCode::ModbusTcp)
        return role == 0 ? (shortForm ? "Srvr" : "Server") : (shortForm ? "Clnt" : "Client");
    return role == 1 ? (shortForm ? "Slve" : "Slave") : (shortForm ? "Mstr" : "Master");
}

// The short form goes into screen lines and the long form onto printed pages. An unknown code
// yields an empty name.
std::string protocolName(std::uint16_t code, std::uint8_t role, bool shortForm)
{
    switch (code) {
    case ProductCode::ModbusRtu:
    case ProductCode::ModbusAscii:
        return format(shortForm ? "Mbus %s" : "Modbus %s", roleWord(code, role, shortForm).c_str());
    case ProductCode::ModbusTcp:
        return format(shortForm ? "Mb TCP %s" : "Modbus TCP %s", roleWord(code, role, shortForm).c_str());
    case ProductCode::DeviceNetMaster: return shortForm ? "DNet Mstr" : "DeviceNet Master";
    case ProductCode::ProfibusProxy: return shortForm ? "Pbus Proxy" : "Profibus Proxy";
    case ProductCode::ProfibusSlave: return shortForm ? "Pbus Slve" : "Profibus Slave";
    case ProductCode::DeviceNetSlave: return shortForm ? "DNet Slve" : "DeviceNet Slave";
    default: return {};
    }
}

// One brand's fixed texts for the printed title, the document title and the continuation heading.
struct BrandTexts {
    const char* title;
    const char* documentTitle;
    const char* shortName; // left of the continuation heading
};

// Both sets are function statics, so the reference RfLayouter keeps in texts_ stays valid for its
// whole run.
const BrandTexts& brandTexts(bool dazarud)
{
    static const BrandTexts sondreVale{"SondreVale RF Configuration Editor", "SondreVale RF Configuration Editor - ",
                                       "Sondrvale RF"};
    static const BrandTexts dazarudTexts{"Dazarud RF Configuration Editor", "DazaRud RF Configuration Editor - ",
                                         "Dazarud RF"};
    return dazarud ? dazarudTexts : sondreVale;
}

} // namespace

// Takes the data map and the summary and station of every one of the MaxRfUnits slots, empty or
// not. nodeIndex later searches all of them.
RfListingSource MakeRfListingSource(const RfNetwork& network, std::string fileName)
{
    RfListingSource s;
    s.fileName = std::move(fileName);
    s.dataMap = network.dataMap;
    for (std::size_t i = 0; i < MaxRfUnits; ++i) {
        s.summaries[i] = network.units[i].summary;
        s.stations[i] = network.units[i].station;
    }
    return s;
}

// Any value other than Control or Data reads as "Special".
std::string_view nodeClassName(NodeClass c)
{
    switch (c) {
    case NodeClass::Control: return "Control";
    case NodeClass::Data: return "Data";
    default: return "Special";
    }
}

// For example, address 5 with description "Pump" gives "[5],Pump". The printed layout trims the
// description until this fits its column.
std::string RfListingLine::radioNode() const { return format("[%d],%s", address, description.c_str()); }

// Uses the same format as the column heading row in displayLines, so the lines line up under their
// titles.
std::string RfListingLine::displayText() const
{
    return format(RfDisplayLineFormat.data(), reference.c_str(), radioNode().c_str(), shortProtocol.c_str(),
                  otherReference.c_str());
}

RfListing::RfListing(RfListingSource source) : src_(std::move(source))
{
    // The number of whole entries the buffer really holds past the entries offset. A map shorter
    // than that offset has room for none.
    const std::size_t room =
        src_.dataMap.size() < DataMapOff::Entries ? 0 : (src_.dataMap.size() - DataMapOff::Entries) / EntryOff::Size;
    // The stored count is clamped to MaxTransferEntries and to the room. For example, a count
    // field of 200 with room for 10 lists 10 entries, so sourceSide and destinationSide never
    // slice past the buffer.
    count_ = src_.dataMap.size() < DataMapOff::Fixed
                 ? 0
                 : std::min<std::size_t>({le16(src_.dataMap, DataMapOff::EntryCount), MaxTransferEntries, room});

    // Builds an index order for one side, computing each key once rather than inside the
    // comparator.
    auto sorted = [&](auto sideOf) {
        std::vector<std::size_t> order(count_);
        std::vector<std::array<std::uint32_t, 5>> keys(count_);
        for (std::size_t i = 0; i < count_; ++i) {
            order[i] = i;
            keys[i] = sortKey(sideOf(i));
        }
        // Neighbour swaps only on a strictly greater key: equal entries keep their order.
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
        return order;
    };
    // The two sides are ordered independently: groups() lists inputs by destination order and
    // outputs by source order.
    sourceOrder_ = sorted([this](std::size_t i) { return sourceSide(i); });
    destOrder_ = sorted([this](std::size_t i) { return destinationSide(i); });
    // Classes are stored by entry number, not by sorted position, and groups() indexes them with
    // entry numbers taken from the orders.
    for (std::size_t i = 0; i < count_; ++i) {
        sourceClass_.push_back(classOf(sourceSide(i)));
        destClass_.push_back(classOf(destinationSide(i)));
    }
}

// Slices entry `entry` out of the map and reads its port byte as the radio address. The caller
// must keep entry below count_.
RfEndpoint RfListing::sourceSide(std::size_t entry) const
{
    const CBytes e = CBytes(src_.dataMap).subspan(DataMapOff::Entries + EntryOff::Size * entry, EntryOff::Size);
    return {e[EntryOff::SourcePort], le16(e, EntryOff::SourceProtocol), e.subspan(EntryOff::Source, DataRefSize)};
}

RfEndpoint RfListing::destinationSide(std::size_t entry) const
{
    const CBytes e = CBytes(src_.dataMap).subspan(DataMapOff::Entries + EntryOff::Size * entry, EntryOff::Size);
    return {e[EntryOff::DestPort], le16(e, EntryOff::DestProtocol), e.subspan(EntryOff::Dest, DataRefSize)};
}

// The first unit whose summary address matches, or nullopt. An unknown address makes classOf
// return Special and nodeHeader fall to its default form.
std::optional<std::size_t> RfListing::nodeIndex(std::uint8_t address) const
{
    for (std::size_t i = 0; i < MaxRfUnits; ++i)
        if (src_.summaries[i][SummaryOff::Address] == address)
            return i;
    return std::nullopt;
}

// Non-Modbus ends report 0, so all such ends of one address share a group in groups().
int RfListing::endpointSlaveId(const RfEndpoint& e) { return isModbusProtocol(e.code) ? e.ref[0] : 0; }

// An end is Control when its unit's station has the control bit set and it is either a Modbus end
// whose slave id equals the station's control slave id, or a Profibus or DeviceNet slave. It is
// Data for a serial Modbus non-slave, a Modbus TCP client, a DeviceNet master or a Profibus proxy,
// and Special otherwise. For example, a controlled RTU unit in role 1 whose end has slave id 3
// while the station says 5 is Special.
NodeClass RfListing::classOf(const RfEndpoint& e) const
{
    const auto idx = nodeIndex(e.address);
    if (!idx)
        return NodeClass::Special;
    const NodeSummary& s = src_.summaries[*idx];
    const StationBlock& st = src_.stations[*idx];
    const std::uint16_t code = le16(s, SummaryOff::Protocol);
    const std::uint8_t role = s[SummaryOff::Role];
    const bool control = (le16(st, StationOff::ControlNodeFlag) & ControlNodeBit) != 0;
    if (control && isModbusProtocol(code) && endpointSlaveId(e) == st[StationOff::ControlSlaveId])
        return NodeClass::Control;
    if (control && (code == ProductCode::ProfibusSlave || code == ProductCode::DeviceNetSlave))
        return NodeClass::Control;
    if ((isModbusSerial(code) && role != 1) || (code == ProductCode::ModbusTcp && role != 0) ||
        code == ProductCode::DeviceNetMaster || code == ProductCode::ProfibusProxy)
        return NodeClass::Data;
    return NodeClass::Special;
}

// True when any entry has this class on either side; run() skips sections for which this is false.
bool RfListing::hasClass(NodeClass c) const
{
    return std::find(sourceClass_.begin(), sourceClass_.end(), c) != sourceClass_.end() ||
           std::find(destClass_.begin(), destClass_.end(), c) != destClass_.end();
}

std::string RfListing::nodeHeader(const RfEndpoint& e, NodeClass c, bool display) const
{
    const auto idx = nodeIndex(e.address);
    std::uint16_t code = 0;
    std::uint8_t role = 0;
    std::string description;
    // An address with no unit keeps code 0 and an empty description, giving the plain default
    // header.
    if (idx) {
        const NodeSummary& s = src_.summaries[*idx];
        code = le16(s, SummaryOff::Protocol);
        role = s[SummaryOff::Role];
        description = getText(s, SummaryOff::Description, PortBlockOff::DescriptionWidth);
    }
    const std::string cls(nodeClassName(c));
    // Read for every protocol but printed only in the Modbus forms.
    const int slaveId = e.ref[0];
    switch (code) {
    case ProductCode::ModbusRtu:
    case ProductCode::ModbusAscii:
        return format("%s Node: [%d],%s, Modbus %s (Slave Id: %d)", cls.c_str(), e.address, description.c_str(),
                      roleWord(code, role, false).c_str(), slaveId);
    case ProductCode::ModbusTcp: {
        // The display keeps the header within its line: longer numbers, shorter description.
        const std::size_t keep = static_cast<std::size_t>(27 - extraDigits(e.address) - extraDigits(slaveId));
        if (display && description.size() > keep)
            description.resize(keep);
        return format("%s Node: [%d],%s, Modbus TCP %s (Slave Id: %d)", cls.c_str(), e.address, description.c_str(),
                      roleWord(code, role, false).c_str(), slaveId);
    }
    case ProductCode::ProfibusProxy:
        return format("%s Node: [%d],%s, Profibus Proxy", cls.c_str(), e.address, description.c_str());
    case ProductCode::ProfibusSlave:
        return format("%s Node: [%d],%s, Profibus Slave", cls.c_str(), e.address, description.c_str());
    default: return format("%s Node: [%d],%s", cls.c_str(), e.address, description.c_str());
    }
}

// For Modbus, the digit is at byte 1, the first number at 4 and the count at 8. Digit 4, first 1
// and count 10 give "40001 - 40010"; a count of 0 or 1 gives the single "40001". Profibus ranges
// read the count at 4 for a proxy and 6 for a slave, so IB with start 3 and count 4 gives "IB003 -
// IB006".
std::string RfListing::ownReference(const RfEndpoint& e) const
{
    const CBytes r = e.ref;
    if (isModbusProtocol(e.code)) {
        const int digit = r[1];
        const int first = le16(r, 4);
        const int count = le16(r, 8);
        if (count > 1)
            return format("%1.1d%04.4d - %1.1d%04.4d", digit, first, digit, first + count - 1);
        return format("%1.1d%04.4d", digit, first);
    }
    if (e.code == ProductCode::ProfibusProxy || e.code == ProductCode::ProfibusSlave) {
        const int count = le16(r, e.code == ProductCode::ProfibusProxy ? 4 : 6);
        const char* prefix = areaPrefix(e);
        const int start = le16(r, 2);
        if (count > 1)
            return format("%s%03.3d - %s%03.3d", prefix, start, prefix, start + count - 1);
        return format("%s%03.3d", prefix, start);
    }
    return {};
}

// Seen from the other node, a Modbus reference is prefixed by its slave id, for example "7,
// 40001".
std::string RfListing::otherReference(const RfEndpoint& e) const
{
    const CBytes r = e.ref;
    if (isModbusProtocol(e.code)) {
        const int digit = r[1];
        const int first = le16(r, 4);
        const int count = le16(r, 8);
        if (count > 1)
            return format("%d, %1.1d%04.4d - %1.1d%04.4d", r[0], digit, first, digit, first + count - 1);
        return format("%d, %1.1d%04.4d", r[0], digit, first);
    }
    const char* prefix = areaPrefix(e);
    const int start = le16(r, 2);
    // Only a multi-item proxy range is prefixed by the unit's station proxy address, or by 0 when
    // the address matches no unit. A single item has no prefix.
    if (e.code == ProductCode::ProfibusProxy) {
        const int count = le16(r, 4);
        if (count < 2)
            return format("%s%03.3d", prefix, start);
        const auto idx = nodeIndex(e.address);
        const int station = idx ? src_.stations[*idx][StationOff::ProxyAddress] : 0;
        return format("%d, %s%03.3d - %s%03.3d", station, prefix, start, prefix, start + count - 1);
    }
    if (e.code == ProductCode::ProfibusSlave) {
        const int count = le16(r, 6);
        if (count > 1)
            return format("%s%03.3d - %s%03.3d", prefix, start, prefix, start + count - 1);
        return format("%s%03.3d", prefix, start);
    }
    return {};
}

// Inputs are entries whose destination has this class, and outputs those whose source does. Each
// list keeps the sort order of its own side.
std::vector<RfListingGroup> RfListing::groups(NodeClass c) const
{
    std::vector<std::size_t> inputs;
    std::vector<std::size_t> outputs;
    for (std::size_t i : destOrder_)
        if (destClass_[i] == c)
            inputs.push_back(i);
    for (std::size_t i : sourceOrder_)
        if (sourceClass_[i] == c)
            outputs.push_back(i);

    std::vector<RfListingGroup> out;
    std::optional<std::pair<int, int>> lastInput;
    std::size_t ii = 0;
    std::size_t oi = 0;
    // Merges the two sorted lists. An input goes first when its address is lower, or equal with an
    // output slave id at least its own, so a node's input group comes before its output group.
    while (ii < inputs.size() || oi < outputs.size()) {
        bool input = ii < inputs.size();
        if (input && oi < outputs.size()) {
            const RfEndpoint in = destinationSide(inputs[ii]);
            const RfEndpoint o = sourceSide(outputs[oi]);
            input = in.address < o.address ||
                    (in.address == o.address && endpointSlaveId(o) >= endpointSlaveId(in));
        }
        const std::vector<std::size_t>& list = input ? inputs : outputs;
        std::size_t& at = input ? ii : oi;
        auto ownSide = [&](std::size_t e) { return input ? destinationSide(e) : sourceSide(e); };
        auto otherSide = [&](std::size_t e) { return input ? sourceSide(e) : destinationSide(e); };

        const RfEndpoint head = ownSide(list[at]);
        RfListingGroup g;
        g.input = input;
        g.address = head.address;
        g.slaveId = endpointSlaveId(head);
        g.header = nodeHeader(head, c, false);
        g.displayHeader = nodeHeader(head, c, true);
        g.title = input ? "Input Data" : "Output Data";
        // An output group hides its header when the most recent input group belonged to the same
        // address and slave id, since that header was just shown.
        const std::pair<int, int> node{g.address, g.slaveId};
        if (input)
            lastInput = node;
        else
            g.headerShown = lastInput != node;
        // `at` aliases ii or oi, so consuming the run of entries with this node's address and
        // slave id also advances the merge.
        for (; at < list.size(); ++at) {
            const RfEndpoint own = ownSide(list[at]);
            if (own.address != g.address || endpointSlaveId(own) != g.slaveId)
                break;
            const RfEndpoint other = otherSide(list[at]);
            RfListingLine l;
            l.reference = ownReference(own);
            l.address = other.address;
            // When the other end's address matches no unit, its description and protocol names
            // stay empty.
            if (const auto idx = nodeIndex(other.address)) {
                const NodeSummary& s = src_.summaries[*idx];
                l.description = getText(s, SummaryOff::Description, PortBlockOff::DescriptionWidth);
                const std::uint16_t code = le16(s, SummaryOff::Protocol);
                l.shortProtocol = protocolName(code, s[SummaryOff::Role], true);
                l.longProtocol = protocolName(code, s[SummaryOff::Role], false);
            }
            l.otherReference = otherReference(other);
            g.lines.push_back(std::move(l));
        }
        out.push_back(std::move(g));
    }
    return out;
}

// Only Control groups appear on screen. Each group gives an optional header, a column heading row,
// its lines and a blank separator line.
std::vector<std::string> RfListing::displayLines() const
{
    std::vector<std::string> lines;
    const char* fmt = RfDisplayLineFormat.data();
    for (const RfListingGroup& g : groups(NodeClass::Control)) {
        if (g.headerShown)
            lines.push_back(g.displayHeader);
        lines.push_back(format(fmt, g.title.c_str(), "Radio Node", "Protocol", "Data Reference"));
        for (const RfListingLine& l : g.lines)
            lines.push_back(l.displayText());
        lines.emplace_back();
    }
    return lines;
}

// Every line, the last included, ends in a newline.
std::string RfListing::displayText() const
{
    std::string text;
    for (const std::string& l : displayLines()) {
        text += l;
        text += '\n';
    }
    return text;
}

// ---------------------------------------------------------------- printed pages

namespace {

// Lays out one listing in a single run(), writing through w_ into layout_, which run() then hands
// out by move.
class RfLayouter {
public:
    RfLayouter(const RfListing& listing, const PrintHeading& heading, const PageGeometry& page,
               const FontMetrics& metrics)
        : listing_(listing), heading_(heading), texts_(brandTexts(heading.dazarud)), page_(withRfMargins(page)),
          w_(layout_, page_, metrics, [ppp = page.pixelsPerPoint](double points) {
              // Line height per point size: 1.4 times at title size and above, 1.3 times below,
              // matching the margin rule in withRfMargins.
              return points * ppp * (points >= ListingPoints::Title ? 1.4 : 1.3);
          })
    {
        left_ = page_.leftMargin();
        line10_ = w_.lineHeight(ListingPoints::Group);
        line16_ = w_.lineHeight(ListingPoints::Title);
        // Measures the widths of four fixed sample texts at line size, one per column.
        for (const char* sample : {"XxXxXxXxXxXxXxXxXx", "XxXxXxXxXxXxXxXxXxXxXxXxXxXxXxX", "XxXxXxXxXxXxXxXxXxXxX",
                                   "XxXxXxXxXxXxXxXxXxXxXxXxX"})
            widths_.push_back(w_.textWidth(sample, ListingPoints::Line));
        const double gap = w_.textWidth("   ", ListingPoints::Line);
        columns_.push_back(left_);
        // Each column starts where the previous one ends plus a three-space gap.
        for (std::size_t i = 1; i < widths_.size(); ++i)
            columns_.push_back(columns_.back() + widths_[i - 1] + gap);
    }

    PageLayout run()
    {
        layout_.documentTitle = RfPrintDocumentTitle(heading_.fileName, heading_.dazarud);
        firstPage();
        bool first = true;
        for (NodeClass c : {NodeClass::Control, NodeClass::Data, NodeClass::Special}) {
            if (!listing_.hasClass(c))
                continue;
            section_ = c;
            // Between sections, a 10-point gap is added. A new page follows unless a section title
            // and four 10-point lines still fit. section_ is already the new class, so that page's
            // "(cont)" line names the coming section.
            if (!first) {
                w_.skip(line10_);
                if (w_.roomLeft() < line16_ + 4 * line10_)
                    continuationPage();
            }
            first = false;
            w_.centred(std::string(nodeClassName(c)) + " Nodes", ListingPoints::Project);
            w_.skip(line16_);
            for (const RfListingGroup& g : listing_.groups(c)) {
                bool broke = false;
                // A group needs room for four 10-point lines, or it starts a new page. It then
                // repeats its node header, because the page has lost that context.
                if (w_.roomLeft() < 4 * line10_) {
                    continuationPage();
                    broke = true;
                }
                groupHeading(g, g.headerShown || broke);
                for (const RfListingLine& l : g.lines) {
                    // A line that would end within one 10-point line of the bottom moves to a new
                    // page, and the group heading with its header is repeated above it.
                    if (w_.y() + rows(l) * w_.lineHeight(ListingPoints::Line) > bottom() - line10_) {
                        continuationPage();
                        groupHeading(g, true);
                    }
                    line(l);
                }
                w_.advance(ListingPoints::Line);
            }
        }
        // Moves the layout out, so a layouter gives one result.
        return std::move(layout_);
    }

private:
    // The top and bottom margins are both one title-size line, at least one pixel.
    static PageGeometry withRfMargins(PageGeometry page)
    {
        const double line16 = std::max(ListingPoints::Title * page.pixelsPerPoint * 1.4, 1.0);
        page.topMargin = line16;
        page.bottomMargin = line16;
        return page;
    }

    double bottom() const { return page_.height - page_.bottomMargin; }

    // The title, version, file name and date, centred, then a gap of 1.8 project-size lines before
    // the first section.
    void firstPage()
    {
        w_.newPage();
        w_.centred(texts_.title, ListingPoints::Title);
        w_.advance(ListingPoints::Title);
        w_.centred("Version " + heading_.version, ListingPoints::Title);
        w_.advance(ListingPoints::Title);
        w_.centred(heading_.fileName, ListingPoints::Project);
        w_.advance(ListingPoints::Project);
        w_.centred(heading_.date, ListingPoints::Project);
        w_.advance(ListingPoints::Project);
        w_.skip(1.8 * w_.lineHeight(ListingPoints::Project));
    }

    // A new page: the page line one 16-point line from the top, the section's
    // continuation line one 16-point line below it, then 1.8 10-point lines.
    void continuationPage()
    {
        w_.newPage();
        w_.place(texts_.shortName, left_, ListingPoints::Group);
        w_.rightAligned(format("Page %d", static_cast<int>(w_.pageCount())), page_.width - page_.rightMargin(),
                        ListingPoints::Group);
        w_.centred(heading_.fileName + "      " + heading_.date, ListingPoints::Group);
        w_.skip(line16_);
        w_.place(format("%s Node Data Map (cont):", std::string(nodeClassName(section_)).c_str()), left_,
                 ListingPoints::Group);
        w_.skip(1.8 * line10_);
    }

    // The node header appears only when asked for. The four column titles are placed at the same
    // columns and widths as the lines below them.
    void groupHeading(const RfListingGroup& g, bool header)
    {
        if (header) {
            w_.place(g.header, left_, ListingPoints::Group);
            w_.advance(ListingPoints::Group);
        }
        const std::string title = format("%s Data", g.input ? "Input" : "Output");
        const char* texts[] = {title.c_str(), "Radio Node", "Protocol", "Data Reference"};
        for (std::size_t i = 0; i < columns_.size(); ++i)
            w_.placeSized(texts[i], columns_[i], widths_[i], ListingPoints::Group, true);
        w_.advance(ListingPoints::Group);
    }

    // A reference wider than its column would run into the next column (or off
    // the sheet): it takes a row of its own instead.
    bool ownReferenceAlone(const RfListingLine& l) const
    {
        // widths_[0] is the reference column's width. When the text is wider, the rest of the line
        // moves one row down.
        return w_.textWidth(l.reference, ListingPoints::Line) > widths_[0];
    }
    bool otherReferenceBelow(const RfListingLine& l) const
    {
        // When the other reference is wider than the last column, it takes a row below; rows()
        // counts that row so the page-break test in run() reserves it.
        return w_.textWidth(l.otherReference, ListingPoints::Line) > widths_[3];
    }
    // One to three rows: the line itself, plus one if the own reference stands alone and one if
    // the other reference goes below.
    int rows(const RfListingLine& l) const { return 1 + ownReferenceAlone(l) + otherReferenceBelow(l); }

    void line(const RfListingLine& l)
    {
        // The radio node loses description characters until it fits its column.
        RfListingLine fitted = l;
        // Trimming stops at an empty description even if "[address]," alone is still too wide.
        std::string node = fitted.radioNode();
        while (!fitted.description.empty() && w_.textWidth(node, ListingPoints::Line) > widths_[1]) {
            fitted.description.pop_back();
            node = fitted.radioNode();
        }
        // Only the radio node uses the trimmed copy. The reference and protocol print as given.
        w_.place(l.reference, columns_[0], ListingPoints::Line);
        if (ownReferenceAlone(l))
            w_.advance(ListingPoints::Line);
        w_.place(node, columns_[1], ListingPoints::Line);
        w_.place(l.longProtocol, columns_[2], ListingPoints::Line);
        if (otherReferenceBelow(l)) {
            // Below, ending at the right margin, where it has the room of the row.
            w_.advance(ListingPoints::Line);
            w_.rightAligned(l.otherReference, page_.width - page_.rightMargin(), ListingPoints::Line);
        } else {
            w_.place(l.otherReference, columns_[3], ListingPoints::Line);
        }
        w_.advance(ListingPoints::Line);
    }

    // listing_ and heading_ refer to the caller's objects, which must outlive the layouter.
    // LayoutRfDataMapPages ensures this by running on a temporary.
    const RfListing& listing_;
    const PrintHeading& heading_;
    const BrandTexts& texts_;
    PageGeometry page_;
    // Declared before w_, so layout_ and page_ are built before w_ is constructed from them.
    PageLayout layout_;
    PageWriter w_;
    double left_ = 0;
    double line10_ = 1;
    double line16_ = 1;
    std::vector<double> widths_;
    std::vector<double> columns_;
    NodeClass section_ = NodeClass::Control;
};

} // namespace

// A fresh layouter per call, so no state carries over between printouts.
PageLayout LayoutRfDataMapPages(const RfListing& listing, const PrintHeading& heading, const PageGeometry& page,
                                const FontMetrics& metrics)
{
    return RfLayouter(listing, heading, page, metrics).run();
}

// The brand's document title with the file name appended. run() also uses it for the layout's
// document title.
std::string RfPrintDocumentTitle(std::string_view fileName, bool dazarud)
{
    return brandTexts(dazarud).documentTitle + std::string(fileName);
}

} // namespace sv
