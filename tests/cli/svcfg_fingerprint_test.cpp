// The configuration fingerprint of `svcfg show` against what sv-unit-sim holds
// after `svcfg send`: equal fingerprints mean the unit runs exactly this project.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "model/fingerprint.h"
#include "rf/rf_editing.h"
#include "rf/rf_project.h"
#include "rf_units.h"
#include "sim_process.h"
#include "svcfg_run.h"

namespace fs = std::filesystem;
using json = nlohmann::ordered_json; // the order of the keys as printed
using sv::test::SimUnit;
using sv::test::slurp;

namespace {

// Each test gets a temporary folder whose Download subfolder holds se and rf application images at
// 0x0104. sv-unit-sim makes these images before any unit is started.
class SvcfgFingerprint : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "svcfg-fp-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        fs::create_directories(dir / "Download");
        for (const char* family : {"se", "rf"})
            ASSERT_EQ(std::system(("'" SV_UNIT_SIM_PATH "' make-app --dir '" + (dir / "Download").string() +
                                   "' --family " + family + " --version 0x0104 --size 3000 > /dev/null")
                                      .c_str()),
                      0);
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    sv::test::SvcfgResult svcfg(const std::string& args) { return sv::test::runSvcfgIn(dir, args); }

    // The fingerprint `svcfg show` prints, checked to be the same in both forms.
    std::string shownFingerprint(const std::string& file)
    {
        // The text form must start with "Configuration " and eight upper-case hex digits. The JSON
        // form must carry the same value under "fingerprint", as its second key.
        const auto text = svcfg("show " + file);
        EXPECT_EQ(text.code, 0) << text.err;
        const std::string prefix = "Configuration ";
        EXPECT_EQ(text.out.rfind(prefix, 0), 0u) << "the first line: " << text.out.substr(0, 80);
        // Takes the characters from the end of the prefix up to the first newline, that is, the
        // rest of the first line.
        const std::string fp = text.out.substr(prefix.size(), text.out.find('\n') - prefix.size());
        EXPECT_EQ(fp.size(), 8u) << fp;
        EXPECT_EQ(fp.find_first_not_of("0123456789ABCDEF"), std::string::npos) << fp;
        EXPECT_EQ(text.out.find("fingerprint"), std::string::npos) << "the text says it once, as the system does";

        const auto js = svcfg("show " + file + " --json");
        EXPECT_EQ(js.code, 0) << js.err;
        // Parsing without exceptions: invalid output yields a discarded value, so the checks below
        // run only on real JSON.
        const json j = json::parse(js.out, nullptr, false);
        EXPECT_FALSE(j.is_discarded());
        if (!j.is_discarded()) {
            EXPECT_EQ(j.value("fingerprint", ""), fp);
            // Beside the header, before the decoded blocks.
            auto it = j.begin();
            EXPECT_EQ(it.key(), "header");
            EXPECT_EQ((++it).key(), "fingerprint");
        }
        return fp;
    }

    // What the unit holds, read back from its store in address order.
    std::string unitFingerprint(const fs::path& store)
    {
        // Only the .bin files of the store are read. Their sorted bytes are hashed with
        // sectionsFingerprint, the same routine the comparison expects show to match.
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(store))
            if (e.path().extension() == ".bin")
                files.push_back(e.path());
        // section-XXXX.bin: four upper-case hex digits sort as the addresses do.
        std::sort(files.begin(), files.end());
        std::vector<std::vector<std::uint8_t>> held;
        for (const fs::path& f : files) {
            const std::string s = slurp(f);
            held.emplace_back(s.begin(), s.end());
        }
        const std::vector<sv::CBytes> sections(held.begin(), held.end());
        // An empty store would mean the send left nothing, and any fingerprint match would be
        // meaningless.
        EXPECT_FALSE(sections.empty());
        return sv::sectionsFingerprint(sections);
    }

    void writeRf(const std::string& name, const std::string& baseDescription)
    {
        // Builds an RF network: the base at address 1 as a Modbus slave with the given
        // description, plus one unit at address 9. It is written with SerializeRfProject's default
        // editor.
        sv::RfEditor e;
        e.NewEdit();
        e.network.base().station =
            sv::test::unitInput({.address = 1, .modbusSlave = true, .description = baseDescription}).station;
        e.AddUnit(sv::test::unitInput({.address = 9, .description = "Nine"}));
        const std::vector<std::uint8_t> file = sv::SerializeRfProject(e.network);
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }

    fs::path dir;
};

} // namespace

// Creates a standard project, a bridge and an RF network. Each is sent to its own simulated unit
// with its own store. Each shown fingerprint must equal its store's, and all three must differ.
TEST_F(SvcfgFingerprint, ShowOfAProjectEqualsTheUnitItWasSentTo)
{
    ASSERT_EQ(svcfg("new D/E std.prj").code, 0);
    ASSERT_EQ(svcfg("new bridge bridge.prj --proxy-baud 1500000").code, 0);
    writeRf("net.prj", "Base");
    const struct {
        const char* file;
        std::vector<std::string> unit;
    } cases[] = {
        {"std.prj", {"--model", "D/E"}},
        {"net.prj", {"--model", "RF", "--role", "base"}},
        {"bridge.prj", {"--model", "RF-EP", "--role", "base"}},
    };
    std::vector<std::string> seen;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path store = dir / (std::string(c.file) + ".unit");
        std::vector<std::string> args = c.unit;
        args.insert(args.end(), {"--store-dir", store.string()});
        SimUnit unit(args);
        ASSERT_FALSE(unit.pty().empty());
        const auto r = svcfg(std::string("send ") + c.file + " --yes --port " + unit.pty());
        ASSERT_EQ(r.code, 0) << r.err;
        const std::string fp = shownFingerprint(c.file);
        EXPECT_EQ(unitFingerprint(store), fp);
        // seen holds the fingerprints of earlier cases; a repeat means two different projects
        // hashed alike.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), fp), 0) << "another project with " << fp;
        seen.push_back(fp);
    }
}

TEST_F(SvcfgFingerprint, OneChangedByteIsAnotherConfiguration)
{
    // The base's description, one letter apart: a byte of the station block.
    writeRf("a.prj", "Base");
    // The descriptions "Base" and "Basf" differ in one letter, and the file check confirms the
    // saved bytes differ.
    writeRf("b.prj", "Basf");
    ASSERT_NE(slurp(dir / "a.prj"), slurp(dir / "b.prj"));
    const std::string a = shownFingerprint("a.prj");
    const std::string b = shownFingerprint("b.prj");
    EXPECT_NE(a, b);

    // A byte-for-byte copy under another name must give the same fingerprint, so the file name
    // plays no part in it.
    fs::copy_file(dir / "a.prj", dir / "copy.prj");
    EXPECT_EQ(shownFingerprint("copy.prj"), a);

    // The unit is sent only b.prj. Its store must match b's fingerprint and not a's.
    SimUnit unit({"--model", "RF", "--role", "base", "--store-dir", (dir / "unit").string()});
    ASSERT_EQ(svcfg("send b.prj --yes --port " + unit.pty()).code, 0);
    EXPECT_EQ(unitFingerprint(dir / "unit"), b);
    EXPECT_NE(unitFingerprint(dir / "unit"), a);
}
