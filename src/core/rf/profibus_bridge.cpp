/*
 * Models a two-unit RF network whose base acts as Profibus Slave and whose remote acts as Profibus
 * Proxy, and loads, builds, sends and saves it. BridgeSettings carries the window's values: show
 * reads them from the units' radio records and port blocks, validate checks them, and write stamps
 * them, together with every fixed value, into both units, the remote table and the data map. Every
 * image build, send, save and close check runs write first, so the image reflects the settings at
 * that moment. The comparison copy of the send buffer, taken by NewEdit, takeOpened and a
 * successful save, lets needsSave detect changes.
 */
#include "rf/profibus_bridge.h"

#include <algorithm>

#include "common/format.h"
#include "model/byte_cursor.h"
#include "model/device_list_file.h"
#include "model/load_detail.h"
#include "model/project_io.h"
#include "profibus/profibus_port_rules.h"
#include "rf/rf_project.h"

namespace sv {

namespace {

constexpr std::size_t BaseUnit = 0;
constexpr std::size_t RemoteUnit = 1;
constexpr std::uint8_t BaseAddress = BridgeBaseAddress;
constexpr std::uint8_t RemoteAddress = BridgeRemoteAddress;
// Written into the second 16-bit word of each port record by Clear, and into the Word0 and Word2
// slots by write.
constexpr std::uint16_t PortWord2 = 16;

// A writable view of RecordRoom bytes starting at the record offset; offsets applied to it are
// relative to the record, not to the station block.
Bytes portOf(StationBlock& station)
{
    return Bytes(station).subspan(PortBlockOff::Record, PortBlockOff::RecordRoom);
}

// The kind is stored twice, in the unit header's own field and in its embedded radio record, and
// both are written so they never disagree.
void setRadioKind(RfUnit& u, std::uint16_t kind)
{
    putLe16(u.header, UnitHeaderOff::RadioKind, kind);
    putLe16(u.header, UnitHeaderOff::Radio + RadioOff::Kind, kind);
}

// The description field holds 32 characters; the remote's fills it exactly, without a zero.
void putDescription(StationBlock& station, std::string_view text)
{
    Bytes d = Bytes(station).subspan(PortBlockOff::Description, PortBlockOff::DescriptionWidth);
    // Texts longer than the field are cut at its width.
    if (text.size() >= d.size()) {
        std::copy_n(text.begin(), d.size(), d.begin());
        return;
    }
    putText(station, PortBlockOff::Description, PortBlockOff::DescriptionWidth, text);
}

// The ports are radio addresses, and every entry gets the same length, BridgeEntryLength.
void writeEntry(Bytes e, std::uint16_t fromCode, std::uint16_t toCode, std::uint8_t from, std::uint8_t to)
{
    putLe16(e, EntryOff::SourceProtocol, fromCode);
    putLe16(e, EntryOff::DestProtocol, toCode);
    e[EntryOff::SourcePort] = from;
    e[EntryOff::DestPort] = to;
    putLe16(e, EntryOff::Length, BridgeEntryLength);
}

// The format must take two integers, the minimum and then the maximum.
PortDialogMessage rangeRefusal(const char* fmt, const PortValueRange& r) { return {format(fmt, r.min, r.max), "Information"}; }

} // namespace

std::optional<int> BridgeProxyItemOfRate(std::uint32_t rate)
{
    // The rate's index in ProfibusBaudRates is taken as the baud code and turned into a proxy item
    // as 10 - code, so index 10 becomes item 0, the top of the group; the first match wins.
    for (int code = 0; code < static_cast<int>(ProfibusBaudRates.size()); ++code)
        if (ProfibusBaudRates[static_cast<std::size_t>(code)] == rate)
            return 10 - code;
    return std::nullopt;
}

// A freshly constructed bridge is therefore already a cleared, unsaved WIT2410 bridge with its
// comparison copy taken.
ProfiBridge::ProfiBridge() { NewEdit(); }

void ProfiBridge::Clear(std::uint16_t radioKind)
{
    network.ClearNetwork();
    network.unitCount = 2;
    const std::uint8_t roles[2] = {RadioRoleBase, RadioRoleRemote};
    const std::uint8_t addresses[2] = {BaseAddress, RemoteAddress};
    const std::uint16_t codes[2] = {ProductCode::ProfibusSlave, ProductCode::ProfibusProxy};
    for (std::size_t i = 0; i < 2; ++i) {
        RfUnit& u = network.units[i];
        // Each unit is reset to a default RfUnit before stamping, so no earlier radio or port data
        // survives.
        u = RfUnit{};
        setRadioKind(u, radioKind);
        u.setRadio(RadioOff::Role, roles[i]);
        u.setRadio(RadioOff::Address, addresses[i]);
        u.setRadio(RadioOff::Remotes, 1);
        putLe16(u.station, PortBlockOff::Protocol, codes[i]);
        Bytes port = portOf(u.station);
        putLe16(port, 0, codes[i]);
        putLe16(port, 2, PortWord2);
    }
    Bytes slave = portOf(network.units[BaseUnit].station);
    slave[PbSlaveOff::Address] = 2;
    slave[PbSlaveOff::Byte255] = 255;
    Bytes proxy = portOf(network.units[RemoteUnit].station);
    proxy[ProxyOff::Address] = 2;
    // With this code show reports no proxy rate, and validate refuses until one is picked.
    proxy[ProxyOff::BaudCode] = NoProxyBaud;
    // Clearing turns the baud coupling back on and forgets a loaded hopping mode.
    proxyRateChosen_ = false;
    hopMode_ = 0;
    network.RebuildAddressMap();
    network.RebuildSummaries();
}

void ProfiBridge::NewEdit()
{
    Clear(ProductCode::Wit2410);
    // Since saved is false, needsSave asks even when a new bridge is closed unchanged.
    saved = false;
    network.BuildBaseImage();
    comparison = network.sendBuffer;
}

BridgeSettings ProfiBridge::show() const
{
    const RfUnit& base = network.units[BaseUnit];
    const RfUnit& remote = network.units[RemoteUnit];
    // Views run from the record offset to the end of the station block; only the slave's address
    // is read, because write gives both records the same one.
    CBytes slave = CBytes(base.station).subspan(PortBlockOff::Record);
    CBytes proxy = CBytes(remote.station).subspan(PortBlockOff::Record);
    BridgeSettings s;
    s.address = slave[PbSlaveOff::Address];
    s.slaveBaudItem = SlaveBaudItem(le16(slave, PbSlaveOff::BaudMask));
    const std::uint8_t code = proxy[ProxyOff::BaudCode];
    // Only the eleven rates can be shown; any other code shows no rate.
    s.proxyBaudItem = code <= 10 ? 10 - code : -1;
    s.hop = base.radio(RadioOff::HopPattern);
    // Range optimization is read from the remote and the band from the base; a band above 4 shows
    // as 0. For other radio kinds both stay 0.
    if (isWit2410()) {
        s.rangeOptimization = remote.radio(RadioOff::RangeOptimization);
        const std::uint8_t band = base.radio(RadioOff::Band);
        s.band = band <= 4 ? band : 0;
    }
    return s;
}

int ProfiBridge::slaveRateChosen(int slaveItem, int proxyItem) const
{
    // Slave items 1..11 and proxy items 0..10 list the same rates, so item n selects proxy item n
    // - 1: slave item 4 (1500000) gives proxy item 3. AutoBaud (0) has no proxy counterpart and
    // leaves the proxy item as it was.
    if (couplingOn() && slaveItem >= 1 && slaveItem <= 11)
        return slaveItem - 1;
    return proxyItem;
}

PortDialogCheck ProfiBridge::validate(const BridgeSettings& s) const
{
    if (!BridgeRange::Hop.contains(s.hop))
        return rangeRefusal("Hopping Pattern must be between %d and %d!", BridgeRange::Hop);
    if (isWit2410() && !BridgeRange::RangeOptimization.contains(s.rangeOptimization))
        return rangeRefusal("Range Optimization must be between %d and %d!", BridgeRange::RangeOptimization);
    if (!BridgeRange::Address.contains(s.address))
        return rangeRefusal("Profibus Slave Address must be between %d and %d!", BridgeRange::Address);
    // Item -1 means no rate is selected in the proxy group.
    if (s.proxyBaudItem < 0 || s.proxyBaudItem > 10)
        return PortDialogMessage{"Please select a baud rate to the Profibus Slave", "Information"};
    return std::nullopt;
}

void ProfiBridge::write(const BridgeSettings& s)
{
    const std::uint16_t kind = radioKind();
    const bool wit = isWit2410();
    auto byteOf = [](std::int64_t v) { return static_cast<std::uint8_t>(std::clamp<std::int64_t>(v, 0, 0xFF)); };
    // Non-WIT2410 radios always get band 0, whatever the control holds.
    const std::uint8_t band = wit ? byteOf(s.band) : 0;
    network.unitCount = 2;
    // Units beyond the two are reset so nothing left from a loaded file reaches the image.
    for (std::size_t i = 2; i < MaxRfUnits; ++i)
        network.units[i] = RfUnit{};

    RfUnit& base = network.units[BaseUnit];
    RfUnit& remote = network.units[RemoteUnit];
    // Both units get the same band and hop pattern. The hopping mode goes only to a WIT2410 base
    // and range optimization only to a WIT2410 remote; transmit power, the control-node flag and
    // the option word are zeroed on every write.
    for (RfUnit* u : {&base, &remote}) {
        const bool isBase = u == &base;
        setRadioKind(*u, kind);
        u->setRadio(RadioOff::Role, isBase ? RadioRoleBase : RadioRoleRemote);
        u->setRadio(RadioOff::Address, isBase ? BaseAddress : RemoteAddress);
        u->setRadio(RadioOff::Band, band);
        u->setRadio(RadioOff::HopPattern, byteOf(s.hop));
        u->setRadio(RadioOff::HopMode, isBase && wit ? hopMode_ : 0);
        u->setRadio(RadioOff::Remotes, 1);
        u->setRadio(RadioOff::RangeOptimization, !isBase && wit ? byteOf(s.rangeOptimization) : 0);
        u->setRadio(RadioOff::TransmitPower, 0);
        putLe16(u->station, StationOff::ControlNodeFlag, 0);
        u->setOptionWord(0);
    }

    putLe16(base.station, PortBlockOff::Protocol, ProductCode::ProfibusSlave);
    putDescription(base.station, BridgeBaseDescription);
    Bytes slave = portOf(base.station);
    putLe16(slave, PbSlaveOff::Protocol, ProductCode::ProfibusSlave);
    putLe16(slave, PbSlaveOff::Word0, PortWord2);
    slave[PbSlaveOff::Address] = byteOf(s.address);
    slave[PbSlaveOff::Byte255] = 255;
    putLe16(slave, PbSlaveOff::BaudMask, SlaveBaudMask(s.slaveBaudItem));
    // The bridge's slave always has diagnostic size 0; the window offers no control for it.
    putLe16(slave, PbSlaveOff::DiagSize, 0);

    putLe16(remote.station, PortBlockOff::Protocol, ProductCode::ProfibusProxy);
    putDescription(remote.station, BridgeRemoteDescription);
    Bytes proxy = portOf(remote.station);
    putLe16(proxy, ProxyOff::Protocol, ProductCode::ProfibusProxy);
    putLe16(proxy, ProxyOff::Word2, PortWord2);
    // The proxy gets the same Profibus address as the slave.
    proxy[ProxyOff::Address] = byteOf(s.address);
    // Proxy items 0..10 map back to codes 10..0; anything else stores NoProxyBaud.
    proxy[ProxyOff::BaudCode] = s.proxyBaudItem >= 0 && s.proxyBaudItem <= 10
                                    ? static_cast<std::uint8_t>(10 - s.proxyBaudItem)
                                    : NoProxyBaud;
    putLe16(proxy, ProxyOff::Ident, 0);

    putText(network.remoteTable, RemoteTableOff::Reserved, RemoteTableOff::ReservedSize, BridgeTableText);

    network.RebuildAddressMap();
    network.RebuildSummaries();
    // The two entries are written after the rebuilds. The first carries slave data from the base
    // to the remote, the second proxy data back, and the rest of the map is zeroed.
    Bytes map(network.dataMap);
    putLe16(map, DataMapOff::EntryCount, 2);
    writeEntry(map.subspan(DataMapOff::Entries, EntryOff::Size), ProductCode::ProfibusSlave,
               ProductCode::ProfibusProxy, BaseAddress, RemoteAddress);
    writeEntry(map.subspan(DataMapOff::Entries + EntryOff::Size, EntryOff::Size), ProductCode::ProfibusProxy,
               ProductCode::ProfibusSlave, RemoteAddress, BaseAddress);
    // Entries beyond the two are not part of a bridge.
    std::fill(map.begin() + DataMapOff::Entries + 2 * EntryOff::Size, map.end(), std::uint8_t{0});
}

void ProfiBridge::BuildBaseImage(const BridgeSettings& s)
{
    write(s);
    network.BuildBaseImage();
}

void ProfiBridge::BuildRemoteImage(const BridgeSettings& s)
{
    write(s);
    network.BuildRemoteImage(RemoteUnit);
}

ProfiBridge::Send ProfiBridge::prepareSend(const BridgeSettings& s, bool remote)
{
    Send send;
    // On a refusal nothing is built: the operation stays OpSendBase and the image is empty.
    send.refusal = validate(s);
    if (send.refusal)
        return send;
    if (remote)
        BuildRemoteImage(s);
    else
        BuildBaseImage(s);
    send.operation = remote ? OpSendRemote : OpSendBase;
    // The image views network.sendBuffer and holds only as long as that buffer is not rebuilt or
    // resized.
    send.image = CBytes(network.sendBuffer).first(imageSize(remote ? ImageKind::RfRemote : ImageKind::RfBase));
    return send;
}

bool ProfiBridge::needsSave(const BridgeSettings& s)
{
    // Building the image rewrites the model and the send buffer as a side effect of asking.
    BuildBaseImage(s);
    return !saved || network.sendBuffer != comparison;
}

void ProfiBridge::takeOpened()
{
    saved = true;
    // Routing the loaded values through show and write makes the comparison copy match what an
    // unchanged window would rebuild, so needsSave is false until something changes.
    BuildBaseImage(show());
    comparison = network.sendBuffer;
}

Result<ProfiBridge> LoadBridgeProject(CBytes file, const ProjectHeader& header)
{
    if (auto refused = RefusedRfVersion(header.version))
        return *refused;
    ProfiBridge bridge;
    RfNetwork& net = bridge.network;
    std::uint16_t kind = 0;
    // The callback records the file's radio kind and clears the bridge for it, falling back to
    // WIT2410 for an unknown kind. If it never runs, kind stays 0 and the kind check below refuses
    // the file.
    auto clear = [&](RfNetwork& n) {
        kind = le16(n.sendBuffer, HeaderSection.offset + UnitHeaderOff::RadioKind);
        bridge.Clear(isRadioKind(kind) ? kind : ProductCode::Wit2410);
    };
    if (auto failed = ReadRfLayout(file, header.version, false, net, clear, &bridge.unreadDevices))
        return *failed;
    // A bridge without a radio kind of its own cannot be shown or sent.
    if (!isRadioKind(kind))
        return loadError("Invalid Project File!",
                         format("the unit header block has radio kind %u, not one of a radio",
                                static_cast<unsigned>(kind)) +
                             atByte(ProjectHeaderSize + UnitHeaderOff::RadioKind));

    auto place = [&](const ImageSection& sec) { return CBytes(net.sendBuffer).subspan(sec.offset, sec.room); };
    // The blocks load in this order and the first failure stops the chain.
    if (net.LoadUnitHeader(place(HeaderSection), BaseUnit) || net.LoadStation(place(StationSection), BaseUnit) ||
        net.LoadRemoteTable(place(RemoteTableSection)) || net.LoadDataMap(place(DataMapSection)))
        return loadError("Invalid Project File!", RfBlocksDetail(net.sendBuffer));
    // The first remote is the bridge's remote; a table without one is no bridge.
    if (net.unitCount < 2) {
        // The byte position for the message adds the project header size to the 16-bit values at
        // the starts of the header and station sections.
        const std::size_t tableAt = ProjectHeaderSize + le16(net.sendBuffer, HeaderSection.offset) +
                                    le16(net.sendBuffer, StationSection.offset);
        return loadError("Invalid Project File!", std::string("the remote table block has no remote, a bridge needs one") +
                                                      atByte(tableAt + RemoteTableOff::Count));
    }
    for (std::size_t i = 2; i < MaxRfUnits; ++i)
        net.units[i] = RfUnit{};
    net.unitCount = 2;
    // Only the base's hopping mode is kept from the file, and write later gives it back to a
    // WIT2410 base.
    bridge.hopMode_ = net.units[BaseUnit].radio(RadioOff::HopMode);
    // A file that stores a valid proxy code counts as a chosen rate, so the coupling stays off for
    // a loaded bridge.
    bridge.proxyRateChosen_ = bridge.show().proxyBaudItem >= 0;
    net.RebuildAddressMap();
    net.RebuildSummaries();
    return bridge;
}

std::vector<std::uint8_t> SerializeBridgeProject(ProfiBridge& bridge, const BridgeSettings& s,
                                                 std::uint16_t editorNumber)
{
    ByteWriter w;
    w.bytes(makeProjectHeader(ProjectKind::ProfibusBridge, editorNumber).toBytes());
    // Serializing writes `s` into the model and overwrites the send buffer, so the bridge changes
    // even if the file write later fails.
    bridge.BuildBaseImage(s);
    for (CBytes block : bridge.network.baseImageBlocks())
        w.bytes(block);
    // Device lists read from the file go back in the untagged form.
    for (std::size_t i = 0; i < MaxRfUnits; ++i) {
        const auto& list = bridge.network.units[i].devices;
        if (!list)
            continue;
        w.u32(static_cast<std::uint32_t>(i));
        const std::size_t n = std::min(list->devices.size(), RfDeviceLists.devicesPerList);
        w.u8(static_cast<std::uint8_t>(n));
        for (std::size_t k = 0; k < n; ++k)
            writeDevice(w, list->devices[k]);
    }
    return w.take();
}

int SaveBridgeProject(const std::filesystem::path& path, ProfiBridge& bridge, const BridgeSettings& s,
                      Prompter& prompter, std::uint16_t editorNumber)
{
    const std::vector<std::uint8_t> bytes = SerializeBridgeProject(bridge, s, editorNumber);
    const WriteFailure f = writeFileReplacing(path, bytes);
    // On failure the saved flag and the comparison copy keep their earlier values, so closing
    // still asks.
    if (f != WriteFailure::None) {
        reportWriteFailure(f, prompter);
        return -1;
    }
    bridge.saved = true;
    // The buffer compared here is the one SerializeBridgeProject just built from `s`.
    bridge.comparison = bridge.network.sendBuffer;
    return 0;
}

} // namespace sv
