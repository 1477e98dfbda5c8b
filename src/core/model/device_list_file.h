#pragma once
// The tagged sections after the blocks of a project file, which hold what is
// never sent to a unit: device lists (0x8A34), single devices by slot (0x8A35)
// and port descriptors (0x8A36). A standard bridge has one list and the two
// descriptors of its ports; an RF network has a list and a descriptor per unit
// slot. The limits of a kind are parameters, the records are the same.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "byte_cursor.h"
#include "device_list.h"
#include "records.h"

namespace sv {

inline constexpr std::uint16_t TagDeviceList = 0x8A34;
inline constexpr std::uint16_t TagDevice = 0x8A35;
inline constexpr std::uint16_t TagDescriptors = 0x8A36;


struct DeviceListLimits {
    std::size_t lists;          // list numbers 0 .. lists - 1
    std::size_t devicesPerList;
};
// One list, written as number 0.
inline constexpr DeviceListLimits StandardDeviceLists{1, MaxDevices};
// A list per unit slot 0..63.
inline constexpr DeviceListLimits RfDeviceLists{64, MaxDevices};

// Why reading sections stopped. Running out of file is no error: what was read
// in full is kept. Malformed records make the whole file unreadable.
enum class SectionResult { Ok, EndOfFile, Malformed };

// What reading noticed beside its result, for the caller to tell the user.
struct SectionNotes {
    // Devices that 0x8A34 sections announced and the file ended before giving in full.
    std::size_t unreadDevices = 0;
    // Why the sections are Malformed: which record, which count, at which byte.
    std::string malformed;
};

// Versions 101 to 103 stored modules as 102-byte records.
bool hasOldModuleRecords(std::uint16_t version);

// One module record as `version` stores it, in the 86-byte form: EndOfFile when
// it is cut (the position stays), Malformed with more than 4 items.
SectionResult readModule(ByteReader& r, std::uint16_t version, MapModule& m, SectionNotes* notes = nullptr);
// One MapDevice record and its modules (more than 64 modules or 4 items is malformed).
SectionResult readDevice(ByteReader& r, std::uint16_t version, MapDevice& d, SectionNotes* notes = nullptr);
// The record's module count is written as the modules it has, at most 64.
void writeDevice(ByteWriter& w, const MapDevice& d);

// 0x8A34 sections while the next tag is one: an int32 list number, a uint8
// device count and the devices. A number at or beyond limits.lists ends the
// sections; a negative one is list 0. Each section replaces its list; a count
// above limits.devicesPerList is malformed.
SectionResult readDeviceListSections(ByteReader& r, std::uint16_t version, const DeviceListLimits& limits,
                                     std::span<DeviceList> lists, SectionNotes* notes = nullptr);
// At most `devicesPerList` devices of the list.
void writeDeviceListSection(ByteWriter& w, std::int32_t number, const DeviceList& list, std::size_t devicesPerList);

// 0x8A35 sections as a standard file has them: an int32 slot and one device
// that replaces the device in that slot of `list`. A slot the list does not
// reach is ignored, one at or beyond `devicesPerList` is malformed.
SectionResult readDeviceSlotSections(ByteReader& r, std::uint16_t version, std::size_t devicesPerList,
                                     DeviceList& list, SectionNotes* notes = nullptr);
void writeDeviceSlotSections(ByteWriter& w, const DeviceList& list, std::size_t devicesPerList);

// 0x8A36 when the next tag is one: all the descriptors one after the other.
// Fewer bytes than that is malformed, and the descriptors stay as they were.
SectionResult readDescriptorSection(ByteReader& r, std::span<PortDescriptor> descriptors,
                                    SectionNotes* notes = nullptr);
void writeDescriptorSection(ByteWriter& w, std::span<const PortDescriptor> descriptors);

// The sections of a standard file in their order: the lists, the device slots
// of list 0, the descriptors.
SectionResult readDeviceSections(ByteReader& r, std::uint16_t version, const DeviceListLimits& limits,
                                 std::span<DeviceList> lists, std::span<PortDescriptor> descriptors,
                                 SectionNotes* notes = nullptr);
void writeDeviceSections(ByteWriter& w, const DeviceListLimits& limits, std::span<const DeviceList> lists,
                         std::span<const PortDescriptor> descriptors);

} // namespace sv
