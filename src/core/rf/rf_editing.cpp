/*
 * Holds the editor's working RF network and the bookkeeping that follows each edit. Every change
 * clears saved and, through afterChange, rebuilds the address map and the summaries; edits that
 * touch units or device lists then regenerate the data map. Uploads load either a whole base image
 * or a header and station pair. A failed load leaves the network cleared, or unchanged when adding
 * a remote. comparison is a copy of the send buffer taken at the last new, open or save.
 */
#include "rf/rf_editing.h"

#include <algorithm>
#include <utility>

#include "common/format.h"
#include "rf/rf_project.h"

namespace sv {

namespace {

// Loads a unit header and a station into a unit; when either is refused the unit stays as it was.
bool loadPair(RfNetwork& n, CBytes header, CBytes station, std::size_t unit)
{
    // A full copy is taken first, so a refused station also undoes a header that was accepted.
    const RfUnit before = n.units[unit];
    if (n.LoadUnitHeader(header, unit) == 0 && n.LoadStation(station, unit) == 0)
        return true;
    n.units[unit] = before;
    return false;
}

} // namespace

RfEditor::RfEditor() : comparison(network.sendBuffer.size(), 0) {}

void RfEditor::afterChange()
{
    saved = false;
    // The summaries rebuilt here are read by callers right afterwards; EditUnit takes the new
    // address from them.
    network.RebuildAddressMap();
    network.RebuildSummaries();
}

void RfEditor::NewEdit()
{
    network.ClearNetwork();
    network.addressMap.set(1);
    saved = false;
    comparison = network.sendBuffer;
}

void RfEditor::takeOpened(RfNetwork opened)
{
    network = std::move(opened);
    saved = true;
    comparison = network.sendBuffer;
}

bool RfEditor::NewUpload(CBytes rxImage)
{
    network.ClearNetwork();
    // Copies at most the buffer's size, so a shorter image leaves the rest as ClearNetwork left
    // it.
    const std::size_t n = std::min(rxImage.size(), network.sendBuffer.size());
    std::copy_n(rxImage.begin(), n, network.sendBuffer.begin());
    if (network.LoadBaseImage(network.sendBuffer) != 0) {
        network.ClearNetwork();
        return false;
    }
    afterChange();
    return true;
}

bool RfEditor::NewRemoteUpload(CBytes header, CBytes station)
{
    network.ClearNetwork();
    // The remote is loaded into slot 1, behind the base in slot 0.
    if (!loadPair(network, header, station, 1)) {
        network.ClearNetwork();
        return false;
    }
    network.unitCount = 2;
    RfUnit& b = network.base();
    const RfUnit& r = network.units[1];
    // A remote with a radio makes the base match it: the same kind, band and hop pattern, one
    // remote, and address 2 when the two addresses would clash.
    if (r.hasRadio()) {
        // The record's kind is a copy of the header's: both follow the remote.
        putLe16(b.header, UnitHeaderOff::RadioKind, r.radioKind());
        putLe16(b.header, UnitHeaderOff::Radio + RadioOff::Kind, r.radioKind());
        b.setRadio(RadioOff::Band, r.radio(RadioOff::Band));
        b.setRadio(RadioOff::HopPattern, r.radio(RadioOff::HopPattern));
        if (b.radioAddress() == r.radioAddress())
            b.setRadio(RadioOff::Address, 2);
        b.setRadio(RadioOff::Remotes, 1);
    }
    afterChange();
    return true;
}

std::optional<std::size_t> RfEditor::AddUploadedRemote(CBytes header, CBytes station, Prompter& prompter)
{
    // Checked in the last slot first, which gets back what it held: a refused block changes nothing.
    const std::size_t scratch = MaxRfUnits - 1;
    const RfUnit held = network.units[scratch];
    const bool ok = loadPair(network, header, station, scratch);
    const RfUnit incoming = network.units[scratch];
    network.units[scratch] = held;
    if (!ok) {
        errorMessage(prompter, "Invalid Project File!");
        return std::nullopt;
    }
    const std::uint8_t address = incoming.radioAddress();
    std::size_t unit = 0;
    // An address not in the map makes a new remote, appended and then sorted; the index returned
    // is where sorting put it.
    if (!network.addressMap.test(address)) {
        if (network.unitCount >= MaxRfUnits) {
            prompter.message(RfNetworkFullText, "Information", Icon::Information);
            return std::nullopt;
        }
        unit = network.unitCount++;
        RfUnit& u = network.units[unit];
        u = RfUnit{};
        u.header = incoming.header;
        u.station = incoming.station;
        unit = network.SortRemotes(unit);
    } else {
        if (prompter.ask(format("Remote %d already exists.\nDo you want to replace it?", address),
                         "Replace Existing Remote?", Buttons::YesNo, Icon::Question) != Answer::Yes)
            return std::nullopt;
        const auto existing = remoteWithAddress(address);
        if (!existing)
            return std::nullopt; // only the base has that address
        unit = *existing;
        // Only header and station are replaced; the existing unit keeps its device list,
        // descriptor and proxy modules.
        network.units[unit].header = incoming.header;
        network.units[unit].station = incoming.station;
    }
    afterChange();
    return unit;
}

RfUnitInput RfEditor::unitInput(std::size_t unit) const
{
    RfUnitInput in;
    // An index past the unit count gives a default input.
    if (unit >= network.unitCount)
        return in;
    const RfUnit& u = network.units[unit];
    in.header = u.header;
    in.station = u.station;
    in.optionWord = u.optionWord();
    in.descriptor = u.descriptor;
    in.proxyModules = u.proxyModules;
    return in;
}

std::optional<std::size_t> RfEditor::AddUnit(const RfUnitInput& input)
{
    if (network.unitCount >= MaxRfUnits)
        return std::nullopt;
    const std::size_t index = network.unitCount++;
    RfUnit& u = network.units[index];
    u = RfUnit{};
    u.header = input.header;
    u.station = input.station;
    u.setOptionWord(input.optionWord);
    u.descriptor = input.descriptor;
    u.proxyModules = input.proxyModules;
    // SortRemotes may move the new unit, and the index it returns is the one handed back.
    const std::size_t b = network.SortRemotes(index);
    afterChange();
    return b;
}

void RfEditor::removeDevicesOf(std::uint8_t address)
{
    for (RfUnit& u : network.units) {
        if (!u.devices)
            continue;
        auto& d = u.devices->devices;
        d.erase(std::remove_if(d.begin(), d.end(), [&](const MapDevice& m) { return m.port() == address; }), d.end());
    }
}

std::size_t RfEditor::EditUnit(std::size_t a, const RfUnitInput& input, Prompter* prompter)
{
    // The old summary is kept because afterChange rebuilds it, and the old address and protocol
    // decide below which device references follow the edit.
    const NodeSummary old = network.units[a].summary;
    {
        RfUnit& u = network.units[a];
        u.header = input.header;
        u.station = input.station;
        u.setOptionWord(input.optionWord);
        u.descriptor = input.descriptor;
        u.proxyModules = input.proxyModules;
    }
    if (network.units[a].protocol() == ProductCode::ProfibusProxy) {
        // The proxy's device is rebuilt from its new identifier bytes wherever a
        // control node polls it; its summary still names it as it was.
        const RfUnit& proxy = network.units[a];
        const std::uint8_t address = proxy.summary[SummaryOff::Address];
        const std::optional<MapDevice> device = BuildProxyDevice(proxy);
        for (RfUnit& u : network.units) {
            if (!u.devices)
                continue;
            auto& d = u.devices->devices;
            if (device) {
                for (MapDevice& m : d)
                    if (m.port() == address)
                        m = *device;
            } else {
                // When the new identifier bytes give no module, the proxy's device is dropped from
                // every list.
                d.erase(std::remove_if(d.begin(), d.end(), [&](const MapDevice& m) { return m.port() == address; }),
                        d.end());
            }
        }
    }
    // From here on the unit is reached through b, because sorting may have moved it.
    const std::size_t b = network.SortRemotes(a);
    afterChange();

    const RfUnit& now = network.units[b];
    const std::uint8_t oldAddress = old[SummaryOff::Address];
    const std::uint8_t newAddress = now.summary[SummaryOff::Address];
    // Every device pointing at the old address is re-pointed in each list, so a move from 5 to 7
    // rewrites each port 5 as 7.
    if (oldAddress != newAddress) {
        for (RfUnit& u : network.units)
            if (u.devices)
                for (MapDevice& m : u.devices->devices)
                    if (m.port() == oldAddress)
                        m.setPort(newAddress);
    }
    // A changed protocol, or a unit that can no longer be a data node, drops its devices from
    // every list.
    if (le16(old, SummaryOff::Protocol) != now.protocol() || !now.canBeDataNode())
        removeDevicesOf(newAddress);
    // Only control nodes keep a device list.
    if (!now.isControlNode())
        network.units[b].devices.reset();
    // Regeneration comes last, after every list change above.
    Regenerate(network, prompter);
    return b;
}

bool RfEditor::DeleteUnit(std::size_t a, Prompter& prompter)
{
    if (a >= network.unitCount)
        return false;
    if (a == 0) {
        prompter.message("Base Radio may not be deleted.", "Information", Icon::Information);
        return false;
    }
    if (prompter.ask("Are you sure you want to delete this entry?", "Delete Entry?", Buttons::YesNo, Icon::Question) !=
        Answer::Yes)
        return false;
    // The unit's devices are removed before the slots shift, while its address can still be read.
    removeDevicesOf(network.units[a].radioAddress());
    // Later units shift down one slot and the freed last slot is reset, keeping slots
    // 0..unitCount-1 filled.
    for (std::size_t i = a; i + 1 < network.unitCount; ++i)
        network.units[i] = std::move(network.units[i + 1]);
    network.units[network.unitCount - 1] = RfUnit{};
    --network.unitCount;
    afterChange();
    Regenerate(network, &prompter);
    return true;
}

void RfEditor::SetUpDataMap(std::size_t unit, std::optional<DeviceList> list, Prompter* prompter)
{
    // A list is taken only for an existing unit, but the map is regenerated in every case.
    if (list && unit < network.unitCount) {
        network.units[unit].devices = std::move(*list);
        saved = false;
    }
    Regenerate(network, prompter);
}

std::optional<RfEditor::SendImage> RfEditor::prepareSend(std::size_t unit)
{
    if (unit >= network.unitCount)
        return std::nullopt;
    if (unit == 0) {
        network.BuildBaseImage();
        // The base sends the whole buffer; a remote sends only the remote image's size from its
        // start.
        return SendImage{OpSendBase, network.sendBuffer};
    }
    network.BuildRemoteImage(unit);
    return SendImage{OpSendRemote, CBytes(network.sendBuffer).first(imageSize(ImageKind::RfRemote))};
}

int RfEditor::save(const std::filesystem::path& path, Prompter& prompter)
{
    if (SaveRfProject(path, network, prompter) != 0)
        return -1;
    saved = true;
    comparison = network.sendBuffer;
    return 0;
}

std::optional<std::size_t> RfEditor::remoteWithAddress(std::uint8_t address) const
{
    // Slot 0 is never searched, so the base's own address yields nothing.
    for (std::size_t i = 1; i < network.unitCount; ++i)
        if (network.units[i].hasRadio() && network.units[i].radioAddress() == address)
            return i;
    return std::nullopt;
}

bool RfEditor::canSetUpDataMap(std::optional<std::size_t> unit, int userLevel) const
{
    // Only user level 0 may set up a map, and only on a control node.
    return userLevel == 0 && unit && *unit < network.unitCount && network.units[*unit].isControlNode();
}

bool RfEditor::dataMapButtonEnabled(std::optional<std::size_t> unit, int userLevel) const
{
    // User level 2 always has the button enabled; other levels need a control node selected.
    if (userLevel == 2)
        return true;
    return unit && *unit < network.unitCount && network.units[*unit].isControlNode();
}

std::string RfEditor::unitLabel(std::size_t unit, int userLevel) const
{
    const RfUnit& u = network.units[unit];
    // The '*' marks control nodes and appears only at user level 0. A base at address 1 that is a
    // control node reads "1* (Base)".
    const char marker = u.isControlNode() && userLevel == 0 ? '*' : ' ';
    return format(unit == 0 ? "%d%c (Base)" : "%d%c", u.radioAddress(), marker);
}

} // namespace sv
