// svcfg flash and the firmware update before svcfg send, against the
// sv-unit-sim program on a pseudo-terminal (with its boot ROM and loader).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "sim_process.h"
#include "svcfg_run.h"

namespace fs = std::filesystem;

using sv::test::SimUnit;

namespace {

using Result = sv::test::SvcfgResult;
using sv::test::slurp;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A work folder whose Download holds an application of version 2.00 (two
// blocks) and a boot loader of two chunks.
class SvcfgFlash : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "svcfg-flash-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        fs::create_directories(dir / "Download");
        ASSERT_EQ(sim("make-app --dir Download --family se --version 0x0200 --size 9000"), 0);
        ASSERT_EQ(sim("make-boot --dir Download --size " + std::to_string(0x8000 + 200)), 0);
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    int sim(const std::string& args)
    {
        return std::system(("cd '" + dir.string() + "' && '" SV_UNIT_SIM_PATH "' " + args + " > /dev/null").c_str());
    }
    Result svcfg(const std::string& args) { return sv::test::runSvcfgIn(dir, args); }
    fs::path dir;
};

} // namespace

TEST_F(SvcfgFlash, SendUpdatesAnOlderUnitFirstThenConfiguresIt)
{
    // Paced at 115200 baud: the loader chunks leave svcfg long before the unit has them.
    SimUnit unit({"--model", "D/E", "--app-version", "0x0104", "--store-dir", (dir / "unit").string(), "--pace"});
    ASSERT_FALSE(unit.pty().empty());
    ASSERT_EQ(svcfg("new D/E p.prj").code, 0);
    Result r = svcfg("send p.prj --yes --port " + unit.pty());
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    for (const char* step : {"[  3%] Sending Start FW Download", "[  8%] Loading BootLoader",
                             "[ 11%] Loading BootLoader", "[ 18%] Start Application Update",
                             "[ 58%] Application Update Complete", "[ 60%] Reading Project Information...",
                             "Configuration Complete!"})
        EXPECT_TRUE(has(r.out, step)) << step << "\n" << r.out;
    const std::string file = slurp(dir / "p.prj");
    EXPECT_EQ(slurp(dir / "unit" / "section-8011.bin"), file.substr(16, 512));
    EXPECT_EQ(slurp(dir / "unit" / "section-B011.bin"), file.substr(16 + 1024, 398));

    r = svcfg("info --yes --port " + unit.pty());
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(has(r.out, "Application: SondreVale   v2.00")) << r.out;
    // Up to date now: a second send leaves the firmware alone.
    r = svcfg("send p.prj --yes --port " + unit.pty());
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_FALSE(has(r.out, "Sending Start FW Download")) << r.out;
}

TEST_F(SvcfgFlash, FlashLoadsAnEmptyUnitAndRefusesOneThatAnswers)
{
    SimUnit unit({"--model", "D/E", "--boot"});
    fs::create_directories(dir / "apps");
    ASSERT_EQ(sim("make-app --out apps/x.dnl --family se --version 0x0201 --size 9000"), 0);
    // --app names a file of its own, relative to the current folder.
    Result r = svcfg("flash --app apps/x.dnl --port " + unit.pty());
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_TRUE(has(r.out, "Flash RF Unit: Flashing RF Unit")) << r.out;
    EXPECT_TRUE(has(r.out, "Firmware updated.")) << r.out;
    EXPECT_TRUE(r.err.empty()) << r.err; // no question, no message

    r = svcfg("info --yes --port " + unit.pty());
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(has(r.out, "Application: SondreVale   v2.01")) << r.out;

    // The unit answers now: Flash refuses it (default file: Download/sv_se.dnl).
    r = svcfg("flash --port " + unit.pty());
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(has(r.err, "Application is incompatible with Unit.")) << r.err;
    EXPECT_FALSE(has(r.out, "Firmware updated."));
}

TEST_F(SvcfgFlash, FlashFailuresEndWithTheirMessage)
{
    struct Case {
        std::vector<std::string> unit;
        std::string args;
        const char* message;
    } cases[] = {
        {{"--boot", "--fault", "bad-probe=0x0D"}, "", "Invalid FW Download Response!"},
        {{"--boot"}, "--app missing.dnl", "Application File Not Found"},
        {{"--boot"}, "--download-dir nowhere --app Download/sv_se.dnl", "BootLoader not found."},
    };
    for (const Case& c : cases) {
        SimUnit unit(c.unit);
        Result r = svcfg("flash " + c.args + " --port " + unit.pty());
        EXPECT_EQ(r.code, 1) << c.message;
        EXPECT_TRUE(has(r.err, c.message)) << c.message << ": " << r.err;
    }
}
