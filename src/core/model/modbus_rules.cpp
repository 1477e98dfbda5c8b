/*
 * Holds the Modbus port dialog's logic apart from its widgets. ReadModbusPort copies the record,
 * setup bytes and flags out of a port block, OpenModbusPort picks the starting copies,
 * ShowModbusPort derives what the controls show, ValidateModbus checks the entries and
 * CollectModbus writes them back for WriteModbusPort to return to the block. The mapping bit of
 * the flags ties these together: collecting keeps or zeroes the setup bytes by it, and in network
 * mode it is the control box's checked state.
 */
#include "modbus_rules.h"

#include <algorithm>
#include <cmath>

#include "common/format.h"
#include "defaults.h"
#include "project_file.h"
#include "protocols.h"

namespace sv {

namespace {

constexpr std::uint16_t MappingBit = PortFlagMappingInUse;

RuleMessage information(std::string text) { return {std::move(text), "Information"}; }

// A whole number of an edit, kept inside what its field can hold.
std::int64_t whole(long double v, std::int64_t lo, std::int64_t hi)
{
    // NaN compares false with both bounds, so it is turned into lo first. Otherwise the fraction
    // is dropped toward zero and the result clamped: 1234.9 gives 1234, 70000 gives 65535 and -3.5
    // gives 0 when the range is 0..65535.
    if (std::isnan(v))
        return lo;
    return static_cast<std::int64_t>(std::clamp<long double>(std::trunc(v), lo, hi));
}

std::int64_t bounded(std::int64_t v, std::int64_t lo, std::int64_t hi) { return std::clamp(v, lo, hi); }

void setMappingBit(ModbusPortData& d, bool on)
{
    // The mask is promoted to int before ~, so the result is cast back to the 16-bit word; other
    // flag bits keep their values.
    d.flags = static_cast<std::uint16_t>(on ? (d.flags | MappingBit) : (d.flags & ~MappingBit));
}

} // namespace

std::uint32_t ModbusShownBaud(std::uint32_t rate)
{
    // Walks the list from its slowest end, so the first rate at or above `rate` is the smallest
    // such: 10000 passes 300 up to 9600 and returns 19200, and 0 returns 300.
    for (auto it = ModbusBaudRates.rbegin(); it != ModbusBaudRates.rend(); ++it)
        if (*it >= rate)
            return *it;
    return ModbusBaudRates.front();
}

std::string ModbusBaudText(std::uint32_t rate) { return format("%u bps", unsigned(rate)); }

bool isModbusStandardKind(std::uint16_t kind) { return isStandardKind(kind); }

ModbusPortData ReadModbusPort(CBytes block)
{
    ModbusPortData d;
    // The block must reach past each offset plus the size of its copy; no length is checked here.
    std::copy_n(block.begin() + PortBlockOff::Record, d.record.size(), d.record.begin());
    std::copy_n(block.begin() + PortBlockOff::Mapping, d.setup.size(), d.setup.begin());
    d.flags = le16(block, PortBlockOff::Flags);
    return d;
}

void WriteModbusPort(Bytes block, const ModbusPortData& d)
{
    std::copy(d.record.begin(), d.record.end(), block.begin() + PortBlockOff::Record);
    std::copy(d.setup.begin(), d.setup.end(), block.begin() + PortBlockOff::Mapping);
    putLe16(block, PortBlockOff::Flags, d.flags);
}

bool isModbusSlave(const ModbusPortData& d) { return d.record[ModbusOff::Slave] != 0; }
std::uint16_t modbusCode(const ModbusPortData& d) { return le16(d.record, ModbusOff::Protocol); }

ModbusPortData OpenModbusPort(const ModbusPortData& given, std::uint16_t kind, bool slave)
{
    const bool standard = isModbusStandardKind(kind);
    const std::uint16_t code = modbusCode(given);
    ModbusPortData d = given;
    // A record already holding RTU or ASCII keeps its bytes and only takes the role; any other
    // protocol code restarts the record and setup from the defaults.
    if (code == ProductCode::ModbusRtu || code == ProductCode::ModbusAscii) {
        d.record[ModbusOff::Slave] = slave ? 1 : 0;
    } else {
        d.record.fill(0);
        defaultModbusParams(d.record, slave);
        d.setup.fill(0);
        defaultMappingSetup(d.setup);
        // In network mode a fresh port starts with the control box off, and a slave gets one route
        // entry so the route-count check of ValidateModbus passes without editing.
        if (!standard) {
            setMappingBit(d, false);
            if (slave)
                SetModbusRoutes(d, SerialRoutingTable{{SerialRoute{1, 250, 1, 1, 3}}, 1});
        }
    }
    // Standard mode sets the bit by role in both branches, so a kept record whose flags disagree
    // still follows the new role.
    if (standard)
        setMappingBit(d, slave);
    return d;
}

ModbusView ShowModbusPort(const ModbusPortData& d, std::uint16_t kind)
{
    ModbusView v;
    v.slave = isModbusSlave(d);
    v.standardMode = isModbusStandardKind(kind);
    v.caption = v.slave ? "Modbus Slave Configuration" : "Modbus Master Configuration";
    v.heading = v.slave ? "Configure Modbus Slave Port" : "Configure Modbus Master Port";
    v.groupCaption = v.standardMode ? "Data Mapping Setup" : "Control Module Setup";
    v.timeOutVisible = !v.slave;
    // Setup values are copied only when the setup is shown; otherwise the view keeps its defaults
    // of 1, 1000 and 2000.
    bool showSetup = false;
    if (v.standardMode) {
        v.groupVisible = v.slave;
        v.setupEnabled = v.slave;
        showSetup = v.slave;
    } else {
        v.routeButtonVisible = v.slave;
        v.groupVisible = true;
        v.controlBoxVisible = true;
        v.controlBoxChecked = (d.flags & MappingBit) != 0;
        v.setupEnabled = v.controlBoxChecked;
        showSetup = v.controlBoxChecked;
    }
    if (showSetup) {
        v.slaveId = d.setup[MappingOff::SlaveId];
        v.inputRegister = le16(d.setup, MappingOff::InputRegister);
        v.outputRegister = le16(d.setup, MappingOff::OutputRegister);
    }
    v.code = modbusCode(d) == ProductCode::ModbusAscii ? ProductCode::ModbusAscii : ProductCode::ModbusRtu;
    v.baud = ModbusShownBaud(le32(d.record, ModbusOff::BaudRate));
    // Values no item stands for show the default item.
    v.dataBits = d.record[ModbusOff::DataBits] == 7 ? 7 : 8;
    const std::uint8_t parity = d.record[ModbusOff::Parity];
    v.parity = parity <= 4 ? ModbusParity(parity) : ModbusParity::Even;
    // The stored 32-bit turnaround is capped at 0x7FFFFFFF so it fits the signed field.
    v.turnaround = static_cast<std::int32_t>(std::min<std::uint32_t>(le32(d.record, ModbusOff::Turnaround), 0x7FFFFFFF));
    v.timeOut = le16(d.record, ModbusOff::Timeout);
    return v;
}

bool ModbusSetupActive(const ModbusPortData& d, std::uint16_t kind, bool controlBox)
{
    return isModbusStandardKind(kind) ? isModbusSlave(d) : controlBox;
}

bool ModbusTimeOutActive(const ModbusPortData& d) { return !isModbusSlave(d); }

RuleCheck ValidateModbus(const ModbusPortData& d, const ModbusInputs& in, std::uint16_t kind)
{
    // The first failing check is returned as an Information message and std::nullopt lets Ok
    // close. The route check reads the stored count rather than an input, so routes must be set
    // before Ok.
    if (!isModbusStandardKind(kind) && isModbusSlave(d) && d.record[ModbusOff::RouteCount] == 0)
        return information("Please set up at least one Slave Routing Table entry.");
    if (ModbusTimeOutActive(d) && !ModbusLimit::TimeOut.contains(in.timeOut))
        return information(format("Response Time Out must be between %d and %d ms!", ModbusLimit::TimeOut.min,
                                  ModbusLimit::TimeOut.max));
    if (!ModbusLimit::Turnaround.contains(in.turnaround))
        return information(format("Turn Around Time must be between %d and %d ms!", ModbusLimit::Turnaround.min,
                                  ModbusLimit::Turnaround.max));
    if (ModbusSetupActive(d, kind, in.controlBox)) {
        const ModbusRange id = ModbusLimit::SlaveId, reg = ModbusLimit::Register;
        if (!id.contains(in.slaveId))
            return information(format("Slave Id must be between %d and %d!", id.min, id.max));
        // Registers are tested as entered, so 1000.5 passes and 0.5 fails.
        if (!reg.containsReal(in.inputRegister))
            return information(format("Starting Input Register must be between %d and %d!", reg.min, reg.max));
        if (!reg.containsReal(in.outputRegister))
            return information(format("Starting Output Register must be between %d and %d!", reg.min, reg.max));
    }
    return std::nullopt;
}

void CollectModbus(ModbusPortData& d, const ModbusInputs& in, std::uint16_t kind)
{
    auto& r = d.record;
    putLe16(r, ModbusOff::Protocol,
            in.code == ProductCode::ModbusAscii ? ProductCode::ModbusAscii : ProductCode::ModbusRtu);
    if (isModbusStandardKind(kind)) {
        // Standard mode drops the routes by zeroing their count and sets the bit from the slave
        // byte already in the record; network mode takes the bit from the control box.
        r[ModbusOff::RouteCount] = 0;
        setMappingBit(d, isModbusSlave(d));
    } else {
        setMappingBit(d, in.controlBox);
    }
    if (d.flags & MappingBit) {
        // Values are clamped here, not refused: a slave id of 300 stores 255 and an input register
        // of 70000.7 stores 65535.
        d.setup[MappingOff::SlaveId] = static_cast<std::uint8_t>(bounded(in.slaveId, 0, 255));
        putLe16(d.setup, MappingOff::InputRegister, static_cast<std::uint16_t>(whole(in.inputRegister, 0, 65535)));
        putLe16(d.setup, MappingOff::OutputRegister, static_cast<std::uint16_t>(whole(in.outputRegister, 0, 65535)));
    } else {
        d.setup[MappingOff::SlaveId] = 0;
        putLe16(d.setup, MappingOff::InputRegister, 0);
        putLe16(d.setup, MappingOff::OutputRegister, 0);
    }
    r[ModbusOff::AlwaysOne] = 1;
    putLe32(r, ModbusOff::BaudRate, in.baud);
    r[ModbusOff::DataBits] = in.dataBits;
    r[ModbusOff::Parity] = static_cast<std::uint8_t>(in.parity);
    putLe16(r, ModbusOff::Timeout, static_cast<std::uint16_t>(bounded(in.timeOut, 0, 65535)));
    putLe32(r, ModbusOff::Turnaround, static_cast<std::uint32_t>(bounded(in.turnaround, 0, 0x7FFFFFFF)));
}

SerialRoutingTable ModbusRoutes(const ModbusPortData& d)
{
    return ReadSerialRoutes(CBytes(d.record).subspan(ModbusOff::Routes, MaxRoutes * SerialRouteOff::Size),
                            d.record[ModbusOff::RouteCount]);
}

void SetModbusRoutes(ModbusPortData& d, const SerialRoutingTable& t)
{
    WriteSerialRoutes(Bytes(d.record).subspan(ModbusOff::Routes, MaxRoutes * SerialRouteOff::Size), t);
    // The count is clamped to 0..MaxRoutes before the byte cast, so a count of -1 stores 0 and 300
    // stores MaxRoutes.
    d.record[ModbusOff::RouteCount] = static_cast<std::uint8_t>(std::clamp(t.count, 0, int(MaxRoutes)));
}

} // namespace sv
