#pragma once
// What the Modbus port dialog (TModbusCfgForm) decides without a widget: its
// copies, opening with the stored record or the defaults, what the controls
// show by mode and role, the checks of Ok in their order with their texts,
// and collecting the controls into the copies.
//
// Standard mode is the mode of the standard models (ProjectKind 0x4703..0x4705);
// any other kind (the RF network, 0x4701) opens the dialog in network mode.

#include <array>
#include <cstdint>
#include <string>

#include "bytes.h"
#include "records.h"
#include "routing_rules.h"

namespace sv {

struct ModbusRange {
    std::int32_t min = 0, max = 0;
    int digits = 0; // the edit's MaxLength
    bool contains(std::int64_t v) const { return v >= min && v <= max; }
    // NaN is outside every range.
    bool containsReal(long double v) const { return v >= min && v <= max; }
};
namespace ModbusLimit {
inline constexpr ModbusRange Turnaround{0, 60000, 5};
inline constexpr ModbusRange TimeOut{10, 60000, 5};
inline constexpr ModbusRange SlaveId{1, 250, 3};
inline constexpr ModbusRange Register{1, 9999, 4};
} // namespace ModbusLimit

// The listed rates, fastest first ("230400 bps" .. "300 bps").
inline constexpr std::array<std::uint32_t, 14> ModbusBaudRates{230400, 187500, 115200, 93750, 76800, 57600, 38400,
                                                               19200,  9600,   4800,   2400,  1200,  600,   300};
// The smallest listed rate not below `rate`; a rate above 230400 shows 230400.
std::uint32_t ModbusShownBaud(std::uint32_t rate);
std::string ModbusBaudText(std::uint32_t rate); // "9600 bps"

enum class ModbusParity : std::uint8_t { None = 0, Even = 1, Odd = 2, Mark = 3, Space = 4 };

bool isModbusStandardKind(std::uint16_t kind);

// The dialog's copies: the 219-byte record, the first 9 bytes of the
// DataMappingSetup and the port flags word.
struct ModbusPortData {
    std::array<std::uint8_t, ModbusOff::Size> record{};
    std::array<std::uint8_t, 9> setup{};
    std::uint16_t flags = 0;
    bool operator==(const ModbusPortData&) const = default;
};

// From a 512-byte port block, and back (record, setup bytes and flags word only).
ModbusPortData ReadModbusPort(CBytes block);
void WriteModbusPort(Bytes block, const ModbusPortData& data);

bool isModbusSlave(const ModbusPortData& data);
std::uint16_t modbusCode(const ModbusPortData& data);

// The copies the dialog starts from: the given data with its slave byte set
// to the role when the record holds 1040 or 1041, otherwise the defaults. In
// standard mode flags bit 0 follows the role.
ModbusPortData OpenModbusPort(const ModbusPortData& given, std::uint16_t kind, bool slave);

struct ModbusView {
    bool slave = false;
    bool standardMode = true;
    std::string caption, heading, groupCaption;
    bool routeButtonVisible = false;
    bool timeOutVisible = false;
    bool groupVisible = false;
    bool controlBoxVisible = false;
    bool controlBoxChecked = false;
    bool setupEnabled = false;
    std::uint16_t code = 1040;
    std::uint32_t baud = 9600;  // a listed rate
    std::uint8_t dataBits = 8;  // 7 or 8
    ModbusParity parity = ModbusParity::Even;
    std::int32_t turnaround = 10, timeOut = 1000;
    std::int32_t slaveId = 1, inputRegister = 1000, outputRegister = 2000;
};
ModbusView ShowModbusPort(const ModbusPortData& data, std::uint16_t kind);

// The values of the controls.
struct ModbusInputs {
    std::uint16_t code = 1040;
    std::uint32_t baud = 9600;
    std::uint8_t dataBits = 8;
    ModbusParity parity = ModbusParity::Even;
    std::int32_t turnaround = 10, timeOut = 1000;
    bool controlBox = false;
    std::int32_t slaveId = 1;
    long double inputRegister = 1000, outputRegister = 2000;
};

// Whether the setup edits take part (shown and enabled) and whether the time-out does.
bool ModbusSetupActive(const ModbusPortData& data, std::uint16_t kind, bool controlBox);
bool ModbusTimeOutActive(const ModbusPortData& data);
RuleCheck ValidateModbus(const ModbusPortData& data, const ModbusInputs& in, std::uint16_t kind);
void CollectModbus(ModbusPortData& data, const ModbusInputs& in, std::uint16_t kind);

// The serial routing table of the record (count at 16, entries at 17).
SerialRoutingTable ModbusRoutes(const ModbusPortData& data);
void SetModbusRoutes(ModbusPortData& data, const SerialRoutingTable& table);

} // namespace sv
