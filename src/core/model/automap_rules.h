#pragma once
// What the device and module dialogs of the data map decide without a widget:
// the device list (columns, rows, order, adding, replacing and deleting
// devices), the device dialogs (slave id range and label, PLC type) and the
// Modbus and DF1 module dialogs (register types by direction, labels, ranges,
// the checks on Ok in their fixed order, the record written back), and the
// register count of a Modbus Slave + Modbus TCP Server pair.
//
// The same dialogs serve the standard bridge (ProjectKind 0x4703..0x4705, the
// devices of one port) and the RF network (0x4701, the devices of the data
// nodes a control node reaches); the kind picks the variant. Devices and
// modules are values: copying one copies its modules, so a dialog works on a
// copy and the caller keeps or drops it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device_list.h"
#include "port_dialog_rules.h"
#include "routing_rules.h"
#include "standard_image.h"

namespace sv {

class RfNetwork;

// The dialogs' own texts.
inline constexpr std::string_view AutoMapCaption = "Select Data Nodes";
inline constexpr std::string_view ModbusDeviceCaption = "Add Modules to Device";
inline constexpr std::string_view Df1DeviceCaption = "Add Modules to DF1 Device";
inline constexpr std::string_view ModbusModuleCaption = "Configure Modbus Module";
inline constexpr std::string_view Df1ModuleCaption = "Configure DF1 Module";
inline constexpr std::string_view DeleteEntryQuestion = "Are you sure you want to delete this entry?";
inline constexpr std::string_view DeleteEntryCaption = "Delete Entry?";
inline constexpr std::string_view NewModuleName = "New Module";
inline constexpr std::string_view DeviceSelectCaption = "Select Data Node";
inline constexpr std::string_view DeviceSelectLabel = "Select Data Node:";
inline constexpr std::string_view NoDataNodesText = "There are no data nodes defined.";
inline constexpr std::string_view AddDataNodeText = "Please add a Data Node if you wish to use Data Mapping";
// Said when a device dialog ends with Ok but the device has no module to map.
inline constexpr std::string_view NoModuleText = "A device needs at least one module.";
inline constexpr std::string_view NoModuleCaption = "Information";
// Hints of Add Device and Add Module once their list is full.
inline constexpr std::string_view DeviceListFullHint = "The list holds 32 devices, the most it can take.";
inline constexpr std::string_view ModuleListFullHint = "The device holds 64 modules, the most it can take.";

inline constexpr std::size_t DeviceNameLength = 31;
// A new module name takes 15 characters; a stored longer name (up to 31) is kept as it is.
inline constexpr std::size_t ModuleNameLength = 15;

// True for the standard models; every other kind is served as the RF network.
bool isAutoMapStandardKind(std::uint16_t kind);

// A place whose devices can be added: a data node of the RF network, or the
// module-side port of a standard bridge.
struct DataNode {
    std::uint8_t address = 0; // radio address; the port index (0, 1) on a standard bridge
    std::uint16_t protocol = 0;
    std::string description;  // a new device's name
    bool operator==(const DataNode&) const = default;
};

// What the device list dialog needs besides the list.
struct AutoMapSetup {
    std::uint16_t kind = 0;
    std::string heading;            // "Add modules to %s" or "Control Node: Radio %d, %s"
    std::uint16_t listProtocol = 0; // a standard port's protocol; 1159 captions the id column "Device Id"
    // Where Add Device puts a new device. A standard bridge has its port alone;
    // the RF network chooses among its data nodes when a device is added.
    std::vector<DataNode> dataNodes;
};

// The setup of a standard bridge for the port whose devices are mapped.
AutoMapSetup StandardAutoMapSetup(std::uint16_t kind, const PortSummary& modulePort);
std::string PortHeading(std::string_view portDescription);
// The data node of Add Device when nobody chooses one: the port itself on a
// standard bridge; nothing for the RF network, where the user picks a data node.
std::optional<DataNode> FixedDataNode(const AutoMapSetup& setup);
std::string ControlNodeHeading(int radioAddress, std::string_view description);

// A data node of the RF network and the unit it is.
struct DataNodeChoice {
    std::size_t unit = 0;
    DataNode node;
    bool operator==(const DataNodeChoice&) const = default;
};
// The units 0..unit count - 1 that can be data nodes (RfUnit::canBeDataNode),
// with address, code and description of their NodeSummary.
std::vector<DataNodeChoice> DataNodeChoices(const RfNetwork& network);
// "(%d) %s": the entry of a data node in "Select Data Node".
std::string DataNodeEntry(const DataNode& node);
// The setup of control node `controlNode`'s list: heading "Control Node: Radio %d, %s"
// from its NodeSummary, and the network's data nodes.
AutoMapSetup RfAutoMapSetup(const RfNetwork& network, std::size_t controlNode);

// --------------------------------------------------------------- device list

struct DeviceListColumns {
    std::array<std::string, 3> captions; // "Radio Id", "Slave Id" or "Device Id", "Device"
    bool radioVisible = true;            // the standard models give the radio column no width
};
DeviceListColumns DeviceListColumnsFor(std::uint16_t kind, std::uint16_t listProtocol);
// Radio address, slave id, name.
std::array<std::string, 3> DeviceRow(const MapDevice& device);

// Which dialog edits a device of a protocol code.
enum class DeviceDialogKind { None, Modbus, Df1, ProfibusProxy };
DeviceDialogKind DeviceDialogFor(std::uint16_t protocol);
// Modbus RTU/ASCII, DF1 and Modbus TCP devices are edited; a Profibus proxy device is not.
bool CanEditDevice(std::uint16_t protocol);

// A device for a node: its name (at most 31 characters), address and code,
// slave id 1, mapping mode 0, order 0, no modules.
MapDevice NewMapDevice(const DataNode& node);

// Order by radio address, then slave id, both ascending; equal devices keep
// their order. Returns where the device at `follow` went (-1 stays -1).
int SortDevices(DeviceList& list, int follow);
// A new device joins the list only with a module and while there is room.
// Returns its row after sorting, or -1 when it was dropped.
int AddDevice(DeviceList& list, MapDevice device);
// The edited copy replaces the device at `row`; a device left without modules
// leaves the list. Returns the copy's row after sorting, or -1.
int ReplaceDevice(DeviceList& list, int row, MapDevice device);
// Removes the device at `row` and closes the gap; false for a row that is not there.
bool DeleteDevice(DeviceList& list, int row);

// ------------------------------------------------------------ device dialogs

namespace DeviceRange {
inline constexpr PortValueRange ModbusSlaveId{1, 250, 3};
inline constexpr PortValueRange Df1SlaveId{0, 255, 3};
} // namespace DeviceRange

// MapDevice word 36 of a DF1 device: bit 5 set for a PLC-5, clear for an SLC 5.
inline constexpr std::uint16_t Df1DevicePlc5 = 0x0020;
enum class PlcType : int { Slc5 = 0, Plc5 = 1 };

PortValueRange SlaveIdRange(std::uint16_t protocol);
// "Slave Id:", or "Device Id:" for a Modbus TCP device of a standard bridge.
std::string SlaveIdLabel(std::uint16_t kind, std::uint16_t protocol);

struct DeviceInputs {
    std::string name;
    std::int32_t slaveId = 1;
    PlcType plc = PlcType::Slc5;
    bool operator==(const DeviceInputs&) const = default;
};
DeviceInputs DeviceInputsOf(const MapDevice& device);
// The slave id's range, then at least one module (NoModuleText): Ok keeps the dialog open.
RuleCheck ValidateDevice(const MapDevice& device, const DeviceInputs& in);
// Name (at most 31 characters), slave id and, for a DF1 device, the PLC type.
void CollectDevice(MapDevice& device, const DeviceInputs& in);
// The device as the dialog holds it (its modules and the controls) differs from the given one.
bool DeviceChanged(const MapDevice& given, const MapDevice& copy, const DeviceInputs& in);

// A module joins while the device has fewer than 64; its row, or -1.
int AddModule(MapDevice& device, const MapModule& module);
bool DeleteModule(MapDevice& device, int row);

// ----------------------------------------------------------- module dialogs

// The data type of a Modbus item: the register type digit.
enum class ModbusDataType : int { Coil = 0, InputStatus = 1, InputRegister = 3, HoldingRegister = 4 };
// The file type of a DF1 item.
enum class Df1FileType : int { Integer = 0, Bit = 1 };

struct ChoiceItem {
    std::string text;
    int value = 0;
    bool operator==(const ChoiceItem&) const = default;
};
// "Coil", "Input Status", "Input Register", "Holding Register" for inputs;
// "Coil", "Holding Register" for outputs.
std::vector<ChoiceItem> ModbusRegisterTypes(bool output);
// Outputs know only coils and holding registers: any other type becomes a holding register.
ModbusDataType ModbusTypeForDirection(bool output, ModbusDataType type);

// What the number, count and change-of-state controls show for a choice.
struct ModuleFields {
    std::string numberLabel, countLabel;
    PortValueRange number, count;
    bool cosShown = false;
    bool operator==(const ModuleFields&) const = default;
};

namespace ModuleRange {
inline constexpr PortValueRange Register{1, 9999, 4};
inline constexpr PortValueRange BitNumber{0, 15, 2};
inline constexpr PortValueRange ChangeOfState{1, 30000, 5};
inline constexpr PortValueRange File{0, 65535, 5};
} // namespace ModuleRange

ModuleFields ModbusModuleFields(std::uint16_t kind, bool output, ModbusDataType type);
ModuleFields Df1ModuleFields(std::uint16_t kind, bool output, Df1FileType type);
// "Integer (Nf:e)" or "Bit (Bf/b)".
std::string_view Df1FileTypeText(Df1FileType type);

// An empty record for Add Module; the dialogs show it as a new module.
MapModule NewMapModule();

struct ModbusModuleInputs {
    std::string name;
    bool output = false;
    ModbusDataType type = ModbusDataType::HoldingRegister;
    std::int32_t number = 1, bit = 0, count = 1, cos = 1;
    bool operator==(const ModbusModuleInputs&) const = default;
};
// A record without items shows as "New Module", Input, register 1, count 1,
// "Holding Register". A stored type outside the direction's list shows as the
// type the direction allows.
ModbusModuleInputs ModbusModuleInputsOf(const MapModule& module);
RuleCheck ValidateModbusModule(std::uint16_t kind, const ModbusModuleInputs& in);
// One item, marker 0xFFF7, the name and the item's fields; a hidden change of state stores 1.
void CollectModbusModule(MapModule& module, std::uint16_t kind, const ModbusModuleInputs& in);

struct Df1ModuleInputs {
    std::string name;
    bool output = false;
    Df1FileType type = Df1FileType::Integer;
    std::int32_t file = 0, number = 0, count = 1, cos = 1;
    bool operator==(const Df1ModuleInputs&) const = default;
};
Df1ModuleInputs Df1ModuleInputsOf(const MapModule& module);
RuleCheck ValidateDf1Module(std::uint16_t kind, const Df1ModuleInputs& in);
void CollectDf1Module(MapModule& module, std::uint16_t kind, const Df1ModuleInputs& in);

// What the device dialog's module list shows beside a module's name: its
// direction ("Input", "Output") and what it maps ("Holding Register 1-10",
// "Coil 17", "N7:0-9", "B3/4-19"). A module without items shows nothing.
struct ModuleSummary {
    std::string direction;
    std::string range;
    bool operator==(const ModuleSummary&) const = default;
};
ModuleSummary SummarizeModule(const MapModule& module, bool df1);

// ------------------------------------------- register count of a slave pair

inline constexpr PortValueRange PairRegisterRange{0, 400, 3};
inline constexpr std::string_view PairRegisterCaption = "Enter Input/Output Registers";
RuleCheck ValidatePairRegisterCount(std::int32_t count);

} // namespace sv
