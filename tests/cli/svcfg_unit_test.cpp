// svcfg against the sv-unit-sim program on a pseudo-terminal: what a script or
// a reviewer does with a unit on the line.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "sim_process.h"

namespace fs = std::filesystem;

using sv::test::SimUnit;

namespace {

struct Result {
    int code;
    std::string out, err;
};

std::string slurp(const fs::path& p)
{
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class SvcfgUnit : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "svcfg-unit-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        fs::create_directories(dir / "Download");
        ASSERT_EQ(std::system(("'" SV_UNIT_SIM_PATH "' make-app --dir '" + (dir / "Download").string() +
                               "' --family se --version 0x0104 --size 3000 > /dev/null")
                                  .c_str()),
                  0);
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    Result svcfg(const std::string& args)
    {
        const std::string cmd = "cd '" + dir.string() + "' && '" SVCFG_PATH "' " + args + " > out.txt 2> err.txt";
        const int status = std::system(cmd.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(dir / "out.txt"), slurp(dir / "err.txt")};
    }
    fs::path dir;
};

} // namespace

TEST_F(SvcfgUnit, InfoShowsTheUnitsVersions)
{
    SimUnit unit({"--model", "D/E", "--hw-name", "Line Gateway", "--hw-version", "0x0203"});
    ASSERT_FALSE(unit.pty().empty());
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
