/*
 * Checks the Modbus port rules as a chain. OpenModbusPort turns stored port data into a record, a
 * setup and flags for a project kind and role. ShowModbusPort derives the view values and
 * visibility from them. ValidateModbus reports the first failing input, and CollectModbus writes
 * the inputs back. ReadModbusPort and WriteModbusPort move those three pieces between a raw port
 * block and ModbusPortData. Most cases open a port, show it, edit a copy of the view through
 * inputsOf, and then validate or collect, so each step starts from what the previous one produced.
 */
#include <gtest/gtest.h>

#include <string>

#include "model/modbus_rules.h"
#include "model/project_file.h"
#include "model/protocols.h"

using namespace sv;

namespace {

constexpr std::uint16_t Standard = ProjectKind::StandardDE;
constexpr std::uint16_t Network = ProjectKind::RfNetwork;

// Copies each view value into the matching input, so a case begins from exactly what
// ShowModbusPort displayed and changes only what it is about; the view's controlBoxChecked becomes
// the input's controlBox.
ModbusInputs inputsOf(const ModbusView& v)
{
    ModbusInputs in;
    in.code = v.code;
    in.baud = v.baud;
    in.dataBits = v.dataBits;
    in.parity = v.parity;
    in.turnaround = v.turnaround;
    in.timeOut = v.timeOut;
    in.controlBox = v.controlBoxChecked;
    in.slaveId = v.slaveId;
    in.inputRegister = v.inputRegister;
    in.outputRegister = v.outputRegister;
    return in;
}

} // namespace

TEST(ModbusOpen, NewPortGetsTheDefaultsOfItsRoleAndMode)
{
    // Code 0 makes OpenModbusPort treat the data as unused, so the stray byte 100 and flag bit 0
    // set here must both give way to defaults, as the master checks below expect.
    ModbusPortData given; // code 0: not a Modbus record yet
    given.record[100] = 0x55;
    given.flags = 0x0001;

    const ModbusPortData master = OpenModbusPort(given, Standard, false);
    EXPECT_EQ(modbusCode(master), 1040);
    EXPECT_EQ(master.record[ModbusOff::Slave], 0);
    EXPECT_EQ(master.record[ModbusOff::DataBits], 8);
    EXPECT_EQ(master.record[ModbusOff::Parity], 1);
    EXPECT_EQ(le32(master.record, ModbusOff::BaudRate), 9600u);
    EXPECT_EQ(le32(master.record, ModbusOff::Turnaround), 10u);
    EXPECT_EQ(master.record[ModbusOff::AlwaysOne], 1);
    EXPECT_EQ(le16(master.record, ModbusOff::Timeout), 1000);
    EXPECT_EQ(master.record[100], 0) << "a foreign record does not leak into the defaults";
    EXPECT_EQ(ModbusRoutes(master).count, 0);
    EXPECT_EQ(master.flags & 1, 0);
    // Setup holds the slave id at byte 0 and two little-endian 16-bit registers at bytes 1 and 3:
    // 1, 1000 and 2000 for a new port.
    EXPECT_EQ(master.setup[0], 1);
    EXPECT_EQ(le16(master.setup, 1), 1000);
    EXPECT_EQ(le16(master.setup, 3), 2000);

    // In a standard project flag bit 0 follows the role: a slave gets 1, a master 0.
    EXPECT_EQ(OpenModbusPort(ModbusPortData{}, Standard, true).flags & 1, 1);

    // In network mode a new slave gets one default route and flag bit 0 stays 0, while a new
    // master gets no route.
    const ModbusPortData netSlave = OpenModbusPort(given, Network, true);
    EXPECT_EQ(netSlave.flags & 1, 0);
    const SerialRoutingTable routes = ModbusRoutes(netSlave);
    ASSERT_EQ(routes.count, 1);
    EXPECT_EQ(routes.entries[0], (SerialRoute{1, 250, 1, 1, 3}));
    EXPECT_EQ(ModbusRoutes(OpenModbusPort(given, Network, false)).count, 0);
}

TEST(ModbusOpen, StoredRecordIsKeptWithTheWantedRole)
{
    ModbusPortData given;
    // Filling the record with 0x11 and setting code 1041 makes it a stored record, so
    // OpenModbusPort keeps every byte of it except the slave byte, which follows the wanted role;
    // that byte is zeroed again afterwards to compare the rest.
    given.record.fill(0x11);
    putLe16(given.record, ModbusOff::Protocol, 1041);
    given.record[ModbusOff::Slave] = 0;
    given.setup = {7, 1, 2, 3, 4, 5, 6, 7, 8};
    given.flags = 0;

    ModbusPortData d = OpenModbusPort(given, Standard, true);
    EXPECT_EQ(d.record[ModbusOff::Slave], 1);
    EXPECT_EQ(d.flags, 1) << "a standard slave uses its setup";
    EXPECT_EQ(d.setup, given.setup);
    d.record[ModbusOff::Slave] = 0;
    EXPECT_EQ(d.record, given.record);

    // Network mode keeps the flags as stored.
    given.flags = 1;
    EXPECT_EQ(OpenModbusPort(given, Network, false).flags, 1);
}

TEST(ModbusShow, BaudRateShowsTheSmallestListedRateNotBelowTheStoredOne)
{
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {
        {10000, 19200}, {9600, 9600}, {0, 300}, {301, 600}, {230400, 230400}, {1000000, 230400}, {187501, 230400}};
    for (auto [stored, shown] : cases) {
        ModbusPortData d = OpenModbusPort({}, Standard, false);
        putLe32(d.record, ModbusOff::BaudRate, stored);
        EXPECT_EQ(ShowModbusPort(d, Standard).baud, shown) << stored;
    }
    EXPECT_EQ(ModbusBaudText(19200), "19200 bps");
}

TEST(ModbusShow, ModeAndRoleDecideCaptionsAndControls)
{
    ModbusPortData slave = OpenModbusPort({}, Standard, true);
    // Setup bytes {9, 0x10, 0x00, 0x20, 0x00} read as slave id 9, input register 0x0010 = 16 and
    // output register 0x0020 = 32, low byte first.
    slave.setup = {9, 0x10, 0x00, 0x20, 0x00};
    ModbusView v = ShowModbusPort(slave, Standard);
    EXPECT_EQ(v.caption, "Modbus Slave Configuration");
    EXPECT_EQ(v.heading, "Configure Modbus Slave Port");
    EXPECT_EQ(v.groupCaption, "Data Mapping Setup");
    EXPECT_TRUE(v.groupVisible && v.setupEnabled);
    EXPECT_FALSE(v.timeOutVisible || v.routeButtonVisible || v.controlBoxVisible);
    EXPECT_EQ(v.slaveId, 9);
    EXPECT_EQ(v.inputRegister, 16);
    EXPECT_EQ(v.outputRegister, 32);

    ModbusPortData master = OpenModbusPort({}, Standard, false);
    // A master's own setup bytes are ignored: all 9s still show slave id 1 and registers 1000 and
    // 2000.
    master.setup = {9, 9, 9, 9, 9};
    v = ShowModbusPort(master, Standard);
    EXPECT_EQ(v.caption, "Modbus Master Configuration");
    EXPECT_EQ(v.heading, "Configure Modbus Master Port");
    EXPECT_FALSE(v.groupVisible);
    EXPECT_TRUE(v.timeOutVisible);
    EXPECT_EQ(v.slaveId, 1);
    EXPECT_EQ(v.inputRegister, 1000);
    EXPECT_EQ(v.outputRegister, 2000);

    // A network slave shows the route button, the control box and the Control Module group, but
    // its setup stays disabled until flag bit 0 is set, which the steps below do.
    ModbusPortData net = OpenModbusPort({}, Network, true);
    v = ShowModbusPort(net, Network);
    EXPECT_EQ(v.groupCaption, "Control Module Setup");
    EXPECT_TRUE(v.routeButtonVisible && v.controlBoxVisible && v.groupVisible);
    EXPECT_FALSE(v.controlBoxChecked || v.setupEnabled || v.timeOutVisible);
    net.flags = 1;
    net.setup = {5, 0x0A, 0x00, 0x0B, 0x00};
    v = ShowModbusPort(net, Network);
    EXPECT_TRUE(v.controlBoxChecked && v.setupEnabled);
    EXPECT_EQ(v.slaveId, 5);
    EXPECT_FALSE(ShowModbusPort(OpenModbusPort({}, Network, false), Network).routeButtonVisible);

    // Bytes no item stands for.
    master.record[ModbusOff::DataBits] = 0;
    master.record[ModbusOff::Parity] = 9;
    v = ShowModbusPort(master, Standard);
    EXPECT_EQ(v.dataBits, 8);
    EXPECT_EQ(v.parity, ModbusParity::Even);
}

// The port is opened with kind and slave, its route table gets routes entries, change edits the
// shown inputs, and text is the message that must come first.
struct ValidateCase {
    const char* name;
    std::uint16_t kind;
    bool slave;
    int routes;
    void (*change)(ModbusInputs&);
    const char* text; // nullptr: passes
};

TEST(ModbusValidate, FirstFailureInOrderWithItsText)
{
    // Several cases set two bad inputs to fix the order: missing network routes beat turnaround
    // -1, a master's time-out 9 beats turnaround -1, turnaround 60001 beats slave id 0, and slave
    // id 251 beats input register 0. Setup fields are checked only for a standard slave or a
    // network port with the box ticked, and 0.5 fails like 0.
    const ValidateCase cases[] = {
        {"defaults pass", Standard, true, 0, [](ModbusInputs&) {}, nullptr},
        {"network slave without routes wins", Network, true, 0,
         [](ModbusInputs& in) { in.turnaround = -1; }, "Please set up at least one Slave Routing Table entry."},
        {"network slave with a route", Network, true, 1, [](ModbusInputs&) {}, nullptr},
        {"master time-out", Standard, false, 0, [](ModbusInputs& in) { in.timeOut = 9; in.turnaround = -1; },
         "Response Time Out must be between 10 and 60000 ms!"},
        {"slave time-out is hidden", Standard, true, 0, [](ModbusInputs& in) { in.timeOut = 0; }, nullptr},
        {"turnaround", Standard, false, 0, [](ModbusInputs& in) { in.turnaround = 60001; in.slaveId = 0; },
         "Turn Around Time must be between 0 and 60000 ms!"},
        {"slave id", Standard, true, 0, [](ModbusInputs& in) { in.slaveId = 251; in.inputRegister = 0; },
         "Slave Id must be between 1 and 250!"},
        {"input register 0", Standard, true, 0, [](ModbusInputs& in) { in.inputRegister = 0; },
         "Starting Input Register must be between 1 and 9999!"},
        {"input register below 1", Standard, true, 0, [](ModbusInputs& in) { in.inputRegister = 0.5L; },
         "Starting Input Register must be between 1 and 9999!"},
        {"output register", Standard, true, 0, [](ModbusInputs& in) { in.outputRegister = 10000; },
         "Starting Output Register must be between 1 and 9999!"},
        {"master ignores the hidden setup", Standard, false, 0, [](ModbusInputs& in) { in.slaveId = 0; }, nullptr},
        {"network: unticked setup ignored", Network, false, 0,
         [](ModbusInputs& in) { in.controlBox = false; in.slaveId = 0; }, nullptr},
        {"network: ticked setup checked", Network, false, 0,
         [](ModbusInputs& in) { in.controlBox = true; in.outputRegister = 0; },
         "Starting Output Register must be between 1 and 9999!"},
    };
    for (const auto& c : cases) {
        ModbusPortData d = OpenModbusPort({}, c.kind, c.slave);
        // The route table is replaced by one of the case's count, so with routes 0 the default
        // route a network slave got on opening is dropped, even though entry 0 is filled.
        SerialRoutingTable t;
        t.count = c.routes;
        t.entries[0] = {1, 10, 1, 1, 1};
        SetModbusRoutes(d, t);
        ModbusInputs in = inputsOf(ShowModbusPort(d, c.kind));
        c.change(in);
        const RuleCheck r = ValidateModbus(d, in, c.kind);
        if (c.text == nullptr) {
            EXPECT_FALSE(r.has_value()) << c.name << ": " << (r ? r->text : "");
        } else {
            ASSERT_TRUE(r.has_value()) << c.name;
            EXPECT_EQ(r->text, c.text) << c.name;
            // Each failure carries the caption Information.
            EXPECT_EQ(r->caption, "Information") << c.name;
        }
    }
}

TEST(ModbusCollect, ControlsGoIntoTheCopies)
{
    // A standard slave given one route still ends with route count 0, while each edited value
    // lands in its record or setup byte.
    ModbusPortData d = OpenModbusPort({}, Standard, true);
    SerialRoutingTable t;
    t.count = 1;
    t.entries[0] = {1, 2, 3, 4, 1};
    SetModbusRoutes(d, t);
    ModbusInputs in = inputsOf(ShowModbusPort(d, Standard));
    in.code = 1041;
    in.baud = 19200;
    in.dataBits = 7;
    // ModbusParity::Space is stored as byte value 4.
    in.parity = ModbusParity::Space;
    in.turnaround = 60000;
    in.slaveId = 250;
    // 1500.9 is stored as 1500, so the fraction is dropped.
    in.inputRegister = 1500.9L;
    in.outputRegister = 9999;
    // AlwaysOne is zeroed here so the check below shows that collection writes 1 back.
    d.record[ModbusOff::AlwaysOne] = 0;
    CollectModbus(d, in, Standard);
    EXPECT_EQ(modbusCode(d), 1041);
    EXPECT_EQ(le32(d.record, ModbusOff::BaudRate), 19200u);
    EXPECT_EQ(d.record[ModbusOff::DataBits], 7);
    EXPECT_EQ(d.record[ModbusOff::Parity], 4);
    EXPECT_EQ(le32(d.record, ModbusOff::Turnaround), 60000u);
    EXPECT_EQ(d.record[ModbusOff::AlwaysOne], 1);
    EXPECT_EQ(d.record[ModbusOff::RouteCount], 0) << "standard ports route nothing";
    EXPECT_EQ(d.flags & 1, 1);
    EXPECT_EQ(d.setup[0], 250);
    EXPECT_EQ(le16(d.setup, 1), 1500);
    EXPECT_EQ(le16(d.setup, 3), 9999);

    // A master's setup is zero; a network port's follows the control box.
    ModbusPortData m = OpenModbusPort({}, Standard, false);
    CollectModbus(m, inputsOf(ShowModbusPort(m, Standard)), Standard);
    EXPECT_EQ(m.flags & 1, 0);
    EXPECT_EQ(m.setup[0], 0);
    EXPECT_EQ(le16(m.setup, 1), 0);
    EXPECT_EQ(le16(m.setup, 3), 0);

    ModbusPortData n = OpenModbusPort({}, Network, true);
    ModbusInputs nin = inputsOf(ShowModbusPort(n, Network));
    // Ticking the control box sets flag bit 0 and lets slave id 3 reach setup byte 0, while the
    // route the network slave got on opening is kept.
    nin.controlBox = true;
    nin.slaveId = 3;
    CollectModbus(n, nin, Network);
    EXPECT_EQ(n.flags & 1, 1);
    EXPECT_EQ(n.setup[0], 3);
    EXPECT_EQ(ModbusRoutes(n).count, 1) << "network ports keep their routes";

    // Values out of every field (collected before the close question) stay inside their bytes.
    nin.slaveId = 100000;
    nin.inputRegister = 1e300L;
    nin.outputRegister = -5;
    nin.timeOut = 99999;
    CollectModbus(n, nin, Network);
    EXPECT_EQ(n.setup[0], 255);
    EXPECT_EQ(le16(n.setup, 1), 65535);
    EXPECT_EQ(le16(n.setup, 3), 0);
    EXPECT_EQ(le16(n.record, ModbusOff::Timeout), 65535);
}

TEST(ModbusPortBlock, ReadAndWriteTouchOnlyRecordSetupAndFlags)
{
    // Filling each byte with i*7 gives a known pattern, and reading it shows the record starts at
    // 42, the flags are the 16-bit value at 472 and the setup starts at 474.
    std::array<std::uint8_t, PortBlockOff::Size> block{};
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::uint8_t>(i * 7);
    const auto before = block;
    ModbusPortData d = ReadModbusPort(block);
    EXPECT_EQ(d.record[0], block[42]);
    EXPECT_EQ(d.setup[8], block[474 + 8]);
    EXPECT_EQ(d.flags, le16(block, 472));
    WriteModbusPort(block, d);
    EXPECT_EQ(block, before);

    d.record.fill(0xAA);
    d.setup.fill(0xBB);
    d.flags = 0x1234;
    WriteModbusPort(block, d);
    // After writing filled values, only the record bytes from 42, the flag bytes 472 and 473 and
    // setup bytes 474 to 482 may differ from the pattern.
    for (std::size_t i = 0; i < block.size(); ++i) {
        if (i >= 42 && i < 42 + ModbusOff::Size)
            EXPECT_EQ(block[i], 0xAA) << i;
        else if (i >= 474 && i < 483)
            EXPECT_EQ(block[i], 0xBB) << i;
        else if (i == 472 || i == 473)
            continue;
        else
            EXPECT_EQ(block[i], before[i]) << i;
    }
    EXPECT_EQ(le16(block, 472), 0x1234);
}
