/*
 * Each of the three port dialogs follows the same path through this code. Read…Port copies the
 * record, mapping setup, descriptor and flags out of a port block. Open…Port keeps them when the
 * record already holds the dialog's protocol code, and otherwise puts in defaults. Show…Port
 * derives captions, visibility and shown values, Validate… returns the first refusal on Ok,
 * Collect… writes the controls back into the copies, and Write…Port puts them into the block. The
 * mapping-in-use bit of the flags word links Open, Show and Collect: standard kinds derive it from
 * the role, network kinds from the control box.
 */
#include "port_dialog_rules.h"

#include <algorithm>
#include <cmath>

#include "common/format.h"
#include "defaults.h"
#include "project_file.h"
#include "protocols.h"

namespace sv {

namespace {

constexpr const char* Information = "Information";
constexpr const char* Error = "Error";
constexpr const char* NoRoutingEntry = "Please set up at least one Slave Routing Table entry.";

// Formats the range's min and max into the text; with ServerTimeOut, "between %d and %d" becomes
// "between 0 and 300".
PortDialogMessage refusal(const char* fmt, const PortValueRange& r, const char* caption)
{
    return {format(fmt, r.min, r.max), caption};
}

// Values of edits go into fields of fixed width; a value that does not fit is
// only ever held in the copies until the checks refuse it, so clamping is enough.
std::uint8_t byteOf(std::int64_t v) { return static_cast<std::uint8_t>(std::clamp<std::int64_t>(v, 0, 0xFF)); }
// Clamps to 0..65535 in the same way, so 70000 stores 65535 and -5 stores 0.
std::uint16_t wordOf(std::int64_t v) { return static_cast<std::uint16_t>(std::clamp<std::int64_t>(v, 0, 0xFFFF)); }
// Clamps to the full unsigned 32-bit range; the int64 parameter can hold the upper bound, so the
// clamp is exact.
std::uint32_t dwordOf(std::int64_t v)
{
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, 0xFFFFFFFF));
}
// A register of a real edit as a whole number (the fraction is dropped).
std::uint16_t registerOf(long double v)
{
    // A NaN fails v >= 0, so it and every negative value store 0; 1000.7 stores 1000 and 70000.0
    // stores 65535.
    if (!(v >= 0))
        return 0;
    return v >= 0xFFFF ? std::uint16_t{0xFFFF} : static_cast<std::uint16_t>(std::trunc(v));
}

// Sets or clears only `bit` and leaves the other bits of the word as they were.
void setFlag(std::uint16_t& flags, std::uint16_t bit, bool on)
{
    flags = static_cast<std::uint16_t>(on ? flags | bit : flags & ~bit);
}

// Copies exactly N bytes starting at `off`; nothing here checks bounds, so `from` must hold at
// least off + N bytes.
template <std::size_t N>
void copyFrom(std::array<std::uint8_t, N>& to, CBytes from, std::size_t off)
{
    std::copy_n(from.begin() + static_cast<std::ptrdiff_t>(off), N, to.begin());
}

// Writes all N bytes at `off`; `to` must have room for off + N bytes.
template <std::size_t N>
void copyTo(Bytes to, std::size_t off, const std::array<std::uint8_t, N>& from)
{
    std::copy(from.begin(), from.end(), to.begin() + static_cast<std::ptrdiff_t>(off));
}

// The routing entry a network slave starts with: ids 1..250 to radio 1, address 1, mode 3.
void firstSerialRoute(Bytes routes)
{
    // `routes` must span at least one SerialRouteOff::Size entry.
    routes[SerialRouteOff::FirstId] = 1;
    routes[SerialRouteOff::IdCount] = 250;
    routes[SerialRouteOff::RadioId] = 1;
    routes[SerialRouteOff::Address] = 1;
    putLe16(routes, SerialRouteOff::Mode, 3);
}

} // namespace

// Uses the same test as isStandardKind; a true result means the dialogs open in standard mode.
bool isStandardDialogKind(std::uint16_t kind) { return isStandardKind(kind); }

int Df1BaudItem(std::uint32_t rate)
{
    // The stored rate is first mapped by ModbusShownBaud and then looked up exactly in
    // ModbusBaudRates; a shown rate that is not in the list gives item 0.
    const std::uint32_t shown = ModbusShownBaud(rate);
    const auto at = std::find(ModbusBaudRates.begin(), ModbusBaudRates.end(), shown);
    return at == ModbusBaudRates.end() ? 0 : static_cast<int>(at - ModbusBaudRates.begin());
}

// ---------------------------------------------------------------- Modbus TCP

ModbusTcpPortData ReadModbusTcpPort(CBytes block, CBytes descriptor)
{
    // The setup copy takes only the first bytes of the mapping area, as many as the array holds.
    ModbusTcpPortData d;
    copyFrom(d.record, block, PortBlockOff::Record);
    copyFrom(d.setup, block, PortBlockOff::Mapping);
    copyFrom(d.descriptor, descriptor, 0);
    d.flags = le16(block, PortBlockOff::Flags);
    return d;
}

// Writes back only the spans that Read took, so every other byte of the block and descriptor keeps
// its value.
void WriteModbusTcpPort(Bytes block, Bytes descriptor, const ModbusTcpPortData& d)
{
    copyTo(block, PortBlockOff::Record, d.record);
    copyTo(block, PortBlockOff::Mapping, d.setup);
    copyTo(descriptor, 0, d.descriptor);
    putLe16(block, PortBlockOff::Flags, d.flags);
}

// Any nonzero client byte counts as a client.
bool isModbusTcpClient(const ModbusTcpPortData& d) { return d.record[TcpOff::Client] != 0; }

ModbusTcpPortData OpenModbusTcpPort(const ModbusTcpPortData& given, std::uint16_t kind)
{
    // A record that already holds the Modbus TCP code opens as stored, with its flags unchanged.
    if (le16(given.record, TcpOff::Protocol) == ProductCode::ModbusTcp)
        return given;
    ModbusTcpPortData d = given;
    // The role must be read here, before record.fill wipes the client byte.
    const bool client = isModbusTcpClient(given);
    // The descriptor keeps only the protocol code; all its other bytes are zeroed.
    d.descriptor.fill(0);
    putLe16(d.descriptor, DescriptorOff::Protocol, ProductCode::ModbusTcp);
    d.record.fill(0);
    // A server starts with the routing entry a reset port has; with no entry it
    // could never pass the routing check where no routing table can be opened.
    defaultModbusTcpParams(d.record, client);
    d.setup.fill(0);
    defaultMappingSetup(d.setup);
    // Only the mapping bit changes. It is set for a server of a standard kind and cleared for a
    // client or for any network kind; the other flag bits stay.
    setFlag(d.flags, PortFlagMappingInUse, isStandardDialogKind(kind) && !client);
    return d;
}

ModbusTcpView ShowModbusTcpPort(const ModbusTcpPortData& d, std::uint16_t kind)
{
    ModbusTcpView v;
    v.client = isModbusTcpClient(d);
    v.standardMode = isStandardDialogKind(kind);
    // The IP address and the mask are four bytes each at their record offsets, shown part by part.
    for (std::size_t i = 0; i < 4; ++i) {
        v.ip[i] = d.record[TcpOff::IpAddress + i];
        v.mask[i] = d.record[TcpOff::SubnetMask + i];
    }
    if (v.client) {
        v.caption = "Modbus TCP Client Configuration";
        v.heading = "Configure Modbus TCP Client";
        v.routeButtonVisible = true;
        v.routeButtonText = "Set IP Address Routing";
        v.routing = ModbusTcpRouting::IpAddressTable;
        v.timeOutLabel = "Response Time Out:";
        v.timeOutHint = "Range: 100 to 30000 ms";
        v.timeOutRange = ModbusTcpRange::ClientTimeOut;
        v.timeOut = le16(d.record, TcpOff::Response);
    } else {
        v.caption = "Modbus TCP Server Configuration";
        v.heading = "Configure Modbus TCP Server";
        // A server's routing button appears only in network mode. Only the RF network kind gives
        // that button the serial table to open; other network kinds open nothing.
        v.routeButtonVisible = !v.standardMode;
        v.routeButtonText = "Set Modbus Slave Id Routing";
        v.routing = kind == ProjectKind::RfNetwork ? ModbusTcpRouting::SerialTable : ModbusTcpRouting::Nothing;
        v.timeOutLabel = "No Activity Time Out:";
        v.timeOutHint = "Range: 0 to 300 sec";
        v.timeOutRange = ModbusTcpRange::ServerTimeOut;
        v.timeOut = le16(d.record, TcpOff::NoActivity);
    }

    // The setup values are read in either mode, but they reach the view only when showSetup is
    // set; otherwise the view keeps its defaults of 1, 1000 and 2000.
    const int id = d.setup[MappingOff::SlaveId];
    const int in = le16(d.setup, MappingOff::InputRegister);
    const int out = le16(d.setup, MappingOff::OutputRegister);
    bool showSetup = false;
    if (v.standardMode) {
        v.groupVisible = !v.client;
        v.groupCaption = "Data Mapping Setup";
        v.setupEnabled = !v.client;
        // An all-zero setup of a server shows the defaults.
        showSetup = !v.client && (id != 0 || in != 0 || out != 0);
    } else {
        // Network mode shows the group for either role and enables the edits according to the
        // stored mapping bit.
        v.groupVisible = true;
        v.groupCaption = "Control Module Setup";
        v.controlBoxVisible = true;
        v.controlBoxChecked = (d.flags & PortFlagMappingInUse) != 0;
        v.setupEnabled = v.controlBoxChecked;
        showSetup = v.controlBoxChecked;
    }
    if (showSetup) {
        v.slaveId = id;
        v.inputRegister = in;
        v.outputRegister = out;
    }
    return v;
}

bool ModbusTcpSetupActive(const ModbusTcpPortData& d, std::uint16_t kind, bool controlBox)
{
    // In standard kinds the setup belongs only to a server. In network kinds it follows the
    // control box, whatever the role.
    return isStandardDialogKind(kind) ? !isModbusTcpClient(d) : controlBox;
}

PortDialogCheck ValidateModbusTcp(const ModbusTcpPortData& d, const ModbusTcpInputs& in, std::uint16_t kind)
{
    const bool client = isModbusTcpClient(d);
    // A server with no routing entry is refused first, in both modes, with the Information
    // caption; every later refusal uses Error.
    if (!client && d.record[TcpOff::RouteCount] == 0)
        return PortDialogMessage{NoRoutingEntry, Information};
    // IP and mask parts are checked in pairs, so a bad mask part 0 is reported before a bad IP
    // part 1.
    for (std::size_t i = 0; i < 4; ++i) {
        if (!ModbusTcpRange::Address.contains(in.ip[i]))
            return refusal("Modbus TCP Address values must be between %d and %d!", ModbusTcpRange::Address, Error);
        if (!ModbusTcpRange::Address.contains(in.mask[i]))
            return refusal("Subnet Mask values must be between %d and %d!", ModbusTcpRange::Address, Error);
    }
    if (client && !ModbusTcpRange::ClientTimeOut.contains(in.timeOut))
        return refusal("Response Time Out must be between %d and %d!", ModbusTcpRange::ClientTimeOut, Error);
    if (!client && !ModbusTcpRange::ServerTimeOut.contains(in.timeOut))
        return refusal("No Activity Time Out must be between %d and %d!", ModbusTcpRange::ServerTimeOut, Error);
    // The setup edits are checked only while they take part. Registers are real values, so 1000.5
    // passes here and Collect truncates it to 1000.
    if (ModbusTcpSetupActive(d, kind, in.controlBox)) {
        if (!ModbusTcpRange::UnitId.contains(in.slaveId))
            return refusal("Slave Id must be between %d and %d!", ModbusTcpRange::UnitId, Error);
        if (!ModbusTcpRange::Register.containsReal(in.inputRegister))
            return refusal("Starting Input Register must be between %d and %d!", ModbusTcpRange::Register, Error);
        if (!ModbusTcpRange::Register.containsReal(in.outputRegister))
            return refusal("Starting Output Register must be between %d and %d!", ModbusTcpRange::Register, Error);
    }
    return std::nullopt;
}

void CollectModbusTcp(ModbusTcpPortData& d, const ModbusTcpInputs& in, std::uint16_t kind)
{
    // The protocol code is written into both the record and the descriptor on every collect,
    // whatever they held before.
    putLe16(d.record, TcpOff::Protocol, ProductCode::ModbusTcp);
    putLe16(d.descriptor, DescriptorOff::Protocol, ProductCode::ModbusTcp);
    for (std::size_t i = 0; i < 4; ++i) {
        d.record[TcpOff::IpAddress + i] = byteOf(in.ip[i]);
        d.record[TcpOff::SubnetMask + i] = byteOf(in.mask[i]);
    }
    // The time-out edit feeds the field of the current role, and the other field is fixed: a
    // client's no-activity time-out is 0 and a server's response time-out is 500.
    if (isModbusTcpClient(d)) {
        putLe16(d.record, TcpOff::Response, wordOf(in.timeOut));
        putLe16(d.record, TcpOff::NoActivity, 0);
    } else {
        putLe16(d.record, TcpOff::NoActivity, wordOf(in.timeOut));
        putLe16(d.record, TcpOff::Response, 500);
    }
    // While the setup is inactive, its three fields are zeroed rather than kept, and the mapping
    // bit is cleared.
    const bool inUse = ModbusTcpSetupActive(d, kind, in.controlBox);
    setFlag(d.flags, PortFlagMappingInUse, inUse);
    // byteOf and registerOf only clamp. After a passed ValidateModbusTcp, the stored values equal
    // the edits, except that a register loses its fraction.
    d.setup[MappingOff::SlaveId] = inUse ? byteOf(in.slaveId) : 0;
    putLe16(d.setup, MappingOff::InputRegister, inUse ? registerOf(in.inputRegister) : 0);
    putLe16(d.setup, MappingOff::OutputRegister, inUse ? registerOf(in.outputRegister) : 0);
}

void StoreModbusTcpTimeOut(ModbusTcpPortData& d, std::int32_t value)
{
    // No range check is done here: the value is only clamped to 0..65535 and goes to the field of
    // the current role.
    putLe16(d.record, isModbusTcpClient(d) ? TcpOff::Response : TcpOff::NoActivity, wordOf(value));
}

TcpRoutingTable ModbusTcpClientRoutes(const ModbusTcpPortData& d)
{
    return ReadTcpRoutes(CBytes(d.record).subspan(TcpOff::Routes, TcpOff::RouteArea), d.record[TcpOff::RouteCount]);
}

void SetModbusTcpClientRoutes(ModbusTcpPortData& d, const TcpRoutingTable& t)
{
    WriteTcpRoutes(Bytes(d.record).subspan(TcpOff::Routes, TcpOff::RouteArea), t);
    // The stored count is clamped to 0..MaxRoutes, so a negative count stores 0 and an oversized
    // one stores MaxRoutes.
    d.record[TcpOff::RouteCount] = static_cast<std::uint8_t>(std::clamp(t.count, 0, static_cast<int>(MaxRoutes)));
}

SerialRoutingTable ModbusTcpServerRoutes(const ModbusTcpPortData& d)
{
    // A server's serial table uses only the first MaxRoutes serial entries of the same area, and
    // it shares the count byte at TcpOff::RouteCount with the client table.
    return ReadSerialRoutes(CBytes(d.record).subspan(TcpOff::Routes, MaxRoutes * SerialRouteOff::Size),
                            d.record[TcpOff::RouteCount]);
}

void SetModbusTcpServerRoutes(ModbusTcpPortData& d, const SerialRoutingTable& t)
{
    WriteSerialRoutes(Bytes(d.record).subspan(TcpOff::Routes, MaxRoutes * SerialRouteOff::Size), t);
    d.record[TcpOff::RouteCount] = static_cast<std::uint8_t>(std::clamp(t.count, 0, static_cast<int>(MaxRoutes)));
}

// ---------------------------------------------------------------------- DF1

Df1PortData ReadDf1Port(CBytes block)
{
    // DF1 has no descriptor copy; only the record, the setup and the flags come from the block.
    Df1PortData d;
    copyFrom(d.record, block, PortBlockOff::Record);
    copyFrom(d.setup, block, PortBlockOff::Mapping);
    d.flags = le16(block, PortBlockOff::Flags);
    return d;
}

void WriteDf1Port(Bytes block, const Df1PortData& d)
{
    copyTo(block, PortBlockOff::Record, d.record);
    copyTo(block, PortBlockOff::Mapping, d.setup);
    putLe16(block, PortBlockOff::Flags, d.flags);
}

Df1PortData OpenDf1Port(const Df1PortData& given, std::uint16_t kind, bool slave)
{
    const bool standard = isStandardDialogKind(kind);
    Df1PortData d = given;
    // Only a record without the DF1 code is replaced; a stored DF1 record keeps its values, routes
    // included.
    if (le16(given.record, Df1Off::Protocol) != ProductCode::Df1) {
        d.record.fill(0);
        defaultDf1Params(d.record);
        d.setup.fill(0);
        defaultDf1MappingSetup(d.setup);
        // A network slave starts with one route so that it can pass the routing check; a standard
        // port, or a master, starts with no route.
        if (!standard && slave) {
            d.record[Df1Off::RouteCount] = 1;
            firstSerialRoute(Bytes(d.record).subspan(Df1Off::Routes, SerialRouteOff::Size));
        }
        // A fresh port in network mode starts with its control box cleared, while a stored port
        // keeps its bit.
        if (!standard)
            setFlag(d.flags, PortFlagMappingInUse, false);
    }
    // The role always comes from the caller and overwrites the stored slave byte, even for a
    // stored record.
    d.record[Df1Off::Slave] = slave ? 1 : 0;
    // The standard models map a slave's data and never a master's.
    if (standard)
        setFlag(d.flags, PortFlagMappingInUse, slave);
    return d;
}

Df1View ShowDf1Port(const Df1PortData& d, std::uint16_t kind)
{
    Df1View v;
    // Only a slave byte of exactly 1 means slave; any other value shows the master form.
    v.slave = d.record[Df1Off::Slave] == 1;
    v.standardMode = isStandardDialogKind(kind);
    if (v.slave) {
        v.caption = "Allen-Bradley DF1 Slave Configuration";
        v.heading = "Configure Allen-Bradley DF1 Slave Port";
    } else {
        v.caption = "Allen-Bradley DF1 Master Configuration";
        v.heading = "Configure Allen-Bradley DF1 Master Port";
    }
    // Only a master has a response time-out to show.
    v.timeOutVisible = !v.slave;
    bool showSetup = false;
    if (v.standardMode) {
        v.groupCaption = "Data Mapping Setup";
        v.groupVisible = v.slave;
        v.setupEnabled = v.slave;
        showSetup = v.slave;
    } else {
        v.groupCaption = "Control Module Setup";
        v.groupVisible = true;
        v.routeButtonVisible = v.slave;
        v.controlBoxVisible = true;
        v.controlBoxChecked = (d.flags & PortFlagMappingInUse) != 0;
        v.setupEnabled = v.controlBoxChecked;
        showSetup = v.controlBoxChecked;
    }
    if (showSetup) {
        v.slaveId = d.setup[Df1MappingOff::SlaveId];
        v.inputRegister = le16(d.setup, Df1MappingOff::InputElement);
        v.outputRegister = le16(d.setup, Df1MappingOff::OutputElement);
    }
    v.baudItem = Df1BaudItem(le32(d.record, Df1Off::BaudRate));
    // A stored 0 shows None, and every other value shows Even.
    v.parity = d.record[Df1Off::Parity] == 0 ? Df1Parity::None : Df1Parity::Even;
    const std::uint8_t type = d.record[Df1Off::PortType];
    // Stored types 0..2 map onto the enum; any higher value shows RS-485.
    v.portType = type <= 2 ? static_cast<Df1PortType>(type) : Df1PortType::Rs485;
    v.checksum = (le16(d.record, Df1Off::Flags) & Df1FlagBcc) != 0 ? Df1Checksum::Bcc : Df1Checksum::Crc;
    v.stationId = d.record[Df1Off::StationId];
    v.timeOut = le16(d.record, Df1Off::Timeout);
    // The 32-bit turnaround field is capped at 999999 for display, so 70000 shows as stored and
    // 5000000 shows as 999999.
    v.turnaround = static_cast<int>(std::min<std::uint32_t>(le32(d.record, Df1Off::Turnaround), 999999));
    return v;
}

bool Df1SetupActive(const Df1PortData& d, std::uint16_t kind, bool controlBox)
{
    // Follows the same rule as Modbus TCP, with the role taken from the slave byte being exactly
    // 1.
    return isStandardDialogKind(kind) ? d.record[Df1Off::Slave] == 1 : controlBox;
}

PortDialogCheck ValidateDf1(const Df1PortData& d, const Df1Inputs& in, std::uint16_t kind)
{
    const bool slave = d.record[Df1Off::Slave] == 1;
    // The routing check applies only to a network slave, because CollectDf1 zeroes the route count
    // in standard mode.
    if (!isStandardDialogKind(kind) && slave && d.record[Df1Off::RouteCount] == 0)
        return PortDialogMessage{NoRoutingEntry, Information};
    // Every DF1 refusal uses the Information caption. The order is station id, turnaround, the
    // master's time-out, and then the setup.
    if (!Df1Range::StationId.contains(in.stationId))
        return refusal("SondreVale Id must be between %d and %d!", Df1Range::StationId, Information);
    if (!Df1Range::Turnaround.contains(in.turnaround))
        return refusal("Turnaround Time must be between %d and %d ms!", Df1Range::Turnaround, Information);
    if (!slave && !Df1Range::TimeOut.contains(in.timeOut))
        return refusal("Response Time Out must be between %d and %d ms!", Df1Range::TimeOut, Information);
    if (Df1SetupActive(d, kind, in.controlBox)) {
        if (!Df1Range::SlaveId.contains(in.slaveId))
            return refusal("Slave Id must be between %d and %d!", Df1Range::SlaveId, Information);
        if (!Df1Range::Register.containsReal(in.inputRegister))
            return refusal("Starting Input Register must be between %d and %d!", Df1Range::Register, Information);
        if (!Df1Range::Register.containsReal(in.outputRegister))
            return refusal("Starting Output Register must be between %d and %d!", Df1Range::Register, Information);
    }
    return std::nullopt;
}

void CollectDf1(Df1PortData& d, const Df1Inputs& in, std::uint16_t kind)
{
    // The protocol code is rewritten on every collect, and the data bits are always 8.
    putLe16(d.record, Df1Off::Protocol, ProductCode::Df1);
    d.record[Df1Off::DataBits] = 8;
    d.record[Df1Off::PortType] = static_cast<std::uint8_t>(in.portType);
    d.record[Df1Off::Parity] = static_cast<std::uint8_t>(in.parity);
    // An item outside the list is clamped to its ends, so -1 stores the first rate and an item
    // past the end stores the last.
    const auto item = static_cast<std::size_t>(std::clamp(in.baudItem, 0, static_cast<int>(ModbusBaudRates.size()) - 1));
    putLe32(d.record, Df1Off::BaudRate, ModbusBaudRates[item]);
    // Only the BCC bit of the record's flag word changes; its other bits are kept.
    std::uint16_t recordFlags = le16(d.record, Df1Off::Flags);
    setFlag(recordFlags, Df1FlagBcc, in.checksum == Df1Checksum::Bcc);
    putLe16(d.record, Df1Off::Flags, recordFlags);
    d.record[Df1Off::StationId] = byteOf(in.stationId);
    putLe16(d.record, Df1Off::Timeout, wordOf(in.timeOut));
    // dwordOf turns a negative turnaround into 0; ValidateDf1 has already limited a checked input
    // to 0..60000.
    putLe32(d.record, Df1Off::Turnaround, dwordOf(in.turnaround));
    const bool standard = isStandardDialogKind(kind);
    // Standard mode keeps no routing entries, so the count is zeroed; network mode keeps the
    // stored count.
    if (standard)
        d.record[Df1Off::RouteCount] = 0;
    const bool inUse = Df1SetupActive(d, kind, in.controlBox);
    setFlag(d.flags, PortFlagMappingInUse, inUse);
    d.setup[Df1MappingOff::SlaveId] = inUse ? byteOf(in.slaveId) : 0;
    putLe16(d.setup, Df1MappingOff::InputElement, inUse ? registerOf(in.inputRegister) : 0);
    putLe16(d.setup, Df1MappingOff::OutputElement, inUse ? registerOf(in.outputRegister) : 0);
}

// ---------------------------------------------------------- DeviceNet Slave

DeviceNetSlavePortData ReadDeviceNetSlavePort(CBytes block, CBytes descriptor)
{
    DeviceNetSlavePortData d;
    copyFrom(d.record, block, PortBlockOff::Record);
    // The 16-bit value at the mapping offset is carried through unchanged; only Open changes it,
    // to 0 for a fresh port.
    d.value = le16(block, PortBlockOff::Mapping);
    copyFrom(d.descriptor, descriptor, 0);
    return d;
}

void WriteDeviceNetSlavePort(Bytes block, Bytes descriptor, const DeviceNetSlavePortData& d)
{
    copyTo(block, PortBlockOff::Record, d.record);
    putLe16(block, PortBlockOff::Mapping, d.value);
    copyTo(descriptor, 0, d.descriptor);
}

DeviceNetSlavePortData OpenDeviceNetSlavePort(const DeviceNetSlavePortData& given)
{
    // A record that holds the DeviceNet slave code opens as stored.
    if (le16(given.record, DnetOff::Protocol) == ProductCode::DeviceNetSlave)
        return given;
    // A fresh port starts from zeroed copies, not from `given`: the defaults fill the record, and
    // the descriptor holds only the protocol code.
    DeviceNetSlavePortData d;
    defaultDeviceNetSlaveParams(d.record);
    d.value = 0;
    putLe16(d.descriptor, DescriptorOff::Protocol, ProductCode::DeviceNetSlave);
    return d;
}

DeviceNetSlaveView ShowDeviceNetSlavePort(const DeviceNetSlavePortData& d)
{
    DeviceNetSlaveView v;
    v.mac = d.record[DnetOff::Mac];
    v.inputSize = le16(d.record, DnetOff::InputSize);
    v.outputSize = le16(d.record, DnetOff::OutputSize);
    const std::uint8_t baud = d.record[DnetOff::Baud];
    // Stored rates 0..2 map onto the enum; any higher value shows 500K.
    v.baud = baud <= 2 ? static_cast<DeviceNetBaud>(baud) : DeviceNetBaud::K500;
    return v;
}

PortDialogCheck ValidateDeviceNetSlave(const DeviceNetSlaveInputs& in)
{
    // Checks the MAC address, then the input size, then the output size; the first failure becomes
    // the refusal.
    if (!DeviceNetRange::Mac.contains(in.mac))
        return refusal("Mac Address must be between %d and %d!", DeviceNetRange::Mac, Information);
    if (!DeviceNetRange::Size.contains(in.inputSize))
        return refusal("Input Size must be between %d and %d!", DeviceNetRange::Size, Information);
    if (!DeviceNetRange::Size.contains(in.outputSize))
        return refusal("Output Size must be between %d and %d!", DeviceNetRange::Size, Information);
    return std::nullopt;
}

void CollectDeviceNetSlave(DeviceNetSlavePortData& d, const DeviceNetSlaveInputs& in)
{
    // Collect only clamps, so unchecked values are stored clamped; for example, a MAC address of
    // 300 stores 255.
    d.record[DnetOff::Mac] = byteOf(in.mac);
    putLe16(d.record, DnetOff::InputSize, wordOf(in.inputSize));
    putLe16(d.record, DnetOff::OutputSize, wordOf(in.outputSize));
    d.record[DnetOff::Baud] = static_cast<std::uint8_t>(in.baud);
}

} // namespace sv
