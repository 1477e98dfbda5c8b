/*
 * Reads and writes the device-list part of a project file through ByteReader and ByteWriter. The
 * sections come in a fixed order: one TagDeviceList section per list, then TagDevice slot sections
 * that replace single devices of list 0, then one TagDescriptors block. Readers return Ok,
 * EndOfFile when the data stops inside a record, or Malformed with a message in SectionNotes. Each
 * enclosing reader prefixes that message with where the record sits. Versions 101 to 103 store
 * 102-byte module records, which are converted to the 86-byte form as they are read.
 */
#include "device_list_file.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "common/format.h"
#include "load_detail.h"

namespace sv {

namespace {

// Overwrites any earlier note. When notes is null, only the result is returned.
SectionResult malformed(SectionNotes* notes, std::string why)
{
    if (notes)
        notes->malformed = std::move(why);
    return SectionResult::Malformed;
}

// Puts where the record sits before what was wrong with it:
// "device list 0, device 3, module 2 has 5 items, at most 4 (at byte 0x0650)".
SectionResult within(SectionNotes* notes, const std::string& where)
{
    // A message starting "has " reads as a statement about `where` and is joined with a space; one
    // that already starts with a place is joined with a comma. Each enclosing reader adds its
    // place in front, building the path outward.
    if (notes)
        notes->malformed = where + (notes->malformed.starts_with("has ") ? " " : ", ") + notes->malformed;
    return SectionResult::Malformed;
}

// The conversion reads at most bytes 0 to 61 (22 + 4 × 10); the remaining bytes of the 102 are
// consumed and dropped.
constexpr std::size_t OldModuleSize = 102;

// A 102-byte module record in the 86-byte form: the name keeps 16 characters,
// each 10-byte item gains a file number of 0.
bool convertOldModule(CBytes old, MapModule& m)
{
    // Zeroing first means a 16-character name without a NUL is still terminated by byte 16, and
    // item slots past the count stay zero.
    m.bytes.fill(0);
    std::copy_n(old.begin(), 16, m.bytes.begin());
    putLe16(m.bytes, MapModuleOff::Marker, le16(old, 16));
    putLe16(m.bytes, MapModuleOff::Word34, le16(old, 18));
    m.bytes[MapModuleOff::Byte36] = old[20];
    const std::uint8_t items = old[21];
    // The check comes before any item is copied. On failure `m` is left half filled, and
    // readModule reports the record as malformed.
    if (items > MaxItems)
        return false;
    m.bytes[MapModuleOff::ItemCount] = items;
    for (std::size_t k = 0; k < items; ++k) {
        CBytes o = old.subspan(22 + 10 * k, 10);
        Bytes n = Bytes(m.bytes).subspan(MapModuleOff::Items + MapItemOff::Size * k, MapItemOff::Size);
        // Old offsets 0, 1, 2-3, 4, 5-6, 7 and 8-9 move to 0, 1, 4-5, 6, 7-8, 9 and 10-11. The new
        // bytes 2 and 3, the file number, become 0.
        n[0] = o[0];
        n[1] = o[1];
        putLe16(n, 2, 0);
        putLe16(n, 4, le16(o, 2));
        n[6] = o[4];
        putLe16(n, 7, le16(o, 5));
        n[9] = o[7];
        putLe16(n, 10, le16(o, 8));
    }
    return true;
}

} // namespace

bool hasOldModuleRecords(std::uint16_t version) { return version >= 101 && version <= 103; }

SectionResult readModule(ByteReader& r, std::uint16_t version, MapModule& m, SectionNotes* notes)
{
    // `start` turns offsets within the record into absolute byte positions for the messages.
    const std::size_t start = r.position();
    auto tooManyItems = [&](std::size_t items, std::size_t countAt) {
        return malformed(notes, format("has %zu items, at most %zu", items, MaxItems) + atByte(start + countAt));
    };
    if (hasOldModuleRecords(version)) {
        std::array<std::uint8_t, OldModuleSize> record{};
        // Data shorter than 102 bytes gives EndOfFile; the failed read leaves the position
        // unchanged.
        if (!r.read(record))
            return SectionResult::EndOfFile;
        return convertOldModule(record, m) ? SectionResult::Ok : tooManyItems(record[21], 21);
    }
    if (!r.read(m.bytes))
        return SectionResult::EndOfFile;
    return m.itemCount() > MaxItems ? tooManyItems(m.itemCount(), MapModuleOff::ItemCount) : SectionResult::Ok;
}

SectionResult readDevice(ByteReader& r, std::uint16_t version, MapDevice& d, SectionNotes* notes)
{
    const std::size_t start = r.position();
    if (!r.read(d.bytes))
        return SectionResult::EndOfFile;
    const std::uint8_t modules = d.bytes[MapDeviceOff::ModuleCount];
    if (modules > MaxModules)
        return malformed(notes, format("has %u modules, at most %zu", unsigned{modules}, MaxModules) +
                                    atByte(start + MapDeviceOff::ModuleCount));
    // The count byte also stays in d.bytes. writeDevice later replaces it with the vector's size.
    d.modules.assign(modules, MapModule{});
    for (std::size_t k = 0; k < d.modules.size(); ++k) {
        const SectionResult res = readModule(r, version, d.modules[k], notes);
        // Module numbers in messages are 1-based.
        if (res == SectionResult::Malformed)
            return within(notes, format("module %zu", k + 1));
        if (res != SectionResult::Ok)
            return res;
    }
    return SectionResult::Ok;
}

void writeDevice(ByteWriter& w, const MapDevice& d)
{
    std::array<std::uint8_t, MapDeviceOff::Size> rec = d.bytes;
    // Capping at 64 keeps the count in one byte. Modules past the 64th are not written, and the
    // loop below uses the capped count.
    rec[MapDeviceOff::ModuleCount] = static_cast<std::uint8_t>(std::min(d.modules.size(), MaxModules));
    w.bytes(rec);
    for (std::size_t i = 0; i < rec[MapDeviceOff::ModuleCount]; ++i)
        w.bytes(d.modules[i].bytes);
}

SectionResult readDeviceListSections(ByteReader& r, std::uint16_t version, const DeviceListLimits& limits,
                                     std::span<DeviceList> lists, SectionNotes* notes)
{
    // Only this many lists can be filled from the file, the lesser of the limit and the lists
    // given.
    const std::size_t numbers = std::min(limits.lists, lists.size());
    while (r.tag(TagDeviceList)) {
        std::int32_t number = 0;
        if (!r.i32(number))
            return SectionResult::EndOfFile;
        // A non-negative number at or past `numbers` ends the loop with Ok, leaving the tag and
        // number consumed and the rest of the section unread. A negative number is read into list
        // 0.
        if (number >= 0 && static_cast<std::size_t>(number) >= numbers)
            break;
        const std::size_t index = static_cast<std::size_t>(std::max(number, 0));
        DeviceList& list = lists[index];
        std::uint8_t n = 0;
        const std::size_t countAt = r.position();
        if (!r.u8(n))
            return SectionResult::EndOfFile;
        // The count is checked before any device is read, so a bad count changes no list.
        if (n > limits.devicesPerList)
            return malformed(notes, format("device list %zu has %u devices, at most %zu", index, unsigned{n},
                                           limits.devicesPerList) +
                                        atByte(countAt));
        std::vector<MapDevice> devices;
        devices.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            MapDevice d;
            const SectionResult res = readDevice(r, version, d, notes);
            if (res == SectionResult::Malformed)
                return within(notes, format("device list %zu, device %zu", index, i + 1));
            if (res == SectionResult::EndOfFile) {
                // The devices that were never read are counted, so the caller can report the loss.
                if (notes)
                    notes->unreadDevices += n - devices.size();
                list.devices = std::move(devices); // the devices read in full
                return res;
            }
            devices.push_back(std::move(d));
        }
        // The whole list is replaced. A later section with the same number replaces it again.
        list.devices = std::move(devices);
    }
    return SectionResult::Ok;
}

void writeDeviceListSection(ByteWriter& w, std::int32_t number, const DeviceList& list, std::size_t devicesPerList)
{
    const std::size_t count = std::min(list.devices.size(), devicesPerList);
    w.u16(TagDeviceList);
    w.i32(number);
    w.u8(static_cast<std::uint8_t>(count));
    for (std::size_t i = 0; i < count; ++i)
        writeDevice(w, list.devices[i]);
}

SectionResult readDeviceSlotSections(ByteReader& r, std::uint16_t version, std::size_t devicesPerList,
                                     DeviceList& list, SectionNotes* notes)
{
    while (r.tag(TagDevice)) {
        const std::size_t slotAt = r.position();
        std::int32_t slot = 0;
        if (!r.i32(slot))
            return SectionResult::EndOfFile;
        // A slot outside 0 to devicesPerList - 1 is malformed even if list 0 could not hold it
        // anyway.
        if (slot < 0 || static_cast<std::size_t>(slot) >= devicesPerList)
            return malformed(notes, format("device slot %d is outside 0 to %zu", static_cast<int>(slot),
                                           devicesPerList - 1) +
                                        atByte(slotAt));
        MapDevice d;
        const SectionResult res = readDevice(r, version, d, notes);
        if (res == SectionResult::Malformed)
            return within(notes, format("device slot %d", static_cast<int>(slot)));
        if (res != SectionResult::Ok)
            return res;
        // A slot past list 0's current size is read and then dropped. For example, with 3 devices,
        // slot 5 is discarded, so slot sections replace devices but never grow the list.
        if (static_cast<std::size_t>(slot) < list.devices.size())
            list.devices[static_cast<std::size_t>(slot)] = std::move(d);
    }
    return SectionResult::Ok;
}

void writeDeviceSlotSections(ByteWriter& w, const DeviceList& list, std::size_t devicesPerList)
{
    const std::size_t count = std::min(list.devices.size(), devicesPerList);
    for (std::size_t i = 0; i < count; ++i) {
        w.u16(TagDevice);
        w.i32(static_cast<std::int32_t>(i));
        writeDevice(w, list.devices[i]);
    }
}

SectionResult readDescriptorSection(ByteReader& r, std::span<PortDescriptor> descriptors, SectionNotes* notes)
{
    // A missing tag is Ok and leaves the descriptors unchanged.
    if (!r.tag(TagDescriptors))
        return SectionResult::Ok;
    // The block is read in one call, so short data changes no descriptor and gives Malformed
    // rather than EndOfFile.
    std::vector<std::uint8_t> all(descriptors.size() * PortDescriptorSize);
    if (!r.read(all))
        return malformed(notes, format("the port descriptors need %zu bytes, the file has %zu left", all.size(),
                                       r.remaining()) +
                                    atByte(r.position()));
    for (std::size_t i = 0; i < descriptors.size(); ++i)
        std::copy_n(all.begin() + static_cast<std::ptrdiff_t>(i * PortDescriptorSize), PortDescriptorSize,
                    descriptors[i].begin());
    return SectionResult::Ok;
}

void writeDescriptorSection(ByteWriter& w, std::span<const PortDescriptor> descriptors)
{
    w.u16(TagDescriptors);
    for (const PortDescriptor& d : descriptors)
        w.bytes(d);
}

SectionResult readDeviceSections(ByteReader& r, std::uint16_t version, const DeviceListLimits& limits,
                                 std::span<DeviceList> lists, std::span<PortDescriptor> descriptors,
                                 SectionNotes* notes)
{
    SectionResult res = readDeviceListSections(r, version, limits, lists, notes);
    // Slot sections are read only when there is a list 0 to receive them.
    if (res == SectionResult::Ok && !lists.empty())
        res = readDeviceSlotSections(r, version, limits.devicesPerList, lists[0], notes);
    if (res == SectionResult::Ok)
        res = readDescriptorSection(r, descriptors, notes);
    return res;
}

void writeDeviceSections(ByteWriter& w, const DeviceListLimits& limits, std::span<const DeviceList> lists,
                         std::span<const PortDescriptor> descriptors)
{
    const std::size_t count = std::min(limits.lists, lists.size());
    for (std::size_t i = 0; i < count; ++i)
        writeDeviceListSection(w, static_cast<std::int32_t>(i), lists[i], limits.devicesPerList);
    // List 0's devices are written twice, once in its list section and again as slot sections. On
    // reading, the slots overwrite them with the same records.
    if (count > 0)
        writeDeviceSlotSections(w, lists[0], limits.devicesPerList);
    // The tag is written even when there are no descriptors. The reader then copies zero bytes and
    // returns Ok.
    writeDescriptorSection(w, descriptors);
}

} // namespace sv
