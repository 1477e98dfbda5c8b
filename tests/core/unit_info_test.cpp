// Unit information: the 244-byte layout read from a reply payload built byte by
// byte, and the texts and removed rows of the unit information window.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/unit_info.h"
#include "project_bytes.h"

using namespace sv;
using sv::test::FileBytes;

namespace {

// One protocol record as `payload` writes it: code and version as two 16-bit fields, four unused
// bytes, then the name in a 32-byte text field, 40 bytes in all.
struct Proto {
    unsigned code;
    unsigned version;
    std::string name;
};

// Code 0xFFFF with an empty name; the protocol-row cases below show such a record as not
// configured.
const Proto Unset{0xFFFF, 0, ""};

// A reply payload in the documented layout, written field by field; the
// unused bytes hold `unused`.
FileBytes payload(const std::vector<Proto>& protocols, unsigned role = 0, unsigned unused = 0xA5)
{
    // Offsets this builds: product code 0, hardware version 2, unused 4..7, hardware name 8..39,
    // unused 40..45, application version 46, role 48, unused 50..51, application name 52..83, then
    // one 40-byte record per protocol from 84. Four records give 84 + 4 * 40 = 244 bytes.
    FileBytes b;
    // Writes the filler byte `n` times, so the unused bytes can be told apart from field bytes, or
    // made zero to match a freshly built UnitInfo.
    auto fill = [&b, unused](int n) {
        for (int i = 0; i < n; ++i)
            b.u8(unused);
    };
    b.u16(0x4712).u16(0x0203);
    fill(4);
    b.text("SV-Gateway HW", 32);
    fill(6);
    b.u16(0x0110).u16(role);
    fill(2);
    b.text("SV-Firmware", 32);
    // Records are written only for the entries given; only four of them make the full 244-byte
    // layout.
    for (const Proto& p : protocols) {
        b.u16(p.code).u16(p.version);
        fill(4);
        b.text(p.name, 32);
    }
    return b;
}

// Default role 0 and filler 0xA5.
UnitInfo info(const std::vector<Proto>& protocols) { return UnitInfo::fromPayload(payload(protocols).b); }

} // namespace

// Codes 0 and 0xFFFF are read back as stored; turning them into "not configured" is left to the
// text rules.
TEST(UnitInfoLayout, ReadsEveryFieldAtItsOffset)
{
    FileBytes b = payload({{0x0101, 0x0302, "Modbus RTU"}, {0, 0x0999, "DF1"}, {0xFFFF, 0x0001, "Spare"},
                           {0x0A05, 0x0A0F, "Profibus DP"}},
                          1);
    ASSERT_EQ(b.b.size(), 244u);
    UnitInfo u = UnitInfo::fromPayload(b.b);
    EXPECT_EQ(u.productCode(), 0x4712);
    // The family is the high byte of the product code: 0x4712 gives 0x47.
    EXPECT_EQ(u.family(), 0x47);
    EXPECT_EQ(u.hardwareVersion(), 0x0203);
    EXPECT_EQ(u.hardwareName(), "SV-Gateway HW");
    EXPECT_EQ(u.appVersion(), 0x0110);
    EXPECT_EQ(u.unitRole(), 1);
    // Role 1 counts as a base unit; the last check shows role 2 does not.
    EXPECT_TRUE(u.isBaseUnit());
    EXPECT_EQ(u.appName(), "SV-Firmware");
    const Proto expected[] = {{0x0101, 0x0302, "Modbus RTU"}, {0, 0x0999, "DF1"}, {0xFFFF, 0x0001, "Spare"},
                              {0x0A05, 0x0A0F, "Profibus DP"}};
    for (std::size_t i = 0; i < UnitProtocolCount; ++i) {
        SCOPED_TRACE(i);
        ProtocolRecord p = u.protocol(i);
        EXPECT_EQ(p.code, expected[i].code);
        EXPECT_EQ(p.version, expected[i].version);
        EXPECT_EQ(p.name, expected[i].name);
    }
    EXPECT_FALSE(UnitInfo::fromPayload(payload({Unset, Unset, Unset, Unset}, 2).b).isBaseUnit());
}

// The expected bytes use filler 0, so a default UnitInfo must start all zero and each setter must
// touch only its own field.
TEST(UnitInfoLayout, SettersWriteTheDocumentedBytes)
{
    const std::vector<Proto> protocols{
        {0x0101, 0x0302, "Modbus RTU"}, {0, 0x0999, "DF1"}, Unset, {0x0A05, 0x0A0F, "Profibus DP"}};
    FileBytes expected = payload(protocols, 1, 0);
    UnitInfo w;
    w.setProductCode(0x4712);
    w.setHardwareVersion(0x0203);
    w.setHardwareName("SV-Gateway HW");
    w.setAppVersion(0x0110);
    w.setUnitRole(1);
    w.setAppName("SV-Firmware");
    for (std::size_t i = 0; i < protocols.size(); ++i)
        w.setProtocol(i, {static_cast<std::uint16_t>(protocols[i].code),
                          static_cast<std::uint16_t>(protocols[i].version), protocols[i].name});
    // `Unset` is written through the setter too, so code 0xFFFF, version 0 and an empty name must
    // come out as those exact bytes.
    EXPECT_EQ(std::vector<std::uint8_t>(w.bytes().begin(), w.bytes().end()), expected.b);
}

// Bytes past 244 (0x55, the zeros, 0x66) are dropped, and the kept bytes equal the start of the
// payload.
TEST(UnitInfoLayout, KeepsTheFirst244BytesOfAnyPayload)
{
    FileBytes longer = payload({Unset, Unset, Unset, {0x0A05, 0x0A0F, "Profibus DP"}});
    longer.u8(0x55).zeros(100).u8(0x66);
    UnitInfo u = UnitInfo::fromPayload(longer.b);
    ASSERT_EQ(u.bytes().size(), 244u);
    EXPECT_TRUE(std::equal(u.bytes().begin(), u.bytes().end(), longer.b.begin()));
    EXPECT_EQ(u.protocolName(3), "Profibus DP");

    // A short reply leaves the rest zero: no name or protocol of an earlier unit.
    std::vector<std::uint8_t> shortPayload(longer.b.begin(), longer.b.begin() + 60);
    // Sixty bytes reach the end of the hardware name and 8 bytes into the application name, which
    // starts at 52: "SV-Firmw".
    UnitInfo s = UnitInfo::fromPayload(shortPayload);
    EXPECT_EQ(s.hardwareName(), "SV-Gateway HW");
    EXPECT_EQ(s.appName(), "SV-Firmw"); // bytes 52..59
    // Everything past the short payload is zero, so protocol 3 reads as code 0 with an empty name.
    EXPECT_EQ(s.protocolCode(3), 0);
    EXPECT_EQ(s.protocolName(3), "");
    EXPECT_EQ(UnitInfo::fromPayload({}).hardwareName(), "");
}

// With no zero byte in the field, the name ends at the field's 32nd byte instead of running into
// the filler or the next record's code.
TEST(UnitInfoLayout, NameFillingItsWholeFieldStopsAtTheField)
{
    FileBytes b = payload({{0x0101, 0x0302, std::string(32, 'P')}, Unset, Unset, Unset});
    // Bytes 8..39 are the whole hardware name field; the name is followed only by 0xA5 filler.
    for (std::size_t i = 8; i < 40; ++i) // hardware name without its zero
        b.b[i] = 'H';
    UnitInfo u = UnitInfo::fromPayload(b.b);
    EXPECT_EQ(u.hardwareName(), std::string(32, 'H'));
    EXPECT_EQ(u.protocolName(0), std::string(32, 'P'));
}

// The version is the high byte in lowercase hex without a leading zero, a dot, then the low byte
// as two hex digits: 0x0A0F gives "va.0f", 0x1000 gives "v10.00".
TEST(UnitInfoText, VersionTextIsNameThreeBlanksAndHexVersion)
{
    struct Case {
        const char* name;
        std::uint16_t version;
        const char* text;
    } cases[] = {
        {"Gateway", 0x0102, "Gateway   v1.02"},
        {"Gateway", 0x0A0F, "Gateway   va.0f"},
        {"X", 0x0000, "X   v0.00"},
        {"X", 0x1000, "X   v10.00"},
        {"X", 0xFFFF, "X   vff.ff"},
        {"", 0x0105, "   v1.05"},
        {"100% %s", 0x0203, "100% %s   v2.03"}, // a name is data, never a format
    };
    for (const Case& c : cases)
        EXPECT_EQ(versionText(c.name, c.version), c.text) << c.name << " " << c.version;
}

// Product shows the hardware name with 0x0203; Application shows the application name with 0x0110.
TEST(UnitInfoText, ProductAndApplicationRows)
{
    UnitInfoTexts t = unitInfoTexts(info({Unset, Unset, Unset, Unset}));
    EXPECT_EQ(t.text(InfoRow::Product), "SV-Gateway HW   v2.03");
    EXPECT_EQ(t.text(InfoRow::Application), "SV-Firmware   v1.10");
}

// Row rules seen in the cases: row 3 shows NotConfiguredText when unset, row 4 shows an empty
// text. Row 4 is removed when protocol 4 is unset, and row 3 only when protocols 3 and 4 are both
// unset.
TEST(UnitInfoText, ProtocolRowsAndRemovedRows)
{
    const Proto modbus{0x0101, 0x0102, "Modbus RTU"};
    const Proto df1{0x0203, 0x0A0F, "DF1"};
    const Proto eip{0x0305, 0x0200, "EtherNet/IP"};
    const Proto pdp{0x0406, 0x0310, "Profibus DP"};
    const std::string nc(NotConfiguredText);
    struct Case {
        const char* what;
        std::vector<Proto> protocols;
        std::array<std::string, 4> rows; // protocol rows 1..4
        bool removed3, removed4;
    } cases[] = {
        {"protocols 1 and 2 only", {modbus, df1, Unset, Unset},
         {"Modbus RTU   v1.02", "DF1   va.0f", nc, ""}, true, true},
        {"protocol 3 without protocol 4", {modbus, df1, eip, Unset},
         {"Modbus RTU   v1.02", "DF1   va.0f", "EtherNet/IP   v2.00", ""}, false, true},
        {"protocol 4 without protocol 3", {modbus, df1, Unset, pdp},
         {"Modbus RTU   v1.02", "DF1   va.0f", nc, "Profibus DP   v3.10"}, false, false},
        {"all four", {modbus, df1, eip, pdp},
         {"Modbus RTU   v1.02", "DF1   va.0f", "EtherNet/IP   v2.00", "Profibus DP   v3.10"}, false, false},
        // Code 0: rows 1 and 2 show the name alone, rows 3 and 4 count it as unset.
        {"code 0 with names", {{0, 0x0102, "Serial A"}, {0, 0x0304, "Serial B"}, {0, 1, "Serial C"}, {0, 1, "D"}},
         {"Serial A", "Serial B", nc, ""}, true, true},
        {"code 0 in row 4 only", {modbus, df1, eip, {0, 0x0101, "Profibus DP"}},
         {"Modbus RTU   v1.02", "DF1   va.0f", "EtherNet/IP   v2.00", ""}, false, true},
        // A name with code 0xFFFF, or a code with no name, is not configured.
        {"unset codes with names", {{0xFFFF, 0x0102, "Old"}, {0x0203, 0x0102, ""}, {0xFFFF, 1, "Old"}, {0x0406, 1, ""}},
         {nc, nc, nc, ""}, true, true},
        {"nothing at all", {Unset, Unset, Unset, Unset}, {nc, nc, nc, ""}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UnitInfoTexts t = unitInfoTexts(info(c.protocols));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(t.text(static_cast<InfoRow>(static_cast<int>(InfoRow::Protocol1) + i)), c.rows[i]) << "row " << i + 1;
        EXPECT_EQ(t.isRemoved(InfoRow::Protocol3), c.removed3);
        EXPECT_EQ(t.isRemoved(InfoRow::Protocol4), c.removed4);
        // Only rows 3 and 4 can be removed, so the count is the sum of their two flags.
        EXPECT_EQ(t.removedCount(), int(c.removed3) + int(c.removed4));
        for (InfoRow r : {InfoRow::Product, InfoRow::Application, InfoRow::Protocol1, InfoRow::Protocol2})
            EXPECT_FALSE(t.isRemoved(r));
    }
}
