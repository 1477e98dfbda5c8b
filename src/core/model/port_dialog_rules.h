#pragma once
// What the Modbus TCP, DF1 and DeviceNet Slave port dialogs decide without a
// widget: the copies they edit, opening with the stored record or the
// defaults, what each control shows for a mode and role, the checks on Ok in
// their fixed order with their texts, and collecting the controls into the copies.
//
// Standard mode is the mode of the standard models (ProjectKind 0x4703..0x4705);
// every other kind (the RF network, 0x4701) opens the dialogs in network mode.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "bytes.h"
#include "modbus_rules.h"
#include "records.h"
#include "routing_rules.h"

namespace sv {

// A refusal on Ok (RuleMessage: shown without icon, the dialog stays open).
using PortDialogMessage = RuleMessage;
using PortDialogCheck = RuleCheck;

struct PortValueRange {
    std::int32_t min = 0;
    std::int32_t max = 0;
    int digits = 0; // the edit's MaxLength
    bool contains(std::int64_t v) const { return v >= min && v <= max; }
    // A NaN or infinite value is outside every range.
    bool containsReal(long double v) const { return v >= min && v <= max; }
    bool operator==(const PortValueRange&) const = default;
};

bool isStandardDialogKind(std::uint16_t kind);

// The DF1 baud rate group lists the Modbus rates (ModbusBaudRates); its item
// is the position in that list. The item of the smallest listed rate not
// below `rate`; a rate above 230400 shows 230400.
int Df1BaudItem(std::uint32_t rate);

// ---------------------------------------------------------------- Modbus TCP

namespace ModbusTcpRange {
inline constexpr PortValueRange Address{0, 255, 3};       // each IP and mask part
inline constexpr PortValueRange ClientTimeOut{100, 30000, 5};
inline constexpr PortValueRange ServerTimeOut{0, 300, 3};
inline constexpr PortValueRange UnitId{1, 250, 3};
inline constexpr PortValueRange Register{1, 9999, 4};
} // namespace ModbusTcpRange

// The dialog's copies: the 283-byte record, the first 9 bytes of the
// DataMappingSetup, the PortDescriptor and the port flags word.
struct ModbusTcpPortData {
    std::array<std::uint8_t, TcpOff::Size> record{};
    std::array<std::uint8_t, 9> setup{};
    std::array<std::uint8_t, PortDescriptorSize> descriptor{};
    std::uint16_t flags = 0;
    bool operator==(const ModbusTcpPortData&) const = default;
};

// From a 512-byte port block and its 64-byte descriptor, and back.
ModbusTcpPortData ReadModbusTcpPort(CBytes block, CBytes descriptor);
void WriteModbusTcpPort(Bytes block, Bytes descriptor, const ModbusTcpPortData& data);

bool isModbusTcpClient(const ModbusTcpPortData& data);

// The copies the dialog starts from: the given data when its record holds
// code 1159, otherwise the defaults of the role the record's client byte names.
ModbusTcpPortData OpenModbusTcpPort(const ModbusTcpPortData& given, std::uint16_t kind);

// What the routing button opens.
enum class ModbusTcpRouting { IpAddressTable, SerialTable, Nothing };

struct ModbusTcpView {
    bool client = false;
    bool standardMode = true;
    std::string caption, heading;
    bool routeButtonVisible = false;
    std::string routeButtonText;
    ModbusTcpRouting routing = ModbusTcpRouting::Nothing;
    std::string timeOutLabel, timeOutHint;
    PortValueRange timeOutRange;
    int timeOut = 0;
    bool groupVisible = false;
    std::string groupCaption;
    bool controlBoxVisible = false;
    bool controlBoxChecked = false;
    bool setupEnabled = false;
    int slaveId = 1, inputRegister = 1000, outputRegister = 2000;
    std::array<int, 4> ip{}, mask{};
};
ModbusTcpView ShowModbusTcpPort(const ModbusTcpPortData& data, std::uint16_t kind);

// The values of the controls.
struct ModbusTcpInputs {
    std::array<std::int32_t, 4> ip{}, mask{};
    std::int32_t timeOut = 0;
    bool controlBox = false;
    std::int32_t slaveId = 1;
    long double inputRegister = 1000, outputRegister = 2000;
};

// Whether the three setup edits take part (shown and enabled).
bool ModbusTcpSetupActive(const ModbusTcpPortData& data, std::uint16_t kind, bool controlBox);
PortDialogCheck ValidateModbusTcp(const ModbusTcpPortData& data, const ModbusTcpInputs& in, std::uint16_t kind);
void CollectModbusTcp(ModbusTcpPortData& data, const ModbusTcpInputs& in, std::uint16_t kind);
// A change of the time-out edit, stored at once by role.
void StoreModbusTcpTimeOut(ModbusTcpPortData& data, std::int32_t value);

// The routing area of the record (count at record offset 11, 256 bytes from
// offset 12): a client's IP address table, or the serial table of a server in
// an RF network in the area's first 192 bytes.
TcpRoutingTable ModbusTcpClientRoutes(const ModbusTcpPortData& data);
void SetModbusTcpClientRoutes(ModbusTcpPortData& data, const TcpRoutingTable& table);
SerialRoutingTable ModbusTcpServerRoutes(const ModbusTcpPortData& data);
void SetModbusTcpServerRoutes(ModbusTcpPortData& data, const SerialRoutingTable& table);

// ---------------------------------------------------------------------- DF1

namespace Df1Range {
inline constexpr PortValueRange StationId{0, 255, 3};
inline constexpr PortValueRange Turnaround{0, 60000, 5};
inline constexpr PortValueRange TimeOut{10, 60000, 5};
inline constexpr PortValueRange SlaveId{1, 250, 3};
inline constexpr PortValueRange Register{1, 9999, 4};
} // namespace Df1Range

// Items of the DF1 groups; the item is the value stored.
enum class Df1Parity : int { None = 0, Even = 1 };
enum class Df1PortType : int { Rs232 = 0, Rs485 = 1, Rs422 = 2 };
enum class Df1Checksum : int { Crc = 0, Bcc = 1 };

// The 220-byte record, the first 15 bytes of the DataMappingSetup and the port flags word.
struct Df1PortData {
    std::array<std::uint8_t, Df1Off::Size> record{};
    std::array<std::uint8_t, 15> setup{};
    std::uint16_t flags = 0;
    bool operator==(const Df1PortData&) const = default;
};

Df1PortData ReadDf1Port(CBytes block);
void WriteDf1Port(Bytes block, const Df1PortData& data);

// The given data with its slave byte set to the role when the record holds
// code 1043, otherwise the defaults.
Df1PortData OpenDf1Port(const Df1PortData& given, std::uint16_t kind, bool slave);

struct Df1View {
    bool slave = false;
    bool standardMode = true;
    std::string caption, heading;
    bool routeButtonVisible = false;
    bool timeOutVisible = false;
    bool groupVisible = false;
    std::string groupCaption;
    bool controlBoxVisible = false;
    bool controlBoxChecked = false;
    bool setupEnabled = false;
    int baudItem = 8;
    Df1Parity parity = Df1Parity::Even;
    Df1PortType portType = Df1PortType::Rs485;
    Df1Checksum checksum = Df1Checksum::Crc;
    int stationId = 1, turnaround = 10, timeOut = 1000;
    int slaveId = 1, inputRegister = 1000, outputRegister = 2000;
};
Df1View ShowDf1Port(const Df1PortData& data, std::uint16_t kind);

struct Df1Inputs {
    int baudItem = 8;
    Df1Parity parity = Df1Parity::Even;
    Df1PortType portType = Df1PortType::Rs485;
    Df1Checksum checksum = Df1Checksum::Crc;
    std::int32_t stationId = 1, turnaround = 10, timeOut = 1000;
    bool controlBox = false;
    std::int32_t slaveId = 1;
    long double inputRegister = 1000, outputRegister = 2000;
};

bool Df1SetupActive(const Df1PortData& data, std::uint16_t kind, bool controlBox);
PortDialogCheck ValidateDf1(const Df1PortData& data, const Df1Inputs& in, std::uint16_t kind);
void CollectDf1(Df1PortData& data, const Df1Inputs& in, std::uint16_t kind);

// ---------------------------------------------------------- DeviceNet Slave

namespace DeviceNetRange {
inline constexpr PortValueRange Mac{0, 63, 2};
inline constexpr PortValueRange Size{0, 256, 3};
} // namespace DeviceNetRange

enum class DeviceNetBaud : int { K125 = 0, K250 = 1, K500 = 2 };

// The 19-byte record, the 16-bit value at port block offset 474 and the descriptor.
struct DeviceNetSlavePortData {
    std::array<std::uint8_t, DnetOff::Size> record{};
    std::uint16_t value = 0;
    std::array<std::uint8_t, PortDescriptorSize> descriptor{};
    bool operator==(const DeviceNetSlavePortData&) const = default;
};

DeviceNetSlavePortData ReadDeviceNetSlavePort(CBytes block, CBytes descriptor);
void WriteDeviceNetSlavePort(Bytes block, Bytes descriptor, const DeviceNetSlavePortData& data);

DeviceNetSlavePortData OpenDeviceNetSlavePort(const DeviceNetSlavePortData& given);

struct DeviceNetSlaveView {
    int mac = 2, inputSize = 8, outputSize = 8;
    DeviceNetBaud baud = DeviceNetBaud::K500;
};
DeviceNetSlaveView ShowDeviceNetSlavePort(const DeviceNetSlavePortData& data);

struct DeviceNetSlaveInputs {
    std::int32_t mac = 2, inputSize = 8, outputSize = 8;
    DeviceNetBaud baud = DeviceNetBaud::K500;
};
PortDialogCheck ValidateDeviceNetSlave(const DeviceNetSlaveInputs& in);
void CollectDeviceNetSlave(DeviceNetSlavePortData& data, const DeviceNetSlaveInputs& in);

} // namespace sv
