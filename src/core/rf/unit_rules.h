#pragma once
// What the "Configure Radio Unit" dialog decides without a widget: the
// protocols it offers, the radio it shows, what each port dialog is given and
// what its OK changes in the unit, and the defaults a unit gets for a newly
// chosen protocol or radio. The current protocol of a station block is
// ProtocolListIndex (the station block has the port block layout).

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/modbus_rules.h"
#include "model/port_dialog_rules.h"
#include "model/protocols.h"
#include "profibus/profibus_port_rules.h"
#include "rf/rf_editing.h"

namespace sv {

// The entries of ProtocolBox, in list order; any unit, base or remote, may run each.
inline constexpr std::array<ProtocolIndex, 8> UnitProtocols{
    ProtocolIndex::None,          ProtocolIndex::DeviceNetSlave,  ProtocolIndex::ModbusMaster,
    ProtocolIndex::ModbusSlave,   ProtocolIndex::ModbusTcpClient, ProtocolIndex::ModbusTcpServer,
    ProtocolIndex::ProfibusSlave, ProtocolIndex::ProfibusProxy};

// The row of `index` in ProtocolBox; -1 when it is not listed (a DF1 unit from a file).
int unitProtocolRow(ProtocolIndex index);

// The radio the unit gets: the base's radio kind decides for every unit.
ProtocolIndex unitRadioIndex(std::uint16_t baseRadioKind);
// 1056 for the WIT2410 index, 1057 for the AC5124C index, else 0.
std::uint16_t radioKindOf(ProtocolIndex radio);
// What RadioEdit shows: "AC5124C Base Station", "Radio Remote Station", ...
std::string unitRadioText(std::uint16_t baseRadioKind, const UnitHeaderBlock& header);

inline std::uint8_t unitRole(const UnitHeaderBlock& h) { return h[UnitHeaderOff::Radio + RadioOff::Role]; }
inline std::uint8_t unitRadioAddress(const UnitHeaderBlock& h) { return h[UnitHeaderOff::Radio + RadioOff::Address]; }

// Whether the station block's code is already the chosen protocol's (then
// its parameters are kept). Indexes the list does not offer always match.
bool protocolMatchesCode(ProtocolIndex index, std::uint16_t code);

inline constexpr const char* ConfigureRadioUnitCaption = "Configure Radio Unit";

// The dialog opened by the protocol's Configure button.
enum class UnitPortDialog { None, Df1, DeviceNetSlave, Modbus, ModbusTcp, ProfibusProxy, ProfibusSlave };
UnitPortDialog unitPortDialog(ProtocolIndex index);

// What a port dialog is given from the unit, and what its OK writes into the
// unit: its parts of the station block (and the descriptor where the dialog
// owns it), the station's protocol code := the port block's, and the
// ControlNodeFlag the protocol implies.
Df1PortData unitDf1Port(const RfUnitInput& unit);
void takeDf1Port(RfUnitInput& unit, const Df1PortData& port);
ModbusPortData unitModbusPort(const RfUnitInput& unit);
void takeModbusPort(RfUnitInput& unit, const ModbusPortData& port);
// The client flag follows the chosen entry (8 client, 9 server) before the dialog sees the port.
ModbusTcpPortData unitModbusTcpPort(const RfUnitInput& unit, ProtocolIndex index);
void takeModbusTcpPort(RfUnitInput& unit, const ModbusTcpPortData& port);
DeviceNetSlavePortData unitDeviceNetSlavePort(const RfUnitInput& unit);
void takeDeviceNetSlavePort(RfUnitInput& unit, const DeviceNetSlavePortData& port);
// The Profibus dialogs carry the unit's NodeOptionWord as the word-mode flag word.
ProfibusSlavePortData unitProfibusSlavePort(const RfUnitInput& unit);
void takeProfibusSlavePort(RfUnitInput& unit, const ProfibusSlavePortData& port);
// The selection is a copy of the unit's proxy modules, or a new device for the
// proxy's address and the unit's radio address. OK: the selection becomes the
// unit's proxy modules when it has a module, else the unit has none.
ProfibusProxyPortData unitProfibusProxyPort(const RfUnitInput& unit);
void takeProfibusProxyPort(RfUnitInput& unit, const ProfibusProxyPortData& port);

// Step 1 of applying the choices: a protocol that does not match the station
// block's code replaces the station block, descriptor and option word with its
// defaults (by the unit's role); a proxy's modules follow the unit's radio address.
void applyProtocolDefaults(RfUnitInput& unit, ProtocolIndex index);
// Step 2: a header of another radio kind becomes a fresh remote (lowest free
// address of `addressMap`) in a network with a base radio, else a fresh base.
void applyRadioDefaults(UnitHeaderBlock& header, ProtocolIndex radio, std::uint16_t baseRadioKind,
                        const std::bitset<256>& addressMap);
// Step 3: at most 31 characters and the terminating NUL.
void setStationDescription(StationBlock& station, std::string_view text);

// What OK and the close question apply to the dialog's copies, in order.
struct UnitChoices {
    ProtocolIndex protocol = ProtocolIndex::None;
    ProtocolIndex radio = ProtocolIndex::Wit2410Radio;
    std::uint16_t baseRadioKind = 0;
    std::string description;
};
void ApplyUnitChoices(RfUnitInput& unit, const UnitChoices& choices, const std::bitset<256>& addressMap);

// Whether the close question is asked: any of the five items differs.
bool unitChanged(const RfUnitInput& given, const RfUnitInput& now);

} // namespace sv
