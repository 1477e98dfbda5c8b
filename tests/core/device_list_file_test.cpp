// The device sections with the limits of a kind other than the standard one
// (many lists, many descriptors), and the bounds of the byte cursor under them.

#include <gtest/gtest.h>

#include <vector>

#include "model/byte_cursor.h"
#include "model/device_list_file.h"
#include "project_bytes.h"

using namespace sv;
using sv::test::FileBytes;

namespace {

// Builds a device with the given slave id and `modules` modules. Module m holds one item of words,
// first m+1, count 4. The module count byte is set by hand so that the modules pushed here and the
// count in the device bytes agree when the record is read back.
MapDevice device(std::uint8_t slaveId, int modules)
{
    MapDevice d;
    d.setName("Unit " + std::to_string(slaveId));
    d.setProtocol(1040);
    d.setSlaveId(slaveId);
    for (int m = 0; m < modules; ++m) {
        MapModule mod;
        mod.setName("M" + std::to_string(m));
        mod.setItemCount(1);
        mod.item(0).setType(false, ItemUnit::Words);
        mod.item(0).setFirst(static_cast<std::uint16_t>(m + 1));
        mod.item(0).setCount(4);
        d.modules.push_back(mod);
    }
    d.bytes[MapDeviceOff::ModuleCount] = static_cast<std::uint8_t>(modules);
    return d;
}

// Lays out a device as a reader meets it in a file: the device's own bytes, then each module's
// bytes in order.
std::vector<std::uint8_t> record(const MapDevice& d)
{
    std::vector<std::uint8_t> v(d.bytes.begin(), d.bytes.end());
    for (const MapModule& m : d.modules)
        v.insert(v.end(), m.bytes.begin(), m.bytes.end());
    return v;
}

} // namespace

// A failed read of any width leaves the cursor where it was. The bytes 0x34, 0x8A read
// little-endian as the tag 0x8A34, so 0x8A35 fails at position 0. After the tag, three bytes are
// left: a u32 fails at position 2, and a u16 then reads 01 02 as 0x0201.
TEST(ByteReader, AShortReadFailsAndKeepsThePosition)
{
    const std::vector<std::uint8_t> data = {0x34, 0x8A, 1, 2, 3};
    ByteReader r(data);
    EXPECT_FALSE(r.tag(0x8A35));
    EXPECT_EQ(r.position(), 0u);
    EXPECT_TRUE(r.tag(0x8A34));
    std::uint32_t v = 0;
    EXPECT_FALSE(r.u32(v)); // three bytes left
    EXPECT_EQ(r.position(), 2u);
    std::uint16_t w = 0;
    EXPECT_TRUE(r.u16(w));
    EXPECT_EQ(w, 0x0201);
    EXPECT_FALSE(r.tag(0x0003)); // one byte is no tag
    EXPECT_EQ(r.remaining(), 1u);

    // A start past the end of the data is held at the end, so nothing remains to read.
    ByteReader past(data, 99); // a start beyond the end reads nothing
    EXPECT_EQ(past.remaining(), 0u);
}

// Lists 0, 5 and 63 get devices and are written in that order. Reading fills each list by its
// section number. Number 64 reaches the list limit, so reading stops there. The copy of list 5
// written after it as list 1 never lands, which is why `read` still equals `written`.
TEST(DeviceSections, ListsGoToTheirNumberUntilANumberBeyondTheLimit)
{
    std::vector<DeviceList> written(RfDeviceLists.lists);
    written[0].devices = {device(1, 1)};
    written[5].devices = {device(2, 2), device(3, 0)};
    written[63].devices = {device(4, 3)};
    ByteWriter w;
    for (std::int32_t n : {0, 5, 63})
        writeDeviceListSection(w, n, written[static_cast<std::size_t>(n)], RfDeviceLists.devicesPerList);
    w.u16(TagDeviceList);
    w.i32(64); // ends the lists: what follows is not read as a list
    writeDeviceListSection(w, 1, written[5], RfDeviceLists.devicesPerList);
    const std::vector<std::uint8_t> bytes = w.take();

    std::vector<DeviceList> read(RfDeviceLists.lists);
    ByteReader r(bytes);
    // Version 104 is passed as the file version; the lists start empty and only sections up to
    // number 64 change them.
    ASSERT_EQ(readDeviceListSections(r, 104, RfDeviceLists, read), SectionResult::Ok);
    EXPECT_EQ(read, written);
    EXPECT_TRUE(r.tag(TagDeviceList)); // the cursor stands at the section after number 64
}

// The limits read here as {lists, devices per list}, judged by the cases. With {2, 4}: number -3
// fills list 0, number 1 fills list 1, and number 2 ends reading with Ok and no list filled. With
// {2, 1}: one device is Ok, but two devices are Malformed and leave every list empty.
TEST(DeviceSections, LimitsAndNumbersOfTheListSections)
{
    const std::vector<std::uint8_t> one = record(device(9, 1));
    struct Case {
        const char* what;
        DeviceListLimits limits;
        std::int32_t number;
        unsigned count;
        SectionResult want;
        std::size_t listWithDevices; // lists.size(): none
    } cases[] = {
        {"negative number is list 0", {2, 4}, -3, 1, SectionResult::Ok, 0},
        {"last number", {2, 4}, 1, 1, SectionResult::Ok, 1},
        {"number at the limit ends", {2, 4}, 2, 1, SectionResult::Ok, 2},
        {"count at the limit", {2, 1}, 0, 1, SectionResult::Ok, 0},
        {"count above the limit", {2, 1}, 0, 2, SectionResult::Malformed, 2},
    };
    for (const Case& c : cases) {
        FileBytes f;
        f.u16(TagDeviceList).i32(c.number).u8(c.count);
        for (unsigned i = 0; i < c.count; ++i)
            f.raw(one);
        // Two lists match the first limit of every case, so a number of 2 names no list.
        std::vector<DeviceList> lists(2);
        ByteReader r(f.b);
        EXPECT_EQ(readDeviceListSections(r, 104, c.limits, lists), c.want) << c.what;
        // Only the list in listWithDevices may hold devices, and it holds exactly `count` of them.
        // A value of 2 (lists.size()) means every list stays empty.
        for (std::size_t i = 0; i < lists.size(); ++i)
            EXPECT_EQ(lists[i].devices.size(), i == c.listWithDevices ? c.count : 0u) << c.what << " list " << i;
    }
}

// 64 descriptors are written, with descriptor i filled with the byte i+1. The section is the
// 2-byte tag plus 4096 bytes, 64 bytes per descriptor. Cutting the last byte makes reading fail as
// Malformed. The target then keeps all 64 default descriptors, with none partly filled.
TEST(DeviceSections, SixtyFourDescriptorsWholeOrNotAtAll)
{
    std::vector<PortDescriptor> written(64);
    for (std::size_t i = 0; i < written.size(); ++i)
        written[i].fill(static_cast<std::uint8_t>(i + 1));
    ByteWriter w;
    writeDescriptorSection(w, written);
    const std::vector<std::uint8_t> bytes = w.take();
    ASSERT_EQ(bytes.size(), 2u + 4096u);

    std::vector<PortDescriptor> read(64);
    ByteReader r(bytes);
    ASSERT_EQ(readDescriptorSection(r, read), SectionResult::Ok);
    EXPECT_EQ(read, written);

    std::vector<PortDescriptor> kept(64);
    ByteReader cut(CBytes(bytes).first(bytes.size() - 1));
    EXPECT_EQ(readDescriptorSection(cut, kept), SectionResult::Malformed);
    EXPECT_EQ(kept, std::vector<PortDescriptor>(64));
}

// The record is a 44-byte device followed by one 102-byte module, 146 bytes in all. Versions 101
// to 103 read the whole module, leaving nothing. Version 104 reads 44 + 86 bytes.
TEST(DeviceSections, ModulesOfVersions101To103Are102Bytes)
{
    std::vector<std::uint8_t> dev(44, 0);
    dev[MapDeviceOff::ModuleCount] = 1;
    std::vector<std::uint8_t> mod(102, 0);
    mod[0] = 'Q';
    mod[21] = 1;  // one item
    mod[22] = 4;  // words, input
    mod[27] = 12; // count
    std::vector<std::uint8_t> file = dev;
    file.insert(file.end(), mod.begin(), mod.end());
    for (std::uint16_t version : {101, 102, 103}) {
        MapDevice d;
        ByteReader r(file);
        ASSERT_EQ(readDevice(r, version, d), SectionResult::Ok) << version;
        EXPECT_EQ(r.remaining(), 0u);
        ASSERT_EQ(d.modules.size(), 1u);
        EXPECT_EQ(d.modules[0].name(), "Q");
        EXPECT_EQ(d.modules[0].item(0).count(), 12);
    }
    // Version 104 takes 86 bytes per module: 16 bytes remain.
    MapDevice d;
    ByteReader r(file);
    ASSERT_EQ(readDevice(r, 104, d), SectionResult::Ok);
    EXPECT_EQ(r.remaining(), 16u);
}
