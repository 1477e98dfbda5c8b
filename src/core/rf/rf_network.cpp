/*
 * Keeps an RF network's working blocks and turns them into the bytes that are sent or saved, and
 * back. The builders first carry the base's radio settings to the remotes, then copy each unit's
 * blocks into their sections of sendBuffer, finalizing each with its length, format version,
 * trailing block id and checksum. The loaders accept a block only after checkedBlock passes it,
 * then copy it in whole. Each unit's UnitSummary lives twice, in its RfUnit and inside the dataMap
 * block; RebuildSummaries and SortRemotes keep the two equal through syncUnitSummary, and
 * LoadDataMap refreshes the units' copies from the block.
 */
#include "rf/rf_network.h"

#include <algorithm>
#include <utility>

namespace sv {

namespace {

// The id goes in the block's last two bytes, so `length` must be the finalized length. The
// checksum is written last so it is computed over the length, version and id just written.
void finalizeFramed(Bytes block, std::size_t length, std::uint16_t id)
{
    putLe16(block, BlockOff::Length, static_cast<std::uint16_t>(length));
    putLe16(block, BlockOff::Version, FormatVersion);
    putLe16(block, length - 2, id);
    putLe16(block, BlockOff::Checksum, blockChecksum(block.first(length)));
}

// A block's length word, the block as long as it says, and its checksum; nullopt
// when the length is outside [minLength, room] or the checksum is wrong.
std::optional<CBytes> checkedBlock(CBytes block, std::size_t minLength, std::size_t room)
{
    // Under four bytes the block is refused before any word is read.
    if (block.size() < 4)
        return std::nullopt;
    const std::size_t length = le16(block, BlockOff::Length);
    // The length must also fit the span given, so block.first cannot run past it. Where minLength
    // equals room, as for a unit header or station, only that exact length passes.
    if (length < minLength || length > room || length > block.size())
        return std::nullopt;
    CBytes b = block.first(length);
    if (blockChecksum(b) != le16(b, BlockOff::Checksum))
        return std::nullopt;
    return b;
}

} // namespace

bool isRadioKind(std::uint16_t kind) { return kind == ProductCode::Wit2410 || kind == ProductCode::Ac5124c; }

// Codes not listed get the full record room. FinalizeStation writes this value into the station's
// RecordSize word.
std::uint16_t stationPortBlockSize(std::uint16_t code)
{
    switch (code) {
    case ProductCode::ModbusRtu:
    case ProductCode::ModbusAscii: return 219;
    case ProductCode::ProfibusProxy: return 414;
    case ProductCode::ProfibusSlave: return 10;
    case ProductCode::DeviceNetSlave: return 19;
    default: return static_cast<std::uint16_t>(PortBlockOff::RecordRoom);
    }
}

// RebuildSummaries stores this byte as each summary's role.
std::uint8_t RfUnit::roleFlag() const
{
    switch (protocol()) {
    case ProductCode::ModbusRtu:
    case ProductCode::ModbusAscii: return station[StationOff::ModbusSlaveFlag];
    case ProductCode::ModbusTcp: return station[StationOff::TcpClientFlag];
    case ProductCode::ProfibusProxy: return 0;
    default: return 1;
    }
}

// Only these five protocols can be control nodes, and only with bit 0 of the station's flags word
// set.
bool RfUnit::isControlNode() const
{
    switch (protocol()) {
    case ProductCode::ModbusRtu:
    case ProductCode::ModbusAscii:
    case ProductCode::ProfibusSlave:
    case ProductCode::ModbusTcp:
    case ProductCode::DeviceNetSlave: return controlNodeFlag();
    default: return false;
    }
}

// A Modbus RTU or ASCII unit qualifies only when its slave flag is 0, and a Modbus TCP unit only
// when its client flag is 1.
bool RfUnit::canBeDataNode() const
{
    switch (protocol()) {
    case ProductCode::ModbusRtu:
    case ProductCode::ModbusAscii: return station[StationOff::ModbusSlaveFlag] == 0;
    case ProductCode::ModbusTcp: return station[StationOff::TcpClientFlag] == 1;
    case ProductCode::DeviceNetMaster:
    case ProductCode::ProfibusProxy: return true;
    default: return false;
    }
}

void FinalizeUnitHeader(Bytes block)
{
    putLe16(block, UnitHeaderOff::RadioRecordSize, RadioRecordLength);
    finalizeFramed(block, UnitHeaderOff::Size, SectionAddress::RfUnitHeader);
}

// The record size is derived from the protocol code already in the block, so the protocol must be
// set before this call.
void FinalizeStation(Bytes block)
{
    putLe16(block, PortBlockOff::RecordSize, stationPortBlockSize(le16(block, PortBlockOff::Protocol)));
    finalizeFramed(block, StationOff::Size, SectionAddress::RfStation);
}

// unitCount counts the base, so for 3 units the length is 44 + 784 × 2 = 1612. A network with only
// the base gives the fixed 44 bytes.
void FinalizeRemoteTable(Bytes block, std::size_t unitCount)
{
    const std::size_t remotes = unitCount - 1;
    putLe16(block, RemoteTableOff::Count, static_cast<std::uint16_t>(remotes));
    putLe16(block, RemoteTableOff::EntrySize, RemoteEntryOff::Size);
    finalizeFramed(block, RemoteTableOff::Fixed + RemoteEntryOff::Size * remotes, SectionAddress::RfRemoteTable);
}

// Only the length uses the count clamped to MaxTransferEntries; the count word itself is left as
// stored.
void FinalizeDataMap(Bytes block)
{
    putLe16(block, DataMapOff::EntrySize, EntryOff::Size);
    const std::size_t m = std::min<std::size_t>(le16(block, DataMapOff::EntryCount), MaxTransferEntries);
    finalizeFramed(block, DataMapOff::Fixed + EntryOff::Size * m, SectionAddress::RfDataMap);
}

// The working blocks get their section's full room, so the build copies always fit their places in
// sendBuffer.
RfNetwork::RfNetwork()
    : remoteTable(RemoteTableSection.room, 0), dataMap(DataMapSection.room, 0),
      sendBuffer(imageSize(ImageKind::RfBase), 0)
{
    ClearNetwork();
}

// Leaves one unit: a base whose header names a WIT2410 radio, with role base, address 1 and remote
// count 1.
void RfNetwork::ClearNetwork()
{
    for (RfUnit& u : units)
        u = RfUnit{};
    unitCount = 1;
    std::fill(remoteTable.begin(), remoteTable.end(), 0);
    std::fill(dataMap.begin(), dataMap.end(), 0);
    addressMap.reset();
    RfUnit& b = base();
    putLe16(b.header, UnitHeaderOff::RadioKind, ProductCode::Wit2410);
    putLe16(b.header, UnitHeaderOff::Radio + RadioOff::Kind, ProductCode::Wit2410);
    b.setRadio(RadioOff::Role, RadioRoleBase);
    b.setRadio(RadioOff::Address, 1);
    b.setRadio(RadioOff::Remotes, 1);
}

// With no radio kind on the base nothing is carried. The remote count is unitCount - 1 but at
// least 1, so a base alone still states 1.
void RfNetwork::CarryRadioSettings()
{
    RfUnit& b = base();
    if (!b.hasRadio())
        return;
    b.setRadio(RadioOff::Remotes, static_cast<std::uint8_t>(unitCount > 1 ? unitCount - 1 : 1));
    for (std::size_t i = 1; i < unitCount; ++i) {
        RfUnit& r = units[i];
        if (r.radioKind() != b.radioKind())
            continue;
        for (std::size_t off : {RadioOff::Band, RadioOff::HopPattern, RadioOff::Remotes})
            r.setRadio(off, b.radio(off));
    }
}

void RfNetwork::BuildBaseImage()
{
    CarryRadioSettings();
    Bytes buf(sendBuffer);
    Bytes header = buf.subspan(HeaderSection.offset, HeaderSection.room);
    std::copy(base().header.begin(), base().header.end(), header.begin());
    FinalizeUnitHeader(header);
    Bytes station = buf.subspan(StationSection.offset, StationSection.room);
    std::copy(base().station.begin(), base().station.end(), station.begin());
    FinalizeStation(station);

    Bytes table = buf.subspan(RemoteTableSection.offset, RemoteTableSection.room);
    std::copy(remoteTable.begin(), remoteTable.end(), table.begin());
    // The stored header part is kept, but every entry is zeroed, so entries of removed remotes
    // leave no bytes behind.
    std::fill(table.begin() + RemoteTableOff::Entries, table.end(), 0);
    for (std::size_t i = 1; i < unitCount; ++i) {
        // Entry i - 1 holds unit i, because the base in slot 0 has no entry.
        Bytes e = table.subspan(RemoteTableOff::Entries + (i - 1) * RemoteEntryOff::Size, RemoteEntryOff::Size);
        RfUnit& r = units[i];
        e[RemoteEntryOff::Address] = r.radioAddress();
        putLe16(e, RemoteEntryOff::HeaderSize, UnitHeaderOff::Size);
        putLe16(e, RemoteEntryOff::StationSize, StationOff::Size);
        Bytes h = e.subspan(RemoteEntryOff::Header, UnitHeaderOff::Size);
        std::copy(r.header.begin(), r.header.end(), h.begin());
        FinalizeUnitHeader(h);
        Bytes s = e.subspan(RemoteEntryOff::Station, StationOff::Size);
        std::copy(r.station.begin(), r.station.end(), s.begin());
        FinalizeStation(s);
    }
    // Finalized after the entries are written, since its length and checksum cover them.
    FinalizeRemoteTable(table, unitCount);

    Bytes map = buf.subspan(DataMapSection.offset, DataMapSection.room);
    std::copy(dataMap.begin(), dataMap.end(), map.begin());
    FinalizeDataMap(map);
}

// Writes only the header and station sections; the rest of sendBuffer keeps what an earlier build
// put there.
void RfNetwork::BuildRemoteImage(std::size_t unit)
{
    CarryRadioSettings();
    const RfUnit& r = units[unit];
    Bytes buf(sendBuffer);
    Bytes header = buf.subspan(HeaderSection.offset, HeaderSection.room);
    std::copy(r.header.begin(), r.header.end(), header.begin());
    FinalizeUnitHeader(header);
    Bytes station = buf.subspan(StationSection.offset, StationSection.room);
    std::copy(r.station.begin(), r.station.end(), station.begin());
    FinalizeStation(station);
}

int RfNetwork::LoadUnitHeader(CBytes block, std::size_t unit)
{
    // A unit header or station fills its room: a shorter one would leave the
    // rest of the unit's block as it was.
    const auto b = checkedBlock(block, UnitHeaderOff::Size, UnitHeaderOff::Size);
    if (!b || unit >= MaxRfUnits)
        return 1;
    std::copy(b->begin(), b->end(), units[unit].header.begin());
    return 0;
}

int RfNetwork::LoadStation(CBytes block, std::size_t unit)
{
    const auto b = checkedBlock(block, StationOff::Size, StationOff::Size);
    if (!b || unit >= MaxRfUnits)
        return 1;
    std::copy(b->begin(), b->end(), units[unit].station.begin());
    return 0;
}

int RfNetwork::LoadRemoteTable(CBytes block)
{
    const auto b = checkedBlock(block, RemoteTableOff::Fixed, RemoteTableSection.room);
    if (!b)
        return 1;
    const std::size_t remotes = le16(*b, RemoteTableOff::Count);
    // The entries must lie inside the block, before its end word.
    if (remotes > MaxRfRemotes || RemoteTableOff::Fixed + RemoteEntryOff::Size * remotes > b->size())
        return 1;
    // Zeroing first means any bytes beyond the loaded block's length end up zero.
    std::fill(remoteTable.begin(), remoteTable.end(), 0);
    std::copy(b->begin(), b->end(), remoteTable.begin());
    unitCount = remotes + 1;
    // The loaded block's trailing id sits where the next entry would start (for 2 remotes, at 42 +
    // 1568 = 1610). Zeroing up to one entry there means a remote added later starts from zeros,
    // not from that id.
    const std::size_t end = RemoteTableOff::Entries + RemoteEntryOff::Size * remotes;
    std::fill_n(remoteTable.begin() + static_cast<std::ptrdiff_t>(end),
                std::min(RemoteEntryOff::Size, remoteTable.size() - end), 0);
    // Only slots 1..remotes take header and station bytes from the entries; slots beyond them are
    // not touched here.
    for (std::size_t i = 1; i <= remotes; ++i) {
        CBytes e = CBytes(*b).subspan(RemoteTableOff::Entries + (i - 1) * RemoteEntryOff::Size, RemoteEntryOff::Size);
        std::copy_n(e.begin() + RemoteEntryOff::Header, UnitHeaderOff::Size, units[i].header.begin());
        std::copy_n(e.begin() + RemoteEntryOff::Station, StationOff::Size, units[i].station.begin());
    }
    return 0;
}

int RfNetwork::LoadDataMap(CBytes block)
{
    const auto b = checkedBlock(block, DataMapOff::Fixed, DataMapSection.room);
    if (!b)
        return 1;
    const std::size_t m = le16(*b, DataMapOff::EntryCount);
    if (m > MaxTransferEntries || DataMapOff::Fixed + EntryOff::Size * m > b->size())
        return 1;
    std::fill(dataMap.begin(), dataMap.end(), 0);
    std::copy(b->begin(), b->end(), dataMap.begin());
    const std::size_t end = DataMapOff::Entries + EntryOff::Size * m;
    std::fill_n(dataMap.begin() + static_cast<std::ptrdiff_t>(end), std::min(EntryOff::Size, dataMap.size() - end), 0);
    // The block carries each unit's summary, option word included: the node
    // summaries start from it, so a regeneration after loading keeps word data.
    for (std::size_t i = 0; i < MaxRfUnits; ++i) {
        // Copies the 6-byte UnitSummary into the front of each of the 64 NodeSummaries; their
        // descriptions are left as they are.
        CBytes s = unitSummary(i);
        std::copy(s.begin(), s.end(), units[i].summary.begin());
    }
    return 0;
}

int RfNetwork::LoadBaseImage(CBytes image)
{
    auto place = [&](const ImageSection& s) { return image.subspan(s.offset, s.room); };
    // The four loads run in order and stop at the first that fails, so blocks loaded before it
    // stay loaded.
    if (image.size() < imageSize(ImageKind::RfBase))
        return 1;
    if (LoadUnitHeader(place(HeaderSection), 0) || LoadStation(place(StationSection), 0) ||
        LoadRemoteTable(place(RemoteTableSection)) || LoadDataMap(place(DataMapSection)))
        return 1;
    return 0;
}

// Scans all MaxRfUnits slots, not just the first unitCount, and sets one bit per radio address of
// each unit with a radio kind.
void RfNetwork::RebuildAddressMap()
{
    addressMap.reset();
    for (const RfUnit& u : units)
        if (u.hasRadio())
            addressMap.set(u.radioAddress());
}

void RfNetwork::RebuildSummaries()
{
    for (std::size_t i = 0; i < MaxRfUnits; ++i) {
        RfUnit& u = units[i];
        // Slots past unitCount are zeroed whole and then still synced, so their UnitSummary in the
        // block becomes zero too.
        if (i >= unitCount) {
            u.summary.fill(0);
        } else {
            // The option word belongs to the Profibus dialogs and stays as it is.
            if (u.hasRadio())
                u.summary[SummaryOff::Address] = u.radioAddress();
            u.summary[SummaryOff::Role] = u.roleFlag();
            putLe16(u.summary, SummaryOff::Protocol, u.protocol());
            std::copy_n(u.station.begin() + PortBlockOff::Description, PortBlockOff::DescriptionWidth,
                        u.summary.begin() + SummaryOff::Description);
        }
        syncUnitSummary(i);
    }
    // The unit count word is written after every slot is synced.
    putLe16(dataMap, RfDataMapOff::UnitCount, static_cast<std::uint16_t>(unitCount));
}

void RfNetwork::syncUnitSummary(std::size_t unit)
{
    Bytes s = Bytes(dataMap).subspan(RfDataMapOff::Summaries + unit * SummaryOff::UnitSize, SummaryOff::UnitSize);
    std::copy_n(units[unit].summary.begin(), SummaryOff::UnitSize, s.begin());
}

// Bubble sort over slots 1..unitCount - 1; the base in slot 0 never moves. Example: addresses 1,
// 9, 4 with index 2 (address 4) become 1, 4, 9, and 1 is returned.
std::size_t RfNetwork::SortRemotes(std::size_t index)
{
    const std::uint8_t wanted = units[index].radioAddress();
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (std::size_t i = 1; i + 1 < unitCount; ++i) {
            if (units[i].radioAddress() > units[i + 1].radioAddress()) {
                std::swap(units[i], units[i + 1]);
                // The summary half in the data map block moves with its unit.
                syncUnitSummary(i);
                syncUnitSummary(i + 1);
                swapped = true;
            }
        }
    }
    // The search starts at the base, so if several units share the wanted address, the first slot
    // holding it is returned.
    for (std::size_t i = 0; i < unitCount; ++i)
        if (units[i].radioAddress() == wanted)
            return i;
    return unitCount - 1;
}

std::uint16_t RfNetwork::entryCount() const
{
    // Clamps the stored count, so entry() indexes stay inside the block's room.
    return std::min<std::uint16_t>(le16(dataMap, DataMapOff::EntryCount), MaxTransferEntries);
}

CBytes RfNetwork::entry(std::size_t i) const
{
    return CBytes(dataMap).subspan(DataMapOff::Entries + i * EntryOff::Size, EntryOff::Size);
}

std::size_t RfNetwork::dataMapLength() const { return DataMapOff::Fixed + EntryOff::Size * entryCount(); }

std::size_t RfNetwork::remoteTableLength() const
{
    return RemoteTableOff::Fixed + RemoteEntryOff::Size * (unitCount - 1);
}

CBytes RfNetwork::unitSummary(std::size_t unit) const
{
    return CBytes(dataMap).subspan(RfDataMapOff::Summaries + unit * SummaryOff::UnitSize, SummaryOff::UnitSize);
}

// Each block's length is read from the first word at its section offset, clamped to the room. The
// caller gets the blocks without the unused room after them, as SerializeRfProject writes them to
// the file.
std::vector<CBytes> RfNetwork::baseImageBlocks() const
{
    CBytes buf(sendBuffer);
    std::vector<CBytes> blocks;
    for (const ImageSection& s : RfSections) {
        const std::size_t length = std::min<std::size_t>(le16(buf, s.offset), s.room);
        blocks.push_back(buf.subspan(s.offset, length));
    }
    return blocks;
}

} // namespace sv
