// The GSD reader: keywords, blocks, value rules and messages on small texts,
// and the real files of the GSD corpus.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "profibus/gsd_reader.h"

using namespace sv;

namespace {

namespace fs = std::filesystem;

// Message texts the reader reports, compared verbatim with the texts in GsdReading::errors; Master
// is a single message whose text spans two lines.
const char* const NotProfibus = "This file is not for a Profibus Protocol.";
const char* const Master =
    "This GSD File is for a Profibus Master.\nThe Profibus Proxy requires a GSD File for a Profibus Slave.";
const char* const NoModules = "No Modules to load!";
const char* const Dpv1 = "Unable to process DPV1 Parameters";
// Expected both for a User_Prm_Data_Len above 160 and for constants that reach past byte 160.
const char* const TooLong = "The User Parameter Data of this GSD File is longer than 160 bytes.";

// A slave file: the marker and the two keys every accepted file needs, then `body`.
std::string slave(const std::string& body)
{
    return "#Profibus_DP\nProtocol_Ident = 0\nStation_Type = 0\n" + body;
}
// The smallest module list that lets a file be accepted: one configuration byte 0x10 and its
// EndModule. Many rows append it so that the NoModules message does not appear.
const std::string OneModule = "Module = \"M\" 0x10\nEndModule\n";

// Keeps only the message texts, so a whole error list compares with a vector of expected strings
// in one assertion, order and duplicates included.
std::vector<std::string> messages(const GsdReading& r)
{
    std::vector<std::string> m;
    for (const LoadError& e : r.errors)
        m.push_back(e.text);
    return m;
}

// Widens each byte to unsigned so that gtest prints mismatches as numbers and not as characters.
std::vector<unsigned> bytes(std::span<const std::uint8_t> s) { return {s.begin(), s.end()}; }

// Out of range it returns a default-constructed module, so a check can read fields of an absent
// module and fail on their values without indexing past the end.
const GsdModuleDef& module(const GsdDescription& d, std::size_t i)
{
    static const GsdModuleDef none;
    return i < d.modules.size() ? d.modules[i] : none;
}

// One table row: a label for SCOPED_TRACE, the GSD text, the exact list of messages expected, and
// an optional check run on the description.
struct Case {
    const char* what;
    std::string text;
    // An empty list means the text must be accepted; SmallFiles expects ok() to agree with that
    // emptiness.
    std::vector<std::string> errors;
    std::function<void(const GsdDescription&)> check; // on the description, when there is one
};

// --- the reader's rules, one small text each --------------------------------------

const std::vector<Case>& cases()
{
    // Built once on first call and kept for the program's lifetime. The first rows pin the start
    // checks. Without the marker line only the generic error appears. Indentation hides
    // Protocol_Ident and module lines. A missing Protocol_Ident gives NotProfibus, and a missing
    // or nonzero Station_Type gives Master. A wrong Protocol_Ident is reported alone even when the
    // station type is also wrong and no module exists. DPV1_Master = 0 gives no DPV1 message,
    // while the lower-case dpv1_data_types written without blanks around '=' still does.
    static const std::vector<Case> table = {
        // Start marker and the checks after the first pass.
        {"no marker", "Protocol_Ident = 0\nStation_Type = 0\n" + OneModule, {"Error in GSD File"}, nullptr},
        {"lines before the marker are not read",
         "Module = \"early\" 0x10\nEndModule\n#PROFIBUS_DP ; comment after the marker\n"
         "Protocol_Ident = 0\nStation_Type = 0\n" + OneModule,
         {},
         [](const GsdDescription& d) {
             // The module above the marker is ignored, and the marker still matches in upper case
             // with a comment after it, so only the module after the header counts.
             ASSERT_EQ(d.modules.size(), 1u);
             EXPECT_EQ(d.modules[0].name, "M");
         }},
        {"indented module lines", slave("  Module = \"M\" 0x10\nEndModule\n"), {NoModules}, nullptr},
        {"indented Protocol_Ident", "#Profibus_DP\n Protocol_Ident = 0\nStation_Type = 0\n" + OneModule,
         {NotProfibus}, nullptr},
        {"no Protocol_Ident", "#Profibus_DP\nStation_Type = 0\n" + OneModule, {NotProfibus}, nullptr},
        {"no Station_Type", "#Profibus_DP\nProtocol_Ident = 0\n" + OneModule, {Master}, nullptr},
        {"master station", "#Profibus_DP\nProtocol_Ident = 0\nStation_Type = 1\n" + OneModule, {Master}, nullptr},
        {"protocol checked before station and modules", "#Profibus_DP\nProtocol_Ident = 1\nStation_Type = 1\n",
         {NotProfibus}, nullptr},
        {"three DPV1 lines, each one message",
         slave("DPV1_Slave = 1\nDPV1_Master = 0\nDPV1_Master = 1\ndpv1_data_types=1\n" + OneModule),
         {Dpv1, Dpv1, Dpv1},
         [](const GsdDescription& d) { EXPECT_EQ(d.modules.size(), 1u); }},

        // Keys and value rules.
        {"identity, limits and baud rates",
         slave("Model_Name = \"Dev \xE9\"\nGSD_Revision = 2\nIdent_Number = 0x80DA\nmax_module = 100\n"
               "Max_Input_Len = 300\nMax_Output_Len = 0x1FF\nMax_Output_Len = 0xff\nMax_Data_Len = 99999\n"
               "9.6_supp = 1\n12M_supp = 1\n1.5M_supp = 1\n3M_supp = 0\n6M_supp = x\nModular_Station = 1\n" +
               OneModule),
         {},
         [](const GsdDescription& d) {
             // A byte above 0x7F in the quoted model name is kept unchanged.
             EXPECT_EQ(d.modelName, "Dev \xE9");
             EXPECT_EQ(d.gsdRevision, 2);
             EXPECT_EQ(d.identNumber, 0x80DA);
             EXPECT_EQ(d.maxModules, 64);            // above 64 gives 64
             // 300 - 256 = 44.
             EXPECT_EQ(d.maxInputLen, 44);           // 300 wraps in 8 bits
             // 0x1FF is 511, beyond 8 bits, so only the later 0xff line sets the value.
             EXPECT_EQ(d.maxOutputLen, 255);         // three hex digits are invalid, the next line reads
             // 99999 - 65536 = 34463.
             EXPECT_EQ(d.maxDataLen, 99999 % 65536); // 16 bits
             // Only the three rate keys set to 1 add a bit; 3M_supp = 0 and the non-numeric
             // 6M_supp add none.
             EXPECT_EQ(d.baudMask, (1u << 0) | (1u << 10) | (1u << 7));
             EXPECT_TRUE(d.modularStation);
         }},
        {"defaults without the keys", slave(OneModule), {},
         [](const GsdDescription& d) {
             // Without the optional keys these starting values remain; identNumber is an optional
             // and stays empty, not 0.
             EXPECT_EQ(d.modelName, "");
             EXPECT_EQ(d.identNumber, std::nullopt);
             EXPECT_EQ(d.maxModules, 64);
             EXPECT_EQ(d.gsdRevision, 0);
             EXPECT_FALSE(d.modularStation);
             EXPECT_EQ(d.commonPrmLen, 0);
         }},
        {"invalid values leave the field as it was",
         slave("Max_Module = 5\nMax_Module 7\nMax_Module = 1234\nMax_Module = 0x\nIdent_Number = 0x12345\n" +
               OneModule),
         {},
         [](const GsdDescription& d) {
             // Only the first line takes effect: the line without '=', the value 1234 and a bare
             // 0x each leave 5 in place, whereas 100 in an earlier row was clamped instead.
             EXPECT_EQ(d.maxModules, 5);
             // 0x12345 has five hex digits, more than 16 bits, and leaves Ident_Number unset.
             EXPECT_EQ(d.identNumber, std::nullopt);
         }},
        {"model name of 32 characters",
         slave("Model_Name = \"" + std::string(32, 'a') + "\"\n" + OneModule), {},
         [](const GsdDescription& d) { EXPECT_EQ(d.modelName, std::string(32, 'a')); }},
        {"model name of 33 characters", slave("Model_Name = \"X\"\nModel_Name = \"" + std::string(33, 'a') + "\"\n" + OneModule),
         {}, [](const GsdDescription& d) { EXPECT_EQ(d.modelName, ""); }},
        {"model name without closing quote", slave("Model_Name = \"X\"\nModel_Name = \"abc\n" + OneModule), {},
         [](const GsdDescription& d) { EXPECT_EQ(d.modelName, ""); }},

        // Common parameter data.
        {"User_Prm_Data before its length stores nothing, after it up to the length",
         slave("User_Prm_Data = 1,2,3\nUser_Prm_Data_Len = 2\nUser_Prm_Data = 0x05, 0x06, 0x07\n" + OneModule), {},
         [](const GsdDescription& d) {
             // The first User_Prm_Data line comes while the length is still 0 and stores nothing;
             // after the length of 2 only 5 and 6 fit, and 7 is cut off.
             EXPECT_EQ(d.commonPrmLen, 2);
             EXPECT_EQ(bytes(d.commonBytes()), (std::vector<unsigned>{5, 6}));
             // Bytes past the length stay zero in the backing array.
             EXPECT_EQ(d.commonPrm[2], 0);
         }},
        {"common constants and references after the length",
         slave("User_Prm_Data_Len = 4\nExt_User_Prm_Data_Const(1) = 7,8,9,10\nExt_User_Prm_Data_Ref(2) = 65332\n" +
               OneModule),
         {},
         [](const GsdDescription& d) {
             // Length 4 with constants from offset 1: 7, 8 and 9 land in bytes 1 to 3, 10 falls
             // outside, and byte 0 stays zero.
             EXPECT_EQ(bytes(d.commonBytes()), (std::vector<unsigned>{0, 7, 8, 9}));
             ASSERT_EQ(d.commonRefs.size(), 1u);
             // 65332 - 65536 = -204; the pair holds the offset 2 and that value.
             EXPECT_EQ(d.commonRefs[0], (GsdPrmRef{2, -204})); // numbers are signed 16-bit
         }},
        {"a given length is only known from its line on",
         slave("Ext_User_Prm_Data_Const(0) = 1\nExt_User_Prm_Data_Ref(0) = 1\nUser_Prm_Data_Len = 1\n" + OneModule),
         {},
         [](const GsdDescription& d) {
             // Both offset-0 lines come before the length line and are dropped, so the length of 1
             // gives a single zero byte and no reference.
             EXPECT_EQ(bytes(d.commonBytes()), (std::vector<unsigned>{0}));
             EXPECT_TRUE(d.commonRefs.empty());
         }},
        {"without a length, the extent of the constants wherever they stand",
         slave("Ext_User_Prm_Data_Ref(4) = 3\nMax_User_Prm_Data_Len = 100\nUser_Prm_Data = 9\n" + OneModule +
               "Ext_User_Prm_Data_Const(2) = 0x11, 0x22, 0x33\nExt_User_Prm_Data_Const(0) = 0x44\n"),
         {},
         [](const GsdDescription& d) {
             // With no User_Prm_Data_Len the length is the farthest byte any constant reaches,
             // even one that stands after the modules: offset 2 plus three values ends at 5.
             // Max_User_Prm_Data_Len does not set it, and the reference at offset 4 is kept
             // although it comes first.
             EXPECT_EQ(d.commonPrmLen, 5);
             EXPECT_EQ(bytes(d.commonBytes()), (std::vector<unsigned>{0x44, 0, 0x11, 0x22, 0x33}));
             EXPECT_EQ(d.commonRefs, (std::vector<GsdPrmRef>{{4, 3}}));
         }},
        {"a given length rules over the extent",
         slave("User_Prm_Data_Len = 2\nExt_User_Prm_Data_Const(0) = 1,2,3,4\n" + OneModule), {},
         [](const GsdDescription& d) { EXPECT_EQ(bytes(d.commonBytes()), (std::vector<unsigned>{1, 2})); }},
        {"160 common bytes are the proxy's room",
         slave("User_Prm_Data_Len = 160\n" + OneModule), {},
         [](const GsdDescription& d) { EXPECT_EQ(d.commonPrmLen, 160); }},
        {"a given length above 160", slave("User_Prm_Data_Len = 161\n" + OneModule), {TooLong}, nullptr},
        {"constants reaching beyond 160",
         slave("Ext_User_Prm_Data_Const(0x9F) = 1,2\n" + OneModule), {TooLong}, nullptr},
        {"the constants of a dropped module are not common data",
         slave("User_Prm_Data_Len = 2\nModule = \"" + std::string(34, 'n') +
               "\" 0x10\nExt_User_Prm_Data_Const(0) = 9,9\nExt_User_Prm_Data_Ref(0) = 1\nEndModule\n"
               "Ext_User_Prm_Data_Const(1) = 5\n" + OneModule),
         {},
         [](const GsdDescription& d) {
             // The 34-character name drops its module, and its constant and reference go with it
             // instead of into the common data; the constant at offset 1 after EndModule counts as
             // common. In an earlier row 0x9F is 159, so two bytes from there reach 161, past the
             // room of 160.
             EXPECT_EQ(bytes(d.commonBytes()), (std::vector<unsigned>{0, 5}));
             EXPECT_TRUE(d.commonRefs.empty());
             EXPECT_EQ(d.modules.size(), 1u);
         }},

        // Modules.
        {"configuration bytes continued over lines, with comments after the backslash",
         slave("Module = \"A\" 0x13,\\ ; more\n   0x23\nEndModule\nModule=\"B\"0xE4,0xD8 , 1 ; tail\nEndModule\n"
               "Module = \"C\" \\\n  0x20\nEndModule\nModule = \"\"\nEndModule\n"),
         {},
         [](const GsdDescription& d) {
             // A backslash continuation may be followed by a comment, blanks around commas and
             // after the name are optional, and decimal values mix with hex ones.
             ASSERT_EQ(d.modules.size(), 4u);
             EXPECT_EQ(bytes(d.cfgBytes(d.modules[0])), (std::vector<unsigned>{0x13, 0x23}));
             EXPECT_EQ(bytes(d.cfgBytes(d.modules[1])), (std::vector<unsigned>{0xE4, 0xD8, 1}));
             EXPECT_EQ(bytes(d.cfgBytes(d.modules[2])), (std::vector<unsigned>{0x20}));
             EXPECT_EQ(bytes(d.cfgBytes(d.modules[3])), (std::vector<unsigned>{0})); // no bytes: the byte 0
         }},
        {"a module line of 218 characters keeps all its bytes",
         [] {
             std::string line = "Module = \"Long\" 0x01";
             for (int i = 2; i <= 40; ++i)
                 line += ", " + std::to_string(i);
             // The line totals exactly 218 characters: 20 for the module start, 24 for ", 2" to ",
             // 9", 124 for ", 10" to ", 40", then 218 - 1 - 168 = 49 blanks and the closing ';'.
             line += std::string(218 - 1 - line.size(), ' ') + ";";
             return slave(line + "\nEndModule\n");
         }(),
         {},
         [](const GsdDescription& d) {
             // All 40 values, 1 to 40 in order, must come back; the padding and the ';' are only
             // comment.
             ASSERT_EQ(d.modules.size(), 1u);
             std::vector<unsigned> want(40);
             for (unsigned i = 0; i < 40; ++i)
                 want[i] = i + 1;
             EXPECT_EQ(bytes(d.cfgBytes(d.modules[0])), want);
         }},
        {"module names and configuration limits",
         [] {
             // 244 values: a leading 0 and 243 copies of ",1".
             std::string cfg244 = "0";
             for (int i = 1; i < 244; ++i)
                 cfg244 += ",1";
             // Names of up to 33 characters and up to 244 configuration bytes are kept; one more
             // of either drops the module, as do a byte above 0xFF, a trailing comma, an unclosed
             // name quote and a missing '='.
             return slave("Module = \"" + std::string(33, 'a') + "\" 1\nEndModule\n" +          // kept
                          "Module = \"" + std::string(34, 'b') + "\" 1\nEndModule\n" +          // dropped
                          "Module = \"C\" " + cfg244 + "\nEndModule\n" +                        // kept
                          "Module = \"D\" " + cfg244 + ",1\nEndModule\n" +                      // dropped
                          "Module = \"E\" 0x1FF\nEndModule\n" +                                 // dropped
                          "Module = \"F\" 1,\nEndModule\n" +                                    // dropped
                          "Module = \"G 0x10\nEndModule\n" +                                   // dropped
                          "Module \"H\" 0x10\nEndModule\n" +                                   // dropped
                          "Module = \"I\" 0x10\n");                                             // not closed
         }(),
         {},
         [](const GsdDescription& d) {
             ASSERT_EQ(d.modules.size(), 2u);
             EXPECT_EQ(d.modules[0].name, std::string(33, 'a'));
             EXPECT_EQ(d.modules[1].name, "C");
             EXPECT_EQ(d.modules[1].cfgLen, 244);
             // C starts after the single byte of the 33-character module, and the pool holds 1 +
             // 244 = 245 bytes.
             EXPECT_EQ(d.modules[1].cfgOffset, 1u);
             EXPECT_EQ(d.cfgPool.size(), 245u);
         }},
        {"module parameter bytes",
         slave("Module = \"len 3\" 1\nExt_Module_Prm_Data_Len = 3\nExt_User_Prm_Data_Const(0) = 1,2,3,4\nEndModule\n"
               "Module = \"no len\" 1\nExt_User_Prm_Data_Const(0) = 1,2,3,4\nEndModule\n"
               "Module = \"len 3, again\" 1\nExt_Module_Prm_Data_Len = 3\nExt_User_Prm_Data_Const(0) = 1,2,3,4\n"
               "Ext_User_Prm_Data_Const(2) = 9\nEndModule\n"
               "Module = \"no len, again\" 1\nExt_User_Prm_Data_Const(0) = 1,2,3,4\nExt_User_Prm_Data_Const(2) = 9\n"
               "EndModule\n"
               "Module = \"offset 2\" 1\nExt_User_Prm_Data_Const(2) = 5,6\nEndModule\n"
               "Module = \"first line sets the length\" 1\nExt_User_Prm_Data_Const(0) = 1\n"
               "Ext_User_Prm_Data_Const(1) = 2\nEndModule\n"
               "Module = \"len only\" 1\nExt_Module_Prm_Data_Len = 2\nEndModule\n"),
         {},
         [](const GsdDescription& d) {
             // Without Ext_Module_Prm_Data_Len, the first constant line sets the length to the
             // bytes it reaches. Later lines may overwrite within that length but not extend it,
             // so a length of 1 from the first line drops the value at offset 1. With a given
             // length, extra values are cut, and a length with no constants gives zeros.
             ASSERT_EQ(d.modules.size(), 7u);
             const std::vector<std::vector<unsigned>> want = {
                 {1, 2, 3}, {1, 2, 3, 4}, {1, 2, 9}, {1, 2, 9, 4}, {0, 0, 5, 6}, {1}, {0, 0}};
             for (std::size_t i = 0; i < want.size(); ++i)
                 EXPECT_EQ(bytes(d.prmBytes(d.modules[i])), want[i]) << d.modules[i].name;
         }},
        {"module references only once the length is known",
         slave("Module = \"M\" 1\nExt_User_Prm_Data_Ref(0) = 1\nExt_User_Prm_Data_Const(0) = 0\n"
               "Ext_User_Prm_Data_Ref(0) = 2\nExt_User_Prm_Data_Ref( 1) = 3\nEndModule\n"
               "Module = \"N\" 1\nExt_Module_Prm_Data_Len = 1\nExt_User_Prm_Data_Ref(0) = 4\nEndModule\n"),
         {},
         [](const GsdDescription& d) {
             // In M the first reference comes before any length and is dropped, the constant sets
             // the length to 1, and of the two references after it only the one at offset 0 is
             // kept. In N the given length admits the reference at once.
             ASSERT_EQ(d.modules.size(), 2u);
             EXPECT_EQ(std::vector<GsdPrmRef>(d.refs(d.modules[0]).begin(), d.refs(d.modules[0]).end()),
                       (std::vector<GsdPrmRef>{{0, 2}}));
             EXPECT_EQ(std::vector<GsdPrmRef>(d.refs(d.modules[1]).begin(), d.refs(d.modules[1]).end()),
                       (std::vector<GsdPrmRef>{{0, 4}}));
         }},
        {"reference numbers from GSD revision 1 on",
         slave("GSD_Revision = 1\nModule = \"A\" 1\n17\nEndModule\nModule = \"B\" 1\nExt_Module_Prm_Data_Len = 1\n"
               "EndModule\nModule = \"C\" 1\n123456\nEndModule\nModule = \"D\" 2\n0x0010\nEndModule\n"),
         {},
         [](const GsdDescription& d) {
             ASSERT_EQ(d.modules.size(), 3u); // C's reference is invalid
             // With GSD_Revision 1, a bare number on the line after a module line is that module's
             // reference number.
             EXPECT_EQ(d.modules[0].reference, 17);
             EXPECT_EQ(d.modules[1].reference, 0);
             EXPECT_EQ(d.modules[1].prmLen, 1); // the line after the module line was its first line
             EXPECT_EQ(d.modules[2].name, "D");
             // 0x0010 is 16.
             EXPECT_EQ(d.modules[2].reference, 16);
         }},
        {"no reference numbers in revision 0", slave("Module = \"A\" 1\n17\nEndModule\n"), {},
         [](const GsdDescription& d) { EXPECT_EQ(module(d, 0).reference, 0); }},

        // Texts.
        {"text entries",
         slave(OneModule + "PrmText = 7\nText(0) = \"Off\"\nText(-1)=\"minus\"\nText(0x10) = \"" + std::string(32, 't') +
               "\"\nText(2) = \"" + std::string(33, 'x') + "\"\nText(3) = \"\"\nText (4) = \"blank\"\n"
               "  Text(5) = \"indented\"\nText(6) = \"open\nText(7) = \"On\"\nEndPrmText\nText(8) = \"outside\"\n"
               "PrmText = 8\nText(1) = \"last\"\nModule = \"swallowed\" 1\nEndModule\n"),
         {},
         [](const GsdDescription& d) {
             // Kept entries are only those of the form Text(n) at column 0, inside an open PrmText
             // block, with a closed quote and 1 to 32 characters. The 33-character, empty,
             // blank-before-paren, indented, unclosed and out-of-block entries are dropped. The
             // expected triples give block number, value and text.
             EXPECT_EQ(d.texts, (std::vector<GsdPrmTextEntry>{{7, 0, "Off"},
                                                              {7, -1, "minus"},
                                                              {7, 16, std::string(32, 't')},
                                                              {7, 7, "On"},
                                                              {8, 1, "last"}}));
             EXPECT_EQ(d.modules.size(), 1u); // the last one is inside the open text block
         }},
        {"at most 512 texts",
         [] {
             // 600 entries in one block, more than the 512 that are kept.
             std::string body = "PrmText = 1\n";
             for (int i = 0; i < 600; ++i)
                 body += "Text(" + std::to_string(i) + ") = \"t\"\n";
             return slave(body + "EndPrmText\n" + OneModule);
         }(),
         {},
         [](const GsdDescription& d) {
             // The first 512 are kept in file order, so the last has value 511.
             ASSERT_EQ(d.texts.size(), 512u);
             EXPECT_EQ(d.texts.back().value, 511);
         }},

        // Parameter definitions.
        {"definitions",
         slave("ExtUserPrmData = 1 \"Unsigned\"\nUNSIGNED8 1 -2-5\nPrm_Text_Ref = 3\nEndExtUserPrmData\n"
               "ExtUserPrmData = 2 \"Signed\"\nSigned8 -5 -10-10\nEndExtUserPrmData\n"
               "ExtUserPrmData = 3 \"List\"\nUnsigned16 0x1234 1,2,\\\n  3\nEndExtUserPrmData\n"
               "ExtUserPrmData = 4 \"[2]\"\nBitArea(2-4) 5 0-7\nEndExtUserPrmData\n"
               "ExtUserPrmData = 5 \"" + std::string(33, 'n') + "\"\nBit(7) 1 0-1\nEndExtUserPrmData\n"
               "ExtUserPrmData = 65332 \"Big\"\nSigned32 -2147483648 0xFFFFFFFF-4294967295\nEndExtUserPrmData\n"
               "ExtUserPrmData = 7 \"Wide\"\nUnsigned32 4294967295\nEndExtUserPrmData\n" + OneModule),
         {},
         [](const GsdDescription& d) {
             // The expected braces follow GsdPrmDef's field order: number, name, type, first bit,
             // last bit, default, the two range bounds, then the text reference, with -1 when
             // there is none.
             ASSERT_EQ(d.prmDefs.size(), 7u);
             // The type keyword matches in any case, and "1 -2-5" reads as default 1 with the
             // range -2 to 5.
             EXPECT_EQ(d.prmDefs[0], (GsdPrmDef{1, "Unsigned", GsdType::Unsigned8, 0, 0, 1, -2, 5, 3}));
             EXPECT_EQ(d.prmDefs[1], (GsdPrmDef{2, "Signed", GsdType::Signed8, 0, 0, -5, -10, 10, -1}));
             // A comma list of allowed values, continued over a line, gives no range, so both
             // bounds stay 0.
             EXPECT_EQ(d.prmDefs[2], (GsdPrmDef{3, "List", GsdType::Unsigned16, 0, 0, 0x1234, 0, 0, -1}));
             // A name written as [2] is stored empty.
             EXPECT_EQ(d.prmDefs[3], (GsdPrmDef{4, "", GsdType::BitArea, 2, 4, 5, 0, 7, -1}));
             // Bit(7) stores 7 as the first bit only; a 33-character name is still within the
             // limit.
             EXPECT_EQ(d.prmDefs[4], (GsdPrmDef{5, std::string(33, 'n'), GsdType::Bit, 7, 0, 1, 0, 1, -1}));
             // 65332 becomes -204 as a signed 16-bit number, and 0xFFFFFFFF and 4294967295 both
             // wrap to -1 in 32 bits.
             EXPECT_EQ(d.prmDefs[5], (GsdPrmDef{-204, "Big", GsdType::Signed32, 0, 0, INT32_MIN, -1, -1, -1}));
             // 4294967295 wraps to -1 in the same way as an Unsigned32 default.
             EXPECT_EQ(d.prmDefs[6].defaultValue, -1);
         }},
        {"rejected definitions leave the others",
         slave("ExtUserPrmData = 1 \"a\"\nBit(0) 0 0-1\nEndExtUserPrmData\n"
               "ExtUserPrmData = 2 \"b\"\nBitArea(5-3) 0 0-1\nEndExtUserPrmData\n"
               "ExtUserPrmData = 3 \"c\"\nBit(8) 0 0-1\nEndExtUserPrmData\n"
               "ExtUserPrmData = 4 \"" + std::string(34, 'x') + "\"\nBit(0) 0 0-1\nEndExtUserPrmData\n"
               "ExtUserPrmData = 5 \"open\nBit(0) 0 0-1\nEndExtUserPrmData\n"
               "ExtUserPrmData = 6 \"d\"\n  Unsigned8 0 0-1\nEndExtUserPrmData\n"
               "ExtUserPrmData = 7 \"e\"\nBit(1) -1\nEndExtUserPrmData\n"
               "ExtUserPrmData = 8 \"f\"\nUnsigned8 0x1FF\nEndExtUserPrmData\n"
               "ExtUserPrmData = 9 \"g\"\nBit(1) 1 0-1\nEndExtUserPrmData\n" + OneModule +
               "ExtUserPrmData = 10 \"not closed\"\nBit(1) 1 0-1\n"),
         {},
         [](const GsdDescription& d) {
             // Of the nine closed definitions only 1 and 9 pass. The rest have a reversed bit
             // area, bit 8, a 34-character or unclosed name, an indented type line, a type line
             // holding only -1, or an 8-bit default of 0x1FF. The tenth is never closed and is
             // dropped as well.
             ASSERT_EQ(d.prmDefs.size(), 2u);
             EXPECT_EQ(d.prmDefs[0].number, 1);
             EXPECT_EQ(d.prmDefs[1].number, 9);
         }},
        {"comments and empty lines before the type line",
         slave("ExtUserPrmData = 1 \"a\"\n; Unsigned16 0 0-1\n\n  \t\nUnsigned8 3 0-4\nEndExtUserPrmData\n" + OneModule),
         {},
         [](const GsdDescription& d) {
             ASSERT_EQ(d.prmDefs.size(), 1u);
             // Comment, empty and whitespace-only lines before the type line are skipped, so the
             // commented-out Unsigned16 line is not taken.
             EXPECT_EQ(d.prmDefs[0], (GsdPrmDef{1, "a", GsdType::Unsigned8, 0, 0, 3, 0, 4, -1}));
         }},
        {"a definition without type line leaves the line that follows to be read",
         slave("ExtUserPrmData = 1 \"a\"\nModule = \"M\" 0x10\nEndModule\n"), {},
         [](const GsdDescription& d) {
             // The Module line that follows is not taken as a type line; it still opens a module.
             EXPECT_TRUE(d.prmDefs.empty());
             EXPECT_EQ(d.modules.size(), 1u);
         }},

        // Lines.
        {"CR LF, a NUL and Latin-1 bytes",
         "#Profibus_DP\r\nProtocol_Ident = 0\r\nStation_Type = 0\r\nModel_Name = \"\xC4\xF6\"\r\n"
         "Module = \"N\xFC\" 0x10\r\nEndModule\r\nModule = \"X\" 0x20" + std::string(1, '\0') + ",0x30\r\nEndModule",
         {},
         [](const GsdDescription& d) {
             // The CR before each LF does not become part of a value, and non-ASCII bytes pass
             // through unchanged.
             EXPECT_EQ(d.modelName, "\xC4\xF6");
             ASSERT_EQ(d.modules.size(), 2u);
             EXPECT_EQ(d.modules[0].name, "N\xFC");
             // The NUL ends what is read of that line, so 0x30 after it is lost; the final
             // EndModule without a newline still closes the module.
             EXPECT_EQ(bytes(d.cfgBytes(d.modules[1])), (std::vector<unsigned>{0x20}));
         }},
    };
    return table;
}

} // namespace

// The DPV1 row shows that messages and a description can come together, since its check also runs.
TEST(GsdReader, SmallFiles)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        const GsdReading r = readGsdText(c.text);
        EXPECT_EQ(messages(r), c.errors);
        // ok() must be true exactly when no message was reported.
        EXPECT_EQ(r.ok(), c.errors.empty());
        if (c.check) {
            // A failing ASSERT here returns from the whole test, so the later rows are not run.
            ASSERT_TRUE(r.description.has_value());
            c.check(*r.description);
        }
    }
}

TEST(GsdReader, PoolsHoldEachModuleInFileOrder)
{
    // A has two configuration bytes, one constant and one reference; B has only a configuration
    // byte; C has three configuration bytes, a given length of 2 with no constants, and two
    // references.
    const GsdReading r = readGsdText(
        slave("Module = \"A\" 1,2\nExt_User_Prm_Data_Const(0) = 7\nExt_User_Prm_Data_Ref(0) = 1\nEndModule\n"
              "Module = \"B\" 3\nEndModule\n"
              "Module = \"C\" 4,5,6\nExt_Module_Prm_Data_Len = 2\nExt_User_Prm_Data_Ref(1) = 2\n"
              "Ext_User_Prm_Data_Ref(0) = 3\nEndModule\n"));
    ASSERT_TRUE(r.ok());
    const GsdDescription& d = *r.description;
    EXPECT_EQ(bytes(d.cfgPool), (std::vector<unsigned>{1, 2, 3, 4, 5, 6}));
    // C contributes two zero bytes because its length has no constants, and B contributes nothing.
    EXPECT_EQ(bytes(d.prmPool), (std::vector<unsigned>{7, 0, 0}));
    // References stay in file order within a module, so C's offset-1 reference comes before its
    // offset-0 one.
    EXPECT_EQ(d.refPool, (std::vector<GsdPrmRef>{{0, 1}, {1, 2}, {0, 3}}));
    const GsdModuleDef& c = d.modules.at(2);
    // Offsets are sums over the earlier modules: 2 + 1 = 3 configuration bytes, 1 + 0 parameter
    // bytes, and 1 + 0 references.
    EXPECT_EQ(c.cfgOffset, 3u);
    EXPECT_EQ(c.prmOffset, 1u);
    EXPECT_EQ(c.refOffset, 1u);
    EXPECT_EQ(c.refCount, 2u);
}

TEST(GsdReader, FileThatCannotBeOpened)
{
    // A path that cannot be opened gives one message and no description.
    const GsdReading r = ReadGsdFile("/nonexistent/dir/x.gsd");
    EXPECT_EQ(messages(r), std::vector<std::string>{"Error Opening File"});
    EXPECT_FALSE(r.description);
}

// Every prefix of a file that uses each kind of line, cut anywhere (inside
// numbers, strings, continuations and blocks), reads without fault.
TEST(GsdReader, EveryPrefixReads)
{
    // Covers common length and data, a continued constant line, a reference, a text block, a
    // definition with a comment line, and a module with continued configuration, a revision-1
    // reference number, its length, a constant and a reference.
    const std::string text = slave(
        "GSD_Revision = 1\nModel_Name = \"Dev\"\nUser_Prm_Data_Len = 3\nUser_Prm_Data = 1,2,3\n"
        "Ext_User_Prm_Data_Const(0) = 1,\\\n 2\nExt_User_Prm_Data_Ref(1) = 1\nPrmText = 1\nText(-1) = \"a\"\n"
        "EndPrmText\nExtUserPrmData = 1 \"[1]\"\n;c\nBitArea(1-2) 1 0-3\nPrm_Text_Ref = 1\nEndExtUserPrmData\n"
        "Module = \"M\" 0x13,\\\n0x23\n5\nExt_Module_Prm_Data_Len = 2\nExt_User_Prm_Data_Const(1) = 9\n"
        "Ext_User_Prm_Data_Ref(1) = 1\nEndModule\n");
    // n goes up to the full size, so the empty prefix and the whole text are both read; each
    // string_view stops at n with no terminator after it.
    for (std::size_t n = 0; n <= text.size(); ++n) {
        const std::string_view part(text.data(), n);
        (void)readGsdText(part);
        (void)lintGsdText(part);
    }
    // The module's length of 2 with one constant at offset 1 gives the bytes 0 and 9.
    const GsdReading whole = readGsdText(text);
    ASSERT_TRUE(whole.ok());
    EXPECT_EQ(bytes(whole.description->prmBytes(whole.description->modules.at(0))), (std::vector<unsigned>{0, 9}));
}

// --- lint --------------------------------------------------------------------------

TEST(GsdLint, NamesEveryLineNotRead)
{
    const std::string text = "; banner\nVendor = 1\n#Profibus_DP\nProtocol_Ident = 0\nStation_Type = 0\n" // 1-5
                             "Vendor_Name = \"V\"\n"                                 // 6 not read
                             "  Max_Module = 3\n"                                    // 7 indented
                             "Max_Input_Len = 0x1FF\n"                               // 8 invalid
                             "DPV1_Slave = 1\n"                                      // 9 DPV1
                             "Module = \"" + std::string(34, 'a') + "\" 1\n"         // 10 dropped module
                             "Ext_User_Prm_Data_Const(0) = 1\n"                      // 11 its line
                             "EndModule\n"                                           // 12
                             "ExtUserPrmData = 1 \"a\"\n"                            // 13 dropped definition
                             "Bit(9) 0 0-1\n"                                        // 14
                             "EndExtUserPrmData\n"                                   // 15
                             "Module = \"M\" 1\n"                                    // 16
                             "Info_Text = \"x\"\n"                                   // 17 not read in a module
                             "Ext_User_Prm_Data_Ref(0) = 1\n"                        // 18 before the length
                             "EndModule\n"                                           // 19
                             "User_Prm_Data = 1\n"                                   // 20 common length 0
                             "Module = \"open\" 1\n"                                 // 21 never closed
                             "Ext_Module_Prm_Data_Len = 1\n";                        // 22
    const GsdLint lint = lintGsdText(text);
    // Lint returns the normal reading with its notes, and only the DPV1 line produces a message.
    EXPECT_EQ(messages(lint.reading), std::vector<std::string>{Dpv1});
    std::vector<std::string> lines;
    // Splits at each newline; the text ends with one, so all 22 lines are collected and no empty
    // last line is added.
    for (std::size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
        lines.push_back(text.substr(at, nl - at));
    // Reasons are joined per line, since one line may get several notes; the expected texts are
    // then matched as substrings.
    std::map<std::size_t, std::string> why;
    for (const GsdLineNote& n : lint.notes) {
        why[n.line] += n.why;
        ASSERT_LE(n.line, lines.size());
        // Each note's text must equal its whole source line.
        EXPECT_EQ(n.text, lines[n.line - 1]);
    }
    const std::vector<std::pair<std::size_t, const char*>> want = {
        {2, "before the #Profibus_DP line"},
        {6, "not a keyword we read"},
        {7, "keyword not in column 0"},
        {8, "invalid number"},
        {9, "DPV1"},
        {10, "module dropped"},
        {11, "dropped module of line 10"},
        {12, "dropped module of line 10"},
        {13, "definition dropped"},
        {14, "definition of line 13"},
        {15, "dropped definition of line 13"},
        {17, "not read inside a Module block"},
        {18, "reference before the module's parameter length"},
        {20, "beyond the common parameter length 0"},
        {21, "block left open"},
        {22, "no EndModule"},
    };
    for (const auto& [line, text] : want)
        EXPECT_NE(why[line].find(text), std::string::npos) << "line " << line << ": " << why[line];
    // These lines are read normally and must have no note.
    for (std::size_t line : {1u, 3u, 4u, 5u, 16u, 19u})
        EXPECT_EQ(why.count(line), 0u) << "line " << line << ": " << why[line];
    ASSERT_FALSE(lint.notes.empty());
    EXPECT_EQ(lint.notes.front().text, "Vendor = 1");
    // Notes must come in line order.
    EXPECT_TRUE(std::is_sorted(lint.notes.begin(), lint.notes.end(),
                               [](const GsdLineNote& a, const GsdLineNote& b) { return a.line < b.line; }));
}

TEST(GsdLint, ExplainsRefusedFilesLineByLine)
{
    // The only valid-looking module line is indented and the other has a byte too wide, so no
    // module is kept.
    const GsdLint lint = lintGsdText(slave("  Module = \"M\" 1\nEndModule\nModule = \"x\" 0x1FF\nEndModule\n"));
    EXPECT_EQ(messages(lint.reading), std::vector<std::string>{NoModules});
    std::vector<std::size_t> lines;
    for (const GsdLineNote& n : lint.notes)
        lines.push_back(n.line);
    EXPECT_EQ(lines, (std::vector<std::size_t>{4, 5, 6, 7}));

    const GsdLint noMarker = lintGsdText("; comment\nProtocol_Ident = 0\n\nModule = \"M\" 1\n");
    EXPECT_EQ(messages(noMarker.reading), std::vector<std::string>{"Error in GSD File"});
    lines.clear();
    for (const GsdLineNote& n : noMarker.notes)
        lines.push_back(n.line);
    EXPECT_EQ(lines, (std::vector<std::size_t>{2, 4}));
}

// --- the corpus of real files --------------------------------------------------------

namespace {

// Built from this source file's path, not from the working directory.
fs::path corpusDir() { return fs::path(__FILE__).parent_path() / "../../../shared/gsd-corpus"; }

GsdReading corpusFile(const char* name) { return ReadGsdFile(corpusDir() / name); }

} // namespace

TEST(GsdCorpus, EveryFileReadsOrIsRefusedForItsReason)
{
    // Each corpus test skips, and does not fail, when the directory is absent.
    if (!fs::is_directory(corpusDir()))
        GTEST_SKIP() << "no GSD corpus at " << corpusDir();
    // The refused ones; every other file reads.
    const std::map<std::string, std::vector<std::string>> refused = {
        {"cotara__pa039710.gsd", {Dpv1, Dpv1}},
        {"cotara__pa039760.gsd", {Dpv1}},
        {"cotara__pa05B300.gsd", {Dpv1}},
        {"cotara__pa05B324.gsd", {Dpv1}},
        {"cotara__pa05B340.gsd", {Dpv1}},
        {"plc__SI0180fd.gse", {TooLong}},
        {"plc__SI018133.GSE", {Dpv1}},
        {"plc__SI028045.GSE", {Dpv1}},
        {"plc__SI0280B5.GSE", {Dpv1}},
        {"plc__SIEM8031.GSE", {TooLong}},
        {"plc__SIEM8FFF.GSD", {NoModules}},
        {"plc__Si0280a7.gse", {Dpv1}},
        {"plc__Siem80de.gse", {Dpv1}},
        {"plc__si018105.gss", {Dpv1}},
        {"plc__si02808f.gse", {Dpv1}},
        {"plc__si0280e5.gsi", {Dpv1}},
        {"plc__si028110.gse", {Dpv1}},
        {"plc__si04801e.gsg", {Dpv1}},
        {"plc__si04806b.gsg", {Dpv1}},
        {"plc__siem80a7.gse", {Dpv1}},
        {"plc__siem8119.gse", {Dpv1}},
        {"proview__SI028158.gsd", {Dpv1}},
        {"proview__sew_movidrive_pb_slave.gsd", {Dpv1}},
        {"proview__si0380a7.gsd", {Dpv1}},
        {"pyprofibus__dummy_compact.gsd", {Dpv1}},
        {"pyprofibus__dummy_modular.gsd", {Dpv1}},
        {"schtiot__DPV10008.gsd", {Dpv1}},
    };
    // Every directory entry except SOURCES.md is counted, and the total is pinned at the end.
    std::size_t files = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(corpusDir())) {
        const std::string name = e.path().filename().string();
        if (name == "SOURCES.md")
            continue;
        ++files;
        SCOPED_TRACE(name);
        const GsdReading r = ReadGsdFile(e.path());
        const auto it = refused.find(name);
        // A name absent from the refused map must produce no message at all.
        EXPECT_EQ(messages(r), it == refused.end() ? std::vector<std::string>{} : it->second);
        // Files with messages but a description, as with DPV1, are still checked; only files
        // without one are skipped.
        if (!r.description)
            continue;
        // What the proxy builds on holds for every description.
        const GsdDescription& d = *r.description;
        EXPECT_FALSE(d.modules.empty());
        EXPECT_EQ(d.protocolIdent, 0);
        EXPECT_EQ(d.stationType, 0);
        EXPECT_LE(d.commonPrmLen, GsdCommonPrmRoom);
        EXPECT_LE(d.maxModules, GsdMaxModules);
        // Running sums check that each module's slices sit right after the previous module's in
        // all three pools, and that the pools hold nothing beyond them.
        std::size_t cfg = 0, prm = 0, refs = 0;
        for (const GsdModuleDef& m : d.modules) {
            EXPECT_GE(m.cfgLen, 1);
            EXPECT_LE(m.cfgLen, GsdMaxConfigBytes);
            EXPECT_EQ(m.cfgOffset, cfg);
            EXPECT_EQ(m.prmOffset, prm);
            EXPECT_EQ(m.refOffset, refs);
            cfg += m.cfgLen;
            prm += m.prmLen;
            refs += m.refCount;
        }
        EXPECT_EQ(d.cfgPool.size(), cfg);
        EXPECT_EQ(d.prmPool.size(), prm);
        EXPECT_EQ(d.refPool.size(), refs);
        EXPECT_LE(d.texts.size(), GsdMaxTexts);
        for (const GsdPrmDef& p : d.prmDefs) {
            // The type lies within the enum's range from Unsigned8 to BitArea, and bit numbers
            // stay within one byte.
            EXPECT_GE(p.type, GsdType::Unsigned8);
            EXPECT_LE(p.type, GsdType::BitArea);
            EXPECT_LE(p.lastBit, 7);
            if (p.type == GsdType::BitArea) {
                EXPECT_LE(p.firstBit, p.lastBit);
            }
        }
    }
    EXPECT_EQ(files, 73u);
}

TEST(GsdCorpus, LongLinesAreReadWhole)
{
    if (!fs::is_directory(corpusDir()))
        GTEST_SKIP() << "no GSD corpus at " << corpusDir();
    // A module line of 90 characters.
    const GsdReading axes = corpusFile("plc__si02808f.gse");
    ASSERT_TRUE(axes.description);
    const auto& mods = axes.description->modules;
    const auto m = std::find_if(mods.begin(), mods.end(),
                                [](const GsdModuleDef& x) { return x.name == "2-axis, PZD-6/10 (102, incons.)"; });
    ASSERT_NE(m, mods.end());
    EXPECT_EQ(bytes(axes.description->cfgBytes(*m)),
              (std::vector<unsigned>{0x65, 0x55, 0xD1, 0xD1, 0x01, 0xFE, 0x65, 0x55, 0xD1, 0xD1}));
    EXPECT_EQ(m->reference, 115u); // the line after it is its reference number

    // Constant lines of 188 characters: all 32 bytes of the module.
    const GsdReading encoder = corpusFile("plc__siem0024.gse");
    ASSERT_TRUE(encoder.ok());
    const GsdDescription& e = *encoder.description;
    const auto v22 = std::find_if(e.modules.begin(), e.modules.end(),
                                  [](const GsdModuleDef& x) { return x.name == "Version 2.2 Multiturn"; });
    ASSERT_NE(v22, e.modules.end());
    // The bytes come from constant lines of 188 characters; checking the second and the last byte
    // shows that neither end was cut.
    const auto prm = e.prmBytes(*v22);
    ASSERT_EQ(prm.size(), 32u);
    EXPECT_EQ(prm[1], 0x4A);
    EXPECT_EQ(prm[31], 0x82);
}

TEST(GsdCorpus, CommonDataWithoutItsLengthKey)
{
    if (!fs::is_directory(corpusDir()))
        GTEST_SKIP() << "no GSD corpus at " << corpusDir();
    // Only Max_User_Prm_Data_Len and constants: the constants give the length.
    const GsdReading ext = corpusFile("ext24__CP24V1.gsd");
    ASSERT_TRUE(ext.ok());
    EXPECT_EQ(bytes(ext.description->commonBytes()), (std::vector<unsigned>{0, 0, 0}));
    const GsdReading abb = corpusFile("proview__abb_acs880_pb_slave.gsd");
    ASSERT_TRUE(abb.ok());
    const auto common = abb.description->commonBytes();
    ASSERT_EQ(common.size(), 30u); // offset 7 and 23 values continued over five lines
    // 7 + 23 = 30 bytes.
    EXPECT_EQ(bytes(common.first(5)), (std::vector<unsigned>{0x80, 0x00, 0x08, 0x18, 0x81}));
    EXPECT_EQ(common[10], 0x04);
    EXPECT_EQ(common[11], 0x7E);
    // A given User_Prm_Data_Len still rules: the constant line has 12 values for 10 bytes.
    const GsdReading mock = corpusFile("profirust__mock.gsd");
    ASSERT_TRUE(mock.ok());
    // The length stays 10, not the 12 values on the constant line.
    EXPECT_EQ(mock.description->commonPrmLen, 10);
}

TEST(GsdCorpus, DefinitionsAfterCommentsAndTheirTexts)
{
    if (!fs::is_directory(corpusDir()))
        GTEST_SKIP() << "no GSD corpus at " << corpusDir();
    // Type lines after a commented-out one; hex text values.
    const GsdReading abb = corpusFile("proview__abb_acs880_pb_slave.gsd");
    ASSERT_TRUE(abb.ok());
    // Counts of kept definitions pin down how each whole file is read.
    EXPECT_EQ(abb.description->prmDefs.size(), 23u);
    const GsdReading et200m = corpusFile("proview__siemens_et200m_im153.gsd");
    ASSERT_TRUE(et200m.ok());
    EXPECT_EQ(et200m.description->prmDefs.size(), 534u);
    // Four definitions whose type lines are indented are refused, the others kept.
    const GsdReading moby = corpusFile("plc__siem8119.gse");
    ASSERT_TRUE(moby.description);
    EXPECT_EQ(moby.description->prmDefs.size(), 171u);
    // "Text (0)" with a blank before "(" is not an entry.
    const GsdReading drive = corpusFile("plc__Siem80de.gse");
    ASSERT_TRUE(drive.description);
    // No kept entry may carry the text from the line written "Text (0)".
    for (const GsdPrmTextEntry& t : drive.description->texts)
        EXPECT_NE(t.text, "Parameter set 1");
}
