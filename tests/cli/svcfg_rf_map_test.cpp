// svcfg regenerate and svcfg listing on RF network projects: the real binary
// against networks built and saved with svcore.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "datamap/standard_derivation.h"
#include "model/project_header.h"
#include "rf/rf_datamap.h"
#include "rf/rf_listing.h"
#include "rf/rf_project.h"
#include "rf_builder.h"

namespace fs = std::filesystem;

namespace {

using sv::test::makeDevice;
using sv::test::makeModule;

// Result of one svcfg run. code stays -1 when std::system fails or the shell does not exit
// normally.
struct Outcome {
    int code = -1;
    std::string out;
    std::string err;
};

// A Profibus slave control node of 2 input words on the base, reading two
// modules of 3 registers from a Modbus master; a Modbus control node on radio 9
// reading and writing the same device. Saved with the data map not generated.
sv::RfNetwork plant()
{
    // The builder indexes returned by unit() select the control nodes. The 7 passed to control()
    // is expected to appear in the PDF as "Slave Id: 7". Pump House's first module covers
    // registers 1-3 and its second 10-12. Tank Farm reads 40-49 and writes 100-103.
    sv::test::RfBuilder b;
    const std::size_t pb = b.unit(1, sv::ProductCode::ProfibusSlave, "Line PLC");
    b.unit(5, sv::ProductCode::ModbusRtu, "Pump House", 0);
    const std::size_t mb = b.unit(9, sv::ProductCode::ModbusRtu, "Tank Farm", 1);
    b.control(pb).control(mb, 7, 1000, 2000);
    // Gives the Profibus control node 2 input words.
    b.net.units[pb].descriptor[sv::DescriptorOff::InputWords] = 2;
    b.add(pb, makeDevice(5, sv::ProductCode::ModbusRtu, 3,
                         {makeModule({{.first = 1, .count = 3}}), makeModule({{.first = 10, .count = 3}})}));
    b.add(mb, makeDevice(5, sv::ProductCode::ModbusRtu, 3,
                         {makeModule({{.first = 40, .count = 10}, {.output = true, .first = 100, .count = 4}})}));
    return b.net;
}

// Each test works in a fresh temporary folder that TearDown removes with everything in it.
class SvcfgRfMap : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "svcfg-rfmap-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    fs::path at(const std::string& name) const { return dir_ / name; }
    std::string read(const std::string& name) const
    {
        std::ifstream in(at(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void write(const std::string& name, const std::vector<std::uint8_t>& b) const
    {
        std::ofstream out(at(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    Outcome svcfg(const std::vector<std::string>& args) const
    {
        // cd first, so relative project names and the .stdout and .stderr captures resolve in the
        // test folder.
        std::string cmd = "cd '" + dir_.string() + "' && '" SVCFG_PATH "'";
        for (const std::string& a : args)
            cmd += " '" + a + "'";
        cmd += " </dev/null >.stdout 2>.stderr";
        Outcome r;
        const int status = std::system(cmd.c_str());
        if (status != -1 && WIFEXITED(status))
            r.code = WEXITSTATUS(status);
        r.out = read(".stdout");
        r.err = read(".stderr");
        return r;
    }

    fs::path dir_;
};

} // namespace

// The file that regenerate writes must match, byte for byte, the same network regenerated
// in-process and serialized. The listing of the file before regeneration is empty, and the listing
// after it must equal RfListing's display text for that network. Running regenerate again in place
// must leave the bytes unchanged.
TEST_F(SvcfgRfMap, RegenerateWritesTheProjectWithTheNewDataMapAndListingShowsIt)
{
    sv::RfNetwork net = plant();
    write("plant.prj", sv::SerializeRfProject(net));

    Outcome r = svcfg({"regenerate", "plant.prj", "out.prj"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The Profibus capacity text goes to stderr, yet the exit code is still 0.
    EXPECT_EQ(r.err, std::string(sv::ProfibusCapacityText) + "\n");
    EXPECT_EQ(r.out, "");

    sv::RfNetwork want = plant();
    // The second argument is nullptr. The regenerated map is expected to hold 3 entries.
    EXPECT_EQ(sv::Regenerate(want, nullptr).entries, 3);
    const std::vector<std::uint8_t> bytes = sv::SerializeRfProject(want);
    EXPECT_EQ(read("out.prj"), std::string(bytes.begin(), bytes.end()));

    // The listing shows the map as stored: none before, the control nodes' runs after.
    r = svcfg({"listing", "plant.prj"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    r = svcfg({"listing", "out.prj"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, sv::RfListing(sv::MakeRfListingSource(want, "out.prj")).displayText());
    EXPECT_NE(r.out.find("Control Node: [1],Line PLC, Profibus Slave\n"), std::string::npos) << r.out;
    // Expected row: the control node's range 41000 - 41009 opposite Pump House [5], device 3,
    // whose module at first 40 with count 10 gives 40040 - 40049.
    EXPECT_NE(r.out.find(" 41000 - 41009      [5],Pump House             Mbus Mstr   3, 40040 - 40049    \n"),
              std::string::npos)
        << r.out;

    // Regenerating a regenerated file in place changes nothing.
    r = svcfg({"regenerate", "out.prj", "out.prj"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(read("out.prj"), std::string(bytes.begin(), bytes.end()));
}

// The map is generated before saving, so the PDF already shows the control and data nodes.
// std::system returns a non-zero status when pdftotext is missing or fails.
TEST_F(SvcfgRfMap, ListingPrintsTheRfPagesToPdf)
{
    sv::RfNetwork net = plant();
    sv::Regenerate(net, nullptr);
    write("plant.prj", sv::SerializeRfProject(net));
    Outcome r = svcfg({"listing", "plant.prj", "--pdf", "out.pdf"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::string cmd = "pdftotext '" + at("out.pdf").string() + "' '" + at("out.txt").string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "pdftotext (poppler-utils) is needed";
    const std::string text = read("out.txt");
    for (const char* s : {"SondreVale RF Configuration Editor", "plant.prj", "Control Nodes", "Data Nodes",
                          "Control Node: [9],Tank Farm, Modbus Slave (Slave Id: 7)", "Modbus Master",
                          "3, 40040 - 40049", "Radio Node"})
        EXPECT_NE(text.find(s), std::string::npos) << s;
}

// Expected results: a missing file and a D/E standard project each exit with 1 and a known
// message, and omitting the output name exits with 2. For the unreadable four-byte file only a
// non-empty stderr and exit 1 are checked. No case may create out.prj.
TEST_F(SvcfgRfMap, RegenerateFailuresWriteNothing)
{
    ASSERT_EQ(svcfg({"new", "D/E", "standard.prj"}).code, 0);
    write("broken.prj", {0x01, 0x47, 0x68, 0x00});
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string err;
    };
    const Case cases[] = {
        {{"regenerate", "missing.prj", "out.prj"}, 1, "Unable to open project file\nmissing.prj: no such file\n"},
        {{"regenerate", "standard.prj", "out.prj"}, 1, "D/E projects have no RF data map\n"},
        {{"regenerate", "plant.prj"}, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        Outcome r = svcfg(c.args);
        EXPECT_EQ(r.code, c.code);
        if (!c.err.empty()) {
            EXPECT_EQ(r.err, c.err);
        }
        // Checked after every case, so a case that left out.prj behind is caught before the next
        // one runs.
        EXPECT_FALSE(fs::exists(at("out.prj")));
    }
    Outcome r = svcfg({"regenerate", "broken.prj", "out.prj"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err, "");
    EXPECT_FALSE(fs::exists(at("out.prj")));
}
