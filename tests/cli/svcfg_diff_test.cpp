// svcfg diff: the real binary on small projects built and saved with svcore,
// each beside a copy with one thing changed.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/project_header.h"
#include "model/records.h"
#include "model/standard_project.h"
#include "rf/rf_datamap.h"
#include "rf/rf_project.h"
#include "rf_builder.h"
#include "svcfg_run.h"

namespace fs = std::filesystem;

namespace {

using PI = sv::ProtocolIndex;
using sv::test::makeDevice;
using sv::test::makeModule;

constexpr std::uint16_t Editor = 10115;

// Builds the device named "Press" with slave id 5 and two modules. The first module has one item
// of 10 registers from 1. The second has an item of 4 from 100 and an output item of 2 from 200.
// Diff paths count from one, so modules[1].item(1) is printed as "Module 2 / Item 2".
sv::MapDevice press()
{
    sv::MapDevice d =
        makeDevice(0, sv::ProductCode::ModbusRtu, 5,
                   {makeModule({{.first = 1, .count = 10}}),
                    makeModule({{.first = 100, .count = 4}, {.output = true, .first = 200, .count = 2}})});
    d.setName("Press");
    return d;
}

// A Modbus master on port 1 with two devices, facing a Modbus slave.
sv::StandardProject gateway()
{
    // Port 0 is the Modbus master and port 1 the Modbus slave. Diff names ports from one, which is
    // why a change to ports[1] is printed as "Port 2".
    sv::StandardProject p;
    p.config.description = "Line 3 gateway";
    p.config.ResetPort(0, PI::ModbusMaster);
    p.config.ResetPort(1, PI::ModbusSlave);
    // Press is pushed before Pump, so diff names them "Device 1" and "Device 2". An appended
    // device becomes "Device 3".
    p.config.deviceList.devices.push_back(press());
    sv::MapDevice pump = makeDevice(0, sv::ProductCode::ModbusRtu, 6, {makeModule({{.first = 40, .count = 2}})});
    pump.setName("Pump");
    p.config.deviceList.devices.push_back(pump);
    return p;
}

// A Modbus slave base reading a device of the remote at radio address 9 through
// radio address 5's Modbus master; the data map generated.
sv::RfNetwork network()
{
    // Adds units at radio addresses 1, 5 and 9. Only the base's index is kept, for control() and
    // add(). units[2] is therefore the unit at address 9.
    sv::test::RfBuilder b;
    const std::size_t base = b.unit(1, sv::ProductCode::ModbusRtu, "Base", 1);
    b.unit(5, sv::ProductCode::ModbusRtu, "Pump House", 0);
    b.unit(9, sv::ProductCode::ModbusRtu, "Tank Farm", 0);
    b.control(base, 7, 1000, 2000);
    b.add(base, makeDevice(5, sv::ProductCode::ModbusRtu, 3, {makeModule({{.first = 40, .count = 10}})}));
    // The data map is generated before returning. Every copy built here then carries the same
    // derived entries, and only the changed field differs.
    sv::Regenerate(b.net, nullptr);
    return b.net;
}

// Each test gets a fresh temporary folder. svcfg runs inside it, so the bare file names in the
// arguments resolve there.
class SvcfgDiff : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "svcfg-diff-XXXXXX").string();
        // mkdtemp fills in the XXXXXX of the buffer in place, which is why the string's own data
        // is passed. A null result means no folder was made, and the ASSERT stops the test.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override
    {
        std::error_code ec;
        // The error_code overload keeps TearDown from throwing if the folder can't be removed.
        fs::remove_all(dir_, ec);
    }

    // Writes the bytes exactly as given. The broken-file case relies on this to lay down something
    // that is not a project.
    void write(const std::string& name, const std::vector<std::uint8_t>& b) const
    {
        std::ofstream out(dir_ / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    // Saves a standard project under the given editor number, Editor by default.
    void save(const std::string& name, sv::StandardProject p, std::uint16_t editor = Editor) const
    {
        write(name, sv::SerializeStandardProject(p, editor));
    }
    void save(const std::string& name, sv::RfNetwork n) const { write(name, sv::SerializeRfProject(n, Editor)); }
    // The result carries stdout, stderr and the exit code of one svcfg run in the test folder.
    sv::test::SvcfgResult svcfg(const std::string& args) const { return sv::test::runSvcfgIn(dir_, args); }

    fs::path dir_;
};

TEST_F(SvcfgDiff, StandardProjectsOneLinePerDifference)
{
    struct Case {
        const char* what;
        std::function<void(sv::StandardProject&)> change;
        // The expected stdout text. An empty string means the projects are equal and the exit code
        // must be 0.
        std::string lines; // what `diff a.prj b.prj` prints; empty: equal
        std::uint16_t editor = Editor;
    };
    // Each case is applied to a fresh gateway(), while a.prj is saved only once. b.prj differs
    // from it by just that one change.
    const Case cases[] = {
        {"a copy", [](sv::StandardProject&) {}, ""},
        {"one register",
         [](sv::StandardProject& p) { p.config.deviceList.devices[0].modules[1].item(1).setFirst(201); },
         "Device 1 \"Press\" / Module 2 / Item 2 / First Register: 200 -> 201\n"},
        {"an added device",
         [](sv::StandardProject& p) {
             sv::MapDevice d = makeDevice(0, sv::ProductCode::ModbusRtu, 9, {makeModule({{.first = 7}})});
             d.setName("Valve");
             p.config.deviceList.devices.push_back(d);
         },
         "Device 3 \"Valve\": added (Name \"Valve\", Port port 1, Protocol Name Modbus RTU, Slave Id 9, DF1 Word 0)\n"},
        {"a removed module",
         [](sv::StandardProject& p) { p.config.deviceList.devices[0].modules.pop_back(); },
         "Device 1 \"Press\" / Module 2: removed (Name \"New Module\", Marker 0xFFF7, Item Count 2)\n"},
        {"a port setting",
         [](sv::StandardProject& p) {
             // Takes the record area of port 1's block and writes a little-endian baud rate into
             // it. The expected "9600 -> 19200" shows the write reaches the saved project.
             sv::Bytes record =
                 sv::Bytes(p.config.ports[1]).subspan(sv::PortBlockOff::Record, sv::PortBlockOff::RecordRoom);
             sv::putLe32(record, sv::ModbusOff::BaudRate, 19200);
         },
         "Port 2 / Modbus RTU / Baud Rate: 9600 -> 19200\n"},
        // The header's editor number only records who saved the file.
        {"another editor wrote it", [](sv::StandardProject&) {}, "", 10200},
    };
    save("a.prj", gateway());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sv::StandardProject b = gateway();
        c.change(b);
        // Only the last case passes another editor number. Its empty expectation shows that diff
        // ignores the header's editor field.
        save("b.prj", b, c.editor);
        const auto r = svcfg("diff a.prj b.prj");
        EXPECT_EQ(r.out, c.lines);
        EXPECT_EQ(r.err, "");
        // Exit code 1 whenever any difference line is printed, 0 when none is.
        EXPECT_EQ(r.code, c.lines.empty() ? 0 : 1);
    }
}

TEST_F(SvcfgDiff, RfUnitsAreNamedByRadioAddress)
{
    save("a.prj", network());

    // A remote's baud rate: the remote table holds it, found by address, not by place.
    sv::RfNetwork n = network();
    // units[2] is the third unit built, at radio address 9. The output names it by that address.
    // The old value prints as 0 because the builder left that field unset.
    sv::Bytes record = sv::Bytes(n.units[2].station).subspan(sv::PortBlockOff::Record, sv::PortBlockOff::RecordRoom);
    sv::putLe32(record, sv::ModbusOff::BaudRate, 38400);
    save("b.prj", n);
    auto r = svcfg("diff a.prj b.prj");
    EXPECT_EQ(r.out, "Radio address 9 / Station / Port / Modbus RTU / Baud Rate: 0 -> 38400\n");
    EXPECT_EQ(r.code, 1) << r.err;

    // A register of the base's device list: the device under the base's radio
    // address, and the entry the regenerated map makes of it.
    sv::test::RfBuilder moved;
    const std::size_t base = moved.unit(1, sv::ProductCode::ModbusRtu, "Base", 1);
    moved.unit(5, sv::ProductCode::ModbusRtu, "Pump House", 0);
    moved.unit(9, sv::ProductCode::ModbusRtu, "Tank Farm", 0);
    moved.control(base, 7, 1000, 2000);
    moved.add(base, makeDevice(5, sv::ProductCode::ModbusRtu, 3, {makeModule({{.first = 41, .count = 10}})}));
    sv::Regenerate(moved.net, nullptr);
    save("m.prj", moved.net);
    r = svcfg("diff a.prj m.prj");
    EXPECT_EQ(r.out,
              "Data map / Entry 1 / Source / First Register: 40 -> 41\n"
              "Radio address 1 / Devices / Device 1 \"Device\" / Module 1 / Item 1 / First Register: 40 -> 41\n");
    EXPECT_EQ(r.code, 1) << r.err;

    // A bridge's remote: its proxy's baud rate, as the window names it.
    ASSERT_EQ(svcfg("new bridge g1.prj --proxy-baud 9600").code, 0);
    ASSERT_EQ(svcfg("new bridge g2.prj --proxy-baud 19200").code, 0);
    r = svcfg("diff g1.prj g2.prj");
    EXPECT_EQ(r.out, "Radio address 2 / Station / Port / Profibus Proxy / Baud Rate: 9600 -> 19200\n");
    EXPECT_EQ(r.code, 1) << r.err;

    // The same network: nothing, exit 0.
    save("c.prj", network());
    r = svcfg("diff a.prj c.prj");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.code, 0) << r.err;
}

// A remote added between two others moves them in the remote table and the
// summaries; matched by radio address, they do not differ.
TEST_F(SvcfgDiff, AnAddedRemoteIsItsOwnLines)
{
    // Mixer at address 7 sits between 5 and 9. The expected lines are only the remote counts going
    // from 2 to 3, the added unit, and its added summary. Units 5 and 9 are matched by address, so
    // their shifted positions are not reported.
    save("a.prj", network());
    sv::test::RfBuilder b;
    const std::size_t base = b.unit(1, sv::ProductCode::ModbusRtu, "Base", 1);
    b.unit(5, sv::ProductCode::ModbusRtu, "Pump House", 0);
    b.unit(7, sv::ProductCode::ModbusRtu, "Mixer", 0);
    b.unit(9, sv::ProductCode::ModbusRtu, "Tank Farm", 0);
    b.control(base, 7, 1000, 2000);
    b.add(base, makeDevice(5, sv::ProductCode::ModbusRtu, 3, {makeModule({{.first = 40, .count = 10}})}));
    sv::Regenerate(b.net, nullptr);
    save("b.prj", b.net);
    const auto r = svcfg("diff a.prj b.prj");
    EXPECT_EQ(r.out, "Base / Unit header / Radio / Remotes: 2 -> 3\n"
                     "Radio address 5 / Unit header / Radio / Remotes: 2 -> 3\n"
                     "Radio address 7: added (Modbus RTU, \"Mixer\")\n"
                     "Radio address 9 / Unit header / Radio / Remotes: 2 -> 3\n"
                     "Data map / Radio address 7 / Summary: added (Address 7, Role 0, Option Word 0x0000)\n");
    EXPECT_EQ(r.code, 1) << r.err;
}

// Opened and saved again, a project holds the data map its devices make: a
// changed register shows in its item and in the entry it makes.
TEST_F(SvcfgDiff, ADerivedDataMapShowsTheEntryOfTheChangedItem)
{
    // a0 and b0 are saved without a derived data map. convert opens and saves them again, and the
    // copies gain the map the devices produce. The changed output item then also appears as "Entry
    // 3 / Dest".
    save("a0.prj", gateway());
    sv::StandardProject g = gateway();
    g.config.deviceList.devices[0].modules[1].item(1).setFirst(201);
    save("b0.prj", g);
    ASSERT_EQ(svcfg("convert a0.prj a.prj").code, 0);
    ASSERT_EQ(svcfg("convert b0.prj b.prj").code, 0);
    auto r = svcfg("diff a.prj b.prj");
    EXPECT_EQ(r.out, "Device 1 \"Press\" / Module 2 / Item 2 / First Register: 200 -> 201\n"
                     "Data map / Entry 3 / Dest / First Register: 200 -> 201\n");
    EXPECT_EQ(r.code, 1) << r.err;

    // The entries a derivation adds: one line each.
    r = svcfg("diff a0.prj a.prj");
    EXPECT_EQ(r.out.find("Data map / Entry 1: added (Source Protocol Modbus RTU, Dest Protocol Modbus RTU, "
                         "Source Port port 1, Dest Port port 2, Length 20)\n"),
              0u)
        << r.out;
    EXPECT_EQ(r.code, 1) << r.err;
}

TEST_F(SvcfgDiff, JsonListsPathAndBothValues)
{
    save("a.prj", gateway());
    sv::StandardProject b = gateway();
    // devices[1] is Pump; its first register goes from 40 to 41.
    b.config.deviceList.devices[1].modules[0].item(0).setFirst(41);
    sv::MapDevice d = makeDevice(0, sv::ProductCode::ModbusRtu, 9, {makeModule({{.first = 7}})});
    d.setName("Valve");
    b.config.deviceList.devices.push_back(d);
    save("b.prj", b);
    const auto r = svcfg("diff a.prj b.prj --json");
    ASSERT_EQ(r.code, 1) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    // The JSON array holds one object per difference, in printed order: the changed register
    // first, then the added device.
    ASSERT_EQ(j.size(), 2u) << r.out;
    EXPECT_EQ(j[0]["path"], nlohmann::json({"Device 2 \"Pump\"", "Module 1", "Item 1", "First Register"}));
    EXPECT_EQ(j[0]["a"], 40);
    EXPECT_EQ(j[0]["b"], 41);
    // A whole device: what was added, no a and b.
    EXPECT_EQ(j[1]["path"], nlohmann::json({"Device 3 \"Valve\""}));
    EXPECT_EQ(j[1]["change"], "added");
    EXPECT_EQ(j[1]["element"]["slaveId"], 9);
    EXPECT_FALSE(j[1].contains("a") || j[1].contains("b")) << j[1].dump();
}

TEST_F(SvcfgDiff, RefusesWhatItCannotCompare)
{
    save("standard.prj", gateway());
    save("rf.prj", network());
    // A four-byte file that svcfg cannot read as a project. It is expected to fail with exit code
    // 1 and some message on stderr.
    write("broken.prj", {0x01, 0x47, 0x68, 0x00});
    struct Case {
        std::string args;
        int code;
        std::string err;
    };
    // Projects of different kinds and a missing operand exit 2. A missing or unreadable file exits
    // 1. Stdout stays empty in every case.
    const Case cases[] = {
        {"diff standard.prj rf.prj", 2,
         "Projects of different kinds can't be compared: standard.prj is D/E, rf.prj is RF\n"},
        {"diff standard.prj missing.prj", 1, "Unable to open project file\nmissing.prj: no such file\n"},
        {"diff broken.prj standard.prj", 1, ""},
        {"diff standard.prj", 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const auto r = svcfg(c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.out, "");
        // An empty expected err only demands that some message was written.
        if (!c.err.empty())
            EXPECT_EQ(r.err, c.err);
        else
            EXPECT_NE(r.err, "");
    }
}

} // namespace
