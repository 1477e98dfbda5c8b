#include "rf/rf_project.h"

#include <algorithm>
#include <array>
#include <functional>
#include <utility>

#include "model/byte_cursor.h"
#include "model/device_list_file.h"
#include "model/load_detail.h"
#include "model/project_io.h"

namespace sv {

namespace {

// The least a block of each kind holds: a unit header and a station fill their
// room, a remote table and a data map block have at least their fixed part.
constexpr std::array<std::size_t, RfSections.size()> MinBlockLength{UnitHeaderOff::Size, StationOff::Size,
                                                                    RemoteTableOff::Fixed, DataMapOff::Fixed};
constexpr std::array<std::string_view, RfSections.size()> BlockName{"the unit header block", "the station block",
                                                                    "the remote table block", "the data map block"};

// Reading the sections as the file stores them. A read that comes short takes
// what was left of the file, so every later read finds the end.
class SectionReader {
public:
    SectionReader(CBytes file, std::uint16_t version, bool tagged)
        : file_(file), version_(version), tagged_(tagged), r_(file, ProjectHeaderSize)
    {
    }

    ByteReader& reader() { return r_; }
    SectionNotes& notes() { return notes_; }
    void skipToEnd() { r_ = ByteReader(file_, file_.size()); }
    bool tagged() const { return tagged_; }

    // The next slot index of a section with `tag`; nullopt when the sections end.
    std::optional<std::size_t> nextSlot(std::uint16_t tag)
    {
        if (tagged() && !r_.tag(tag)) {
            if (r_.remaining() < 2)
                skipToEnd();
            return std::nullopt;
        }
        std::uint32_t slot = 0;
        if (!r_.u32(slot)) {
            skipToEnd();
            return std::nullopt;
        }
        if (slot >= MaxRfUnits)
            return std::nullopt;
        return slot;
    }

    enum class Device { Ok, HeaderCut, Malformed };

    Device malformed(std::string why)
    {
        notes_.malformed = std::move(why);
        return Device::Malformed;
    }

    // One device header and its modules. A cut 86-byte module makes the file
    // unreadable; a cut old-format module ends the device's modules there.
    // `what` names the device for the detail of a malformed one.
    Device device(MapDevice& d, const std::string& what)
    {
        const std::size_t start = r_.position();
        if (!r_.read(d.bytes)) {
            skipToEnd();
            return Device::HeaderCut;
        }
        const std::size_t count = d.bytes[MapDeviceOff::ModuleCount];
        if (count > MaxModules)
            return malformed(what + format(" has %zu modules, at most %zu", count, MaxModules) +
                             atByte(start + MapDeviceOff::ModuleCount));
        d.modules.clear();
        d.modules.reserve(count);
        for (std::size_t k = 0; k < count; ++k) {
            MapModule m;
            const std::size_t moduleAt = r_.position();
            const SectionResult res = readModule(r_, version_, m, &notes_);
            if (res == SectionResult::Malformed)
                return malformed(what + format(", module %zu ", k + 1) + notes_.malformed);
            if (res == SectionResult::EndOfFile) {
                if (!hasOldModuleRecords(version_))
                    return malformed(format("the file ends inside %s, module %zu of %zu", what.c_str(), k + 1,
                                            count) +
                                     atByte(moduleAt));
                skipToEnd();
                d.bytes[MapDeviceOff::ModuleCount] = static_cast<std::uint8_t>(k);
                return Device::Ok;
            }
            d.modules.push_back(m);
        }
        return Device::Ok;
    }

    // Device list sections (0x8A34). False when the file is unreadable. A list
    // the file ends inside is dropped whole: its devices count as unread.
    bool deviceLists(RfNetwork& net)
    {
        while (const auto slot = nextSlot(TagDeviceList)) {
            std::optional<DeviceList>& target = net.units[*slot].devices;
            std::uint8_t n = 0;
            const std::size_t countAt = r_.position();
            if (!r_.u8(n)) {
                skipToEnd();
                target.reset();
                break;
            }
            if (n > RfDeviceLists.devicesPerList) {
                notes_.malformed = format("device list %zu has %u devices, at most %zu", *slot, unsigned{n},
                                          RfDeviceLists.devicesPerList) +
                                   atByte(countAt);
                return false;
            }
            DeviceList list;
            list.devices.reserve(n);
            bool dropped = false;
            for (std::size_t i = 0; i < n && !dropped; ++i) {
                MapDevice d;
                switch (device(d, format("device list %zu, device %zu", *slot, i + 1))) {
                case Device::Malformed: return false;
                case Device::HeaderCut: dropped = true; break;
                case Device::Ok: list.devices.push_back(std::move(d)); break;
                }
            }
            if (dropped) {
                notes_.unreadDevices += n;
                target.reset();
            } else {
                target = std::move(list);
            }
        }
        return true;
    }

    // Proxy module sections (0x8A35): one device each.
    bool proxyLists(RfNetwork& net)
    {
        while (const auto slot = nextSlot(TagDevice)) {
            std::optional<MapDevice>& target = net.units[*slot].proxyModules;
            MapDevice d;
            switch (device(d, format("the proxy module record of unit %zu", *slot))) {
            case Device::Malformed: return false;
            case Device::HeaderCut: target.reset(); break;
            case Device::Ok: target = std::move(d); break;
            }
        }
        return true;
    }

    // The node record section: a short one gives the records it holds in full
    // or in part, the rest stays zero.
    void nodeRecords(RfNetwork& net)
    {
        if (!r_.tag(TagDescriptors))
            return;
        const std::size_t n = std::min(r_.remaining(), MaxRfUnits * PortDescriptorSize);
        std::vector<std::uint8_t> bytes(n);
        r_.read(bytes);
        for (std::size_t i = 0; i < n; ++i)
            net.units[i / PortDescriptorSize].descriptor[i % PortDescriptorSize] = bytes[i];
    }

private:
    CBytes file_;
    std::uint16_t version_;
    bool tagged_;
    ByteReader r_;
    SectionNotes notes_;
};

} // namespace

std::string RfBlocksDetail(CBytes sendBuffer)
{
    // The blocks lie one after the other in the file, from the end of the header.
    std::size_t at = ProjectHeaderSize;
    for (std::size_t i = 0; i < RfSections.size(); ++i) {
        const ImageSection& s = RfSections[i];
        const std::size_t len = le16(sendBuffer, s.offset + BlockOff::Length);
        const CBytes block = sendBuffer.subspan(s.offset, std::min(len, s.room));
        if (block.size() < 4)
            return {};
        if (blockChecksum(block) != le16(block, BlockOff::Checksum))
            return checksumDetail(BlockName[i], le16(block, BlockOff::Checksum), blockChecksum(block),
                                  at + BlockOff::Checksum);
        auto countDetail = [&](const char* what, std::size_t countOff, std::size_t fixed, std::size_t size,
                               std::size_t most) -> std::string {
            const std::size_t n = le16(block, countOff);
            if (n > most)
                return format("%s has %zu %s, at most %zu", std::string(BlockName[i]).c_str(), n, what, most) +
                       atByte(at + countOff);
            if (fixed + size * n > block.size())
                return format("%s has %zu %s, its length %zu holds %zu", std::string(BlockName[i]).c_str(), n, what,
                              block.size(), (block.size() - fixed) / size) +
                       atByte(at + countOff);
            return {};
        };
        std::string why;
        if (&s == &RemoteTableSection)
            why = countDetail("remotes", RemoteTableOff::Count, RemoteTableOff::Fixed, RemoteEntryOff::Size,
                              MaxRfRemotes);
        else if (&s == &DataMapSection)
            why = countDetail("entries", DataMapOff::EntryCount, DataMapOff::Fixed, EntryOff::Size,
                              MaxTransferEntries);
        if (!why.empty())
            return why;
        at += len;
    }
    return {};
}

std::optional<LoadError> RefusedRfVersion(std::uint16_t version)
{
    if (version >= 105)
        return loadError("Unknown Project File!", versionDetail(version, 101, 104));
    if (version == 100)
        return loadError("Unable to load Old Project File!", versionDetail(version, 101, 104));
    return std::nullopt;
}

std::optional<LoadError> ReadRfLayout(CBytes file, std::uint16_t version, bool tagged, RfNetwork& net,
                                      const std::function<void(RfNetwork&)>& clear, std::size_t* unreadDevices)
{
    SectionReader sections(file, version, tagged);
    ByteReader& r = sections.reader();

    // Each block into its place in the send buffer, its length checked against
    // the room of its kind before a byte is copied.
    Bytes buf(net.sendBuffer);
    for (std::size_t i = 0; i < RfSections.size(); ++i) {
        const ImageSection& s = RfSections[i];
        const std::size_t at = r.position();
        std::uint16_t len = 0;
        if (!r.u16(len))
            return loadError("Invalid Project File!", blockCutDetail(BlockName[i], 0, 0, at));
        if (len < MinBlockLength[i] || len > s.room)
            return loadError("Invalid Project File!", blockLengthDetail(BlockName[i], len, MinBlockLength[i], s.room, at));
        Bytes place = buf.subspan(s.offset, len);
        putLe16(place, BlockOff::Length, len);
        if (!r.read(place.subspan(2)))
            return loadError("Invalid Project File!", blockCutDetail(BlockName[i], 2 + r.remaining(), len, at));
    }

    // The send buffer keeps the blocks just read.
    clear(net);

    if (!sections.deviceLists(net))
        return loadError("Error in Project File!", sections.notes().malformed);
    if (sections.tagged()) {
        if (!sections.proxyLists(net))
            return loadError("Error in Project File!", sections.notes().malformed);
        sections.nodeRecords(net);
    }
    if (unreadDevices)
        *unreadDevices = sections.notes().unreadDevices;
    return std::nullopt;
}

Result<RfProject> LoadRfProject(CBytes file, const ProjectHeader& header)
{
    if (auto refused = RefusedRfVersion(header.version))
        return *refused;

    RfProject project;
    project.header = header;
    RfNetwork& net = project.network;
    if (auto failed = ReadRfLayout(file, header.version, header.version >= 103, net,
                                   [](RfNetwork& n) { n.ClearNetwork(); }, &project.unreadDevices))
        return *failed;

    // Checksums, remote count and entry count are judged only now, after the sections.
    if (net.LoadBaseImage(net.sendBuffer) != 0)
        return loadError("Invalid Project File!", RfBlocksDetail(net.sendBuffer));

    net.RebuildAddressMap();
    net.RebuildSummaries();
    return project;
}

std::vector<std::uint8_t> SerializeRfProject(RfNetwork& network, std::uint16_t editorNumber)
{
    ByteWriter w;
    w.bytes(makeProjectHeader(ProjectKind::RfNetwork, editorNumber).toBytes());
    network.BuildBaseImage();
    for (CBytes block : network.baseImageBlocks())
        w.bytes(block);

    // Our lists have no gaps: each list and module list is written as it is.
    for (std::size_t i = 0; i < MaxRfUnits; ++i)
        if (const auto& list = network.units[i].devices)
            writeDeviceListSection(w, static_cast<std::int32_t>(i), *list, RfDeviceLists.devicesPerList);
    for (std::size_t i = 0; i < MaxRfUnits; ++i) {
        if (const auto& proxy = network.units[i].proxyModules) {
            w.u16(TagDevice);
            w.u32(static_cast<std::uint32_t>(i));
            writeDevice(w, *proxy);
        }
    }
    std::array<PortDescriptor, MaxRfUnits> descriptors;
    for (std::size_t i = 0; i < MaxRfUnits; ++i)
        descriptors[i] = network.units[i].descriptor;
    writeDescriptorSection(w, descriptors);
    return w.take();
}

int SaveRfProject(const std::filesystem::path& path, RfNetwork& network, Prompter& prompter,
                  std::uint16_t editorNumber)
{
    const std::vector<std::uint8_t> bytes = SerializeRfProject(network, editorNumber);
    const WriteFailure f = writeFileReplacing(path, bytes);
    if (f != WriteFailure::None) {
        reportWriteFailure(f, prompter);
        return -1;
    }
    return 0;
}

} // namespace sv
