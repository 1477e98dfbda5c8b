// svcfg against the sv-unit-sim program on a pseudo-terminal: what a script or
// a reviewer does with a unit on the line.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <chrono>
#include <fstream>
#include <memory>
#include <thread>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "model/project_header.h"
#include "rf/rf_project.h"
#include "rf_units.h"
#include "sim_process.h"
#include "svcfg_run.h"

namespace fs = std::filesystem;

using sv::test::SimUnit;

namespace {

using Result = sv::test::SvcfgResult;
using sv::test::slurp;

class SvcfgUnit : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp rewrites the trailing XXXXXX in place, so it needs the writable buffer of a
        // std::string; the string then holds the name of the directory it created.
        std::string tmpl = (fs::temp_directory_path() / "svcfg-unit-XXXXXX").string();
        // An ASSERT in SetUp stops this test before it runs, so no test runs without its own
        // temporary directory.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        // Every test gets an application image for families se and rf at version 0x0104, size
        // 3000, made by the simulator in Download. A later test deletes sv_se.dnl to get a send
        // with no application file, and the update test relies on 0x0104 showing as v1.04.
        fs::create_directories(dir / "Download");
        for (const char* family : {"se", "rf"})
            ASSERT_EQ(std::system(("'" SV_UNIT_SIM_PATH "' make-app --dir '" + (dir / "Download").string() +
                                   "' --family " + family + " --version 0x0104 --size 3000 > /dev/null")
                                      .c_str()),
                      0);
    }
    void TearDown() override
    {
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Runs svcfg with the test directory as its working directory, so relative names such as p.prj
    // are created in dir and can be read back through dir / "p.prj".
    Result svcfg(const std::string& args) { return sv::test::runSvcfgIn(dir, args); }
    fs::path dir;
};

} // namespace

TEST_F(SvcfgUnit, InfoShowsTheUnitsVersions)
{
    // The hardware version 0x0203 is expected to print as v2.03 in the Product line, with the name
    // padded before it.
    SimUnit unit({"--model", "D/E", "--hw-name", "Line Gateway", "--hw-version", "0x0203"});
    ASSERT_FALSE(unit.pty().empty());
    // --yes answers svcfg's questions so the run needs no terminal; the unit is reached through
    // the pseudo-terminal path the simulator opened.
    Result r = svcfg("info --yes --port " + unit.pty());
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Product: Line Gateway   v2.03"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Application: "), std::string::npos);
}

TEST_F(SvcfgUnit, SendStoresTheImageAndCompareVerifiesIt)
{
    SimUnit unit({"--model", "D/E", "--store-dir", (dir / "unit").string()});
    ASSERT_EQ(svcfg("new D/E p.prj").code, 0);
    Result r = svcfg("send p.prj --yes --port " + unit.pty());
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Configuration Complete!"), std::string::npos);
    // The unit holds the three blocks exactly as the file has them.
    const std::string file = slurp(dir / "p.prj");
    // The project file has a 16-byte header and then three blocks of 512, 512 and 398 bytes at
    // offsets 16, 528 and 1040. The unit must store each one unchanged as sections 8011, 9011 and
    // B011.
    EXPECT_EQ(slurp(dir / "unit" / "section-8011.bin"), file.substr(16, 512));
    EXPECT_EQ(slurp(dir / "unit" / "section-9011.bin"), file.substr(16 + 512, 512));
    EXPECT_EQ(slurp(dir / "unit" / "section-B011.bin"), file.substr(16 + 1024, 398));

    r = svcfg("compare p.prj --yes --port " + unit.pty());
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Project Verified!"), std::string::npos);
}

TEST_F(SvcfgUnit, RefusalsAndDeclinedQuestions)
{
    SimUnit unit({"--model", "D/E"});
    ASSERT_EQ(svcfg("new D/E p.prj").code, 0);
    // Without --yes and without a terminal the setup question is answered Cancel.
    Result r = svcfg("send p.prj --port " + unit.pty() + " < /dev/null");
    EXPECT_EQ(r.code, 1);
    // A standard unit has no RF configuration to get.
    r = svcfg("get -o rx.bin --yes --port " + unit.pty());
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("Project is not a SondreVale Project Type!"), std::string::npos) << r.err;
    // No application file: nothing starts.
    fs::remove(dir / "Download" / "sv_se.dnl");
    r = svcfg("send p.prj --yes --port " + unit.pty());
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("Application File Not Found"), std::string::npos) << r.err;
    // A device that does not exist.
    r = svcfg("info --yes --port /dev/does-not-exist");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("Serial Initialization Error!"), std::string::npos) << r.err;
}

TEST_F(SvcfgUnit, AnRfNetworkGoesToItsBaseAndToOneRemoteAndComesBack)
{
    // A base (Modbus slave) and remotes 4 and 9 (Modbus masters).
    sv::RfEditor e;
    // The base is address 1 and is set directly as the network's first station. The remotes are
    // added 9 first, then 4.
    e.NewEdit();
    e.network.base().station = sv::test::unitInput({.address = 1, .modbusSlave = true, .description = "Base"}).station;
    e.AddUnit(sv::test::unitInput({.address = 9, .description = "Nine"}));
    e.AddUnit(sv::test::unitInput({.address = 4, .description = "Four"}));
    // Serializes the network in memory so the expected blocks can be cut out of the same bytes
    // that are written to net.prj.
    const std::vector<std::uint8_t> file = sv::SerializeRfProject(e.network);
    std::ofstream(dir / "net.prj", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    // Each block starts with a little-endian 16-bit length that counts the whole block, prefix
    // included. The lambda starts after the project header and skips one length per earlier
    // section. For example, section 2 starts at ProjectHeaderSize + len0 + len1.
    auto blockOf = [&](std::size_t section) {
        std::size_t at = sv::ProjectHeaderSize;
        for (std::size_t i = 0; i < section; ++i)
            at += sv::le16(file, at);
        return std::string(file.begin() + static_cast<std::ptrdiff_t>(at),
                           file.begin() + static_cast<std::ptrdiff_t>(at + sv::le16(file, at)));
    };

    SimUnit base({"--model", "RF", "--role", "base", "--store-dir", (dir / "base").string()});
    Result r = svcfg("send net.prj --yes --port " + base.pty());
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Sending Base Configuration"), std::string::npos) << r.out;
    // Section file names in the order of the blocks in the file. The same array is used for the
    // remote, which receives only the first two.
    const char* names[] = {"section-8001.bin", "section-9001.bin", "section-A001.bin", "section-B001.bin"};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(slurp(dir / "base" / names[i]), blockOf(i)) << names[i];
    r = svcfg("compare net.prj --yes --port " + base.pty());
    EXPECT_EQ(r.code, 0) << r.err;

    // What comes back from the base is the same network.
    r = svcfg("get -o back.prj --yes --port " + base.pty());
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string back = slurp(dir / "back.prj");
    const std::vector<std::uint8_t> bytes(back.begin(), back.end());
    // The file brought back must parse as an RF network project before its units are compared.
    const auto header = sv::ReadProjectHeader(bytes);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->kind, sv::ProjectKind::RfNetwork);
    const auto got = sv::LoadRfProject(bytes, *header);
    ASSERT_TRUE(got) << got.error().text;
    ASSERT_EQ(got->network.unitCount, 3u);
    // After the round trip the remotes are expected in address order: 4 at index 1 and 9 at index
    // 2, even though 9 was added first.
    EXPECT_EQ(got->network.units[1].description(), "Four");
    EXPECT_EQ(got->network.units[2].radioAddress(), 9);

    // One remote: its two blocks, as that remote's entry in the base's table holds them.
    SimUnit remote({"--model", "RF", "--role", "remote", "--store-dir", (dir / "remote").string()});
    r = svcfg("send net.prj --remote 9 --yes --port " + remote.pty());
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Sending Remote Configuration"), std::string::npos) << r.out;
    // Block 2 is the base's table. Remote 9's entry starts 784 bytes past the table's first 42
    // bytes, so one entry comes before it. Inside an entry, a 256-byte block sits at 16 and a
    // 512-byte block at 272 (16 + 256); together they span 784 bytes.
    const std::string table = blockOf(2);
    EXPECT_EQ(slurp(dir / "remote" / names[0]), table.substr(42 + 784 + 16, 256));
    EXPECT_EQ(slurp(dir / "remote" / names[1]), table.substr(42 + 784 + 272, 512));
    // A remote gets no A section.
    EXPECT_FALSE(fs::exists(dir / "remote" / names[2]));
    r = svcfg("get -o remote.prj --yes --port " + remote.pty());
    ASSERT_EQ(r.code, 0) << r.err;
    // An address that is not in the project fails with exit code 1 and exactly this one-line
    // message.
    r = svcfg("send net.prj --remote 5 --yes --port " + remote.pty());
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "No remote with radio address 5 in this project\n");
}

TEST_F(SvcfgUnit, AProfibusBridgeGoesToItsBaseAndItsRemote)
{
    // A bridge project is refused without --proxy-baud, and no file is left behind.
    Result r = svcfg("new bridge bridge.prj");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Please select a baud rate to the Profibus Slave\n");
    EXPECT_FALSE(fs::exists(dir / "bridge.prj"));
    r = svcfg("new bridge bridge.prj --proxy-baud 1500000");
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string file = slurp(dir / "bridge.prj");
    // With the baud rate given, the bridge project is expected to be exactly 2138 bytes.
    ASSERT_EQ(file.size(), 2138u);
    // convert must reproduce the file byte for byte.
    r = svcfg("convert bridge.prj again.prj");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(slurp(dir / "again.prj"), file);

    // Profibus needs a unit with a Profibus port.
    const char* names[] = {"section-8001.bin", "section-9001.bin", "section-A001.bin", "section-B001.bin"};
    SimUnit base({"--model", "RF-EP", "--role", "base", "--store-dir", (dir / "base").string()});
    r = svcfg("send bridge.prj --yes --port " + base.pty());
    ASSERT_EQ(r.code, 0) << r.err;
    // Walks the four blocks in the same way as blockOf in the RF test. Here the length is read
    // from a two-byte slice at offset 0, and each block is kept for the remote checks below.
    std::size_t at = sv::ProjectHeaderSize;
    std::vector<std::string> blocks;
    for (const char* name : names) {
        const std::size_t len = sv::le16(std::vector<std::uint8_t>(file.begin() + static_cast<std::ptrdiff_t>(at),
                                                                   file.begin() + static_cast<std::ptrdiff_t>(at + 2)),
                                         0);
        blocks.push_back(file.substr(at, len));
        EXPECT_EQ(slurp(dir / "base" / name), blocks.back()) << name;
        at += len;
    }

    // The remote gets the blocks its entry in the base's table holds.
    SimUnit remote({"--model", "RF-EP", "--role", "remote", "--store-dir", (dir / "remote").string()});
    // --remote is accepted here without an address. The blocks come from the only entry of the
    // table, which starts right after its 42 bytes.
    r = svcfg("send bridge.prj --remote --yes --port " + remote.pty());
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(slurp(dir / "remote" / names[0]), blocks[2].substr(42 + 16, 256));
    EXPECT_EQ(slurp(dir / "remote" / names[1]), blocks[2].substr(42 + 272, 512));
    r = svcfg("send bridge.prj --remote 3 --yes --port " + remote.pty());
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "No remote with radio address 3 in this project\n");
}

// A unit that stays silent ends a script after --timeout seconds of silence;
// a unit whose line goes away ends it with the system's message and the port.
TEST_F(SvcfgUnit, SilenceEndsAfterTheTimeOutAndALostPortIsNamed)
{
    {
        // A simulator that never answers. With --timeout 1, svcfg reports that it is still asking
        // on stdout and gives up with the 1 s message on stderr.
        SimUnit unit({"--model", "D/E", "--fault", "silent"});
        ASSERT_FALSE(unit.pty().empty());
        Result r = svcfg("info --yes --timeout 1 --port " + unit.pty());
        EXPECT_EQ(r.code, 1) << r.out << r.err;
        EXPECT_NE(r.out.find("The unit does not answer; still asking"), std::string::npos) << r.out;
        EXPECT_NE(r.err.find("No response from the unit within 1 s.\n"), std::string::npos) << r.err;
    }
    // Held in a unique_ptr so the main thread can destroy the unit, and with it the pty, while
    // svcfg is still waiting on it.
    auto unit = std::make_unique<SimUnit>(std::vector<std::string>{"--model", "D/E", "--fault", "silent"});
    const std::string pty = unit->pty();
    ASSERT_FALSE(pty.empty());
    Result r{};
    // With --timeout 0 the run is expected to end only when the port is lost. It runs on a thread,
    // and r is read only after join.
    std::thread run([&] { r = svcfg("info --yes --timeout 0 --port " + pty); });
    // 1.5 s gives svcfg time to open the port and start asking before the line is removed.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    unit.reset(); // the line goes away while the unit is asked
    run.join();
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("Serial Error! Unexpected Error In Serial Data!\nPort " + pty + " went away"),
              std::string::npos)
        << r.err;
}

// An update is announced with both versions before it starts, and its phases
// count their blocks beside the system's status.
TEST_F(SvcfgUnit, AFirmwareUpdateShowsItsVersionsAndBlocks)
{
    // Adds a 40000-byte bootloader image next to the application images. The output below expects
    // it to load in two blocks.
    ASSERT_EQ(std::system(("'" SV_UNIT_SIM_PATH "' make-boot --dir '" + (dir / "Download").string() +
                           "' --size 40000 > /dev/null")
                              .c_str()),
              0);
    // The unit reports application 0x0103, older than the 0x0104 image in Download, so send must
    // announce an update from v1.03 to v1.04.
    SimUnit unit({"--model", "D/E", "--app-version", "0x0103"});
    ASSERT_EQ(svcfg("new D/E p.prj").code, 0);
    Result r = svcfg("send p.prj --yes --port " + unit.pty());
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    // Positions in stdout; npos for missing text would sort last, so the EXPECT_LT below also
    // fails if the announcement is missing.
    const auto at = [&](const std::string& text) { return r.out.find(text); };
    ASSERT_NE(at("Updating the unit's application from v1.03 to v1.04\n"), std::string::npos) << r.out;
    EXPECT_LT(at("Updating the unit's application from"), at("Sending Start FW Download"));
    EXPECT_NE(at("Loading BootLoader (block 1 of 2)\n"), std::string::npos) << r.out;
    EXPECT_NE(at("Loading BootLoader (block 2 of 2)\n"), std::string::npos) << r.out;
    EXPECT_NE(at("Updating Application (block 1 of 1)\n"), std::string::npos) << r.out;
    EXPECT_NE(at("Configuration Complete!"), std::string::npos);
}
