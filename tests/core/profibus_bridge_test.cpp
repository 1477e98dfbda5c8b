// The transparent Profibus bridge: what a new bridge holds, the model written
// from the controls, the baud coupling, the checks in their order, and its
// file (kind 0x4702) saved, opened and refused.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/format.h"
#include "model/byte_cursor.h"
#include "model/device_list_file.h"
#include "model/open_project.h"
#include "rf/profibus_bridge.h"

using namespace sv;

namespace {

// Default settings with only the proxy baud list item set, which is enough to pass the baud check.
BridgeSettings rated(int proxyItem)
{
    BridgeSettings s;
    s.proxyBaudItem = proxyItem;
    return s;
}

// Returns the refusal text, or nullopt when the check passed.
std::optional<std::string> refusal(const PortDialogCheck& c)
{
    return c ? std::optional<std::string>(c->text) : std::nullopt;
}

// Parses the leading header of serialized bytes, which LoadBridgeProject takes as a separate
// argument so tests can alter it.
ProjectHeader headerOf(const std::vector<std::uint8_t>& file) { return ProjectHeader::fromBytes(file); }

// Absolute offset of a field inside one section of the image.
std::size_t at(const ImageSection& s, std::size_t off) { return s.offset + off; }

TEST(ProfibusBridge, NewBridgeAndItsFile)
{
    ProfiBridge b;
    EXPECT_EQ(b.show(), BridgeSettings{}); // hop 0, range 0, "USA", address 2, "AutoBaud", no proxy rate
    // A new bridge has no proxy rate, so sending is refused with the baud message. needsSave is
    // true because nothing has been saved yet.
    EXPECT_EQ(refusal(b.prepareSend(b.show(), false).refusal), "Please select a baud rate to the Profibus Slave");
    EXPECT_TRUE(b.needsSave(b.show()));

    // The optional list item for 1500000 is dereferenced, so that rate must be in the proxy list.
    const auto file = SerializeBridgeProject(b, rated(*BridgeProxyItemOfRate(1500000)));
    ASSERT_EQ(file.size(), 2138u); // 16 + 256 + 512 + 828 + 526
    EXPECT_EQ(headerOf(file).kind, 0x4702);

    // The section checks read the image that serialization left in the network's send buffer.
    const std::vector<std::uint8_t>& img = b.network.sendBuffer;
    // Remote table: its text, one 784-byte entry for radio address 2.
    EXPECT_EQ(getText(img, at(RemoteTableSection, RemoteTableOff::Reserved), 32), "Transparent Profibus Bridge");
    EXPECT_EQ(le16(img, at(RemoteTableSection, RemoteTableOff::Count)), 1);
    EXPECT_EQ(img[at(RemoteTableSection, RemoteTableOff::Entries)], 2);
    // The remote's description fills its field without a zero.
    const std::size_t remoteStation = at(RemoteTableSection, RemoteTableOff::Entries + RemoteEntryOff::Station);
    EXPECT_EQ(std::string(img.begin() + remoteStation + PortBlockOff::Description,
                          img.begin() + remoteStation + PortBlockOff::Description + 32),
              "Profibus Bridge Remote (mMaster)");
    EXPECT_EQ(img[remoteStation + PortBlockOff::Record + ProxyOff::BaudCode], 7);
    EXPECT_EQ(le16(img, remoteStation + PortBlockOff::Record + ProxyOff::Word2), 16);
    // Base station: the slave record.
    const std::size_t slave = at(StationSection, PortBlockOff::Record);
    EXPECT_EQ(le16(img, at(StationSection, PortBlockOff::Protocol)), 1157);
    EXPECT_EQ(getText(img, at(StationSection, PortBlockOff::Description), 32), "Profibus Bridge Base (Slave)");
    EXPECT_EQ((std::vector<unsigned>{img[slave + 2], img[slave + 4], img[slave + 5]}), (std::vector<unsigned>{16, 2, 255}));
    // Data map: two units, two entries of 256 bytes each way.
    EXPECT_EQ(le16(img, at(DataMapSection, 0)), 526);
    EXPECT_EQ(le16(img, at(DataMapSection, RfDataMapOff::UnitCount)), 2);
    const std::size_t e0 = at(DataMapSection, DataMapOff::Entries), e1 = e0 + EntryOff::Size;
    // The second entry mirrors the first with the two product codes and the unit numbers 1 and 2
    // swapped: one entry for each direction.
    EXPECT_EQ((std::vector<unsigned>{le16(img, e0), le16(img, e0 + 2), img[e0 + 4], img[e0 + 5], le16(img, e0 + 6)}),
              (std::vector<unsigned>{1157, 1156, 1, 2, 256}));
    EXPECT_EQ((std::vector<unsigned>{le16(img, e1), le16(img, e1 + 2), img[e1 + 4], img[e1 + 5], le16(img, e1 + 6)}),
              (std::vector<unsigned>{1156, 1157, 2, 1, 256}));
    const std::size_t sums = at(DataMapSection, RfDataMapOff::Summaries);
    EXPECT_EQ((std::vector<unsigned>{img[sums], img[sums + 1], le16(img, sums + 2), img[sums + 6], img[sums + 7],
                                     le16(img, sums + 8)}),
              (std::vector<unsigned>{1, 1, 1157, 2, 0, 1156}));
}

TEST(ProfibusBridge, ChecksInOrderAndTheBaudCoupling)
{
    ProfiBridge b;
    struct Case {
        BridgeSettings s;
        std::optional<std::string> text;
    } cases[] = {
        {{64, 300, 0, 1, 0, -1}, "Hopping Pattern must be between 0 and 63!"},
        {{63, 256, 0, 1, 0, -1}, "Range Optimization must be between 0 and 255!"},
        {{63, 255, 0, 127, 0, -1}, "Profibus Slave Address must be between 2 and 126!"},
        {{63, 255, 0, 126, 0, -1}, "Please select a baud rate to the Profibus Slave"},
        {{63, 255, 0, 126, 0, 10}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusal(b.validate(c.s)), c.text);
    // Refusals carry the Information caption.
    EXPECT_EQ(b.validate(cases[0].s)->caption, "Information");

    // "1500000" in the slave group selects it in the proxy group, "AutoBaud" leaves it.
    EXPECT_EQ(b.slaveRateChosen(4, -1), 3);
    EXPECT_EQ(b.slaveRateChosen(0, 3), 3);
    b.proxyRateChosen(); // the user picked "93750": later slave choices leave it
    // After proxyRateChosen the coupling is off, so slave item 1 returns the current proxy item 6
    // unchanged.
    EXPECT_EQ(b.slaveRateChosen(1, 6), 6);

    // Slave masks: "12000000 " 0x0400, "9600" 0x0001.
    for (auto [item, mask] : {std::pair{1, 0x0400}, std::pair{11, 0x0001}}) {
        BridgeSettings s = rated(0);
        s.slaveBaudItem = item;
        b.BuildBaseImage(s);
        EXPECT_EQ(le16(b.network.sendBuffer, at(StationSection, PortBlockOff::Record + PbSlaveOff::BaudMask)), mask);
    }
}

TEST(ProfibusBridge, OpenSaveRoundTripAndRadioKinds)
{
    ProfiBridge b;
    // The values are hop 17, range 9, 3 in the third field, address 45, slave item 5 and proxy
    // item 2; address 46 below is the edited address.
    BridgeSettings s{17, 9, 3, 45, 5, 2};
    // The same 10400 is passed when saving again below, so identical arguments must give identical
    // bytes.
    const auto file = SerializeBridgeProject(b, s, 10400);
    auto opened = LoadBridgeProject(file, headerOf(file));
    ASSERT_TRUE(opened) << opened.error().text;
    opened->takeOpened();
    EXPECT_EQ(opened->show(), s);
    // An opened bridge has the coupling off, so a later slave choice leaves the loaded proxy item
    // alone.
    EXPECT_FALSE(opened->couplingOn());
    EXPECT_FALSE(opened->needsSave(s));      // unchanged: no question
    // Saving the unchanged opened project reproduces the file byte for byte.
    EXPECT_EQ(SerializeBridgeProject(*opened, s, 10400), file);
    BridgeSettings edited = s;
    edited.address = 46;
    EXPECT_TRUE(opened->needsSave(edited)); // an edit not yet saved is never lost

    // An AC5124C bridge writes band 0 and range optimization 0.
    ProfiBridge fresh;
    fresh.Clear(ProductCode::Ac5124c);
    fresh.BuildBaseImage(s);
    const CBytes img(fresh.network.sendBuffer);
    const std::size_t radio = at(HeaderSection, UnitHeaderOff::Radio);
    EXPECT_EQ(le16(img, at(HeaderSection, UnitHeaderOff::RadioKind)), ProductCode::Ac5124c);
    EXPECT_EQ(img[radio + RadioOff::Band], 0);
    EXPECT_EQ(img[radio + RadioOff::HopPattern], 17);
    const std::size_t remoteRadio = at(RemoteTableSection, RemoteTableOff::Entries + RemoteEntryOff::Header +
                                                               UnitHeaderOff::Radio);
    EXPECT_EQ(img[remoteRadio + RadioOff::RangeOptimization], 0);
    EXPECT_EQ(img[remoteRadio + RadioOff::Band], 0);
    EXPECT_TRUE(fresh.validate(BridgeSettings{1, 999, 0, 2, 0, 0}) == std::nullopt); // no range optimization control
}

TEST(ProfibusBridge, RefusedFilesAndUntaggedDeviceSections)
{
    ProfiBridge b;
    const auto file = SerializeBridgeProject(b, rated(3), 10400);
    // Loads the same bytes with only the header's version replaced.
    auto withVersion = [&](std::uint16_t v) {
        ProjectHeader h = headerOf(file);
        h.version = v;
        return LoadBridgeProject(file, h);
    };
    // Versions 101 to 104 are read: 105 is unknown, 100 is refused as too old and 102 loads.
    EXPECT_EQ(withVersion(105).error().text, "Unknown Project File!");
    EXPECT_EQ(withVersion(100).error().text, "Unable to load Old Project File!");
    EXPECT_TRUE(withVersion(102));

    // Dropping the last 10 bytes leaves the file short of its sections, so loading refuses it.
    std::vector<std::uint8_t> cut(file.begin(), file.end() - 10);
    EXPECT_EQ(LoadBridgeProject(cut, headerOf(cut)).error().text, "Invalid Project File!");
    std::vector<std::uint8_t> bad = file;
    bad[16 + 100] ^= 0xFF; // inside the unit header: its checksum no longer holds
    EXPECT_EQ(LoadBridgeProject(bad, headerOf(bad)).error().text, "Invalid Project File!");

    // A device list section (slot 0, one device, one module) comes back as it was.
    MapDevice d;
    d.setName("Dev");
    d.modules.resize(1);
    d.modules[0].setName("Mod");
    ByteWriter w;
    // The device list follows the bridge file: a 32-bit slot 0, a device count of 1, then the
    // device itself.
    w.bytes(file);
    w.u32(0);
    w.u8(1);
    writeDevice(w, d);
    const std::vector<std::uint8_t> withList = w.take();
    auto opened = LoadBridgeProject(withList, headerOf(withList));
    ASSERT_TRUE(opened) << opened.error().text;
    ASSERT_TRUE(opened->network.units[0].devices);
    EXPECT_EQ(opened->network.units[0].devices->devices[0].modules[0].name(), "Mod");
    // The list makes a round trip: saving the opened project gives back the same bytes, appended
    // section included.
    EXPECT_EQ(SerializeBridgeProject(*opened, opened->show(), 10400), withList);

    std::vector<std::uint8_t> broken = withList;
    // The offset skips the bridge file, the 4 slot bytes, the 1 count byte and the device record
    // to reach its first module's item count.
    broken[file.size() + 4 + 1 + MapDeviceOff::Size + MapModuleOff::ItemCount] = 9; // more than 4 items
    EXPECT_EQ(LoadBridgeProject(broken, headerOf(broken)).error().text, "Error in Project File!");

    // The details say where.
    EXPECT_EQ(LoadBridgeProject(broken, headerOf(broken)).error().detail,
              format("device list 0, device 1, module 1 has 9 items, at most 4 (at byte 0x%04zX)",
                     file.size() + 4 + 1 + MapDeviceOff::Size + MapModuleOff::ItemCount));
    // rfind at position 0 works as a prefix test on the detail text.
    EXPECT_EQ(LoadBridgeProject(bad, headerOf(bad)).error().detail.rfind("the unit header block has checksum", 0), 0u);
    // The version sits at byte 2 of the header, which the detail reports.
    EXPECT_EQ(withVersion(105).error().detail, "the file has version 105, this editor reads versions 101 to 104 (at byte 0x0002)");

    // A file that ends inside its device list opens without the list and counts its device.
    const std::vector<std::uint8_t> cutList(withList.begin(),
                                            withList.begin() + static_cast<std::ptrdiff_t>(file.size() + 5 + 20));
    auto lost = LoadBridgeProject(cutList, headerOf(cutList));
    ASSERT_TRUE(lost) << lost.error().detail;
    // The partly read list is dropped and its one device is counted in unreadDevices.
    // unreadDevicesOf gives the same count from the bytes alone.
    EXPECT_FALSE(lost->network.units[0].devices);
    EXPECT_EQ(lost->unreadDevices, 1u);
    EXPECT_EQ(unreadDevicesOf(cutList, headerOf(cutList)), 1u);
    // A fully read list leaves nothing unread.
    EXPECT_EQ(opened->unreadDevices, 0u);
}

} // namespace
