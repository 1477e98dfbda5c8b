/*
 * Lays out the device-list records as byte arrays with named offsets. A MapDevice holds its
 * 44-byte record and a vector of MapModule values. Each module holds an 86-byte record with room
 * for up to four 12-byte items, reached through MapItem views. The accessors read and write fixed
 * little-endian fields, so the arrays go to and from a file unchanged. The device record's
 * module-count byte has no accessor; the modules vector decides how many modules are saved.
 */
#pragma once
// The devices, modules and items from which a data map is derived. They are
// saved in the project file beside the image and never sent to a unit.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bytes.h"

namespace sv {

namespace MapItemOff {
inline constexpr std::size_t Type = 0;         // bit 0 direction, bits 1..3 unit
inline constexpr std::size_t RegisterType = 1;
inline constexpr std::size_t FileNumber = 2;   // uint16
inline constexpr std::size_t First = 4;        // uint16
inline constexpr std::size_t BitNumber = 6;
// Count covers bytes 7 and 8, so it straddles the item's byte-aligned fields.
inline constexpr std::size_t Count = 7;        // uint16
inline constexpr std::size_t FirstOffset = 9;
inline constexpr std::size_t ChangeOfState = 10; // uint16
inline constexpr std::size_t Size = 12;
} // namespace MapItemOff

namespace MapModuleOff {
inline constexpr std::size_t Name = 0;
inline constexpr std::size_t NameWidth = 32;
inline constexpr std::size_t Marker = 32;      // uint16
inline constexpr std::size_t Word34 = 34;
inline constexpr std::size_t Byte36 = 36;
inline constexpr std::size_t ItemCount = 37;
inline constexpr std::size_t Items = 38;
// 38 + 4 items × 12 bytes = 86, so every item slot fits inside the module record.
inline constexpr std::size_t Size = 86;
} // namespace MapModuleOff
inline constexpr std::size_t MaxItems = 4;

namespace MapDeviceOff {
inline constexpr std::size_t Name = 0;
inline constexpr std::size_t NameWidth = 32;
inline constexpr std::size_t Port = 32;
// Protocol covers bytes 33 and 34; bytes 38 to 40 have no name here.
inline constexpr std::size_t Protocol = 33;    // uint16
inline constexpr std::size_t SlaveId = 35;
inline constexpr std::size_t Df1Word = 36;     // uint16
inline constexpr std::size_t MappingMode = 41;
inline constexpr std::size_t MappingOrder = 42;
// Saving rewrites this byte from modules.size(), capped at 64. Reading trusts it only up to 64.
inline constexpr std::size_t ModuleCount = 43;
inline constexpr std::size_t Size = 44;
} // namespace MapDeviceOff
inline constexpr std::size_t MaxModules = 64;
inline constexpr std::size_t MaxDevices = 32;

inline constexpr std::uint16_t ModuleMarkerModbus = 0xFFF7;
inline constexpr std::uint16_t ModuleMarkerDeviceNet = 0xFFF5;
inline constexpr std::uint16_t ModuleMarkerProfibus = 0xFFF4;

// The values are even because the unit sits in bits 1 to 3 of the type byte, beside the direction
// bit. For example, a type byte of 0x05 reads as an output in Words.
enum class ItemUnit : std::uint8_t { Bits = 0, Bytes = 2, Words = 4, DoubleWords = 6 };

// A view of one 12-byte MapItem.
class MapItem {
public:
    // A MapItem holds a span, not a copy. Writes land directly in the module's bytes, and the view
    // is valid only while that array stays in place.
    explicit MapItem(Bytes b) : b_(b) {}
    bool isOutput() const { return (b_[MapItemOff::Type] & 1) != 0; }
    ItemUnit unit() const { return static_cast<ItemUnit>(b_[MapItemOff::Type] & 0x0E); }
    std::uint8_t type() const { return b_[MapItemOff::Type]; }
    std::uint8_t registerType() const { return b_[MapItemOff::RegisterType]; }
    std::uint16_t fileNumber() const { return le16(b_, MapItemOff::FileNumber); }
    std::uint16_t first() const { return le16(b_, MapItemOff::First); }
    std::uint8_t bitNumber() const { return b_[MapItemOff::BitNumber]; }
    std::uint16_t count() const { return le16(b_, MapItemOff::Count); }
    std::uint8_t firstOffset() const { return b_[MapItemOff::FirstOffset]; }
    std::uint16_t changeOfState() const { return le16(b_, MapItemOff::ChangeOfState); }

    void setType(bool output, ItemUnit unit)
    {
        // Direction is ORed into bit 0, which every ItemUnit value leaves clear. For example,
        // output with Words gives 0x05.
        b_[MapItemOff::Type] = static_cast<std::uint8_t>((output ? 1 : 0) | static_cast<std::uint8_t>(unit));
    }
    void setRegisterType(std::uint8_t v) { b_[MapItemOff::RegisterType] = v; }
    void setFileNumber(std::uint16_t v) { putLe16(b_, MapItemOff::FileNumber, v); }
    void setFirst(std::uint16_t v) { putLe16(b_, MapItemOff::First, v); }
    void setBitNumber(std::uint8_t v) { b_[MapItemOff::BitNumber] = v; }
    void setCount(std::uint16_t v) { putLe16(b_, MapItemOff::Count, v); }
    void setFirstOffset(std::uint8_t v) { b_[MapItemOff::FirstOffset] = v; }
    void setChangeOfState(std::uint16_t v) { putLe16(b_, MapItemOff::ChangeOfState, v); }

private:
    Bytes b_;
};

struct MapModule {
    // Zero-initialized, so a fresh module has an empty name, marker 0 and item count 0.
    std::array<std::uint8_t, MapModuleOff::Size> bytes{};

    std::string name() const { return getText(bytes, MapModuleOff::Name, MapModuleOff::NameWidth); }
    void setName(std::string_view n) { putText(bytes, MapModuleOff::Name, MapModuleOff::NameWidth, n); }
    std::uint16_t marker() const { return le16(bytes, MapModuleOff::Marker); }
    void setMarker(std::uint16_t v) { putLe16(bytes, MapModuleOff::Marker, v); }
    std::uint8_t itemCount() const { return bytes[MapModuleOff::ItemCount]; }
    void setItemCount(std::uint8_t n) { bytes[MapModuleOff::ItemCount] = n; }
    // k must be below MaxItems for the 12-byte slice to stay within the 86 bytes. itemCount is not
    // consulted.
    MapItem item(std::size_t k) { return MapItem(Bytes(bytes).subspan(MapModuleOff::Items + k * MapItemOff::Size, MapItemOff::Size)); }
    // Reuses the non-const overload through const_cast, so both overloads give the same slice.
    MapItem item(std::size_t k) const { return const_cast<MapModule*>(this)->item(k); }

    // Compares all 86 bytes, including bytes after a name's NUL that putText leaves untouched. Two
    // modules that show the same fields can therefore compare unequal.
    bool operator==(const MapModule&) const = default;
};

struct MapDevice {
    std::array<std::uint8_t, MapDeviceOff::Size> bytes{};
    std::vector<MapModule> modules; // the record's module count follows this list when saved

    std::string name() const { return getText(bytes, MapDeviceOff::Name, MapDeviceOff::NameWidth); }
    void setName(std::string_view n) { putText(bytes, MapDeviceOff::Name, MapDeviceOff::NameWidth, n); }
    std::uint8_t port() const { return bytes[MapDeviceOff::Port]; }
    void setPort(std::uint8_t v) { bytes[MapDeviceOff::Port] = v; }
    std::uint16_t protocol() const { return le16(bytes, MapDeviceOff::Protocol); }
    void setProtocol(std::uint16_t v) { putLe16(bytes, MapDeviceOff::Protocol, v); }
    std::uint8_t slaveId() const { return bytes[MapDeviceOff::SlaveId]; }
    void setSlaveId(std::uint8_t v) { bytes[MapDeviceOff::SlaveId] = v; }
    std::uint16_t df1Word() const { return le16(bytes, MapDeviceOff::Df1Word); }
    void setDf1Word(std::uint16_t v) { putLe16(bytes, MapDeviceOff::Df1Word, v); }
    std::uint8_t mappingMode() const { return bytes[MapDeviceOff::MappingMode]; }
    void setMappingMode(std::uint8_t v) { bytes[MapDeviceOff::MappingMode] = v; }
    std::uint8_t mappingOrder() const { return bytes[MapDeviceOff::MappingOrder]; }
    void setMappingOrder(std::uint8_t v) { bytes[MapDeviceOff::MappingOrder] = v; }

    // Compares the raw record, including its module-count byte, as well as the modules vector.
    bool operator==(const MapDevice&) const = default;
};

// At most 32 devices; every device in the list occupies a slot (there are no gaps).
struct DeviceList {
    std::vector<MapDevice> devices;
    bool operator==(const DeviceList&) const = default;
};

} // namespace sv
