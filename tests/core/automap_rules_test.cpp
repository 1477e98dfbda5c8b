// The rules of the data map's device and module dialogs: the device list
// (columns, order, adding, replacing, deleting), the device checks and the
// record they write, and the Modbus and DF1 module dialogs with their labels,
// ranges, checks in order and the 86-byte record they write.

#include <gtest/gtest.h>

#include "model/automap_rules.h"
#include "model/project_file.h"
#include "model/protocols.h"

namespace sv {
namespace {

// Short names for the three project kinds, which most of the rules below switch on.
constexpr std::uint16_t DE = ProjectKind::StandardDE;
constexpr std::uint16_t EP = ProjectKind::StandardEP;
constexpr std::uint16_t RF = ProjectKind::RfNetwork;

// A named module with one item, enough for AddDevice and ValidateDevice to count the device as
// having a module.
MapModule moduleNamed(const std::string& name)
{
    MapModule m;
    m.setName(name);
    m.setItemCount(1);
    return m;
}

// A device on the given port (the Radio Id column) with the given slave ID and modules M0..Mn-1,
// named "Dev", Modbus RTU unless a code is given.
MapDevice device(int port, int slave, int modules = 1, std::uint16_t code = ProductCode::ModbusRtu)
{
    MapDevice d = NewMapDevice({static_cast<std::uint8_t>(port), code, "Dev"});
    d.setSlaveId(static_cast<std::uint8_t>(slave));
    for (int i = 0; i < modules; ++i)
        d.modules.push_back(moduleNamed("M" + std::to_string(i)));
    return d;
}

// The (port, slave ID) pairs in list order, so order checks can be written as one literal.
std::vector<std::pair<int, int>> keys(const DeviceList& l)
{
    std::vector<std::pair<int, int>> out;
    for (const MapDevice& d : l.devices)
        out.emplace_back(d.port(), d.slaveId());
    return out;
}

using Keys = std::vector<std::pair<int, int>>;

// ------------------------------------------------------------------ list

TEST(AutoMapList, StandardSetupNamesThePortAndAddsToItAlone)
{
    // The fixed data node copies the port's number, protocol and name. The heading uses the name.
    const PortSummary port{1, 1, ProductCode::ModbusTcp, "Modbus TCP Client"};
    const AutoMapSetup s = StandardAutoMapSetup(EP, port);
    EXPECT_EQ(s.heading, "Add modules to Modbus TCP Client");
    EXPECT_EQ(s.listProtocol, ProductCode::ModbusTcp);
    ASSERT_EQ(FixedDataNode(s), (DataNode{1, ProductCode::ModbusTcp, "Modbus TCP Client"}));

    // The RF network picks its data node in a dialog: there is no fixed one.
    AutoMapSetup rf = s;
    rf.kind = RF;
    EXPECT_FALSE(FixedDataNode(rf).has_value());
    EXPECT_EQ(ControlNodeHeading(7, "Plant"), "Control Node: Radio 7, Plant");
}

TEST(AutoMapList, ColumnsByKindAndProtocol)
{
    struct Case {
        std::uint16_t kind, protocol;
        const char* idCaption;
        bool radioVisible;
    };
    // The first and third captions are the same in every case. The second reads Device Id only for
    // EP with Modbus TCP, and the radio column shows only for the RF network.
    for (const Case& c : {Case{DE, ProductCode::ModbusRtu, "Slave Id", false},
                          Case{DE, ProductCode::Df1, "Slave Id", false},
                          Case{EP, ProductCode::ModbusTcp, "Device Id", false},
                          Case{RF, ProductCode::ModbusTcp, "Slave Id", true}}) {
        const DeviceListColumns cols = DeviceListColumnsFor(c.kind, c.protocol);
        EXPECT_EQ(cols.captions[0], "Radio Id");
        EXPECT_EQ(cols.captions[1], c.idCaption) << c.kind << " " << c.protocol;
        EXPECT_EQ(cols.captions[2], "Device");
        EXPECT_EQ(cols.radioVisible, c.radioVisible) << c.kind;
    }
    MapDevice d = device(1, 17);
    d.setName("Pump House");
    // A row is the port, the slave ID and the name, as text.
    EXPECT_EQ(DeviceRow(d), (std::array<std::string, 3>{"1", "17", "Pump House"}));
}

TEST(AutoMapList, NewDeviceTakesTheNodeAndStartsAtSlaveOne)
{
    // A 40-character node name is cut to 31. The new device starts at slave ID 1 with both mapping
    // fields at 0 and no modules.
    const MapDevice d = NewMapDevice({1, ProductCode::Df1, std::string(40, 'x')});
    EXPECT_EQ(d.name(), std::string(31, 'x'));
    EXPECT_EQ(d.port(), 1);
    EXPECT_EQ(d.protocol(), ProductCode::Df1);
    EXPECT_EQ(d.slaveId(), 1);
    EXPECT_EQ(d.mappingMode(), 0);
    EXPECT_EQ(d.mappingOrder(), 0);
    EXPECT_TRUE(d.modules.empty());
}

TEST(AutoMapList, EditableProtocolsAndTheirDialogs)
{
    EXPECT_EQ(DeviceDialogFor(ProductCode::ModbusRtu), DeviceDialogKind::Modbus);
    EXPECT_EQ(DeviceDialogFor(ProductCode::ModbusAscii), DeviceDialogKind::Modbus);
    EXPECT_EQ(DeviceDialogFor(ProductCode::ModbusTcp), DeviceDialogKind::Modbus);
    EXPECT_EQ(DeviceDialogFor(ProductCode::Df1), DeviceDialogKind::Df1);
    // Profibus Proxy has a dialog kind of its own, but CanEditDevice below still refuses it.
    EXPECT_EQ(DeviceDialogFor(ProductCode::ProfibusProxy), DeviceDialogKind::ProfibusProxy);
    EXPECT_EQ(DeviceDialogFor(ProductCode::DeviceNetSlave), DeviceDialogKind::None);
    for (std::uint16_t code :
         {ProductCode::ModbusRtu, ProductCode::ModbusAscii, ProductCode::Df1, ProductCode::ModbusTcp})
        EXPECT_TRUE(CanEditDevice(code)) << code;
    // Code 0 is included to show that an unknown protocol is not editable.
    for (std::uint16_t code : {ProductCode::ProfibusProxy, ProductCode::ProfibusSlave, ProductCode::DeviceNetSlave,
                               std::uint16_t{0}})
        EXPECT_FALSE(CanEditDevice(code)) << code;
}

TEST(AutoMapList, SortsByRadioThenSlaveIdAndFollowsTheDevice)
{
    DeviceList l;
    // Two devices share the key (2, 9); their names show whether the sort keeps their order.
    l.devices = {device(5, 3), device(2, 9), device(5, 1), device(2, 9)};
    l.devices[1].setName("first"); // equal keys keep their order
    l.devices[3].setName("second");
    // The return value is where the device that was at index 2, (5, 1), ends up after sorting:
    // index 2. An index of -1 comes back as -1.
    EXPECT_EQ(SortDevices(l, 2), 2); // (5, 1)
    EXPECT_EQ(keys(l), (Keys{{2, 9}, {2, 9}, {5, 1}, {5, 3}}));
    EXPECT_EQ(l.devices[0].name(), "first");
    EXPECT_EQ(l.devices[1].name(), "second");
    EXPECT_EQ(SortDevices(l, -1), -1);
}

TEST(AutoMapList, AddKeepsOnlyDevicesWithModulesWhileThereIsRoom)
{
    DeviceList l;
    // AddDevice returns the new device's index after sorting, so (5, 1), added second, comes back
    // as 0.
    EXPECT_EQ(AddDevice(l, device(5, 3)), 0);
    EXPECT_EQ(AddDevice(l, device(5, 1)), 0); // (5, 1) is listed before (5, 3)
    EXPECT_EQ(keys(l), (Keys{{5, 1}, {5, 3}}));

    // A device with zero modules is refused with -1 and the list is unchanged.
    EXPECT_EQ(AddDevice(l, device(5, 2, 0)), -1); // closed with Ok but no module added
    EXPECT_EQ(keys(l), (Keys{{5, 1}, {5, 3}}));

    // Fills the list to MaxDevices with duplicates of (6, 1); duplicate keys are accepted. The
    // next add is refused, whatever its key.
    while (l.devices.size() < MaxDevices)
        AddDevice(l, device(6, 1));
    EXPECT_EQ(AddDevice(l, device(0, 1)), -1);
    EXPECT_EQ(l.devices.size(), MaxDevices);
}

TEST(AutoMapList, ReplaceMovesTheDeviceOrDropsItWithoutModules)
{
    DeviceList l;
    l.devices = {device(0, 1), device(0, 4), device(0, 8)};
    const DeviceList before = l;

    // A copy edited apart from the list: the list changes only when the copy is put back.
    MapDevice edited = l.devices[0];
    edited.setSlaveId(9);
    edited.modules[0].setName("changed");
    EXPECT_EQ(l, before);

    // The replaced device is re-sorted: (0, 9) moves from index 0 to the end, and 2 is returned.
    // Its edited module comes with it.
    EXPECT_EQ(ReplaceDevice(l, 0, edited), 2);
    EXPECT_EQ(keys(l), (Keys{{0, 4}, {0, 8}, {0, 9}}));
    EXPECT_EQ(l.devices[2].modules[0].name(), "changed");

    // Replacing with a device that has no modules removes the entry at index 1 and returns -1.
    EXPECT_EQ(ReplaceDevice(l, 1, device(0, 8, 0)), -1);
    EXPECT_EQ(keys(l), (Keys{{0, 4}, {0, 9}}));

    // An index past the end makes no change and returns -1. DeleteDevice refuses index 2 of a
    // two-device list and -1.
    EXPECT_EQ(ReplaceDevice(l, 7, device(0, 1)), -1);
    EXPECT_FALSE(DeleteDevice(l, 2));
    EXPECT_FALSE(DeleteDevice(l, -1));
    EXPECT_TRUE(DeleteDevice(l, 0));
    EXPECT_EQ(keys(l), (Keys{{0, 9}}));
}

// --------------------------------------------------------------- devices

TEST(AutoMapDevice, SlaveIdRangeAndLabelByProtocol)
{
    struct Case {
        std::uint16_t kind, protocol;
        int bad;
        const char* label;
        const char* message;
    };
    // Modbus slave IDs run from 1 to 250 and DF1 from 0 to 255. The label says Device Id only for
    // EP with Modbus TCP, while the message says Slave Id in every case.
    for (const Case& c : {
             Case{DE, ProductCode::ModbusRtu, 0, "Slave Id:", "Slave Id must be between 1 and 250!"},
             Case{DE, ProductCode::ModbusAscii, 251, "Slave Id:", "Slave Id must be between 1 and 250!"},
             Case{EP, ProductCode::ModbusTcp, 251, "Device Id:", "Slave Id must be between 1 and 250!"},
             Case{RF, ProductCode::ModbusTcp, 0, "Slave Id:", "Slave Id must be between 1 and 250!"},
             Case{DE, ProductCode::Df1, 256, "Slave Id:", "Slave Id must be between 0 and 255!"},
         }) {
        MapDevice d = NewMapDevice({0, c.protocol, "D"});
        d.modules.push_back(moduleNamed("M"));
        EXPECT_EQ(SlaveIdLabel(c.kind, c.protocol), c.label);
        DeviceInputs in = DeviceInputsOf(d);
        in.slaveId = c.bad;
        EXPECT_EQ(ValidateDevice(d, in), (RuleMessage{c.message, "Error!"})) << c.protocol;
        // Both ends of each protocol's range must pass once the device has a module.
        in.slaveId = SlaveIdRange(c.protocol).min;
        EXPECT_EQ(ValidateDevice(d, in), std::nullopt);
        in.slaveId = SlaveIdRange(c.protocol).max;
        EXPECT_EQ(ValidateDevice(d, in), std::nullopt);
    }
}

TEST(AutoMapDevice, OkWithoutModulesExplainsAndComesAfterTheSlaveId)
{
    MapDevice d = NewMapDevice({0, ProductCode::ModbusRtu, "D"});
    DeviceInputs in = DeviceInputsOf(d);
    const RuleMessage noModule{std::string(NoModuleText), std::string(NoModuleCaption)};
    // A device with no modules fails with the no-module message, but only after the slave ID has
    // passed.
    EXPECT_EQ(ValidateDevice(d, in), noModule);
    in.slaveId = 0; // the field's own check first, as the dialog checks top down
    EXPECT_EQ(ValidateDevice(d, in), (RuleMessage{"Slave Id must be between 1 and 250!", "Error!"}));
    in.slaveId = 1;
    d.modules.push_back(moduleNamed("M"));
    EXPECT_EQ(ValidateDevice(d, in), std::nullopt);
}

TEST(AutoMapDevice, ModuleListShowsDirectionAndRange)
{
    // Builds each module through the Collect function, so the summary reads the stored record. The
    // flag passed to SummarizeModule selects the DF1 address form.
    auto modbus = [](bool output, ModbusDataType type, int number, int count) {
        ModbusModuleInputs in;
        in.name = "M";
        in.output = output;
        in.type = type;
        in.number = number;
        in.count = count;
        MapModule m;
        CollectModbusModule(m, DE, in);
        return SummarizeModule(m, false);
    };
    auto df1 = [](bool output, Df1FileType type, int file, int number, int count) {
        Df1ModuleInputs in;
        in.name = "M";
        in.output = output;
        in.type = type;
        in.file = file;
        in.number = number;
        in.count = count;
        MapModule m;
        CollectDf1Module(m, DE, in);
        return SummarizeModule(m, true);
    };
    // The range is first through first + count - 1: 1 and 10 give 1-10, and 100 and 16 give
    // 100-115. A count of 1 shows the single number.
    EXPECT_EQ(modbus(false, ModbusDataType::HoldingRegister, 1, 10), (ModuleSummary{"Input", "Holding Register 1-10"}));
    EXPECT_EQ(modbus(true, ModbusDataType::Coil, 17, 1), (ModuleSummary{"Output", "Coil 17"}));
    EXPECT_EQ(modbus(false, ModbusDataType::InputStatus, 100, 16), (ModuleSummary{"Input", "Input Status 100-115"}));
    // DF1 ranges use the file address: file 7, elements 0 to 9 gives N7:0-9, and bits 4 to 19 of
    // file 3 give B3/4-19.
    EXPECT_EQ(df1(false, Df1FileType::Integer, 7, 0, 10), (ModuleSummary{"Input", "N7:0-9"}));
    EXPECT_EQ(df1(true, Df1FileType::Bit, 3, 4, 16), (ModuleSummary{"Output", "B3/4-19"}));
    // A new module summarizes to empty strings.
    EXPECT_EQ(SummarizeModule(NewMapModule(), false), ModuleSummary{});
}

TEST(AutoMapDevice, CollectStoresNameSlaveIdAndThePlcTypeOfDf1Only)
{
    MapDevice df1 = NewMapDevice({0, ProductCode::Df1, "DF1 Master"});
    // The DF1 word starts at 0x0101 to show that only bit 5 (0x20) follows the PLC type: Plc5 sets
    // it, giving 0x0121, and Slc5 clears it again.
    df1.setDf1Word(0x0101);
    CollectDevice(df1, {std::string(35, 'n'), 0, PlcType::Plc5});
    // The name is cut to 31 characters, as in NewMapDevice.
    EXPECT_EQ(df1.name(), std::string(31, 'n'));
    EXPECT_EQ(df1.slaveId(), 0);
    EXPECT_EQ(df1.df1Word(), 0x0121); // bit 5 added, the other bits kept
    EXPECT_EQ(DeviceInputsOf(df1).plc, PlcType::Plc5);
    CollectDevice(df1, {"x", 255, PlcType::Slc5});
    EXPECT_EQ(df1.df1Word(), 0x0101);
    EXPECT_EQ(df1.slaveId(), 255);

    MapDevice mb = NewMapDevice({0, ProductCode::ModbusRtu, "Modbus Master"});
    // For a Modbus device the PLC type is ignored and the DF1 word stays 0.
    CollectDevice(mb, {"Meter", 12, PlcType::Plc5});
    EXPECT_EQ(mb.df1Word(), 0);
    EXPECT_EQ(mb.name(), "Meter");
    EXPECT_EQ(mb.slaveId(), 12);
}

TEST(AutoMapDevice, ChangedByControlsOrModules)
{
    // DeviceChanged takes the device as given, the device as edited, and the control values. The
    // PLC control does not count for Modbus, while the slave ID and the module list do.
    const MapDevice given = device(0, 5);
    const DeviceInputs same = DeviceInputsOf(given);
    EXPECT_FALSE(DeviceChanged(given, given, same));

    DeviceInputs plc = same;
    plc.plc = PlcType::Plc5; // not shown for a Modbus device
    EXPECT_FALSE(DeviceChanged(given, given, plc));

    DeviceInputs slave = same;
    slave.slaveId = 6;
    EXPECT_TRUE(DeviceChanged(given, given, slave));

    MapDevice fewer = given;
    fewer.modules.clear();
    EXPECT_TRUE(DeviceChanged(given, fewer, same));
}

TEST(AutoMapDevice, ModulesUpToSixtyFour)
{
    // Modules are appended, not sorted, so each AddModule returns the next index, up to MaxModules
    // (64). The 65th is refused and index 64 is out of range for delete.
    MapDevice d = device(0, 1, 0);
    for (std::size_t i = 0; i < MaxModules; ++i)
        EXPECT_EQ(AddModule(d, moduleNamed("m")), static_cast<int>(i));
    EXPECT_EQ(AddModule(d, moduleNamed("one too many")), -1);
    EXPECT_EQ(d.modules.size(), MaxModules);
    EXPECT_FALSE(DeleteModule(d, 64));
    EXPECT_TRUE(DeleteModule(d, 0));
    EXPECT_EQ(d.modules.size(), MaxModules - 1);
}

// ---------------------------------------------------------- Modbus module

TEST(AutoMapModbusModule, RegisterTypesFollowTheDirection)
{
    // Each choice carries its stored register code (0, 1, 3, 4). Outputs offer only Coil and
    // Holding Register.
    EXPECT_EQ(ModbusRegisterTypes(false), (std::vector<ChoiceItem>{
                                              {"Coil", 0}, {"Input Status", 1}, {"Input Register", 3},
                                              {"Holding Register", 4}}));
    EXPECT_EQ(ModbusRegisterTypes(true), (std::vector<ChoiceItem>{{"Coil", 0}, {"Holding Register", 4}}));
    using T = ModbusDataType;
    // A type the direction does not offer becomes Holding Register, as does code 2, which is no
    // type.
    EXPECT_EQ(ModbusTypeForDirection(true, T::Coil), T::Coil);
    EXPECT_EQ(ModbusTypeForDirection(true, T::InputStatus), T::HoldingRegister);
    EXPECT_EQ(ModbusTypeForDirection(true, T::InputRegister), T::HoldingRegister);
    EXPECT_EQ(ModbusTypeForDirection(false, T::InputRegister), T::InputRegister);
    EXPECT_EQ(ModbusTypeForDirection(false, static_cast<T>(2)), T::HoldingRegister);
}

TEST(AutoMapModbusModule, FieldsByDirectionTypeAndKind)
{
    using T = ModbusDataType;
    struct Case {
        std::uint16_t kind;
        bool output;
        T type;
        const char *number, *count;
        int countMax;
        bool cos;
    };
    // The number runs from 1 to 9999 in every case. The count tops out at 1600 for coils and input
    // status and at 100 for registers. Change of state shows only for register types, and only on
    // outputs or in the RF network.
    for (const Case& c : {
             Case{DE, false, T::Coil, "Coil Number:", "Number Of Coils:", 1600, false},
             Case{DE, false, T::InputStatus, "Input Number:", "Number Of Inputs:", 1600, false},
             Case{DE, false, T::InputRegister, "Register Number:", "Number Of Registers:", 100, false},
             Case{DE, false, T::HoldingRegister, "Register Number:", "Number Of Registers:", 100, false},
             Case{RF, false, T::HoldingRegister, "Register Number:", "Number Of Registers:", 100, true},
             Case{DE, true, T::Coil, "Coil Number:", "Number Of Coils:", 1600, false},
             Case{DE, true, T::HoldingRegister, "Register Number:", "Number Of Registers:", 100, true},
             Case{RF, true, T::Coil, "Coil Number:", "Number Of Coils:", 1600, false},
         }) {
        const ModuleFields f = ModbusModuleFields(c.kind, c.output, c.type);
        SCOPED_TRACE(std::string(c.number) + (c.output ? " output" : " input"));
        EXPECT_EQ(f.numberLabel, c.number);
        EXPECT_EQ(f.countLabel, c.count);
        EXPECT_EQ(f.number.min, 1);
        EXPECT_EQ(f.number.max, 9999);
        EXPECT_EQ(f.count.min, 1);
        EXPECT_EQ(f.count.max, c.countMax);
        EXPECT_EQ(f.cosShown, c.cos);
    }
}

TEST(AutoMapModbusModule, ChecksInOrderFirstFailureOnly)
{
    using T = ModbusDataType;
    struct Case {
        std::uint16_t kind;
        ModbusModuleInputs in;
        const char* message; // nullptr: accepted
    };
    // Field order is name, output, type, number, bit number (0 here), count and change of state;
    // the default cos of 1 is valid.
    const auto in = [](bool output, T type, int number, int count, int cos = 1) {
        return ModbusModuleInputs{"M", output, type, number, 0, count, cos};
    };
    for (const Case& c : {
             // Checks run as number, then count, then last address. The first case fails both
             // number and count but reports only the number.
             Case{DE, in(false, T::HoldingRegister, 0, 0), "Register Number must be between 1 and 9999!"},
             Case{DE, in(false, T::HoldingRegister, 10000, 1), "Register Number must be between 1 and 9999!"},
             Case{DE, in(false, T::HoldingRegister, 1, 0), "Number of Registers be between 1 and 100!"},
             Case{DE, in(false, T::InputRegister, 1, 101), "Number of Registers be between 1 and 100!"},
             Case{DE, in(false, T::Coil, 1, 1601), "Number of Registers be between 1 and 1600!"},
             Case{DE, in(false, T::HoldingRegister, 9990, 20), "Last Register can not be greater than 9999!"},
             Case{DE, in(false, T::Coil, 9000, 1001), "Last Register can not be greater than 9999!"},
             Case{DE, in(false, T::HoldingRegister, 9990, 10), nullptr},
             Case{DE, in(false, T::Coil, 1, 1600), nullptr},
             // A change of state the item cannot hold is refused where it is shown, ignored where it is not.
             Case{DE, in(true, T::HoldingRegister, 1, 1, 0), "Change Of State Value must be between 1 and 30000!"},
             Case{RF, in(false, T::InputRegister, 1, 1, 30001),
                  "Change Of State Value must be between 1 and 30000!"},
             Case{DE, in(false, T::InputRegister, 1, 1, 0), nullptr},
             Case{DE, in(true, T::HoldingRegister, 1, 1, 30000), nullptr},
         }) {
        const RuleCheck r = ValidateModbusModule(c.kind, c.in);
        if (c.message == nullptr) {
            EXPECT_EQ(r, std::nullopt) << c.in.number << "+" << c.in.count;
        } else {
            ASSERT_TRUE(r.has_value()) << c.message;
            EXPECT_EQ(r->text, c.message);
            EXPECT_EQ(r->caption, "Error!");
        }
    }
}

TEST(AutoMapModbusModule, NewModuleShowsTheDefaults)
{
    // The inputs of a fresh module are the dialog's defaults: input holding register 1, bit 0,
    // count 1, change of state 1.
    const ModbusModuleInputs in = ModbusModuleInputsOf(NewMapModule());
    EXPECT_EQ(in, (ModbusModuleInputs{"New Module", false, ModbusDataType::HoldingRegister, 1, 0, 1, 1}));
}

TEST(AutoMapModbusModule, CollectWritesOneItemModule)
{
    struct Case {
        std::uint16_t kind;
        bool output;
        ModbusDataType type;
        int cos;
        std::uint8_t typeFlags;
        int storedCos;
    };
    // The type flags are 0x01 for an output and 0x04 for a register type, so an output holding
    // register is 0x05. The stored change of state is the entered value only where the dialog
    // shows it, and 1 otherwise.
    for (const Case& c : {
             Case{DE, false, ModbusDataType::Coil, 9, 0x00, 1},
             Case{DE, false, ModbusDataType::InputStatus, 9, 0x00, 1},
             Case{DE, false, ModbusDataType::InputRegister, 9, 0x04, 1}, // hidden: 1
             Case{RF, false, ModbusDataType::InputRegister, 9, 0x04, 9},
             Case{DE, true, ModbusDataType::Coil, 9, 0x01, 1},
             Case{DE, true, ModbusDataType::HoldingRegister, 250, 0x05, 250},
         }) {
        // A module that held four items before comes out with one.
        MapModule m;
        // Dirt before collecting: four items with count 77 and byte 0x55 at Word34. The checks
        // below show that Collect clears all of it.
        m.setItemCount(4);
        for (std::size_t k = 0; k < MaxItems; ++k)
            m.item(k).setCount(77);
        m.bytes[MapModuleOff::Word34] = 0x55;
        CollectModbusModule(m, c.kind, {"Tank Levels", c.output, c.type, 1, 3, 16, c.cos});
        SCOPED_TRACE(static_cast<int>(c.type));
        EXPECT_EQ(m.name(), "Tank Levels");
        EXPECT_EQ(m.marker(), ModuleMarkerModbus);
        EXPECT_EQ(m.bytes[MapModuleOff::Word34], 0);
        EXPECT_EQ(m.itemCount(), 1);
        const MapItem item = m.item(0);
        EXPECT_EQ(item.type(), c.typeFlags);
        EXPECT_EQ(item.registerType(), static_cast<int>(c.type));
        EXPECT_EQ(item.fileNumber(), 0);
        EXPECT_EQ(item.first(), 1);
        EXPECT_EQ(item.bitNumber(), 3);
        EXPECT_EQ(item.count(), 16);
        EXPECT_EQ(item.firstOffset(), 0);
        EXPECT_EQ(item.changeOfState(), c.storedCos);
        // Every item after the first must come out with a count of 0.
        for (std::size_t k = 1; k < MaxItems; ++k)
            EXPECT_EQ(m.item(k).count(), 0);

        // Opened again, the module shows what was stored.
        const ModbusModuleInputs back = ModbusModuleInputsOf(m);
        EXPECT_EQ(back.output, c.output);
        EXPECT_EQ(back.type, c.type);
        EXPECT_EQ(back.count, 16);
    }
}

TEST(AutoMapModbusModule, StoredTypeOutsideTheDirectionShowsAsHoldingRegister)
{
    MapModule m;
    CollectModbusModule(m, RF, {"x", true, ModbusDataType::HoldingRegister, 5, 0, 2, 1});
    // Register type 3 stored on an output and the unknown code 9 both read back as Holding
    // Register, the same mapping as ModbusTypeForDirection.
    m.item(0).setRegisterType(3); // an output input register: no such choice
    EXPECT_EQ(ModbusModuleInputsOf(m).type, ModbusDataType::HoldingRegister);
    m.item(0).setRegisterType(9);
    EXPECT_EQ(ModbusModuleInputsOf(m).type, ModbusDataType::HoldingRegister);
    // A long stored name is shown whole, not cut to the 15 characters a new name takes.
    m.setName("A name of twenty-nine letters");
    EXPECT_EQ(ModbusModuleInputsOf(m).name, "A name of twenty-nine letters");
}

// ------------------------------------------------------------- DF1 module

TEST(AutoMapDf1Module, FieldsByFileTypeDirectionAndKind)
{
    struct Case {
        std::uint16_t kind;
        bool output;
        Df1FileType type;
        const char *number, *count;
        int numberMax, countMax;
        bool cos;
    };
    for (const Case& c : {
             // DF1 numbers start at 0. Integer elements go to 65535 with up to 100 per module, and
             // bits go to 4095 with up to 1600. Change of state shows for integer files on outputs
             // or in the RF network, and in none of the bit cases.
             Case{DE, false, Df1FileType::Integer, "Element Number:", "Number Of Elements:", 65535, 100, false},
             Case{DE, true, Df1FileType::Integer, "Element Number:", "Number Of Elements:", 65535, 100, true},
             Case{RF, false, Df1FileType::Integer, "Element Number:", "Number Of Elements:", 65535, 100, true},
             Case{RF, true, Df1FileType::Bit, "Bit Number:", "Number Of Bits:", 4095, 1600, false},
             Case{DE, false, Df1FileType::Bit, "Bit Number:", "Number Of Bits:", 4095, 1600, false},
         }) {
        const ModuleFields f = Df1ModuleFields(c.kind, c.output, c.type);
        EXPECT_EQ(f.numberLabel, c.number);
        EXPECT_EQ(f.countLabel, c.count);
        EXPECT_EQ(f.number.min, 0);
        EXPECT_EQ(f.number.max, c.numberMax);
        EXPECT_EQ(f.count.max, c.countMax);
        EXPECT_EQ(f.cosShown, c.cos) << c.kind << c.output;
    }
    EXPECT_EQ(Df1FileTypeText(Df1FileType::Integer), "Integer (Nf:e)");
    EXPECT_EQ(Df1FileTypeText(Df1FileType::Bit), "Bit (Bf/b)");
}

TEST(AutoMapDf1Module, ChecksInOrderFirstFailureOnly)
{
    const auto in = [](Df1FileType type, int file, int number, int count) {
        return Df1ModuleInputs{"M", false, type, file, number, count, 1};
    };
    using F = Df1FileType;
    // Checks run as file, then element, then count, then last element, and only the first failure
    // is reported. The bit cases still name Element in their messages.
    const std::vector<std::pair<Df1ModuleInputs, const char*>> cases{
        {in(F::Integer, 65536, 70000, 0), "File Number must be between 0 and 65535!"},
        {in(F::Integer, 7, 70000, 0), "Element Number must be between 0 and 65535!"},
        {in(F::Integer, 7, 0, 101), "Number of Elements be between 1 and 100!"},
        {in(F::Integer, 7, 65500, 40), "Last Element can not be greater than 65535!"},
        {in(F::Bit, 3, 4096, 1), "Element Number must be between 0 and 4095!"},
        {in(F::Bit, 3, 0, 1601), "Number of Elements be between 1 and 1600!"},
        {in(F::Bit, 3, 4000, 100), "Last Element can not be greater than 4095!"},
        {in(F::Integer, 65535, 65436, 100), nullptr},
        {in(F::Bit, 0, 2496, 1600), nullptr},
    };
    for (const auto& [inputs, message] : cases) {
        const RuleCheck r = ValidateDf1Module(DE, inputs);
        if (message == nullptr) {
            EXPECT_EQ(r, std::nullopt) << inputs.number;
        } else {
            ASSERT_TRUE(r.has_value()) << message;
            EXPECT_EQ(*r, (RuleMessage{message, "Error!"}));
        }
    }
}

TEST(AutoMapDf1Module, CollectStoresFileTypeAndNumber)
{
    MapModule m;
    // A DF1 module carries the same marker as a Modbus one. An output integer file stores flags
    // 0x05 and register type 0, and reading it back gives the same inputs.
    CollectDf1Module(m, DE, {"N7 block", true, Df1FileType::Integer, 7, 10, 20, 300});
    EXPECT_EQ(m.itemCount(), 1);
    EXPECT_EQ(m.marker(), ModuleMarkerModbus);
    EXPECT_EQ(m.item(0).type(), 0x05);
    EXPECT_EQ(m.item(0).registerType(), 0);
    EXPECT_EQ(m.item(0).fileNumber(), 7);
    EXPECT_EQ(m.item(0).first(), 10);
    EXPECT_EQ(m.item(0).count(), 20);
    EXPECT_EQ(m.item(0).changeOfState(), 300);
    EXPECT_EQ(Df1ModuleInputsOf(m), (Df1ModuleInputs{"N7 block", true, Df1FileType::Integer, 7, 10, 20, 300}));

    // Collecting again overwrites the one item. An input bit file stores flags 0x00 and register
    // type 1.
    CollectDf1Module(m, DE, {"B3 bits", false, Df1FileType::Bit, 3, 16, 32, 300});
    EXPECT_EQ(m.item(0).type(), 0x00);
    EXPECT_EQ(m.item(0).registerType(), 1);
    EXPECT_EQ(m.item(0).changeOfState(), 1); // bit files have no change of state

    // The DF1 defaults for a fresh module: input integer file 0, element 0, count 1, change of
    // state 1.
    EXPECT_EQ(Df1ModuleInputsOf(NewMapModule()),
              (Df1ModuleInputs{"New Module", false, Df1FileType::Integer, 0, 0, 1, 1}));
}

// --------------------------------------------------------- register count

TEST(AutoMapRegisterCount, ZeroToFourHundred)
{
    // 0 and 400 are both accepted, so the range is inclusive at both ends.
    EXPECT_EQ(ValidatePairRegisterCount(0), std::nullopt);
    EXPECT_EQ(ValidatePairRegisterCount(400), std::nullopt);
    EXPECT_EQ(ValidatePairRegisterCount(401),
              (RuleMessage{"Number of Modbus Registers must be between 0 and 400!", "Error!"}));
}

} // namespace
} // namespace sv
