// The Profibus Slave and Proxy port dialogs without widgets: opening, the baud
// and size groups, the checks on Ok, and what each editor hands them and takes back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/defaults.h"
#include "model/project_header.h"
#include "model/standard_image.h"
#include "model/standard_project.h"
#include "model/standard_rules.h"
#include "profibus/profibus_port_rules.h"
#include "rf/unit_rules.h"

using namespace sv;

namespace {

// Reduces a check to its message text, or to nullopt when it passes, so that cases compare with a
// plain optional string.
std::optional<std::string> refusal(const PortDialogCheck& c)
{
    return c ? std::optional<std::string>(c->text) : std::nullopt;
}

TEST(ProfibusSlavePort, NewPortDefaultsAndChecksInOrder)
{
    // Opening with an empty record gives defaults: the protocol word 1157 in both record and
    // descriptor (read low byte first by le16), and 255 at the Byte255 offset.
    const ProfibusSlavePortData d = OpenProfibusSlavePort({});
    // The view derived for the dialog: address 2, the AutoBaud item, and no input or output words.
    const ProfibusSlaveView v = ShowProfibusSlavePort(d);
    EXPECT_EQ(le16(d.record, PbSlaveOff::Protocol), 1157);
    EXPECT_EQ(d.record[PbSlaveOff::Byte255], 255);
    EXPECT_EQ(le16(d.descriptor, DescriptorOff::Protocol), 1157);
    EXPECT_EQ(v.address, 2);
    EXPECT_EQ(v.baudItem, 0); // AutoBaud
    EXPECT_EQ(v.inputWords + v.outputWords, 0);

    // The input fields run: address, diagnostic size, baud item, input words, output words, flag.
    // The second case breaks both the address and the diagnostic size but reports the address, so
    // the address is checked first. The last case shows that 126, 62 and 120 words are all
    // accepted.
    struct Case {
        ProfibusSlaveInputs in;
        std::optional<std::string> text;
    } cases[] = {
        {{2, 0, 0, 0, 0, false}, "Input Size and Output Size can not both be zero!"},
        {{1, 99, 0, 0, 0, false}, "Profibus Address must be between 2 and 126!"},
        {{127, 0, 0, 8, 0, false}, "Profibus Address must be between 2 and 126!"},
        {{126, 63, 0, 8, 0, false}, "Diagnostic Data Size must be between 0 and 62!"},
        {{126, 62, 0, 0, 120, false}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusal(ValidateProfibusSlave(c.in)), c.text) << c.in.address;
    // Dialog refusals carry the caption "Information", unlike the editor's "Error".
    EXPECT_EQ(ValidateProfibusSlave(cases[1].in)->caption, "Information");
}

TEST(ProfibusSlavePort, BaudItemsSizesAndCollect)
{
    // Items and masks convert both ways. Item 10 is the mask 0x0002, and item 0 (AutoBaud) has no
    // bit. With two bits set, 0x0401 maps to item 1, decided by the higher bit.
    EXPECT_EQ(SlaveBaudItem(0x0080), 4); // "1500000"
    EXPECT_EQ(SlaveBaudItems[4], "1500000");
    EXPECT_EQ(SlaveBaudMask(10), 0x0002); // "19200"
    EXPECT_EQ(SlaveBaudMask(0), 0);
    EXPECT_EQ(SlaveBaudItem(0x0401), 1); // the highest bit decides
    // With 32, the size choices are 0 and 32, and with 0 there are six of them. A size of 100 is
    // shown as "120 Words".
    EXPECT_EQ(SlaveSizeChoices(32), (std::vector<std::uint8_t>{0, 32}));
    EXPECT_EQ(SlaveSizeChoices(0).size(), 6u);
    EXPECT_EQ(SlaveSizeText(100), "120 Words");

    ProfibusSlavePortData d = OpenProfibusSlavePort({});
    d.setupWord = 0x0102;
    // Collecting writes address 7, the mask of item 10, the diagnostic size 4 as a little-endian
    // word, and 16 input words in the descriptor. The true flag gives wordMode 2, and setupWord is
    // left as it was.
    CollectProfibusSlave(d, {7, 4, 10, 16, 0, true});
    EXPECT_EQ(d.record[PbSlaveOff::Address], 7);
    EXPECT_EQ(le16(d.record, PbSlaveOff::BaudMask), 0x0002);
    EXPECT_EQ(le16(d.record, PbSlaveOff::DiagSize), 4);
    EXPECT_EQ(d.descriptor[DescriptorOff::InputWords], 16);
    EXPECT_EQ(d.wordMode, 2);
    EXPECT_EQ(d.setupWord, 0x0102);

    // A stored slave opens as it was, its descriptor refreshed when it belongs to another protocol.
    ProfibusSlavePortData stored = d;
    // The stored descriptor is marked with protocol 1159. Opening then keeps the record and the
    // word mode but rebuilds the descriptor, so its input words return to 0.
    putLe16(stored.descriptor, DescriptorOff::Protocol, 1159);
    const ProfibusSlavePortData opened = OpenProfibusSlavePort(stored);
    EXPECT_EQ(opened.record, d.record);
    EXPECT_EQ(opened.wordMode, 2);
    EXPECT_EQ(opened.descriptor[DescriptorOff::InputWords], 0);
}

TEST(ProfibusProxyPort, OpeningBaudItemsAndCollect)
{
    ProfibusProxyPortData given;
    given.setupWord = 9;
    // Opening a proxy clears the given setupWord 9, puts baud code 7 in the record and gives the
    // device protocol 1156. With no device chosen and no GSD file at the path, the label and
    // button fall back to their default texts.
    const ProfibusProxyPortData d = OpenProfibusProxyPort(given);
    EXPECT_EQ(d.record[ProxyOff::BaudCode], 7);
    EXPECT_EQ(d.setupWord, 0);
    EXPECT_EQ(d.device.protocol(), 1156);
    EXPECT_EQ(ProxyDeviceLabel(d.device), "No Profibus Device Selected");
    EXPECT_EQ(ProxyGsdButtonText(d.descriptor, "/nonexistent"), "Read GSD File");

    // Each set bit of the mask becomes a (code, text) item. Bits 0, 1 and 4 of 0x0013 give codes
    // 0, 1 and 4, listed from the highest rate down.
    const auto three = ProxyBaudItems(0x0013); // 9600, 19200, 93750
    EXPECT_EQ(three, (std::vector<ProxyBaudItem>{{4, "93750"}, {1, "19200"}, {0, "9600"}}));
    // Three items fit one column, while eleven, from all bits of 0x07FF, take two.
    EXPECT_EQ(ProxyBaudColumns(three.size()), 1);
    EXPECT_EQ(ProxyBaudItems(0x07FF).front(), (ProxyBaudItem{10, "12000000"}));
    EXPECT_EQ(ProxyBaudColumns(11), 2);
    EXPECT_TRUE(ProxyBaudItems(0).empty());

    ProfibusProxyPortData c = d;
    CollectProfibusProxy(c, {9, std::nullopt}); // no rate selected keeps the code
    EXPECT_EQ(c.record[ProxyOff::BaudCode], 7);
    EXPECT_EQ(c.record[ProxyOff::Address], 9);
    // The collected address also becomes the device's slave id.
    EXPECT_EQ(c.device.slaveId(), 9);
    CollectProfibusProxy(c, {9, 4});
    EXPECT_EQ(c.record[ProxyOff::BaudCode], 4);
    // The proxy inputs are address and rate. Address 1 is below 2 and is refused.
    EXPECT_EQ(refusal(ValidateProfibusProxy({1, 4})), "Profibus Address must be between 2 and 126!");
}

// A module that carries only a name, enough for a device to be kept when the port is taken.
MapModule module(const char* name)
{
    MapModule m;
    m.setName(name);
    return m;
}

TEST(ProfibusPorts, StandardEditorSide)
{
    StandardConfig cfg;
    ProfibusProxyPortData proxy = OpenProfibusProxyPort(StandardProfibusProxyPort(cfg, 1));
    EXPECT_EQ(proxy.device.slaveId(), 0); // a new device from the empty record
    proxy.device.modules.push_back(module("M"));
    // Taking the proxy writes protocol 1156 and flags 0 into port block 1 and stores its device.
    // Reading the port back returns that same device.
    TakeStandardProfibusProxyPort(cfg, 1, proxy);
    EXPECT_EQ(le16(cfg.ports[1], PortBlockOff::Protocol), 1156);
    EXPECT_EQ(le16(cfg.ports[1], PortBlockOff::Flags), 0);
    ASSERT_EQ(cfg.deviceList.devices.size(), 1u);
    EXPECT_EQ(StandardProfibusProxyPort(cfg, 1).device, proxy.device);

    proxy.device.modules.clear(); // no modules: the device is dropped
    TakeStandardProfibusProxyPort(cfg, 1, proxy);
    EXPECT_TRUE(cfg.deviceList.devices.empty());

    // A slave taken on port 0 gets flags 1. The true flag gives it word-mode flag 2, and its 8
    // output words are written to port 0's descriptor.
    ProfibusSlavePortData slave = OpenProfibusSlavePort(StandardProfibusSlavePort(cfg, 0));
    CollectProfibusSlave(slave, {5, 0, 0, 8, 8, true});
    TakeStandardProfibusSlavePort(cfg, 0, slave);
    EXPECT_EQ(le16(cfg.ports[0], PortBlockOff::Protocol), 1157);
    EXPECT_EQ(le16(cfg.ports[0], PortBlockOff::Flags), 1);
    EXPECT_EQ(cfg.wordModeFlags[0], 2);
    EXPECT_EQ(cfg.descriptors[0][DescriptorOff::OutputWords], 8);
}

TEST(ProfibusPorts, RfUnitSide)
{
    RfUnitInput u;
    // The unit's radio address 12 becomes the proxy device's port. The defaults give it slave id
    // 2.
    u.header[UnitHeaderOff::Radio + RadioOff::Address] = 12;
    applyProtocolDefaults(u, ProtocolIndex::ProfibusProxy);
    ProfibusProxyPortData proxy = OpenProfibusProxyPort(unitProfibusProxyPort(u));
    EXPECT_EQ(proxy.device.port(), 12); // the unit's radio address
    EXPECT_EQ(proxy.device.slaveId(), 2);
    EXPECT_EQ(proxy.device.protocol(), 1156);

    takeProfibusProxyPort(u, proxy); // no modules: the unit has none
    EXPECT_FALSE(u.proxyModules);
    proxy.device.modules.push_back(module("M"));
    takeProfibusProxyPort(u, proxy);
    ASSERT_TRUE(u.proxyModules);
    // A kept proxy leaves the control-node flag at 0, whereas the slave below sets it to 1.
    EXPECT_EQ(le16(u.station, StationOff::ControlNodeFlag), 0);

    applyProtocolDefaults(u, ProtocolIndex::ProfibusSlave);
    ProfibusSlavePortData slave = OpenProfibusSlavePort(unitProfibusSlavePort(u));
    CollectProfibusSlave(slave, {3, 0, 0, 0, 16, true});
    takeProfibusSlavePort(u, slave);
    EXPECT_EQ(le16(u.station, PortBlockOff::Protocol), 1157);
    EXPECT_EQ(le16(u.station, StationOff::ControlNodeFlag), 1);
    // The slave's true flag becomes option word 2, as wordMode does on the standard side.
    EXPECT_EQ(u.optionWord, 2);
    EXPECT_EQ(u.descriptor[DescriptorOff::OutputWords], 16);
}

} // namespace

namespace {

// The way an engineer sets up an E/P project: Profibus Proxy on port 1 with
// two modules of a GSD file, Modbus Slave on port 2; saved and opened again.
TEST(ProfibusPorts, ProxyProjectSavesItsTelegramsAndMapsItsWords)
{
    // The GSD text has one user parameter byte 0x40, the module 0x51 with two input words, the
    // module 0x62 with three output words, and support for 1.5M only.
    const GsdReading gsd = readGsdText("#Profibus_DP\nProtocol_Ident = 0\nStation_Type = 0\nModel_Name = \"IO\"\n"
                                       "Ident_Number = 0x0B0C\n1.5M_supp = 1\nModular_Station = 1\nMax_Module = 4\n"
                                       "Max_Input_Len = 32\nMax_Output_Len = 32\nMax_Data_Len = 64\n"
                                       "User_Prm_Data_Len = 1\nUser_Prm_Data = 0x40\n"
                                       "Module = \"2 Words In\" 0x51\nEndModule\n"
                                       "Module = \"3 Words Out\" 0x62\nEndModule\n");
    ASSERT_TRUE(gsd.ok());

    StandardProject project;
    project.kind = ProjectKind::StandardEP;
    StandardConfig& cfg = project.config;
    cfg.ResetPort(0, ProtocolIndex::ProfibusProxy);
    cfg.ResetPort(1, ProtocolIndex::ModbusSlave);
    // The data map is evaluated with the ports set, and again after the proxy has taken its
    // modules, so that the saved map holds the proxy's words.
    EvaluateDataMap(cfg);

    ProfibusProxyPortData port = OpenProfibusProxyPort(StandardProfibusProxyPort(cfg, 0));
    // The selection runs start, add, add, finish. TakeGsdSelection then copies it into the port
    // data, before address 5 and rate 7 are collected.
    ModuleSelection selection(*gsd.description, port.descriptor, port.device, port.record);
    selection.start();
    ASSERT_TRUE(selection.add(0));
    ASSERT_TRUE(selection.add(1));
    selection.finish();
    TakeGsdSelection(port, selection);
    CollectProfibusProxy(port, {5, 7});
    TakeStandardProfibusProxyPort(cfg, 0, port);
    EvaluateDataMap(cfg);

    // The project is serialized, its header is read back, and the whole project is loaded from the
    // bytes. The loader's error text is shown if loading fails.
    const std::vector<std::uint8_t> bytes = SerializeStandardProject(project);
    const auto header = ReadProjectHeader(bytes);
    ASSERT_TRUE(header);
    const auto loaded = LoadStandardProject(bytes, *header);
    ASSERT_TRUE(loaded) << loaded.error().text;
    const auto& block = loaded->config.ports[0];
    // Record offsets are relative to the record inside the port block.
    auto rec = [&](std::size_t off) { return block[PortBlockOff::Record + off]; };
    EXPECT_EQ(le16(block, PortBlockOff::Protocol), 1156);
    EXPECT_EQ(rec(ProxyOff::Address), 5);
    // The ident comes from Ident_Number, the parameter byte from User_Prm_Data, and the two config
    // bytes from the chosen modules in order.
    EXPECT_EQ(le16(block, PortBlockOff::Record + ProxyOff::Ident), 0x0B0C);
    EXPECT_EQ(rec(ProxyOff::ParamLength), 1);
    EXPECT_EQ(rec(ProxyOff::Params), 0x40);
    EXPECT_EQ(rec(ProxyOff::ConfigLength), 2);
    EXPECT_EQ(rec(ProxyOff::Config), 0x51);
    EXPECT_EQ(rec(ProxyOff::Config + 1), 0x62);

    // Two entries: the proxy's 2 input words to the slave's input registers,
    // its 3 output words from the slave's output registers.
    const auto& map = loaded->config.dataMap;
    ASSERT_EQ(le16(map, DataMapOff::EntryCount), 2);
    auto entry = [&](std::size_t i) { return CBytes(map).subspan(DataMapOff::Entries + i * EntryOff::Size, EntryOff::Size); };
    EXPECT_EQ(le16(entry(0), EntryOff::SourceProtocol), 1156);
    // Lengths count bytes: 2 words give 4 and 3 words give 6. Area 1 holds the proxy's inputs and
    // area 2 its outputs.
    EXPECT_EQ(le16(entry(0), EntryOff::Length), 4);
    EXPECT_EQ(entry(0)[EntryOff::Source + ProxyRefOff::Area], 1);
    EXPECT_EQ(le16(entry(0), EntryOff::Source + ProxyRefOff::Count), 2);
    EXPECT_EQ(le16(entry(1), EntryOff::DestProtocol), 1156);
    EXPECT_EQ(le16(entry(1), EntryOff::Length), 6);
    EXPECT_EQ(entry(1)[EntryOff::Dest + ProxyRefOff::Area], 2);
    EXPECT_EQ(le16(entry(1), EntryOff::Dest + ProxyRefOff::Count), 3);
    ASSERT_EQ(loaded->config.deviceList.devices.size(), 1u);
    EXPECT_EQ(loaded->config.deviceList.devices[0].name(), "IO");
    // The GSD was read from text, so no file name is stored. Its single 1.5M rate gives baud
    // support 0x0080.
    EXPECT_EQ(StoredGsdName(loaded->config.descriptors[0]), "");
    EXPECT_EQ(le16(loaded->config.descriptors[0], DescriptorOff::BaudSupport), 0x0080);
}

} // namespace
