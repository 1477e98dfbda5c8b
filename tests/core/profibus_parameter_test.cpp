// User parameter data: the views of the parameter window, values read and
// written most significant byte first, the numeric editor's parsing, ranges
// and bit writes, and the text-list editor's choice.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/defaults.h"
#include "profibus/parameter_data.h"

using namespace sv;

namespace {

// Builds a definition named "Value" with the given type, range and bit span. The bit positions
// default to 0, so byte-wide types can leave them out.
GsdPrmDef def(std::uint8_t type, std::int32_t min, std::int32_t max, std::uint8_t first = 0, std::uint8_t last = 0)
{
    GsdPrmDef d;
    d.name = "Value";
    d.type = type;
    d.minValue = min;
    d.maxValue = max;
    d.firstBit = first;
    d.lastBit = last;
    return d;
}

// Byte 0 of a block holds the count of data bytes and the data starts at index 1, which is why the
// tests read b[1 + offset]. The list must fit in the block after that length byte, because
// std::copy does not check.
ParameterBlock block(std::initializer_list<std::uint8_t> bytes)
{
    ParameterBlock b{};
    b[0] = static_cast<std::uint8_t>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), b.begin() + 1);
    return b;
}

TEST(ProfibusParameters, MultiByteValuesAreMostSignificantByteFirst)
{
    // Six zeroed data bytes, so that offsets 0 to 5 can be written and read back.
    ParameterBlock b = block({0, 0, 0, 0, 0, 0});
    const GsdPrmDef u16 = def(GsdType::Unsigned16, 0, 0xFFFF);
    // 0x1234 at offset 2 lands as 0x12 in b[3] and 0x34 in b[4], high byte first, after the length
    // byte.
    WritePrmValue(b, 2, u16, 0x1234);
    EXPECT_EQ(b[1 + 2], 0x12);
    EXPECT_EQ(b[1 + 3], 0x34);
    EXPECT_EQ(ReadPrmValue(b, 2, u16), 0x1234);

    // The range -100000..100000 admits -2, and its two's complement fills offsets 0 to 3 with FF
    // FF FF FE.
    WritePrmValue(b, 0, def(GsdType::Signed32, -100000, 100000), -2);
    EXPECT_EQ((std::vector<unsigned>{b[1], b[2], b[3], b[4]}), (std::vector<unsigned>{0xFF, 0xFF, 0xFF, 0xFE}));
    // The definition read here has the range 0..0 and still yields -2, so reading does not check
    // the range.
    EXPECT_EQ(ReadPrmValue(b, 0, def(GsdType::Signed32, 0, 0)), -2);
    // Offset 3 alone holds 0xFE. Read as Signed8 it sign-extends to -2, and read as Unsigned8 it
    // gives 254.
    EXPECT_EQ(ReadPrmValue(b, 3, def(GsdType::Signed8, 0, 0)), -2);
    EXPECT_EQ(ReadPrmValue(b, 3, def(GsdType::Unsigned8, 0, 0)), 0xFE);

    // Nothing is read or written past the 160 parameter bytes.
    EXPECT_FALSE(ReadPrmValue(b, 159, u16));
    // A 16-bit value at offset 159 would need bytes 159 and 160. Comparing the whole block shows
    // that the refused write changed no byte, not even the one in range.
    ParameterBlock before = b;
    WritePrmValue(b, 159, u16, 0x1234);
    EXPECT_EQ(b, before);
}

// Each case builds an editor on a definition and a starting value, optionally switches it to
// decimal, and feeds it a text. The editor then either refuses with a message captioned "Error" or
// returns a value, which for bit types is the whole byte with only its bits replaced.
TEST(ProfibusParameters, NumericEditorTable)
{
    // The cases show worked numbers. Bit area 2-4 set to 5 on 0xFF clears the area to 0xE3 and ors
    // in 5 << 2 = 0x14, giving 0xF7. The limits 16..4096 are quoted in hex as 10 and 1000. A hex
    // "fffffff6" is -10 and is cut to 0xF6. Decimal 4000000000 is stored as 4000000000 - 2^32 =
    // -294967296. The nine hex digits of "100000000" exceed 32 bits and are refused.
    struct Case {
        const char* what;
        GsdPrmDef def;
        std::int32_t given; // the value, or the whole byte for bit types
        bool decimal;
        const char* text;
        // An empty optional means the text must be accepted, and only then is result compared.
        std::optional<std::string> refusal;
        std::int32_t result;
    } cases[] = {
        {"bit area 2-4 cleared", def(GsdType::BitArea, 0, 7, 2, 4), 0xFF, false, "0", {}, 0xE3},
        {"bit area 2-4 set to 5", def(GsdType::BitArea, 0, 7, 2, 4), 0xFF, false, "5", {}, 0xF7},
        {"bit 7 set", def(GsdType::Bit, 0, 1, 7), 0x00, false, "1", {}, 0x80},
        {"bit 7 cleared", def(GsdType::Bit, 0, 1, 7), 0xFF, true, "0", {}, 0x7F},
        {"bit 7 out of range", def(GsdType::Bit, 0, 1, 7), 0x00, false, "2", "Value must be between 0 and 1", 0},
        {"hex with 0x", def(GsdType::Unsigned8, 0, 255), 0, false, "0x1F", {}, 0x1F},
        {"hex with h", def(GsdType::Unsigned8, 0, 255), 0, false, "1fh", {}, 0x1F},
        {"plain hex", def(GsdType::Unsigned8, 0, 255), 0, false, "1F", {}, 0x1F},
        {"not hex", def(GsdType::Unsigned8, 0, 255), 0, false, "1G", "Invalid Value", 0},
        {"empty", def(GsdType::Unsigned8, 0, 255), 0, true, "", "Invalid Value", 0},
        {"hex range in hex", def(GsdType::Unsigned16, 16, 4096), 0, false, "2000", "Value must be between 10 and 1000", 0},
        {"signed below", def(GsdType::Signed8, -10, 10), 0, true, "-11", "Value must be between -10 and 10", 0},
        {"signed inside, cut to 8 bits", def(GsdType::Signed8, -10, 10), 0, true, "-5", {}, 0xFB},
        {"signed in hex", def(GsdType::Signed8, -10, 10), 0, false, "fffffff6", {}, 0xF6},
        {"unsigned refuses a sign", def(GsdType::Unsigned8, 0, 255), 0, true, "-1", "Invalid Value", 0},
        {"no range takes only 0", def(GsdType::Unsigned8, 0, 0), 0, true, "1", "Value must be between 0 and 0", 0},
        {"unsigned 32 above 2^31", def(GsdType::Unsigned32, 0, -1), 0, true, "4000000000", {}, -294967296},
        {"too wide", def(GsdType::Unsigned32, 0, -1), 0, false, "100000000", "Invalid Value", 0},
    };
    for (const Case& c : cases) {
        // A new editor per case, so each one starts in hex mode, as the next test shows.
        PrmValueEditor e(c.def, c.given);
        if (c.decimal)
            e.toggleMode(e.valueText());
        const auto r = e.accept(c.text);
        if (c.refusal) {
            ASSERT_TRUE(r.refusal) << c.what;
            EXPECT_EQ(r.refusal->text, *c.refusal) << c.what;
            EXPECT_EQ(r.refusal->caption, "Error") << c.what;
        } else {
            EXPECT_FALSE(r.refusal) << c.what;
            EXPECT_EQ(r.value, c.result) << c.what;
        }
    }
}

TEST(ProfibusParameters, NumericEditorModesAndTexts)
{
    // A new editor shows hex. Its minimum -300 is shown as the 32-bit fffffed4 and its maximum 300
    // as 012c.
    PrmValueEditor e(def(GsdType::Signed16, -300, 300), -2);
    EXPECT_EQ(e.modeLabel(), "hex");
    EXPECT_EQ(e.modeButton(), "Dec");
    EXPECT_EQ(e.minText(), "(fffffed4) hex");
    EXPECT_EQ(e.maxText(), "(012c) hex");
    EXPECT_EQ(e.valueText(), "fffffffe");
    EXPECT_EQ(e.toggleMode("1G"), "???"); // the mode stays
    EXPECT_TRUE(e.hexMode());
    // A successful toggle returns the converted text. The label then names the current mode and
    // the button names the other one.
    EXPECT_EQ(e.toggleMode("fffffffe"), "-2");
    EXPECT_EQ(e.modeLabel(), "dec");
    EXPECT_EQ(e.modeButton(), "Hex");
    EXPECT_EQ(e.minText(), "(-300) dec");

    // 0xF7 is 11110111. Shifted right by 2 it is 0x3D, and its low three bits give the area value
    // 5.
    PrmValueEditor bits(def(GsdType::BitArea, 0, 7, 2, 4), 0xF7);
    EXPECT_EQ(bits.valueText(), "05"); // the area, not the byte
    EXPECT_EQ(bits.minText(), "(00) hex");
    EXPECT_EQ(PrmTypeName(GsdType::BitArea), "Bit Area");
}

// A description whose common bytes 0, 1 and 2 refer to parameter definitions 1, 2 and 9. Only 1 to
// 3 exist, so byte 2 has no definition.
GsdDescription described()
{
    GsdDescription g;
    g.commonPrmLen = 3;
    g.commonRefs = {{0, 1}, {1, 2}, {2, 9}};
    GsdPrmDef mode = def(GsdType::Unsigned8, 0, 2);
    mode.number = 1;
    mode.name = "Mode";
    // Text list 4 supplies Off, Slow and Fast. The default value 1 picks Slow when the current
    // value matches no entry.
    mode.textRef = 4;
    mode.defaultValue = 1;
    GsdPrmDef speed = def(GsdType::Unsigned8, 0, 255);
    speed.number = 2;
    speed.name = "Speed";
    speed.textRef = 7; // names no text list: a number
    // Flag is bit 3 of its byte, named by text list 5 (No/Yes).
    GsdPrmDef flag = def(GsdType::Bit, 0, 1, 3);
    flag.number = 3;
    flag.name = "Flag";
    flag.textRef = 5;
    g.prmDefs = {mode, speed, flag};
    g.texts = {{4, 0, "Off"}, {4, 1, "Slow"}, {4, 2, "Fast"}, {5, 0, "No"}, {5, 1, "Yes"}};
    g.modules = {{"A", 0, 0, 1, 0, 2, 0, 1}, {"B", 0, 1, 1, 2, 0, 1, 0}};
    // The one reference entry ties byte 1 of a module's block to definition 3, which is Flag.
    g.refPool = {{1, 3}};
    g.cfgPool = {0x10, 0x20};
    return g;
}

TEST(ProfibusParameters, ViewsOfTheParameterWindow)
{
    const GsdDescription g = described();
    // The markers 0 and 1 tie the two selected modules to GSD modules A and B.
    MapDevice sel;
    sel.modules.resize(2);
    sel.modules[0].setMarker(0);
    sel.modules[1].setMarker(1);
    // Block 0 holds the common bytes, and blocks 1 and 2 hold the bytes of the first and second
    // module. The second module has none.
    ParameterBlocks blocks{};
    blocks[0] = block({2, 7, 0});
    blocks[1] = block({0x00, 0x08});
    blocks[2] = block({});

    // The raw view lists every byte of every block in turn, giving 3 + 2 = 5 rows numbered across
    // blocks. Row 4 is block 1, offset 1, described with the 1-based number 5.
    const auto raw = PrmRows(g, sel, blocks, PrmView::Raw);
    ASSERT_EQ(raw.size(), 5u);
    EXPECT_EQ(raw[0].byte, "0");
    EXPECT_EQ(raw[4].byte, "4");
    EXPECT_EQ(raw[4].description, "Parameter Data Byte 5");
    EXPECT_EQ(raw[4].value, "0x08");
    EXPECT_EQ(raw[4].target.block, 1u);
    EXPECT_EQ(raw[4].target.offset, 1u);

    // Mode's byte holds 2, which is shown as list 4's text "Fast".
    const auto common = PrmRows(g, sel, blocks, PrmView::Common);
    ASSERT_EQ(common.size(), 3u);
    EXPECT_EQ(common[0].description, "Mode");
    EXPECT_EQ(common[0].value, "Fast");
    EXPECT_EQ(common[1].value, "");          // its text list does not exist: no text
    EXPECT_FALSE(UsesTextList(g, *common[1].target.def)); // edited with the numeric editor
    EXPECT_EQ(common[2].description, "");    // no definition 9
    EXPECT_FALSE(common[2].target.def);

    // Module view 0 shows only the bytes of the first selected module that carry a reference.
    const auto module = PrmRows(g, sel, blocks, PrmView::Module, 0);
    ASSERT_EQ(module.size(), 1u);
    EXPECT_EQ(module[0].byte, "1");
    EXPECT_EQ(module[0].value, "Yes"); // bit 3 of 0x08
    EXPECT_TRUE(PrmRows(g, sel, blocks, PrmView::Module, 1).empty());
    EXPECT_EQ(PrmViewTitle(PrmView::Raw), "All Parameter Data in hex description");
}

TEST(ProfibusParameters, TextListChoiceAndResult)
{
    const GsdDescription g = described();
    const GsdPrmDef& mode = g.prmDefs[0];
    // The entries are indexes into g.texts for list 4. The selected field is a position within the
    // entries, here the one whose value is 2.
    PrmTextChoice c = PrmTextList(g, mode, 2);
    EXPECT_EQ(c.entries, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(c.selected, 2u);
    EXPECT_EQ(PrmTextList(g, mode, 9).selected, 1u); // unknown value: the default's entry
    // For a byte-wide type, the chosen value 1 replaces the current value 2.
    EXPECT_EQ(PrmTextResult(mode, 1, 2), 1);

    const GsdPrmDef& flag = g.prmDefs[2];
    // Flag's entries are texts 3 and 4, yet selected is 0: it counts within the entries. 0xF7 has
    // bit 3 clear, so "No" is chosen.
    EXPECT_EQ(PrmTextList(g, flag, 0xF7).selected, 0u); // bit 3 clear
    // Choosing 1 sets bit 3 of 0xF7 to give 0xFF, and choosing 0 clears it in 0xFF to give 0xF7.
    // The other bits are kept.
    EXPECT_EQ(PrmTextResult(flag, 1, 0xF7), 0xFF);
    EXPECT_EQ(PrmTextResult(flag, 0, 0xFF), 0xF7);
}

} // namespace
