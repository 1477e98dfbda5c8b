#include "rf/rf_project.h"

#include <algorithm>
#include <array>
#include <functional>
#include <utility>

#include "model/byte_cursor.h"
#include "model/device_list_file.h"
#include "model/project_io.h"

namespace sv {

namespace {

// The least a block of each kind holds: a unit header and a station fill their
// room, a remote table and a data map block have at least their fixed part.
constexpr std::array<std::size_t, RfSections.size()> MinBlockLength{UnitHeaderOff::Size, StationOff::Size,
                                                                    RemoteTableOff::Fixed, DataMapOff::Fixed};

// Reading the sections as the file stores them. A read that comes short takes
// what was left of the file, so every later read finds the end.
class SectionReader {
public:
    SectionReader(CBytes file, std::uint16_t version, bool tagged)
        : file_(file), version_(version), tagged_(tagged), r_(file, ProjectHeaderSize)
    {
    }

    ByteReader& reader() { return r_; }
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

    // One device header and its modules. A cut 86-byte module makes the file
    // unreadable; a cut old-format module ends the device's modules there.
    Device device(MapDevice& d)
    {
        if (!r_.read(d.bytes)) {
            skipToEnd();
            return Device::HeaderCut;
        }
        const std::size_t count = d.bytes[MapDeviceOff::ModuleCount];
        if (count > MaxModules)
            return Device::Malformed;
        d.modules.clear();
        d.modules.reserve(count);
        for (std::size_t k = 0; k < count; ++k) {
            MapModule m;
            const SectionResult res = readModule(r_, version_, m);
            if (res == SectionResult::Malformed)
                return Device::Malformed;
            if (res == SectionResult::EndOfFile) {
                if (!hasOldModuleRecords(version_))
                    return Device::Malformed;
                skipToEnd();
                d.bytes[MapDeviceOff::ModuleCount] = static_cast<std::uint8_t>(k);
                return Device::Ok;
            }
            d.modules.push_back(m);
        }
        return Device::Ok;
    }

    // Device list sections (0x8A34). False when the file is unreadable.
    bool deviceLists(RfNetwork& net)
    {
        while (const auto slot = nextSlot(TagDeviceList)) {
            std::optional<DeviceList>& target = net.units[*slot].devices;
            std::uint8_t n = 0;
            if (!r_.u8(n)) {
                skipToEnd();
                target.reset();
                break;
            }
            if (n > RfDeviceLists.devicesPerList)
                return false;
            DeviceList list;
            list.devices.reserve(n);
            bool dropped = false;
            for (std::size_t i = 0; i < n && !dropped; ++i) {
                MapDevice d;
                switch (device(d)) {
                case Device::Malformed: return false;
                case Device::HeaderCut: dropped = true; break;
                case Device::Ok: list.devices.push_back(std::move(d)); break;
                }
            }
            if (dropped)
                target.reset();
            else
                target = std::move(list);
        }
        return true;
    }

    // Proxy module sections (0x8A35): one device each.
    bool proxyLists(RfNetwork& net)
    {
        while (const auto slot = nextSlot(TagDevice)) {
            std::optional<MapDevice>& target = net.units[*slot].proxyModules;
            MapDevice d;
            switch (device(d)) {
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
};

} // namespace

std::optional<LoadError> RefusedRfVersion(std::uint16_t version)
{
    if (version >= 105)
        return LoadError{"Unknown Project File!"};
    if (version == 100)
        return LoadError{"Unable to load Old Project File!"};
    return std::nullopt;
}

std::optional<LoadError> ReadRfLayout(CBytes file, std::uint16_t version, bool tagged, RfNetwork& net,
                                      const std::function<void(RfNetwork&)>& clear)
{
    SectionReader sections(file, version, tagged);
    ByteReader& r = sections.reader();

    // Each block into its place in the send buffer, its length checked against
    // the room of its kind before a byte is copied.
    Bytes buf(net.sendBuffer);
    for (std::size_t i = 0; i < RfSections.size(); ++i) {
        const ImageSection& s = RfSections[i];
        std::uint16_t len = 0;
        if (!r.u16(len) || len < MinBlockLength[i] || len > s.room)
            return loadError("Invalid Project File!");
        Bytes place = buf.subspan(s.offset, len);
        putLe16(place, BlockOff::Length, len);
        if (!r.read(place.subspan(2)))
            return loadError("Invalid Project File!");
    }

    // The send buffer keeps the blocks just read.
    clear(net);

    if (!sections.deviceLists(net))
        return LoadError{"Error in Project File!"};
    if (sections.tagged()) {
        if (!sections.proxyLists(net))
            return LoadError{"Error in Project File!"};
        sections.nodeRecords(net);
    }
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
                                   [](RfNetwork& n) { n.ClearNetwork(); }))
        return *failed;

    // Checksums, remote count and entry count are judged only now, after the sections.
    if (net.LoadBaseImage(net.sendBuffer) != 0)
        return loadError("Invalid Project File!");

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
