// A proxy port's module selection: identifier decoding, the chooser's offer
// rule, Add/Insert/Delete with their I/O addresses, the rebuilt proxy record,
// the compact station and compatibility, on small GSD texts and the corpus.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/bytes.h"
#include "model/defaults.h"
#include "profibus/module_selection.h"

using namespace sv;

namespace sv {
// These printers let gtest show rows in failing comparisons. They sit in namespace sv so that
// argument-dependent lookup finds them.
void PrintTo(const ChooserRow& r, std::ostream* os)
{
    *os << r.gsdIndex << " [" << r.module << "|" << r.inputs << "|" << r.outputs << "|" << r.inOut << "|"
        << r.identifier << "]";
}
void PrintTo(const ModuleListRow& r, std::ostream* os)
{
    *os << "[" << r.module << "|" << r.inputSize << "|" << r.inputAddress << "|" << r.outputSize << "|"
        << r.outputAddress << "]";
}
} // namespace sv

namespace {

namespace fs = std::filesystem;

// Prefixes a slave header with model "Drive X" and ident 0x1234, which later tests compare
// against.
std::string slave(const std::string& body)
{
    return "#Profibus_DP\nProtocol_Ident = 0\nStation_Type = 0\nModel_Name = \"Drive X\"\nIdent_Number = 0x1234\n" +
           body;
}

// A failed read reports its first error and returns an empty description, so the calling test goes
// on with nothing to select.
GsdDescription read(const std::string& text)
{
    GsdReading r = readGsdText(text);
    EXPECT_TRUE(r.ok()) << (r.errors.empty() ? "" : r.errors.front().text);
    return r.description.value_or(GsdDescription{});
}

ProxyRecord defaultRecord()
{
    ProxyRecord r{};
    defaultProfibusProxyParams(r);
    return r;
}

// A selection over an empty descriptor and device, with the default record, started so that
// modules can be added at once.
ModuleSelection fresh(const GsdDescription& gsd)
{
    ModuleSelection s(gsd, PortDescriptor{}, MapDevice{}, defaultRecord());
    s.start();
    return s;
}

// Copies the configuration bytes out of the record, as many as its length byte gives. prmOf does
// the same for parameters.
std::vector<unsigned> cfgOf(const ProxyRecord& r)
{
    return {r.begin() + ProxyOff::Config, r.begin() + ProxyOff::Config + r[ProxyOff::ConfigLength]};
}
std::vector<unsigned> prmOf(const ProxyRecord& r)
{
    return {r.begin() + ProxyOff::Params, r.begin() + ProxyOff::Params + r[ProxyOff::ParamLength]};
}

// A modular slave: 16 bytes in, 16 out, 24 in all, at most 4 modules.
const std::string Modular = slave("Modular_Station = 1\nMax_Module = 4\nMax_Input_Len = 16\nMax_Output_Len = 16\n"
                                  "Max_Data_Len = 24\n1.5M_supp = 1\n12M_supp = 1\n"
                                  "User_Prm_Data_Len = 2\nUser_Prm_Data = 0xA0,0xA1\n"
                                  "Module = \"8 In\" 0x17\nEndModule\n"
                                  "Module = \"4 Out\" 0x23\nExt_Module_Prm_Data_Len = 1\n"
                                  "Ext_User_Prm_Data_Const(0) = 0x55\nEndModule\n"
                                  "Module = \"2 Words + 3 Bytes In\" 0x51, 0x12\nEndModule\n"
                                  "Module = \"Special\" 0xC1, 0x41, 0x03, 0x77\nEndModule\n"
                                  "Module = \"Broken\" 0x82, 0x01\nEndModule\n");

// The counts follow the identifier bits. 0x13 is 4 input bytes and 0x23 is 4 output bytes. 0x51
// has bit 6 set, so it means 2 input words. 0xC1 announces output and input length bytes plus one
// manufacturer byte: 0x41 is 2 output words and 0x03 is 4 input bytes.
TEST(ProfibusIdentifiers, DecodeGeneralAndSpecialIdentifiers)
{
    struct Case {
        std::vector<std::uint8_t> cfg;
        std::optional<IdentifierCounts> counts; // out bytes, out words, in bytes, in words
    } cases[] = {
        {{0x13, 0x23}, IdentifierCounts{4, 0, 4, 0}},
        {{0x17}, IdentifierCounts{0, 0, 8, 0}},
        {{0x51, 0x12}, IdentifierCounts{0, 0, 3, 2}},
        {{0xF1}, IdentifierCounts{0, 2, 0, 2}},            // input/output, words
        {{0xC1, 0x41, 0x03, 0x77}, IdentifierCounts{0, 2, 4, 0}},
        {{0x00}, IdentifierCounts{}},                      // an empty slot
        {{0x82, 0x01}, std::nullopt},                      // announces more manufacturer bytes than remain
        {{0xC0, 0x41}, std::nullopt},                      // its input length byte is missing
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeIdentifiers(c.cfg), c.counts) << int(c.cfg[0]);
}

TEST(ProfibusIdentifiers, ProxyWordsOfTheRfDataMap)
{
    // Four bytes in each direction give 2 words each. An empty list and an incomplete identifier
    // give no words.
    EXPECT_EQ(ProxyWordsOf(std::vector<std::uint8_t>{0x13, 0x23}).value().input, 2u);
    EXPECT_EQ(ProxyWordsOf(std::vector<std::uint8_t>{0x13, 0x23}).value().output, 2u);
    EXPECT_FALSE(ProxyWordsOf({}));
    EXPECT_FALSE(ProxyWordsOf(std::vector<std::uint8_t>{0xC1, 0x41}));
}

TEST(ProfibusSelection, ChooserRowsAndTheirTexts)
{
    const GsdDescription gsd = read(Modular);
    const ModuleSelection s = fresh(gsd);
    const auto rows = s.offered();
    // Rows keep their GSD index, so that gaps left by refused modules do not shift what add() is
    // given. The identifiers are shown in lowercase hex.
    ASSERT_EQ(rows.size(), 4u); // "Broken" never decodes
    // Unequal directions show both counts, an empty direction as "0 Bytes".
    EXPECT_EQ(rows[0], (ChooserRow{0, "8 In", "8 Bytes", "0 Bytes", "", "0x17"}));
    EXPECT_EQ(rows[1], (ChooserRow{1, "4 Out", "0 Bytes", "4 Bytes", "", "0x23"}));
    EXPECT_EQ(rows[2], (ChooserRow{2, "2 Words + 3 Bytes In", "3 Bytes, 2 Words", "0 Bytes", "", "0x51, 0x12"}));
    EXPECT_EQ(rows[3], (ChooserRow{3, "Special", "4 Bytes", "2 Words", "", "0xc1, 0x41, 0x03, 0x77"}));
    EXPECT_EQ(ChooserSizeText(1, 0), "1 Byte");
    EXPECT_EQ(ChooserSizeText(0, 1), "1 Word");
    EXPECT_EQ(ChooserSizeText(2, 1), "2 Bytes, 1 Word");

    GsdDescription same = read(slave("Modular_Station = 1\nMax_Input_Len = 8\nMax_Output_Len = 8\nMax_Data_Len = 16\n"
                                     "Module = \"IO\" 0x31, 0x00, 0x00, 0x00, 0x00, 0x00\nEndModule\n"));
    const auto io = fresh(same).offered();
    ASSERT_EQ(io.size(), 1u);
    EXPECT_EQ(io[0].inOut, "2 Bytes");
    EXPECT_EQ(io[0].identifier, "0x31, 0x00, 0x00, 0x00, 0x00"); // at most five bytes
}

TEST(ProfibusSelection, AddInsertDeleteKeepAddressesRecordAndTotals)
{
    const GsdDescription gsd = read(Modular);
    ModuleSelection s = fresh(gsd);
    ASSERT_TRUE(s.add(0));  // 8 in
    ASSERT_TRUE(s.add(1));  // 4 out, one parameter byte
    ASSERT_TRUE(s.insert(0, 2)); // 2 words + 3 bytes in, before the first
    EXPECT_EQ(s.rows(), (std::vector<ModuleListRow>{{"2 Words + 3 Bytes In", "3 Bytes", "I4", "", ""},
                                                    {"8 In", "8 Bytes", "I7", "", ""},
                                                    {"4 Out", "", "", "4 Bytes", "Q0"}}));
    // The totals are 3 modules, 4 + 3 + 8 = 15 input bytes, 4 output bytes and 19 bytes in all.
    // The combined module's row shows its 3 bytes at I4, and 8 In follows at I7.
    EXPECT_EQ(s.totals(), (SelectionTotals{3, 15, 4, 19}));
    EXPECT_EQ(cfgOf(s.record()), (std::vector<unsigned>{0x51, 0x12, 0x17, 0x23}));
    // The two common bytes come first, then 4 Out's constant 0x55.
    EXPECT_EQ(prmOf(s.record()), (std::vector<unsigned>{0xA0, 0xA1, 0x55}));
    EXPECT_EQ(le16(s.record(), ProxyOff::Ident), 0x1234);

    // Deleting the first renumbers the others from I0/Q0.
    ASSERT_TRUE(s.remove(0));
    EXPECT_EQ(s.rows(), (std::vector<ModuleListRow>{{"8 In", "8 Bytes", "I0", "", ""},
                                                    {"4 Out", "", "", "4 Bytes", "Q0"}}));
    EXPECT_EQ(cfgOf(s.record()), (std::vector<unsigned>{0x17, 0x23}));
    // An index past the end is refused.
    EXPECT_FALSE(s.remove(5));

    // Finishing names the device after Model_Name and marks each module with its GSD index, so 4
    // Out carries 1. The two supported rates give baud support 0x0480.
    s.finish();
    EXPECT_EQ(s.device().name(), "Drive X");
    EXPECT_EQ(s.device().modules[1].marker(), 1);
    EXPECT_EQ(le16(s.descriptor(), DescriptorOff::BaudSupport), 0x0480);

    ASSERT_TRUE(s.remove(0));
    ASSERT_TRUE(s.remove(0));
    s.finish();
    EXPECT_EQ(s.device().name(), "");
    EXPECT_EQ(s.record()[ProxyOff::ConfigLength], 0);
    // With no modules left, the configuration is empty but the two common parameter bytes remain.
    EXPECT_EQ(prmOf(s.record()), (std::vector<unsigned>{0xA0, 0xA1})); // the common bytes stay
}

TEST(ProfibusSelection, OfferRuleAtTheLimits)
{
    const GsdDescription gsd = read(Modular);
    ModuleSelection s = fresh(gsd);
    ASSERT_TRUE(s.add(0));
    // Inputs now equal their limit of 16, so neither 8 In nor the combined module is offered. Only
    // 4 Out can follow.
    ASSERT_TRUE(s.add(0)); // inputs at their maximum of 16, outputs below theirs
    EXPECT_TRUE(s.canAdd());
    const auto rows = s.offered();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].module, "4 Out");
    EXPECT_FALSE(s.add(2)); // not offered now: nothing changes
    EXPECT_EQ(s.count(), 2u);
    ASSERT_TRUE(s.add(1));
    // Two 4 Out modules bring the outputs to 8, and 16 + 8 reaches Max_Data_Len, so nothing more
    // is offered.
    ASSERT_TRUE(s.add(1)); // 16 + 8 = 24: the data maximum
    EXPECT_FALSE(s.canAdd());
    EXPECT_EQ(s.selectionLimits(), (SelectionLimits{240, 156, 0, 0, 8, 0, 5}));
}

TEST(ProfibusSelection, ParameterAndConfigurationRoomIsNeverExceeded)
{
    // 150 common bytes leave room for one module of 10 parameter bytes, not two.
    std::string common = "User_Prm_Data_Len = 150\nUser_Prm_Data = 0";
    for (int i = 1; i < 150; ++i)
        common += ",0";
    std::string ten = "Ext_Module_Prm_Data_Len = 10\nExt_User_Prm_Data_Const(0) = 1,2,3,4,5,6,7,8,9,10\n";
    const GsdDescription gsd = read(slave("Modular_Station = 1\nMax_Module = 64\nMax_Input_Len = 244\n"
                                          "Max_Output_Len = 244\nMax_Data_Len = 488\n" + common + "\n" +
                                          "Module = \"P\" 0x10\n" + ten + "EndModule\n"));
    ModuleSelection s = fresh(gsd);
    // 150 common bytes plus 10 fill the record's 160 parameter bytes. A second module would need
    // 170, so it is neither offered nor added.
    EXPECT_TRUE(s.add(0));
    EXPECT_TRUE(s.offered().empty());
    EXPECT_FALSE(s.add(0));
    EXPECT_EQ(s.record()[ProxyOff::ParamLength], 160);
}

TEST(ProfibusSelection, CompactStationSelectsItsModule)
{
    const GsdDescription gsd =
        read(slave("Modular_Station = 0\nMax_Input_Len = 100\nMax_Output_Len = 100\nMax_Data_Len = 200\n"
                   "Module = \"4 In 4 Out\" 0x13, 0x23\nEndModule\n"));
    ModuleSelection s = fresh(gsd);
    // A non-modular slave takes its single module on start. Its limits come from that module's 4
    // bytes in and 4 out, not from the 100-byte maxima.
    EXPECT_EQ(s.limits(), (SlaveLimits{4, 4, 8, 1}));
    EXPECT_EQ(s.count(), 1u);
    EXPECT_FALSE(s.canAdd());
    EXPECT_EQ(cfgOf(s.record()), (std::vector<unsigned>{0x13, 0x23}));
    const LimitsView v = s.limitsView();
    EXPECT_EQ(v.maxInOut, "8 Bytes");
    EXPECT_EQ(v.maxModules, "1");
    EXPECT_EQ(v.modules, "1");
    EXPECT_EQ(v.address, "2");

    // Reopened with its selection: still exactly one module, and nothing to save.
    s.finish();
    // Reopened with what finish produced, the selection matches the GSD. Starting it rebuilds the
    // same module, so nothing counts as changed.
    ModuleSelection again(gsd, s.descriptor(), s.device(), s.record());
    ASSERT_TRUE(again.compatible());
    again.start();
    EXPECT_EQ(again.count(), 1u);
    EXPECT_FALSE(again.changed());
}

TEST(ProfibusSelection, CompatibilityWithTheStoredSelection)
{
    const GsdDescription gsd = read(Modular);
    ModuleSelection s = fresh(gsd);
    ASSERT_TRUE(s.add(1));
    s.finish();

    // Earlier parameter values come back from the record.
    ProxyRecord edited = s.record();
    // Offset 2 follows the two common bytes and is 4 Out's parameter byte. Reopening reads it back
    // into that module's block, which is block 1 at data index 1.
    edited[ProxyOff::Params + 2] = 0x99;
    ModuleSelection reopened(gsd, s.descriptor(), s.device(), edited);
    ASSERT_TRUE(reopened.compatible());
    reopened.start();
    EXPECT_EQ(reopened.blocks()[1][1], 0x99);
    EXPECT_FALSE(reopened.changed());

    std::string otherText = Modular;
    // A different ident makes the stored selection incompatible. Clearing it and starting leaves
    // no modules and marks the selection as changed.
    otherText.replace(otherText.find("0x1234"), 6, "0x4321"); // another device's ident number
    const GsdDescription other = read(otherText);
    ModuleSelection foreign(other, s.descriptor(), s.device(), s.record());
    EXPECT_FALSE(foreign.compatible());
    foreign.clearSelection();
    foreign.start();
    EXPECT_EQ(foreign.count(), 0u);
    EXPECT_TRUE(foreign.changed());

    MapDevice renamed = s.device();
    renamed.modules[0].setName("4 Outputs");
    // A module name that no longer matches its GSD module also breaks compatibility.
    EXPECT_FALSE(ModuleSelection(gsd, s.descriptor(), renamed, s.record()).compatible());
}

TEST(ProfibusSelection, FileNamesInTheDescriptor)
{
    const fs::path dir = fs::path(testing::TempDir()) / "gsd_names";
    fs::create_directories(dir);
    std::ofstream(dir / "slave.gsd") << "x";

    PortDescriptor d{};
    // Only the file name is stored. It is remembered when a file of that name exists in the given
    // folder.
    StoreGsdName(d, "/some/where/slave.gsd");
    EXPECT_EQ(StoredGsdName(d), "slave.gsd");
    EXPECT_EQ(RememberedGsdFile(d, dir), dir / "slave.gsd");

    const std::string longName(44, 'n');
    // 44 + 4 = 48 characters: the name is stored as empty and no file is remembered.
    StoreGsdName(d, "/x/" + longName + ".gsd"); // 48 characters: read, but not remembered
    EXPECT_EQ(StoredGsdName(d), "");
    EXPECT_FALSE(RememberedGsdFile(d, dir));

    // A name stored with a Windows folder keeps only its file name.
    putText(d, DescriptorOff::GsdName, DescriptorOff::GsdNameWidth, "C:\\GSD\\slave.gsd");
    EXPECT_EQ(RememberedGsdFile(d, dir), dir / "slave.gsd");
    // No gone.gsd exists in the folder, so nothing is remembered.
    putText(d, DescriptorOff::GsdName, DescriptorOff::GsdNameWidth, "gone.gsd");
    EXPECT_FALSE(RememberedGsdFile(d, dir));
}

// Every corpus file that reads can select its modules one after the other
// until nothing fits, and the record always matches the selection.
TEST(ProfibusSelection, CorpusFilesSelectUntilFull)
{
    // The corpus is found relative to this source file. The test is skipped when the corpus is
    // absent.
    const fs::path corpus = fs::path(__FILE__).parent_path() / "../../../shared/gsd-corpus";
    if (!fs::exists(corpus))
        GTEST_SKIP() << "no corpus";
    int opened = 0;
    for (const auto& entry : fs::directory_iterator(corpus)) {
        const GsdReading r = ReadGsdFile(entry.path());
        if (!r.ok())
            continue;
        ++opened;
        ModuleSelection s(*r.description, PortDescriptor{}, MapDevice{}, defaultRecord());
        s.start();
        // At most 80 additions. Picking rows by guard % size varies which offered module is added
        // each time.
        for (int guard = 0; guard < 80 && s.canAdd(); ++guard) {
            const auto rows = s.offered();
            if (rows.empty())
                break;
            ASSERT_TRUE(s.add(rows[guard % rows.size()].gsdIndex)) << entry.path();
        }
        const SelectionTotals t = s.totals();
        const SlaveLimits& l = s.limits();
        EXPECT_LE(t.input, l.maxInput) << entry.path();
        EXPECT_LE(t.output, l.maxOutput) << entry.path();
        EXPECT_LE(t.inOut, l.maxData) << entry.path();
        EXPECT_LE(s.record()[ProxyOff::ParamLength], ProxyOff::ParamRoom);
        EXPECT_LE(s.record()[ProxyOff::ConfigLength], ProxyOff::ConfigRoom);
        // Each selected module's marker leads back to its GSD module, and their configuration
        // lengths must add up to the record's length byte.
        std::size_t cfg = 0;
        for (const MapModule& m : s.device().modules)
            cfg += r.description->modules[m.marker()].cfgLen;
        EXPECT_EQ(s.record()[ProxyOff::ConfigLength], cfg) << entry.path();
    }
    // More than 40 corpus files must read, so that the checks run on a real spread of devices.
    EXPECT_GT(opened, 40);
}

} // namespace
