/*
 * Holds the rules behind the auto-map dialogs: the setup and heading for a standard bridge or an
 * RF network, the device list's columns, sorting and editing, and the conversion of device and
 * module dialog inputs to and from MapDevice and single-item MapModule bytes. The dialogs read
 * their starting values with the InputsOf functions and check edits with the Validate functions,
 * which return the message of the first rule broken or nullopt. They then store the edits with the
 * Collect functions, which clamp every value into its range again before narrowing it. AddDevice
 * and ReplaceDevice re-sort the list and return the new row of the edited device.
 */
#include "automap_rules.h"

#include <algorithm>
#include <numeric>

#include "common/format.h"
#include "project_file.h"
#include "protocols.h"
#include "rf/rf_network.h"

namespace sv {

namespace {

// Every rule failure built here shows under the caption "Error!".
RuleMessage error(std::string text) { return {std::move(text), "Error!"}; }

// `fmt` receives the range's min and max, not the value, so each message states the allowed
// bounds.
RuleCheck outside(const char* fmt, const PortValueRange& r, std::int64_t v)
{
    if (r.contains(v))
        return std::nullopt;
    return error(format(fmt, r.min, r.max));
}

// substr keeps the whole text when it is shorter than `length`.
std::string cut(std::string_view text, std::size_t length) { return std::string(text.substr(0, length)); }

// The sign test comes first so a negative row is not turned into a huge unsigned index by the
// cast.
bool rowExists(std::size_t size, int row) { return row >= 0 && static_cast<std::size_t>(row) < size; }

// The item the dialogs edit, and what they write into a module.
void storeItem(MapModule& m, std::string_view name, bool output, ItemUnit unit, int dataType, std::int32_t file,
               std::int32_t first, std::int32_t bit, std::int32_t count, std::int32_t cos)
{
    // The name is kept one byte shorter than the field's width.
    m.setName(cut(name, MapModuleOff::NameWidth - 1));
    m.setMarker(ModuleMarkerModbus);
    putLe16(m.bytes, MapModuleOff::Word34, 0);
    m.bytes[MapModuleOff::Byte36] = 0;
    m.setItemCount(1);
    // Every byte from the item area to the end of the module is zeroed, so no item of an earlier
    // layout survives; item 0 is then filled and the item count is 1.
    std::fill(m.bytes.begin() + MapModuleOff::Items, m.bytes.end(), std::uint8_t{0});
    MapItem item = m.item(0);
    item.setType(output, unit);
    item.setRegisterType(static_cast<std::uint8_t>(dataType));
    item.setFileNumber(static_cast<std::uint16_t>(file));
    item.setFirst(static_cast<std::uint16_t>(first));
    item.setBitNumber(static_cast<std::uint8_t>(bit));
    item.setCount(static_cast<std::uint16_t>(count));
    item.setFirstOffset(0);
    item.setChangeOfState(static_cast<std::uint16_t>(cos));
}

} // namespace

bool isAutoMapStandardKind(std::uint16_t kind) { return isStandardKind(kind); }

std::string PortHeading(std::string_view portDescription)
{
    return format("Add modules to %s", std::string(portDescription).c_str());
}

std::string ControlNodeHeading(int radioAddress, std::string_view description)
{
    return format("Control Node: Radio %d, %s", radioAddress, std::string(description).c_str());
}

AutoMapSetup StandardAutoMapSetup(std::uint16_t kind, const PortSummary& modulePort)
{
    AutoMapSetup s;
    s.kind = kind;
    s.heading = PortHeading(modulePort.name);
    s.listProtocol = modulePort.protocol;
    s.dataNodes.push_back(DataNode{modulePort.port, modulePort.protocol, modulePort.name});
    return s;
}

std::optional<DataNode> FixedDataNode(const AutoMapSetup& setup)
{
    if (!isAutoMapStandardKind(setup.kind) || setup.dataNodes.empty())
        return std::nullopt;
    return setup.dataNodes.front();
}

std::vector<DataNodeChoice> DataNodeChoices(const RfNetwork& network)
{
    std::vector<DataNodeChoice> out;
    // Bounded by both unitCount and the vector's size, so a count larger than the stored units
    // never reads past the end.
    for (std::size_t i = 0; i < network.unitCount && i < network.units.size(); ++i) {
        const RfUnit& u = network.units[i];
        if (!u.canBeDataNode())
            continue;
        // The network index `i` is kept with each node so a chosen entry can be traced back to its
        // unit.
        out.push_back({i, DataNode{u.summary[SummaryOff::Address], le16(u.summary, SummaryOff::Protocol),
                                   getText(u.summary, SummaryOff::Description, PortBlockOff::DescriptionWidth)}});
    }
    return out;
}

std::string DataNodeEntry(const DataNode& node)
{
    return format("(%d) %s", int{node.address}, node.description.c_str());
}

AutoMapSetup RfAutoMapSetup(const RfNetwork& network, std::size_t controlNode)
{
    AutoMapSetup s;
    s.kind = ProjectKind::RfNetwork;
    // An out-of-range control node leaves the heading empty, but the data nodes are still
    // collected.
    if (controlNode < network.unitCount && controlNode < network.units.size()) {
        const NodeSummary& n = network.units[controlNode].summary;
        s.heading = ControlNodeHeading(n[SummaryOff::Address],
                                       getText(n, SummaryOff::Description, PortBlockOff::DescriptionWidth));
    }
    for (DataNodeChoice& c : DataNodeChoices(network))
        s.dataNodes.push_back(std::move(c.node));
    return s;
}

// --------------------------------------------------------------- device list

DeviceListColumns DeviceListColumnsFor(std::uint16_t kind, std::uint16_t listProtocol)
{
    DeviceListColumns c;
    const bool standard = isAutoMapStandardKind(kind);
    // "Device Id" appears only for a standard kind whose list protocol is Modbus TCP; every RF
    // network shows "Slave Id".
    c.captions = {"Radio Id", standard && listProtocol == ProductCode::ModbusTcp ? "Device Id" : "Slave Id", "Device"};
    // The Radio Id column is shown only for RF networks, since a standard setup has one fixed data
    // node.
    c.radioVisible = !standard;
    return c;
}

std::array<std::string, 3> DeviceRow(const MapDevice& device)
{
    return {std::to_string(device.port()), std::to_string(device.slaveId()), device.name()};
}

DeviceDialogKind DeviceDialogFor(std::uint16_t protocol)
{
    switch (protocol) {
    case ProductCode::ModbusRtu:
    case ProductCode::ModbusAscii:
    case ProductCode::ModbusTcp: return DeviceDialogKind::Modbus;
    case ProductCode::Df1: return DeviceDialogKind::Df1;
    case ProductCode::ProfibusProxy: return DeviceDialogKind::ProfibusProxy;
    default: return DeviceDialogKind::None;
    }
}

// A Profibus proxy device has its own dialog kind but is not editable here.
bool CanEditDevice(std::uint16_t protocol)
{
    const DeviceDialogKind k = DeviceDialogFor(protocol);
    return k == DeviceDialogKind::Modbus || k == DeviceDialogKind::Df1;
}

MapDevice NewMapDevice(const DataNode& node)
{
    MapDevice d;
    d.setName(cut(node.description, DeviceNameLength));
    d.setPort(node.address);
    d.setProtocol(node.protocol);
    // A new device starts at slave id 1, with mapping mode and mapping order 0.
    d.setSlaveId(1);
    d.setMappingMode(0);
    d.setMappingOrder(0);
    return d;
}

// Returns the new row of the device that was at index `follow`, or -1 when `follow` matches no
// index. Example: ports [2, 1] with follow 0 sort to [1, 2], and the result is 1. Devices are
// ordered by port, then by slave id.
int SortDevices(DeviceList& list, int follow)
{
    std::vector<std::size_t> order(list.devices.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Stable, as the bubble sort users know: equal devices keep their order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const MapDevice& x = list.devices[a];
        const MapDevice& y = list.devices[b];
        if (x.port() != y.port())
            return x.port() < y.port();
        return x.slaveId() < y.slaveId();
    });
    std::vector<MapDevice> sorted;
    sorted.reserve(order.size());
    int moved = -1;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (static_cast<int>(order[i]) == follow)
            moved = static_cast<int>(i);
        sorted.push_back(std::move(list.devices[order[i]]));
    }
    list.devices = std::move(sorted);
    return moved;
}

int AddDevice(DeviceList& list, MapDevice device)
{
    // A device without modules, or a list already holding MaxDevices, is refused with -1 and the
    // list is unchanged.
    if (device.modules.empty() || list.devices.size() >= MaxDevices)
        return -1;
    list.devices.push_back(std::move(device));
    return SortDevices(list, static_cast<int>(list.devices.size()) - 1);
}

int ReplaceDevice(DeviceList& list, int row, MapDevice device)
{
    if (!rowExists(list.devices.size(), row))
        return -1;
    // Replacing a row with a device that has no modules deletes that row and returns -1.
    if (device.modules.empty()) {
        DeleteDevice(list, row);
        return -1;
    }
    list.devices[static_cast<std::size_t>(row)] = std::move(device);
    return SortDevices(list, row);
}

bool DeleteDevice(DeviceList& list, int row)
{
    if (!rowExists(list.devices.size(), row))
        return false;
    list.devices.erase(list.devices.begin() + row);
    return true;
}

// ------------------------------------------------------------ device dialogs

PortValueRange SlaveIdRange(std::uint16_t protocol)
{
    return protocol == ProductCode::Df1 ? DeviceRange::Df1SlaveId : DeviceRange::ModbusSlaveId;
}

std::string SlaveIdLabel(std::uint16_t kind, std::uint16_t protocol)
{
    return isAutoMapStandardKind(kind) && protocol == ProductCode::ModbusTcp ? "Device Id:" : "Slave Id:";
}

DeviceInputs DeviceInputsOf(const MapDevice& device)
{
    DeviceInputs in;
    in.name = device.name();
    in.slaveId = device.slaveId();
    // The PLC type is taken from the Df1DevicePlc5 bit of the DF1 word; the bit clear means SLC 5.
    in.plc = (device.df1Word() & Df1DevicePlc5) != 0 ? PlcType::Plc5 : PlcType::Slc5;
    return in;
}

RuleCheck ValidateDevice(const MapDevice& device, const DeviceInputs& in)
{
    // The slave id is checked before the module count, so a bad id is reported first.
    if (RuleCheck c = outside("Slave Id must be between %d and %d!", SlaveIdRange(device.protocol()), in.slaveId))
        return c;
    // A device without modules maps nothing; the list would drop it on the way out.
    if (device.modules.empty())
        return RuleMessage{std::string(NoModuleText), std::string(NoModuleCaption)};
    return std::nullopt;
}

void CollectDevice(MapDevice& device, const DeviceInputs& in)
{
    device.setName(cut(in.name, DeviceNameLength));
    const PortValueRange r = SlaveIdRange(device.protocol());
    // The id is clamped to the protocol's range before it is narrowed to a byte, so an
    // out-of-range input cannot wrap.
    device.setSlaveId(static_cast<std::uint8_t>(std::clamp(in.slaveId, r.min, r.max)));
    if (device.protocol() == ProductCode::Df1) {
        std::uint16_t w = device.df1Word();
        // Only the Df1DevicePlc5 bit changes; the other bits of the DF1 word keep their values.
        w = in.plc == PlcType::Plc5 ? static_cast<std::uint16_t>(w | Df1DevicePlc5)
                                    : static_cast<std::uint16_t>(w & ~Df1DevicePlc5);
        device.setDf1Word(w);
    }
}

bool DeviceChanged(const MapDevice& given, const MapDevice& copy, const DeviceInputs& in)
{
    // Compares what the dialog first showed for `given` with the current inputs, and the edited
    // module list in `copy` with the given one.
    DeviceInputs shown = DeviceInputsOf(given);
    DeviceInputs now = in;
    // The name is cut as CollectDevice would cut it, so over-long typing that stores the same name
    // does not count as a change.
    now.name = cut(now.name, DeviceNameLength);
    // Only a DF1 device shows the PLC type.
    if (given.protocol() != ProductCode::Df1)
        now.plc = shown.plc;
    return copy.modules != given.modules || now != shown;
}

int AddModule(MapDevice& device, const MapModule& module)
{
    // Returns the new module's row, or -1 once the device holds MaxModules.
    if (device.modules.size() >= MaxModules)
        return -1;
    device.modules.push_back(module);
    return static_cast<int>(device.modules.size()) - 1;
}

bool DeleteModule(MapDevice& device, int row)
{
    if (!rowExists(device.modules.size(), row))
        return false;
    device.modules.erase(device.modules.begin() + row);
    return true;
}

// ----------------------------------------------------------- module dialogs

std::vector<ChoiceItem> ModbusRegisterTypes(bool output)
{
    // The numbers are the register types stored in the item; an output offers only Coil and
    // Holding Register.
    if (output)
        return {{"Coil", 0}, {"Holding Register", 4}};
    return {{"Coil", 0}, {"Input Status", 1}, {"Input Register", 3}, {"Holding Register", 4}};
}

ModbusDataType ModbusTypeForDirection(bool output, ModbusDataType type)
{
    // Example: an output with Input Status or Input Register becomes Holding Register; an input
    // keeps either type. Any value other than these three also becomes Holding Register.
    switch (type) {
    case ModbusDataType::Coil: return type;
    case ModbusDataType::InputStatus:
    case ModbusDataType::InputRegister: return output ? ModbusDataType::HoldingRegister : type;
    default: return ModbusDataType::HoldingRegister;
    }
}

ModuleFields ModbusModuleFields(std::uint16_t kind, bool output, ModbusDataType type)
{
    // Bit counts run from 1 to 1600 and register counts from 1 to 100.
    static constexpr PortValueRange Bits{1, 1600, 4};
    static constexpr PortValueRange Registers{1, 100, 3};
    ModuleFields f;
    f.number = ModuleRange::Register;
    switch (ModbusTypeForDirection(output, type)) {
    case ModbusDataType::Coil:
        f.numberLabel = "Coil Number:";
        f.countLabel = "Number Of Coils:";
        f.count = Bits;
        break;
    // Reached only for inputs, since ModbusTypeForDirection turns Input Status into Holding
    // Register for an output.
    case ModbusDataType::InputStatus:
        f.numberLabel = "Input Number:";
        f.countLabel = "Number Of Inputs:";
        f.count = Bits;
        break;
    default:
        f.numberLabel = "Register Number:";
        f.countLabel = "Number Of Registers:";
        f.count = Registers;
        // Registers read from a device of a standard bridge are copied at every poll.
        f.cosShown = output || !isAutoMapStandardKind(kind);
        break;
    }
    return f;
}

ModuleFields Df1ModuleFields(std::uint16_t kind, bool output, Df1FileType type)
{
    ModuleFields f;
    if (type == Df1FileType::Bit) {
        f.numberLabel = "Bit Number:";
        f.countLabel = "Number Of Bits:";
        // Bit numbers run from 0 to 4095 and element numbers from 0 to 65535; counts are limited
        // as in the Modbus fields.
        f.number = {0, 4095, 4};
        f.count = {1, 1600, 4};
        f.cosShown = false;
    } else {
        f.numberLabel = "Element Number:";
        f.countLabel = "Number Of Elements:";
        f.number = {0, 65535, 5};
        f.count = {1, 100, 3};
        f.cosShown = output || !isAutoMapStandardKind(kind);
    }
    return f;
}

std::string_view Df1FileTypeText(Df1FileType type)
{
    return type == Df1FileType::Bit ? "Bit (Bf/b)" : "Integer (Nf:e)";
}

MapModule NewMapModule() { return MapModule{}; }

ModuleSummary SummarizeModule(const MapModule& module, bool df1)
{
    // A module without items summarizes to empty texts.
    if (module.itemCount() == 0)
        return {};
    // Example: first 40, count 10 gives "40-49"; a count of 1 gives "40" alone.
    auto span = [](std::int32_t first, std::int32_t count) {
        return count > 1 ? std::to_string(first) + "-" + std::to_string(first + count - 1) : std::to_string(first);
    };
    if (df1) {
        const Df1ModuleInputs in = Df1ModuleInputsOf(module);
        const bool bit = in.type == Df1FileType::Bit;
        // Example: a DF1 bit item in file 3 at 5 with count 1 reads "B3/5"; an integer item in
        // file 7 at 0 with count 4 reads "N7:0-3".
        return {in.output ? "Output" : "Input",
                (bit ? "B" : "N") + std::to_string(in.file) + (bit ? "/" : ":") + span(in.number, in.count)};
    }
    const ModbusModuleInputs in = ModbusModuleInputsOf(module);
    std::string type;
    // The type text is found by matching the stored register type against the list for the item's
    // direction; with no match it stays empty.
    for (const ChoiceItem& c : ModbusRegisterTypes(in.output))
        if (c.value == static_cast<int>(in.type))
            type = c.text;
    return {in.output ? "Output" : "Input", type + " " + span(in.number, in.count)};
}

ModbusModuleInputs ModbusModuleInputsOf(const MapModule& module)
{
    ModbusModuleInputs in;
    // An empty module gives the default inputs with NewModuleName, as shown for a new module.
    if (module.itemCount() == 0) {
        in.name = NewModuleName;
        return in;
    }
    const MapItem item = module.item(0);
    in.name = module.name();
    in.output = item.isOutput();
    const int t = item.registerType();
    // A register type other than 0, 1, 3 or 4 is read as Holding Register, and the type is then
    // fitted to the item's direction.
    const bool known = t == 0 || t == 1 || t == 3 || t == 4;
    in.type = ModbusTypeForDirection(in.output, known ? static_cast<ModbusDataType>(t)
                                                      : ModbusDataType::HoldingRegister);
    in.number = item.first();
    in.bit = item.bitNumber();
    in.count = item.count();
    in.cos = item.changeOfState();
    return in;
}

RuleCheck ValidateModbusModule(std::uint16_t kind, const ModbusModuleInputs& in)
{
    const ModuleFields f = ModbusModuleFields(kind, in.output, in.type);
    // Checks run in order (number, count, last register, change of state), and only the first
    // failure is reported.
    if (RuleCheck c = outside("Register Number must be between %d and %d!", f.number, in.number))
        return c;
    if (RuleCheck c = outside("Number of Registers be between %d and %d!", f.count, in.count))
        return c;
    // Computed in 64 bits so the sum cannot overflow; the last register number first + count − 1
    // must not pass the number field's maximum.
    if (std::int64_t{in.number} + in.count - 1 > f.number.max)
        return error(format("Last Register can not be greater than %d!", f.number.max));
    // A value the item cannot hold would be stored wrapped.
    if (f.cosShown)
        return outside("Change Of State Value must be between %d and %d!", ModuleRange::ChangeOfState, in.cos);
    return std::nullopt;
}

void CollectModbusModule(MapModule& module, std::uint16_t kind, const ModbusModuleInputs& in)
{
    // The type is fitted to the direction before it is stored, so the stored type always matches
    // the item's direction; register types are stored as words, coils and inputs as bits.
    const ModbusDataType type = ModbusTypeForDirection(in.output, in.type);
    const ModuleFields f = ModbusModuleFields(kind, in.output, type);
    const bool words = type == ModbusDataType::InputRegister || type == ModbusDataType::HoldingRegister;
    // A Modbus item has file number 0, and a hidden change-of-state value is stored as 1.
    storeItem(module, in.name, in.output, words ? ItemUnit::Words : ItemUnit::Bits,
              static_cast<int>(type), 0, std::clamp(in.number, f.number.min, f.number.max),
              std::clamp(in.bit, 0, 255), std::clamp(in.count, f.count.min, f.count.max),
              f.cosShown ? std::clamp(in.cos, ModuleRange::ChangeOfState.min, ModuleRange::ChangeOfState.max) : 1);
}

Df1ModuleInputs Df1ModuleInputsOf(const MapModule& module)
{
    Df1ModuleInputs in;
    if (module.itemCount() == 0) {
        in.name = NewModuleName;
        return in;
    }
    const MapItem item = module.item(0);
    in.name = module.name();
    in.output = item.isOutput();
    // Register type 1 is read as a bit file; every other value is read as an integer file.
    in.type = item.registerType() == 1 ? Df1FileType::Bit : Df1FileType::Integer;
    in.file = item.fileNumber();
    in.number = item.first();
    in.count = item.count();
    in.cos = item.changeOfState();
    return in;
}

RuleCheck ValidateDf1Module(std::uint16_t kind, const Df1ModuleInputs& in)
{
    const ModuleFields f = Df1ModuleFields(kind, in.output, in.type);
    // The file number is checked first, against the same range for bit and integer files.
    if (RuleCheck c = outside("File Number must be between %d and %d!", ModuleRange::File, in.file))
        return c;
    if (RuleCheck c = outside("Element Number must be between %d and %d!", f.number, in.number))
        return c;
    if (RuleCheck c = outside("Number of Elements be between %d and %d!", f.count, in.count))
        return c;
    // Example: a bit number of 4090 with a count of 10 ends at 4099, above 4095, so it is refused.
    if (std::int64_t{in.number} + in.count - 1 > f.number.max)
        return error(format("Last Element can not be greater than %d!", f.number.max));
    if (f.cosShown)
        return outside("Change Of State Value must be between %d and %d!", ModuleRange::ChangeOfState, in.cos);
    return std::nullopt;
}

void CollectDf1Module(MapModule& module, std::uint16_t kind, const Df1ModuleInputs& in)
{
    const ModuleFields f = Df1ModuleFields(kind, in.output, in.type);
    const bool integer = in.type == Df1FileType::Integer;
    // A DF1 item always stores bit number 0, and the file type's enum value is its register type.
    storeItem(module, in.name, in.output, integer ? ItemUnit::Words : ItemUnit::Bits,
              static_cast<int>(in.type), std::clamp(in.file, ModuleRange::File.min, ModuleRange::File.max),
              std::clamp(in.number, f.number.min, f.number.max), 0, std::clamp(in.count, f.count.min, f.count.max),
              f.cosShown ? std::clamp(in.cos, ModuleRange::ChangeOfState.min, ModuleRange::ChangeOfState.max) : 1);
}

// ------------------------------------------- register count of a slave pair

RuleCheck ValidatePairRegisterCount(std::int32_t count)
{
    // The range is PairRegisterRange, and the message states its bounds.
    return outside("Number of Modbus Registers must be between %d and %d!", PairRegisterRange, count);
}

} // namespace sv
