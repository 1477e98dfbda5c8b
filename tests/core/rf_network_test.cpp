// The RF network: its blocks and images, loading them back, sorting, and what
// the network window does to it (uploads, add, edit, delete).

#include <gtest/gtest.h>

#include "fake_prompter.h"
#include "model/project_header.h"
#include "rf/rf_project.h"
#include "rf_units.h"

using namespace sv;
using sv::test::FakePrompter;
using sv::test::UnitSpec;
using sv::test::device;
using sv::test::unitInput;

namespace {

CBytes block(const RfNetwork& n, std::size_t section)
{
    // Reads the blocks made by the last BuildBaseImage call; the index picks one block of the
    // image.
    return n.baseImageBlocks()[section];
}

RfEditor networkWith(std::initializer_list<UnitSpec> remotes)
{
    RfEditor e;
    // NewEdit starts the network with the base on radio 1, before any remote is added.
    e.NewEdit();
    for (const UnitSpec& s : remotes)
        e.AddUnit(unitInput(s));
    return e;
}

std::vector<int> addresses(const RfNetwork& n)
{
    std::vector<int> a;
    for (std::size_t i = 0; i < n.unitCount; ++i)
        a.push_back(n.units[i].radioAddress());
    return a;
}

} // namespace

TEST(RfNetwork, ImagesOfANewAndOfAFullNetwork)
{
    RfEditor e = networkWith({});
    RfNetwork& n = e.network;
    n.BuildBaseImage();
    // A new network: a 256-byte unit header, a 512-byte station block, a remote table of its
    // 42-byte header plus the end word, and a 398-byte data map.
    EXPECT_EQ(block(n, 0).size(), 256u);
    EXPECT_EQ(block(n, 1).size(), 512u);
    EXPECT_EQ(block(n, 2).size(), 44u); // header and end word
    // The end word, at offset 42 right after the table header, holds the remote table's section
    // address.
    EXPECT_EQ(le16(block(n, 2), 42), SectionAddress::RfRemoteTable);
    EXPECT_EQ(block(n, 3).size(), 398u);
    EXPECT_EQ(n.base().radio(RadioOff::Remotes), 1);
    EXPECT_EQ(n.base().radioKind(), ProductCode::Wit2410);
    EXPECT_EQ(le16(block(n, 0), UnitHeaderOff::BlockId), SectionAddress::RfUnitHeader);
    // With no protocol set, the port block's record size reads 430.
    EXPECT_EQ(le16(block(n, 1), PortBlockOff::RecordSize), 430); // no protocol

    // Addresses 2 to 64 give 63 remotes, 64 units with the base; any further AddUnit is refused.
    for (int a = 2; a <= 64; ++a)
        ASSERT_TRUE(e.AddUnit(unitInput({.address = static_cast<std::uint8_t>(a)})));
    EXPECT_FALSE(e.AddUnit(unitInput({.address = 99}))) << "a 65th unit";
    n.BuildBaseImage();
    // 42 + 63 × 784 + 2 = 49436: the header, 63 entries and the end word.
    EXPECT_EQ(block(n, 2).size(), 49436u);
    EXPECT_EQ(le16(block(n, 2), RemoteTableOff::Count), 63);
    EXPECT_EQ(n.base().radio(RadioOff::Remotes), 63);
    // Each entry: address, the two sizes, the finalized blocks.
    CBytes last = block(n, 2).subspan(42 + 62 * 784, 784);
    EXPECT_EQ(last[0], 64);
    // Each entry keeps the two block sizes at offsets 12 and 14, then the header at 16 and the
    // station at 16 + 256 = 272, which makes 272 + 512 = 784 bytes an entry.
    EXPECT_EQ(le16(last, 12), 256);
    EXPECT_EQ(le16(last, 14), 512);
    // A finalized block ends with its section address: the header's last word at 16 + 254, the
    // station's at 272 + 510.
    EXPECT_EQ(le16(last, 16 + 254), SectionAddress::RfUnitHeader);
    EXPECT_EQ(le16(last, 272 + 40), 219); // a Modbus port block
    EXPECT_EQ(le16(last, 272 + 510), SectionAddress::RfStation);
}

TEST(RfNetwork, ABlockIsLoadedOnlyWithItsChecksumAndInsideItsRoom)
{
    RfEditor e = networkWith({{.address = 3}, {.address = 9}});
    RfNetwork& n = e.network;
    n.BuildBaseImage();
    // A copy of the built image; each case below damages a copy of it.
    const std::vector<std::uint8_t> image = n.sendBuffer;
    {
        RfNetwork copy;
        // LoadBaseImage returns 0 on success and 1 on failure.
        ASSERT_EQ(copy.LoadBaseImage(image), 0);
        EXPECT_EQ(copy.unitCount, 3u);
        EXPECT_EQ(copy.units[2].radioAddress(), 9);
        // The unit takes its blocks as they were sent: finalized in the remote's entry.
        const CBytes entry = CBytes(image).subspan(RfSections[2].offset + 42 + 784, 784);
        EXPECT_TRUE(std::equal(copy.units[2].header.begin(), copy.units[2].header.end(), entry.begin() + 16));
        EXPECT_TRUE(std::equal(copy.units[2].station.begin(), copy.units[2].station.end(), entry.begin() + 272));
    }
    struct Case {
        const char* what;
        std::size_t at;           // byte of the image to change
        std::uint16_t value;      // written as a word there; the checksum is not redone
        bool fixChecksum;         // the block's checksum is made right again
        std::size_t blockOffset;
    };
    // The byte offsets of the remote table and the data map inside the image.
    const std::size_t table = RfSections[2].offset, map = RfSections[3].offset;
    // The first four cases break a checksum. The others get a right checksum but a count or length
    // that the load must refuse: the table built here holds only two entries, so a count of 3 runs
    // past it.
    const Case cases[] = {
        {"a byte of the unit header", 40, 0x1234, false, 0},
        {"a byte of the station", 256 + 100, 0x1234, false, 256},
        {"a byte of a remote entry", table + 42 + 20, 0x1234, false, table},
        {"the data map's end word", map + 396, 0xB002, false, map},
        {"a remote count above 63", table + RemoteTableOff::Count, 64, true, table},
        {"a remote count past the block", table + RemoteTableOff::Count, 3, true, table},
        {"a remote table longer than its room", table, 49438, true, table},
        {"a data map shorter than its fixed part", map, 396, true, map},
        {"an entry count above 960", map + DataMapOff::EntryCount, 961, true, map},
        {"a unit header of another length", 0, 254, true, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bad = image;
        putLe16(bad, c.at, c.value);
        if (c.fixChecksum) {
            // The checksum covers the length given by the block's first word. That length is
            // capped at 49436 so that the 49438 case does not reach past the image. The checksum
            // word sits at offset 2.
            const std::size_t len = std::min<std::size_t>(le16(bad, c.blockOffset), 49436);
            putLe16(bad, c.blockOffset + 2, blockChecksum(CBytes(bad).subspan(c.blockOffset, len)));
        }
        RfNetwork copy;
        EXPECT_EQ(copy.LoadBaseImage(bad), 1) << c.what;
    }
}

TEST(RfNetwork, RemotesAreSortedAndTakeTheBaseRadioSettingsOfTheirKind)
{
    RfEditor e = networkWith({{.address = 3}, {.address = 9}});
    // AddUnit returns the index where the unit was placed: 5 falls between 3 and 9.
    EXPECT_EQ(e.AddUnit(unitInput({.address = 5})), 2u);
    EXPECT_EQ(addresses(e.network), (std::vector<int>{1, 3, 5, 9}));

    RfNetwork& n = e.network;
    n.base().setRadio(RadioOff::Band, 4);
    n.base().setRadio(RadioOff::HopPattern, 17);
    // A remote of another radio kind than the base.
    e.AddUnit(unitInput({.address = 7, .radioKind = ProductCode::Ac5124c}));
    // The build copies the base's band, hop pattern and remote count into each remote of the
    // base's own kind. A remote of another kind gets zeros.
    n.BuildBaseImage();
    const RfUnit& same = n.units[1];
    const RfUnit& other = n.units[*e.remoteWithAddress(7)];
    EXPECT_EQ(same.radio(RadioOff::Band), 4);
    EXPECT_EQ(same.radio(RadioOff::HopPattern), 17);
    EXPECT_EQ(same.radio(RadioOff::Remotes), 4);
    EXPECT_EQ(other.radio(RadioOff::Band), 0);
    EXPECT_EQ(other.radio(RadioOff::HopPattern), 0);
    EXPECT_EQ(other.radio(RadioOff::Remotes), 0);
}

TEST(RfEditing, UploadsMakeANetworkOrJoinOne)
{
    // A base's image gives the whole network back.
    RfEditor source = networkWith({{.address = 4, .description = "Pump"}});
    source.network.BuildBaseImage();
    RfEditor base;
    ASSERT_TRUE(base.NewUpload(source.network.sendBuffer));
    EXPECT_EQ(addresses(base.network), (std::vector<int>{1, 4}));
    EXPECT_EQ(base.network.units[1].description(), "Pump");
    // An upload leaves the network marked as unsaved.
    EXPECT_FALSE(base.saved);

    // A remote alone: a base derived from it, moved off the remote's address.
    RfUnitInput r = unitInput({.address = 1, .radioKind = ProductCode::Ac5124c});
    r.header[UnitHeaderOff::Radio + RadioOff::Band] = 2;
    r.header[UnitHeaderOff::Radio + RadioOff::HopPattern] = 9;
    // Finalizing gives the blocks their section addresses and checksums, which an upload checks.
    // An unfinalized block would be refused, as the damaged one below is.
    FinalizeUnitHeader(r.header);
    FinalizeStation(r.station);
    RfEditor remote;
    ASSERT_TRUE(remote.NewRemoteUpload(r.header, r.station));
    // The derived base is first and moved to radio 2, since the remote keeps radio 1.
    EXPECT_EQ(addresses(remote.network), (std::vector<int>{2, 1}));
    EXPECT_EQ(remote.network.base().radioKind(), ProductCode::Ac5124c);
    EXPECT_EQ(remote.network.base().radio(RadioOff::Band), 2);
    EXPECT_EQ(remote.network.base().radio(RadioOff::HopPattern), 9);

    // Joining: a new address goes to its sorted place; a used one only after Yes.
    FakePrompter p;
    RfUnitInput six = unitInput({.address = 6, .description = "Six"});
    FinalizeUnitHeader(six.header);
    FinalizeStation(six.station);
    // Radio 6 goes in after 1 and 4, at index 2.
    EXPECT_EQ(base.AddUploadedRemote(six.header, six.station, p), 2u);
    RfUnitInput four = unitInput({.address = 4, .description = "New Pump"});
    FinalizeUnitHeader(four.header);
    FinalizeStation(four.station);
    // The prompter answers in order: No first keeps the old unit 4, then Yes replaces it in place.
    p.answers = {Answer::No, Answer::Yes};
    EXPECT_EQ(base.AddUploadedRemote(four.header, four.station, p), std::nullopt);
    EXPECT_EQ(base.network.units[1].description(), "Pump");
    EXPECT_EQ(base.AddUploadedRemote(four.header, four.station, p), 1u);
    EXPECT_EQ(base.network.units[1].description(), "New Pump");
    EXPECT_EQ(p.shown.back(), (test::Shown{"Remote 4 already exists.\nDo you want to replace it?",
                                           "Replace Existing Remote?", Icon::Question}));
    // Only the base has address 1: nothing changes, even after Yes.
    RfUnitInput one = unitInput({.address = 1});
    FinalizeUnitHeader(one.header);
    FinalizeStation(one.station);
    p.answers = {Answer::Yes};
    // Set first, so the check below shows that the refused upload leaves the flag alone.
    base.saved = true;
    EXPECT_EQ(base.AddUploadedRemote(one.header, one.station, p), std::nullopt);
    EXPECT_EQ(base.network.unitCount, 3u);
    EXPECT_TRUE(base.saved);
    // A damaged block changes nothing.
    six.station[100] ^= 1;
    EXPECT_EQ(base.AddUploadedRemote(six.header, six.station, p), std::nullopt);
    EXPECT_EQ(p.last(), "Invalid Project File!");
}

TEST(RfEditing, AFullNetworkTakesNoUploadedRemote)
{
    RfEditor e = networkWith({});
    for (int a = 2; a <= 64; ++a)
        e.AddUnit(unitInput({.address = static_cast<std::uint8_t>(a)}));
    RfUnitInput r = unitInput({.address = 200});
    FinalizeUnitHeader(r.header);
    FinalizeStation(r.station);
    FakePrompter p;
    // A copy taken to show that the refused upload leaves the last unit unchanged.
    const RfNetwork before = e.network;
    EXPECT_EQ(e.AddUploadedRemote(r.header, r.station, p), std::nullopt);
    EXPECT_EQ(p.shown, (std::vector<test::Shown>{{RfNetworkFullText, "Information", Icon::Information}}));
    EXPECT_EQ(e.network.unitCount, 64u);
    EXPECT_EQ(e.network.units[63].header, before.units[63].header);
}

TEST(RfEditing, EditingADataNodeKeepsTheDeviceListsConsistent)
{
    // Base: a Modbus slave control node polling two Modbus masters.
    RfEditor e = networkWith({{.address = 5}, {.address = 7}});
    // The base becomes a Modbus slave control node by a direct station change. RebuildSummaries
    // has to follow it, since the summaries are not updated by this assignment.
    e.network.base().station = unitInput({.address = 1, .modbusSlave = true, .controlNode = true}).station;
    e.network.RebuildSummaries();
    // Gives the base two devices on radios 5 and 7; the data map then holds one entry for each.
    e.SetUpDataMap(0, DeviceList{{device(5, ProductCode::ModbusRtu, 1), device(7, ProductCode::ModbusRtu, 2)}},
                   nullptr);
    ASSERT_EQ(e.network.entryCount(), 2);

    // 7 becomes 3: it moves to its sorted place and its devices follow.
    EXPECT_EQ(e.EditUnit(2, unitInput({.address = 3}), nullptr), 1u);
    EXPECT_EQ(addresses(e.network), (std::vector<int>{1, 3, 5}));
    const auto& d = e.network.base().devices->devices;
    ASSERT_EQ(d.size(), 2u);
    // The device keeps its place in the list, d[1], with radio 7 renamed to 3.
    EXPECT_EQ(d[1].port(), 3);
    EXPECT_EQ(e.network.entry(1)[4], 3) << "the regenerated entry names the new address";

    // A master that becomes a slave is no data node: its devices go, the map follows.
    e.EditUnit(2, unitInput({.address = 5, .modbusSlave = true}), nullptr);
    ASSERT_EQ(e.network.base().devices->devices.size(), 1u);
    EXPECT_EQ(e.network.base().devices->devices[0].port(), 3);
    EXPECT_EQ(e.network.entryCount(), 1);

    // A control node that loses its flag loses its list.
    e.EditUnit(0, unitInput({.address = 1, .modbusSlave = true}), nullptr);
    EXPECT_FALSE(e.network.base().devices);
    EXPECT_EQ(e.network.entryCount(), 0);
    EXPECT_EQ(e.unitLabel(0, 0), "1  (Base)");
}

TEST(RfEditing, DeleteKeepsTheBaseAndTakesTheUnitsDevicesAlong)
{
    RfEditor e = networkWith({{.address = 5}, {.address = 7}});
    e.network.base().station = unitInput({.address = 1, .modbusSlave = true, .controlNode = true}).station;
    e.network.RebuildSummaries();
    e.SetUpDataMap(0, DeviceList{{device(5, ProductCode::ModbusRtu, 1), device(7, ProductCode::ModbusRtu, 2)}},
                   nullptr);
    // A star after the address marks a control node at level 0, while level 1 shows spaces. A
    // remote's label is its address and a space.
    EXPECT_EQ(e.unitLabel(0, 0), "1* (Base)");
    EXPECT_EQ(e.unitLabel(0, 1), "1  (Base)");
    EXPECT_EQ(e.unitLabel(1, 0), "5 ");

    FakePrompter p;
    // The base is refused before anything is asked.
    EXPECT_FALSE(e.DeleteUnit(0, p));
    EXPECT_EQ(p.last(), "Base Radio may not be deleted.");
    p.answers = {Answer::No, Answer::Yes};
    // The first answer, No, keeps the unit; the second, Yes, deletes it.
    EXPECT_FALSE(e.DeleteUnit(1, p));
    EXPECT_EQ(e.network.unitCount, 3u);
    EXPECT_TRUE(e.DeleteUnit(1, p));
    EXPECT_EQ(p.last(), "Are you sure you want to delete this entry?");
    EXPECT_EQ(addresses(e.network), (std::vector<int>{1, 7}));
    ASSERT_EQ(e.network.base().devices->devices.size(), 1u);
    EXPECT_EQ(e.network.base().devices->devices[0].port(), 7);
    EXPECT_EQ(e.network.entryCount(), 1);
    // The slot freed at the end of the units is cleared: no radio kind and a zero protocol in its
    // summary.
    EXPECT_EQ(e.network.units[2].radioKind(), 0);
    EXPECT_EQ(le16(e.network.unitSummary(2), SummaryOff::Protocol), 0);
}

TEST(RfEditing, SendImagesAndTheCloseQuestion)
{
    RfEditor e = networkWith({{.address = 5, .protocol = ProductCode::ModbusTcp}});
    EXPECT_TRUE(e.needsSave()) << "a new network is not saved";
    // Index 0 sends the whole base image. A remote index sends that remote's own image, and an
    // index past the units gives nothing.
    auto base = e.prepareSend(0);
    ASSERT_TRUE(base);
    EXPECT_EQ(base->operation, OpSendBase);
    EXPECT_EQ(base->image.size(), imageSize(ImageKind::RfBase));
    auto remote = e.prepareSend(1);
    ASSERT_TRUE(remote);
    EXPECT_EQ(remote->operation, OpSendRemote);
    EXPECT_EQ(le16(remote->image, RfSections[1].offset + PortBlockOff::Protocol), ProductCode::ModbusTcp);
    EXPECT_FALSE(e.prepareSend(2));
}

TEST(RfEditing, TheOptionWordOfAUnitSurvivesItsDataMap)
{
    RfEditor e = networkWith({{.address = 5, .protocol = ProductCode::ProfibusSlave, .controlNode = true}});
    // Starts from the unit's current input so that only the option word changes.
    RfUnitInput in = e.unitInput(1);
    in.optionWord = NodeOptionWordData;
    e.EditUnit(1, in, nullptr);
    e.network.BuildBaseImage();
    RfNetwork loaded;
    ASSERT_EQ(loaded.LoadBaseImage(e.network.sendBuffer), 0);
    // Summaries are rebuilt after the load, and the option word comes back from the loaded blocks.
    loaded.RebuildSummaries();
    EXPECT_EQ(loaded.units[1].optionWord(), NodeOptionWordData);
    EXPECT_EQ(le16(loaded.unitSummary(1), SummaryOff::Options), NodeOptionWordData);
}

TEST(RfEditing, AnOpenedNetworkNeedsNoSaveUntilChanged)
{
    const RfEditor made = networkWith({{.address = 5}});
    RfEditor e;
    // A network taken in as opened counts as saved until the next change.
    e.takeOpened(made.network);
    EXPECT_FALSE(e.needsSave());
    e.AddUnit(unitInput({.address = 8}));
    EXPECT_TRUE(e.needsSave());
}

TEST(RfEditing, TheDataMapSetupRunsAtTheBasicLevelOnAControlNode)
{
    const RfEditor e = networkWith({{.address = 5, .controlNode = true}, {.address = 6}});
    // The setup runs only at level 0, and only on a control node within the units.
    EXPECT_TRUE(e.canSetUpDataMap(1, 0));
    EXPECT_FALSE(e.canSetUpDataMap(1, 1));
    EXPECT_FALSE(e.canSetUpDataMap(1, 2));
    EXPECT_FALSE(e.canSetUpDataMap(2, 0)) << "not a control node";
    EXPECT_FALSE(e.canSetUpDataMap(std::nullopt, 0));
    EXPECT_FALSE(e.canSetUpDataMap(3, 0)) << "past the units";
    // The button is enabled at level 1 on a control node and at level 2 on any unit, or on none.
    EXPECT_TRUE(e.dataMapButtonEnabled(1, 1)) << "enabled on a control node, though it does not run";
    EXPECT_FALSE(e.dataMapButtonEnabled(2, 1));
    EXPECT_TRUE(e.dataMapButtonEnabled(2, 2));
    EXPECT_TRUE(e.dataMapButtonEnabled(std::nullopt, 2));
}

TEST(RfEditing, ANetworkBuiltInTheWindowSurvivesOpenAndSaveByteForByte)
{
    // What convert does to a file the window saved: open it and save it again.
    RfEditor e = networkWith({{.address = 9, .protocol = ProductCode::ModbusTcp}, {.address = 4}});
    const std::vector<std::uint8_t> saved = SerializeRfProject(e.network);
    const auto header = ReadProjectHeader(saved);
    ASSERT_TRUE(header);
    auto opened = LoadRfProject(saved, *header);
    ASSERT_TRUE(opened) << opened.error().text;
    EXPECT_EQ(addresses(opened->network), (std::vector<int>{1, 4, 9}));
    // Saved again with the editor number read from the opened file's header, the bytes match the
    // first save exactly.
    EXPECT_EQ(SerializeRfProject(opened->network, header->editorNumber), saved);
}
