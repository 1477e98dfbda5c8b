#pragma once
// The unit information a unit returns for command 1, and the texts the unit
// information window makes of it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/bytes.h"

namespace sv {

namespace UnitInfoOff {
inline constexpr std::size_t ProductCode = 0;     // uint16; high byte = family
inline constexpr std::size_t HardwareVersion = 2; // uint16; high byte major, low byte minor
inline constexpr std::size_t HardwareName = 8;    // 32 bytes, zero-terminated
inline constexpr std::size_t AppVersion = 46;     // uint16
inline constexpr std::size_t UnitRole = 48;       // uint16; 1 = RF base unit
inline constexpr std::size_t AppName = 52;        // 32 bytes, zero-terminated
inline constexpr std::size_t Protocols = 84;      // 4 protocol records
inline constexpr std::size_t NameWidth = 32;
inline constexpr std::size_t Size = 244;
} // namespace UnitInfoOff

// Offsets inside one protocol record.
namespace ProtocolRecordOff {
inline constexpr std::size_t Code = 0;    // uint16 ProductCode of the protocol
inline constexpr std::size_t Version = 2; // uint16
inline constexpr std::size_t Name = 8;    // 32 bytes, zero-terminated
inline constexpr std::size_t NameWidth = 32;
inline constexpr std::size_t Size = 40;
} // namespace ProtocolRecordOff

inline constexpr std::size_t UnitProtocolCount = 4;
inline constexpr std::uint16_t ProtocolNotConfigured = 0xFFFF;
inline constexpr std::uint16_t ProtocolNoVersion = 0;
inline constexpr std::uint16_t UnitRoleBase = 1;

// Offset of protocol record `index` (0..3) inside the unit information.
constexpr std::size_t protocolRecordOffset(std::size_t index)
{
    return UnitInfoOff::Protocols + index * ProtocolRecordOff::Size;
}

struct ProtocolRecord {
    std::uint16_t code = ProtocolNotConfigured;
    std::uint16_t version = 0;
    std::string name;
};

class UnitInfo {
public:
    static constexpr std::size_t Size = UnitInfoOff::Size;

    UnitInfo() { bytes_.fill(0); }

    // Keeps the first 244 bytes of a reply payload; a shorter payload leaves
    // the rest zero, so nothing of an earlier unit survives.
    static UnitInfo fromPayload(CBytes payload);

    CBytes bytes() const { return bytes_; }
    Bytes bytes() { return bytes_; }

    std::uint16_t productCode() const { return le16(bytes_, UnitInfoOff::ProductCode); }
    std::uint8_t family() const { return static_cast<std::uint8_t>(productCode() >> 8); }
    std::uint16_t hardwareVersion() const { return le16(bytes_, UnitInfoOff::HardwareVersion); }
    std::string hardwareName() const { return getText(bytes_, UnitInfoOff::HardwareName, UnitInfoOff::NameWidth); }
    std::uint16_t appVersion() const { return le16(bytes_, UnitInfoOff::AppVersion); }
    std::uint16_t unitRole() const { return le16(bytes_, UnitInfoOff::UnitRole); }
    bool isBaseUnit() const { return unitRole() == UnitRoleBase; }
    std::string appName() const { return getText(bytes_, UnitInfoOff::AppName, UnitInfoOff::NameWidth); }

    // Protocol record `index`, 0..3 (protocol 1..4).
    std::uint16_t protocolCode(std::size_t index) const;
    std::uint16_t protocolVersion(std::size_t index) const;
    std::string protocolName(std::size_t index) const;
    ProtocolRecord protocol(std::size_t index) const;

    void setProductCode(std::uint16_t v) { putLe16(bytes_, UnitInfoOff::ProductCode, v); }
    void setHardwareVersion(std::uint16_t v) { putLe16(bytes_, UnitInfoOff::HardwareVersion, v); }
    void setHardwareName(std::string_view s) { putText(bytes_, UnitInfoOff::HardwareName, UnitInfoOff::NameWidth, s); }
    void setAppVersion(std::uint16_t v) { putLe16(bytes_, UnitInfoOff::AppVersion, v); }
    void setUnitRole(std::uint16_t v) { putLe16(bytes_, UnitInfoOff::UnitRole, v); }
    void setAppName(std::string_view s) { putText(bytes_, UnitInfoOff::AppName, UnitInfoOff::NameWidth, s); }
    void setProtocol(std::size_t index, const ProtocolRecord& record);

private:
    std::array<std::uint8_t, Size> bytes_;
};

// "%s   v%x.%02x": the name, three blanks, the major byte in hexadecimal and
// the minor byte as two hexadecimal digits.
std::string versionText(std::string_view name, std::uint16_t version);

// Rows of the unit information window, top to bottom.
enum class InfoRow { Product = 0, Application, Protocol1, Protocol2, Protocol3, Protocol4 };
inline constexpr std::size_t InfoRowCount = 6;
inline constexpr std::string_view NotConfiguredText = "Not Configured";

struct UnitInfoTexts {
    std::array<std::string, InfoRowCount> rows;  // text of each row's edit
    std::array<bool, InfoRowCount> removed{};    // only the two last rows can be removed

    std::string_view text(InfoRow r) const { return rows[static_cast<std::size_t>(r)]; }
    bool isRemoved(InfoRow r) const { return removed[static_cast<std::size_t>(r)]; }
    int removedCount() const;
};

// What the unit information window shows for `info`. Protocol 4 is removed
// when it has nothing to show; protocol 3 is removed only together with it,
// so the rows that stay are always contiguous.
UnitInfoTexts unitInfoTexts(const UnitInfo& info);

} // namespace sv
