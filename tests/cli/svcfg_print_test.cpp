// svcfg print: the printed data map listing as a PDF file, read back with
// poppler's pdftotext so that pages without their text fail.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "model/project_file.h"
#include "model/standard_rules.h"

namespace fs = std::filesystem;
using PI = sv::ProtocolIndex;

namespace {

// A Modbus Master with slave id 5 on port 1 (one register range read, one
// written) facing a Modbus Slave. The entries are not derived before saving:
// svcfg derives them on opening, as the editor does.
sv::StandardProject masterAndSlave()
{
    // Port 0 is the Modbus Master and port 1 the Modbus Slave. Item 0 is read (first 1, count 10)
    // and item 1 is written (first 20, count 4), both with register type 4. The listing is
    // expected to show these as 40001 - 40010 and 40020 - 40023.
    sv::StandardProject p;
    sv::StandardConfig& cfg = p.config;
    cfg.description = "Line 3 gateway";
    cfg.ResetPort(0, PI::ModbusMaster);
    cfg.ResetPort(1, PI::ModbusSlave);
    sv::MapDevice d;
    d.setName("Press");
    d.setProtocol(sv::ProductCode::ModbusRtu);
    d.setSlaveId(5);
    sv::MapModule m;
    for (std::size_t k = 0; k < 2; ++k) {
        sv::MapItem it = m.item(k);
        it.setType(k == 1, sv::ItemUnit::Words);
        it.setRegisterType(4);
        it.setFirst(k == 0 ? 1 : 20);
        it.setCount(k == 0 ? 10 : 4);
    }
    m.setItemCount(2);
    d.modules.push_back(m);
    cfg.deviceList.devices.push_back(d);
    return p;
}

// Result of one shell run. code stays -1 when std::system fails or the shell does not exit
// normally.
struct Outcome {
    int code = -1;
    std::string out;
    std::string err;
};

// Each test works in a fresh temporary folder that TearDown removes with everything in it.
// Projects, PDFs and the .stdout and .stderr captures all land there.
class SvcfgPrint : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "svcfg-print-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    fs::path at(const std::string& name) const { return dir_ / name; }

    std::string readText(const fs::path& path) const
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void writeFile(const std::string& name, const std::vector<std::uint8_t>& b) const
    {
        std::ofstream out(at(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }

    // Runs a program in the test's folder through the shell; arguments are plain words.
    Outcome shell(const std::string& program, const std::vector<std::string>& args) const
    {
        // cd first, so relative names such as plant.prj and out.pdf, and the .stdout and .stderr
        // redirections, all resolve in the test folder. Single quotes keep each argument one word.
        std::string cmd = "cd '" + dir_.string() + "' && '" + program + "'";
        for (const std::string& a : args)
            cmd += " '" + a + "'";
        // Stdin from /dev/null gives anything that reads from stdin an immediate end of input.
        cmd += " </dev/null >.stdout 2>.stderr";
        Outcome r;
        const int status = std::system(cmd.c_str());
        // std::system returns -1 when no shell could be started. Otherwise it returns the shell's
        // wait status, and only a normal exit sets code.
        if (status != -1 && WIFEXITED(status))
            r.code = WEXITSTATUS(status);
        r.out = readText(at(".stdout"));
        r.err = readText(at(".stderr"));
        return r;
    }
    Outcome svcfg(const std::vector<std::string>& args) const { return shell(SVCFG_PATH, args); }

    // The text of a PDF file; empty and failed when pdftotext is missing.
    std::string pdfText(const std::string& name) const
    {
        // The output name "-" makes pdftotext write the text to stdout.
        Outcome r = shell("pdftotext", {name, "-"});
        // EXPECT rather than ASSERT: a missing pdftotext fails the test but still returns, and the
        // returned text is empty, so every search in it fails as well.
        EXPECT_EQ(r.code, 0) << "pdftotext (poppler-utils, installed by scripts/deps.sh): " << r.err;
        return r.out;
    }

    fs::path dir_;
};

} // namespace

TEST_F(SvcfgPrint, WritesTheListingOfBothPortsAsTheEditorOpensTheProject)
{
    sv::StandardProject project = masterAndSlave();
    writeFile("plant.prj", sv::SerializeStandardProject(project));
    ASSERT_EQ(project.config.entryCount(), 0u);

    struct Case {
        std::vector<std::string> flags;
        std::string title;
        std::string documentTitle;
    };
    const Case cases[] = {
        {{}, "SondreVale Configuration Editor", "SondreVale Configuration Editor - plant.prj"},
        {{"--dazarud"}, "Dazarud Configuration Editor", "DazaRud Configuration Editor - plant.prj"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        std::vector<std::string> args{"listing", "plant.prj", "--pdf", "out.pdf"};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        Outcome r = svcfg(args);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "");

        const std::string text = pdfText("out.pdf");
        // The master port's output range 40001 - 40010 is expected opposite Slv 1, 41000 - 41009,
        // and its input range 40020 - 40023 opposite Slv 1, 42000 - 42003. The slave port is
        // expected to list Slv 5, 40001 - 40010.
        for (const std::string& s :
             {c.title, "Version " + std::string(sv::productVersion()), std::string("plant.prj"),
              std::string("Line 3 gateway"), std::string("Modbus Master Port"),
              std::string("For Modbus Master (Slave Id: 5) to Modbus Slave"), std::string("Output Data"),
              std::string("40001 - 40010"), std::string("Slv 1, 41000 - 41009"), std::string("Input Data"),
              std::string("40020 - 40023"), std::string("Slv 1, 42000 - 42003"), std::string("Modbus Slave Port"),
              std::string("For Modbus Slave (Slave Id: 1) to Modbus Master"), std::string("Slv 5, 40001 - 40010")})
            EXPECT_NE(text.find(s), std::string::npos) << s;
        // pdfinfo prints "Title:" and then padding spaces. The value starts at the first non-space
        // after those six characters and runs to the end of the line.
        const std::string info = shell("pdfinfo", {"out.pdf"}).out;
        const std::size_t title = info.find("Title:");
        ASSERT_NE(title, std::string::npos) << info;
        const std::size_t value = info.find_first_not_of(' ', title + 6);
        EXPECT_EQ(info.substr(value, info.find('\n', value) - value), c.documentTitle);
    }
}

// Every refusal must exit with its own code and message. Afterwards old.pdf must still hold "old",
// and the folder named in the unwritable path must not have been created.
TEST_F(SvcfgPrint, FailuresLeaveNoPdfAndKeepAnOldOne)
{
    ASSERT_EQ(svcfg({"new", "D/E", "empty.prj"}).code, 0);
    sv::StandardProject project = masterAndSlave();
    writeFile("plant.prj", sv::SerializeStandardProject(project));
    sv::StandardProject noDevices = masterAndSlave();
    noDevices.config.deviceList.devices.clear();
    writeFile("nodevices.prj", sv::SerializeStandardProject(noDevices));
    std::ofstream(at("old.pdf")) << "old";

    struct Case {
        std::vector<std::string> args;
        int code;
        std::string err;
    };
    // Calling listing with no project is expected to exit with 2. Only a non-empty stderr is
    // checked for it, through the else branch at the end of the loop.
    const Case cases[] = {
        // Without a data map svcfg says so itself: it has no Data Map button to point at.
        {{"listing", "empty.prj", "--pdf", "old.pdf"}, 1, "This project has no data map: no port is set up to produce one.\n"},
        {{"listing", "nodevices.prj", "--pdf", "old.pdf"},
         1,
         "This project has no data map yet: its ports produce one, but no device or transfer is set up.\n"},
        {{"listing", "missing.prj", "--pdf", "old.pdf"}, 1, "Unable to open project file\nmissing.prj: no such file\n"},
        {{"listing", "plant.prj", "--pdf", "no-such-folder/new.pdf"}, 1, "Unable to write no-such-folder/new.pdf\n"},
        {{"listing"}, 2, ""},
    };
    for (const Case& c : cases) {
        // Several cases share the last argument old.pdf, so the argument count is added to tell
        // them apart.
        SCOPED_TRACE(c.args.back() + " " + std::to_string(c.args.size()));
        Outcome r = svcfg(c.args);
        EXPECT_EQ(r.code, c.code);
        if (!c.err.empty())
            EXPECT_EQ(r.err, c.err);
        else
            EXPECT_NE(r.err, "");
    }
    EXPECT_EQ(readText(at("old.pdf")), "old");
    EXPECT_FALSE(fs::exists(at("no-such-folder")));
}
