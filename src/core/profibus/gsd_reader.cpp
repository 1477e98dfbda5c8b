/*
 * Reads a Profibus GSD text into a GsdDescription and, for a lint, records for each line what was
 * not read and why. One Parser walks the text twice through the same Lines reader. The Count pass
 * reads the header numbers, the given common length and the extent of the common constants, and
 * counts modules, bytes, references, texts and definitions. The Fill pass reserves the pools from
 * those counts and stores everything, making notes only then. read runs both passes, refuses the
 * file after the first on its header values, module count or common length, and adds one error per
 * DPV1 line after the second.
 */
#include "gsd_reader.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <utility>

#include "common/format.h"

namespace sv {

namespace {

constexpr std::string_view MsgOpen = "Error Opening File";
constexpr std::string_view MsgNoMarker = "Error in GSD File";
constexpr std::string_view MsgNotProfibus = "This file is not for a Profibus Protocol.";
constexpr std::string_view MsgMaster =
    "This GSD File is for a Profibus Master.\nThe Profibus Proxy requires a GSD File for a Profibus Slave.";
constexpr std::string_view MsgNoModules = "No Modules to load!";
constexpr std::string_view MsgMemory = "Out of Memory";
constexpr std::string_view MsgDpv1 = "Unable to process DPV1 Parameters";
constexpr std::string_view MsgTooLong = "The User Parameter Data of this GSD File is longer than 160 bytes.";

// Limits are character counts between the quotes. A longer name drops the module or definition,
// while a longer model name is left empty.
constexpr std::size_t MaxNameLen = 33;      // modules and definitions
constexpr std::size_t MaxModelNameLen = 32;
constexpr std::size_t MaxTextLen = 32;

// ASCII only, with no locale involved, so bytes above 127 are never folded.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// `key` is in lower case; keywords count only from the first column.
bool startsWithNoCase(std::string_view s, std::string_view key)
{
    // Only a prefix test, so a key that is a prefix of another must come after it in its table.
    // Example: user_prm_data follows user_prm_data_len.
    if (s.size() < key.size())
        return false;
    for (std::size_t i = 0; i < key.size(); ++i)
        if (lower(s[i]) != key[i])
            return false;
    return true;
}

std::string_view trimLeft(std::string_view s)
{
    std::size_t i = 0;
    // Only space and tab count as blanks; other control characters stop the trim.
    while (i < s.size() && isBlank(s[i]))
        ++i;
    return s.substr(i);
}

// Lines that say nothing: empty, blanks only, or a comment.
bool isBlankOrComment(std::string_view s)
{
    s = trimLeft(s);
    // A ";" after leading blanks still makes a comment line.
    return s.empty() || s.front() == ';';
}

// The file's lines; LF and CR LF both end a line. A NUL ends what is read of a
// line, as it ends a C string.
class Lines {
public:
    // Holds only a view, so the text must outlive the Lines object.
    explicit Lines(std::string_view text) : text_(text) {}

    bool next()
    {
        // At the end both views are cleared, so line() and raw() give empty text after a false
        // return.
        if (pos_ >= text_.size()) {
            line_ = raw_ = {};
            return false;
        }
        const char* base = text_.data() + pos_;
        const std::size_t rest = text_.size() - pos_;
        // Without an LF the rest of the text is the last line. Example: "ab\r\ncd" gives "ab" and
        // then "cd".
        const auto* nl = static_cast<const char*>(std::memchr(base, '\n', rest));
        const std::size_t len = nl ? static_cast<std::size_t>(nl - base) : rest;
        // Steps over the LF itself, but not past the end of a final line that has none.
        pos_ += nl ? len + 1 : len;
        raw_ = std::string_view(base, len);
        // Only one trailing CR is removed; a CR anywhere else stays in the line.
        if (!raw_.empty() && raw_.back() == '\r')
            raw_.remove_suffix(1);
        line_ = raw_;
        // raw_ keeps the bytes after a NUL for the note text, while line_, which is what gets
        // parsed, stops at it.
        if (const auto* z = static_cast<const char*>(std::memchr(line_.data(), '\0', line_.size())))
            line_ = line_.substr(0, static_cast<std::size_t>(z - line_.data()));
        // Numbers start at 1 with the first line returned.
        ++number_;
        return true;
    }

    void rewind()
    {
        // Each pass rewinds, so line numbers and positions are the same in both.
        pos_ = 0;
        number_ = 0;
        line_ = raw_ = {};
    }

    std::string_view line() const { return line_; }
    std::string_view raw() const { return raw_; }
    std::size_t number() const { return number_; }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t number_ = 0;
    std::string_view line_;
    std::string_view raw_;
};

// A read position in a line. Where blanks are skipped, a backslash continues on
// the next line of the file.
struct Cursor {
    // Points to the parser's shared Lines, so a backslash continuation in skipBlanks moves the
    // file position the caller's loop reads from next.
    Lines* lines;
    std::string_view s;
    std::size_t i = 0;

    // Past the end this gives NUL, which no test treats as a digit, blank or sign.
    char peek(std::size_t k = 0) const { return i + k < s.size() ? s[i + k] : '\0'; }
    bool atEnd() const { return i >= s.size(); }
    bool take(char c)
    {
        if (atEnd() || s[i] != c)
            return false;
        ++i;
        return true;
    }
    void skipBlanks()
    {
        for (;;) {
            const char c = peek();
            if (isBlank(c)) {
                ++i;
            } else if (c == '\\') {
                // A backslash drops the rest of the line and reading goes on at the start of the
                // next file line. At the end of the file the cursor becomes empty.
                if (!lines->next()) {
                    s = {};
                    i = 0;
                    return;
                }
                s = lines->line();
                i = 0;
            } else {
                return;
            }
        }
    }
    bool equalsSign()
    {
        skipBlanks();
        if (!take('='))
            return false;
        skipBlanks();
        return true;
    }
};

struct Num {
    bool ok = false;
    std::uint32_t value = 0;
    bool wrapped = false; // a decimal number that did not fit its width
};

// Digit values by character: 0-15 for hex digits, 255 for the rest.
constexpr std::array<std::uint8_t, 256> DigitValues = [] {
    std::array<std::uint8_t, 256> t{};
    for (auto& v : t)
        v = 255;
    for (int c = '0'; c <= '9'; ++c)
        t[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c) {
        t[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - 'a' + 10);
        t[static_cast<std::size_t>(c - 'a' + 'A')] = static_cast<std::uint8_t>(c - 'a' + 10);
    }
    return t;
}();

// A decimal or "0x" number in a field of `bits` bits: at most 3/5/10 decimal or
// 2/4/8 hex digits; decimal values wrap to the width.
Num readNumber(Cursor& c, int bits)
{
    // A cursor index beyond the line is clamped, so p never passes end.
    const char* p = c.s.data() + std::min(c.i, c.s.size());
    const char* const end = c.s.data() + c.s.size();
    // A bare "0x" counts as hex with no digits, which gives n == 0 and fails.
    const bool hex = end - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
    // Example: 8 bits allow 2 hex or 3 decimal digits, 16 bits 4 or 5, 32 bits 8 or 10.
    const std::size_t maxDigits = hex ? static_cast<std::size_t>(bits / 4) : (bits == 8 ? 3 : bits == 16 ? 5 : 10);
    const unsigned base = hex ? 16 : 10;
    if (hex)
        p += 2;
    const char* const first = p;
    std::uint64_t v = 0;
    // Digits past maxDigits are still consumed, so the cursor skips the whole run, but they are
    // not added to v and the read fails.
    for (; p != end; ++p) {
        const unsigned d = DigitValues[static_cast<unsigned char>(*p)];
        if (d >= base)
            break;
        if (static_cast<std::size_t>(p - first) < maxDigits)
            v = v * base + d;
    }
    const auto n = static_cast<std::size_t>(p - first);
    c.i = static_cast<std::size_t>(p - c.s.data());
    Num r;
    if (n == 0 || n > maxDigits)
        return r;
    // Hex cannot exceed the width because of its digit limit; only decimal wraps. Example: 8-bit
    // "300" has v = 300 > 255 and reads as 300 & 255 = 44 with wrapped set.
    const std::uint64_t mask = bits == 32 ? 0xFFFFFFFFull : (1ull << bits) - 1;
    r.ok = true;
    r.wrapped = v > mask;
    r.value = static_cast<std::uint32_t>(v & mask);
    return r;
}

struct SignedNum {
    bool ok = false;
    std::int32_t value = 0;
};

// A "-" directly before the number negates it where the grammar allows a sign.
SignedNum readSigned(Cursor& c, int bits, bool signAllowed)
{
    // The minus must sit right at the cursor. In "- 5" the digit read starts at the blank and
    // fails.
    const bool negative = signAllowed && c.take('-');
    const Num n = readNumber(c, bits);
    if (!n.ok)
        return {};
    // Negated in unsigned arithmetic on the masked value. Example: "-5" at 32 bits gives 0u - 5,
    // which becomes -5 as an int32.
    return {true, static_cast<std::int32_t>(negative ? 0u - n.value : n.value)};
}

enum class Kw {
    PrmText,
    ExtUserPrmData,
    GsdRevision,
    ModelName,
    IdentNumber,
    ProtocolIdent,
    StationType,
    Baud,
    Dpv1,
    UserPrmDataLen,
    UserPrmData,
    ModularStation,
    MaxModule,
    MaxInputLen,
    MaxOutputLen,
    MaxDataLen,
    ExtConst,
    ExtRef,
    Module,
    // inside blocks
    Text,
    EndPrmText,
    PrmTextRef,
    EndExtUserPrmData,
    ExtModulePrmDataLen,
    EndModule,
};

struct Keyword {
    std::string_view key; // lower case
    Kw id;
    int bit = 0; // baud keys: the bit of the support mask
};

// In the order they are tried: the first keyword that starts the line wins.
constexpr Keyword OuterKeywords[] = {
    {"prmtext", Kw::PrmText},
    {"extuserprmdata", Kw::ExtUserPrmData},
    {"gsd_revision", Kw::GsdRevision},
    {"model_name", Kw::ModelName},
    {"ident_number", Kw::IdentNumber},
    {"protocol_ident", Kw::ProtocolIdent},
    {"station_type", Kw::StationType},
    {"9.6_supp", Kw::Baud, 0},
    {"19.2_supp", Kw::Baud, 1},
    {"31.25_supp", Kw::Baud, 2},
    {"45.45_supp", Kw::Baud, 3},
    {"93.75_supp", Kw::Baud, 4},
    {"187.5_supp", Kw::Baud, 5},
    {"500_supp", Kw::Baud, 6},
    {"1.5m_supp", Kw::Baud, 7},
    {"3m_supp", Kw::Baud, 8},
    {"6m_supp", Kw::Baud, 9},
    {"12m_supp", Kw::Baud, 10},
    {"dpv1_master", Kw::Dpv1},
    {"user_prm_data_len", Kw::UserPrmDataLen},
    {"user_prm_data", Kw::UserPrmData},
    {"modular_station", Kw::ModularStation},
    {"max_module", Kw::MaxModule},
    {"max_input_len", Kw::MaxInputLen},
    {"max_output_len", Kw::MaxOutputLen},
    {"max_data_len", Kw::MaxDataLen},
    {"dpv1_slave", Kw::Dpv1},
    {"dpv1_data_types", Kw::Dpv1},
    {"ext_user_prm_data_const", Kw::ExtConst},
    {"ext_user_prm_data_ref", Kw::ExtRef},
    {"module", Kw::Module},
};
constexpr Keyword TextKeywords[] = {{"endprmtext", Kw::EndPrmText}, {"text", Kw::Text}};
constexpr Keyword DefKeywords[] = {{"prm_text_ref", Kw::PrmTextRef}, {"endextuserprmdata", Kw::EndExtUserPrmData}};
// Inside a module the constant and reference keywords belong to that module. Outside any block the
// same keywords are common parameters.
constexpr Keyword ModuleKeywords[] = {
    {"ext_user_prm_data_const", Kw::ExtConst},
    {"ext_user_prm_data_ref", Kw::ExtRef},
    {"ext_module_prm_data_len", Kw::ExtModulePrmDataLen},
    {"endmodule", Kw::EndModule},
};

// The keywords of a table by their first character, in table order.
template <std::size_t N>
struct KeywordIndex {
    // For each first character, the table indexes whose key starts with it, in table order, padded
    // with N as an end marker. The N + 1 slots keep an end marker even when every key shares one
    // first character.
    std::array<std::array<std::uint8_t, N + 1>, 256> byFirst{};

    constexpr explicit KeywordIndex(const Keyword (&table)[N])
    {
        std::array<std::size_t, 256> used{};
        for (auto& list : byFirst)
            list.fill(static_cast<std::uint8_t>(N));
        for (std::size_t k = 0; k < N; ++k) {
            // Keys are lower case; match lowers a line's first character before the lookup.
            const auto f = static_cast<unsigned char>(table[k].key.front());
            byFirst[f][used[f]++] = static_cast<std::uint8_t>(k);
        }
    }
};

template <const auto& table>
const Keyword* match(std::string_view line)
{
    constexpr std::size_t N = std::size(table);
    // Built once per table at compile time.
    static constexpr KeywordIndex<N> index(table);
    if (line.empty())
        return nullptr;
    // Example: "User_Prm_Data_Len=4" looks under 'u' and tries user_prm_data_len before
    // user_prm_data, so the longer key wins.
    for (std::uint8_t k : index.byFirst[static_cast<unsigned char>(lower(line.front()))]) {
        if (k == N)
            break;
        if (startsWithNoCase(line, table[k].key))
            return &table[k];
    }
    return nullptr;
}

struct TypeName {
    std::string_view key;
    std::uint8_t type;
    int bits;
};
// bitarea comes before bit because "bit" is a prefix of it and the first match wins.
constexpr TypeName TypeNames[] = {
    {"unsigned8", GsdType::Unsigned8, 8},  {"unsigned16", GsdType::Unsigned16, 16},
    {"unsigned32", GsdType::Unsigned32, 32}, {"signed8", GsdType::Signed8, 8},
    {"signed16", GsdType::Signed16, 16},   {"signed32", GsdType::Signed32, 32},
    {"bitarea", GsdType::BitArea, 8},      {"bit", GsdType::Bit, 8},
};

enum class Pass { Count, Fill };

// Collected in the Count pass so that the Fill pass can reserve every pool once.
struct Counts {
    std::size_t modules = 0;
    std::size_t cfgBytes = 0;
    std::size_t prmBytes = 0;
    std::size_t refs = 0;
    std::size_t texts = 0;
    std::size_t defs = 0;
};

// One reader over the text, run once per pass. With notes it also tells, per
// line, what it did not read (only in the second pass).
class Parser {
public:
    Parser(std::string_view text, std::vector<GsdLineNote>* notes) : lines_(text), notes_(notes) {}

    // False when the text has no "#Profibus_DP" line.
    bool run(Pass pass)
    {
        pass_ = pass;
        lines_.rewind();
        bool found = false;
        while (lines_.next()) {
            // Lines before the marker are skipped. In the Fill pass with notes, each one that is
            // not blank or a comment is noted.
            if (startsWithNoCase(lines_.line(), "#profibus_dp")) {
                found = true;
                break;
            }
            if (noting() && !isBlankOrComment(lines_.raw()))
                addNote(lines_.number(), lines_.raw(), "before the #Profibus_DP line");
        }
        if (!found)
            return false;
        // Per-pass state is reset here; givenLen_ and commonExtent_ are left alone because the
        // Fill pass needs them from the Count pass.
        counts_ = {};
        dpv1Lines_ = 0;
        droppedModuleLine_ = 0;
        droppedDefLine_ = 0;
        typeLineOf_ = 0;
        again_ = false;
        // A length given by User_Prm_Data_Len is only known from its line on;
        // without one, the extent of the common constants counted in pass 1 holds
        // for the whole file.
        commonLen_ = pass == Pass::Fill && !givenLen_ ? std::min<std::size_t>(commonExtent_, 255) : 0;
        if (pass == Pass::Fill) {
            // Example: with no User_Prm_Data_Len and constants reaching offset 7, the length is 8
            // from the first line on. With a given length it starts at 0 and takes effect at its
            // line.
            d.commonPrmLen = static_cast<std::uint8_t>(commonLen_);
            d.modules.reserve(countsAfterPass1_.modules);
            d.cfgPool.reserve(countsAfterPass1_.cfgBytes);
            d.prmPool.reserve(countsAfterPass1_.prmBytes);
            d.refPool.reserve(countsAfterPass1_.refs);
            // Capped at GsdMaxTexts, as texts beyond it are dropped in textEntry.
            d.texts.reserve(std::min(countsAfterPass1_.texts, GsdMaxTexts));
            d.prmDefs.reserve(countsAfterPass1_.defs);
        }
        // again_ reads the current line once more without advancing, after a definition's failed
        // type line.
        while (again_ || lines_.next()) {
            again_ = false;
            outerLine();
        }
        // Only the Count pass's counts are kept; the Fill pass's own counts are discarded.
        if (pass == Pass::Count)
            countsAfterPass1_ = counts_;
        return true;
    }

    // A text without the marker: none of its lines is read.
    void noteEveryLine()
    {
        lines_.rewind();
        while (lines_.next())
            if (!isBlankOrComment(lines_.raw()))
                addNote(lines_.number(), lines_.raw(), "no #Profibus_DP line in the file");
    }

    // What the common length will be at the end of the second pass.
    std::size_t finalCommonLen() const { return givenLen_ ? *givenLen_ : commonExtent_; }
    const Counts& counts() const { return countsAfterPass1_; }
    std::size_t dpv1Lines() const { return dpv1Lines_; }

    // The header numbers and the blocks' counts are set in both passes, everything else in the
    // Fill pass only. read moves it out on success.
    GsdDescription d;

private:
    bool fill() const { return pass_ == Pass::Fill; }
    // Notes are made only in the Fill pass, so a line read in both passes is noted once.
    bool noting() const { return notes_ && fill(); }

    void addNote(std::size_t line, std::string_view text, std::string why)
    {
        notes_->push_back({line, std::string(text), std::move(why)});
    }

    // A note on the current logical line: inside a block it waits for the block's end.
    void note(std::string why)
    {
        if (!noting())
            return;
        // Inside a block the note is held back. closeBlock releases it, and blockLeftOpen rewrites
        // it if the block never ends.
        if (inBlock_)
            blockLines_.push_back({lineNo_, std::string(lineText_), std::move(why)});
        else
            addNote(lineNo_, lineText_, std::move(why));
    }

    void startLine()
    {
        // Records the physical line's number and raw text for the notes of the current logical
        // line.
        lineNo_ = lines_.number();
        lineText_ = lines_.raw();
    }

    // --- blocks and their notes -----------------------------------------------------

    void openBlock()
    {
        // The opener's line and text are kept for the block's own notes.
        inBlock_ = true;
        blockLines_.clear();
        if (noting())
            blockOpen_ = {lineNo_, std::string(lineText_), {}};
    }

    // A line inside a block; read lines are kept too, for a block that never ends.
    void blockLine(std::string why = {})
    {
        // Lines read without a problem are kept too, with an empty reason, so that blockLeftOpen
        // can report them as lost.
        if (noting() && !isBlankOrComment(lineText_))
            blockLines_.push_back({lineNo_, std::string(lineText_), std::move(why)});
    }

    void closeBlock(std::string openerWhy = {})
    {
        // Lines with an empty reason are discarded; only the opener's note, if given, and lines
        // with reasons become notes.
        inBlock_ = false;
        if (!noting())
            return;
        if (!openerWhy.empty())
            addNote(blockOpen_.line, blockOpen_.text, std::move(openerWhy));
        for (GsdLineNote& n : blockLines_)
            if (!n.why.empty())
                notes_->push_back(std::move(n));
        blockLines_.clear();
    }

    // The end of the file inside a block: every line of it is lost with it.
    void blockLeftOpen(std::string_view kind, std::string_view end, bool keepsEntries)
    {
        // For PrmText (keepsEntries) the texts already read stay, so only lines with reasons are
        // noted. For other blocks every kept line is noted, since the block's content is lost.
        inBlock_ = false;
        if (!noting())
            return;
        const std::string where =
            format("inside the %s block of line %zu, which has no %s", std::string(kind).c_str(), blockOpen_.line,
                   std::string(end).c_str());
        addNote(blockOpen_.line, blockOpen_.text,
                format("%s block left open at the end of the file (no %s)%s", std::string(kind).c_str(),
                       std::string(end).c_str(), keepsEntries ? "" : ": dropped"));
        for (GsdLineNote& n : blockLines_) {
            if (keepsEntries && n.why.empty())
                continue;
            // rfind with position 0 tests whether the reason starts with "not read". Such a reason
            // is replaced by the open-block reason, and others get it as a prefix.
            const bool ignored = n.why.empty() || n.why.rfind("not read", 0) == 0;
            n.why = ignored ? where : where + "; " + n.why;
            notes_->push_back(std::move(n));
        }
        blockLines_.clear();
    }

    // Why a line that matched no keyword was not read.
    template <const auto& table>
    std::string ignoredWhy(std::string_view line, std::string_view context)
    {
        // A line that matches only after its leading blanks are removed is reported as a keyword
        // out of column 0.
        const std::string_view t = trimLeft(line);
        if (t.size() != line.size() && match<table>(t))
            return "keyword not in column 0";
        if (!context.empty()) {
            // A block that misses its end line swallows the blocks after it.
            if (match<OuterKeywords>(line))
                return format("not read: a new block inside the %s block of line %zu, whose end line is missing",
                              std::string(context).c_str(), blockOpen_.line);
            // Inside a block, any other line is reported as unread in that block's kind.
            return format("not read inside a %s block", std::string(context).c_str());
        }
        return "not a keyword we read";
    }

    // --- outside blocks ---------------------------------------------------------------

    void outerLine()
    {
        startLine();
        const std::string_view line = lines_.line();
        const Keyword* k = match<OuterKeywords>(line);
        if (!k) {
            if (noting() && !isBlankOrComment(line))
                note(outerIgnoredWhy(line));
            // The failed type line is explained only when read again. Any other line closes that
            // window; the note above is made before the reset.
            typeLineOf_ = 0;
            // An end line outside a block closes the window of a dropped module or definition, so
            // later lines are no longer attributed to it.
            if (startsWithNoCase(line, "endmodule"))
                droppedModuleLine_ = 0;
            if (startsWithNoCase(line, "endextuserprmdata"))
                droppedDefLine_ = 0;
            return;
        }
        typeLineOf_ = 0;
        // The cursor starts right after the matched key.
        Cursor c{&lines_, line, k->key.size()};
        switch (k->id) {
        // Blocks, the header numbers, the length and the common constants are read in both passes.
        // The Count pass needs them for the counts, the refusal checks and the common extent.
        case Kw::PrmText: return textBlock(c);
        case Kw::ExtUserPrmData: return defBlock(c);
        case Kw::Module: return moduleBlock(c);
        case Kw::GsdRevision: number(c, d.gsdRevision); return;
        case Kw::ProtocolIdent: number(c, d.protocolIdent); return;
        case Kw::StationType: number(c, d.stationType); return;
        case Kw::UserPrmDataLen: return userPrmDataLen(c);
        case Kw::ExtConst: return commonConst(c);
        default: break;
        }
        if (!fill())
            return; // the rest is read in the second pass only
        switch (k->id) {
        case Kw::ModelName: return modelName(c);
        case Kw::IdentNumber: {
            std::uint16_t v = 0;
            // identNumber changes only on a successful read.
            if (number(c, v))
                d.identNumber = v;
            return;
        }
        case Kw::Baud:
            if (boolean(c))
                d.baudMask = static_cast<std::uint16_t>(d.baudMask | (1u << k->bit));
            return;
        case Kw::Dpv1:
            if (boolean(c)) {
                // Each DPV1 line with value 1 later adds its own error to the reading.
                ++dpv1Lines_;
                note("DPV1 line: the file is refused");
            }
            return;
        case Kw::UserPrmData: return userPrmData(c);
        case Kw::ModularStation:
            if (boolean(c))
                d.modularStation = true;
            return;
        case Kw::MaxModule: {
            // Starts from the current value, so a failed read keeps it; values above GsdMaxModules
            // are clamped with a note.
            std::uint8_t v = d.maxModules;
            if (number(c, v)) {
                if (v > GsdMaxModules)
                    note(format("value out of range: %u read as %u", static_cast<unsigned>(v),
                                static_cast<unsigned>(GsdMaxModules)));
                d.maxModules = std::min(v, GsdMaxModules);
            }
            return;
        }
        case Kw::MaxInputLen: number(c, d.maxInputLen); return;
        case Kw::MaxOutputLen: number(c, d.maxOutputLen); return;
        case Kw::MaxDataLen: number(c, d.maxDataLen); return;
        case Kw::ExtRef: return commonRef(c);
        default: return;
        }
    }

    std::string outerIgnoredWhy(std::string_view line)
    {
        const std::string_view t = trimLeft(line);
        // Set only while a dropped definition's type line is read again, so that the note names
        // the definition it broke.
        if (typeLineOf_) {
            for (const TypeName& type : TypeNames)
                if (startsWithNoCase(t, type.key))
                    return format("data type not in column 0: the definition of line %zu is dropped", typeLineOf_);
            return format("not a data type line: the definition of line %zu is dropped", typeLineOf_);
        }
        if (droppedModuleLine_ && (match<ModuleKeywords>(t)))
            return format("belongs to the dropped module of line %zu", droppedModuleLine_);
        if (droppedDefLine_ && match<DefKeywords>(t))
            return format("belongs to the dropped definition of line %zu", droppedDefLine_);
        // A Text or EndPrmText line that is not also an outer keyword has no block to belong to
        // here.
        if (match<TextKeywords>(t) && !match<OuterKeywords>(t))
            return "outside a PrmText block";
        return ignoredWhy<OuterKeywords>(line, {});
    }

    void invalid(std::string_view what = "invalid value")
    {
        note(format("%s: nothing read from the line", std::string(what).c_str()));
    }

    bool valueStart(Cursor& c)
    {
        if (c.equalsSign())
            return true;
        invalid("no \"=\" after the keyword");
        return false;
    }

    // A decimal or hex value of the field's width; wider values wrap, with a note.
    template <typename T>
    bool number(Cursor& c, T& field)
    {
        // On failure the field keeps its value. The width comes from sizeof(T): 8 bits for a byte
        // field, 16 for a 16-bit one.
        if (!valueStart(c))
            return false;
        const Num n = readNumber(c, static_cast<int>(8 * sizeof(T)));
        if (!n.ok) {
            invalid("invalid number");
            return false;
        }
        if (n.wrapped)
            note(format("value out of range: read as %u", static_cast<unsigned>(n.value)));
        field = static_cast<T>(n.value);
        return true;
    }

    // True for the value 1; 0 is read and changes nothing.
    bool boolean(Cursor& c)
    {
        if (!valueStart(c))
            return false;
        // Only the first character is looked at: "10" reads as 1, and "2" is refused.
        const char v = c.peek();
        if (v != '0' && v != '1') {
            invalid("not a boolean (0 or 1)");
            return false;
        }
        return v == '1';
    }

    void modelName(Cursor& c)
    {
        if (!valueStart(c))
            return;
        if (!c.take('"'))
            return invalid("no quoted text");
        const std::size_t close = c.s.find('"', c.i);
        // close - c.i is the name length: 32 characters are accepted, 33 empty the name, including
        // one set by an earlier line.
        if (close == std::string_view::npos || close - c.i > MaxModelNameLen) {
            d.modelName.clear();
            note(close == std::string_view::npos ? "model name without closing quote: name left empty"
                                                 : "model name longer than 32 characters: name left empty");
            return;
        }
        d.modelName.assign(c.s.substr(c.i, close - c.i));
    }

    void userPrmDataLen(Cursor& c)
    {
        // In the Fill pass the value takes effect from this line on, and a failed read keeps the
        // earlier length. The Count pass only records the value, with no notes.
        if (fill()) {
            std::uint8_t v = 0;
            if (number(c, v))
                commonLen_ = v;
            d.commonPrmLen = static_cast<std::uint8_t>(commonLen_);
            return;
        }
        c.skipBlanks();
        if (!c.take('='))
            return;
        c.skipBlanks();
        // Each valid line overwrites givenLen_, so the last one decides the length used by the
        // refusal check and finalCommonLen.
        const Num n = readNumber(c, 8);
        if (n.ok)
            givenLen_ = n.value;
    }

    // The values of a list separated by "," in a field of 8 bits, each passed
    // to `store` with its index from 0. Returns how many were read.
    template <class Store>
    std::size_t byteList(Cursor& c, Store store)
    {
        std::size_t k = 0;
        for (;;) {
            const Num n = readNumber(c, 8);
            if (!n.ok) {
                note(k == 0 ? std::string("invalid number: no value read")
                            : format("invalid number after %zu values: the rest of the list is not read", k));
                return k;
            }
            // store receives the value after wrapping to 8 bits.
            store(k, static_cast<std::uint8_t>(n.value));
            ++k;
            c.skipBlanks();
            if (!c.take(','))
                return k;
            c.skipBlanks();
        }
    }

    void userPrmData(Cursor& c)
    {
        if (!valueStart(c))
            return;
        std::size_t dropped = 0;
        // Values at indexes from commonLen_ on are counted, not stored. Example: length 4 and 6
        // values store 4 and note 2.
        byteList(c, [&](std::size_t k, std::uint8_t v) {
            if (k < commonLen_)
                d.commonPrm[k] = v;
            else
                ++dropped;
        });
        if (dropped)
            note(format("%zu values beyond the common parameter length %zu are not stored", dropped, commonLen_));
    }

    // "(" offset ")" directly after the keyword, then "=".
    bool offsetPrefix(Cursor& c, std::uint8_t& offset)
    {
        // The "(" must follow the keyword directly; no blank may come between.
        if (!c.take('(')) {
            invalid("no \"(\" directly after the keyword");
            return false;
        }
        const Num n = readNumber(c, 8);
        if (!n.ok || !c.take(')')) {
            invalid("invalid offset");
            return false;
        }
        // The offset wraps to 8 bits like any byte value.
        offset = static_cast<std::uint8_t>(n.value);
        return valueStart(c);
    }

    void commonConst(Cursor& c)
    {
        // While a dropped module's window is open, a stray constant line is not taken as common
        // data.
        if (droppedModuleLine_) {
            note(format("belongs to the dropped module of line %zu: not read as common data", droppedModuleLine_));
            return;
        }
        std::uint8_t offset = 0;
        if (!offsetPrefix(c, offset))
            return;
        // In the Count pass the values are only counted. The extent is offset plus count; for
        // example, offset 2 with 3 values gives 5.
        if (!fill()) {
            const std::size_t n = byteList(c, [](std::size_t, std::uint8_t) {});
            if (n)
                commonExtent_ = std::max(commonExtent_, offset + n);
            return;
        }
        if (commonLen_ == 0) {
            note("common parameter length is 0 here (User_Prm_Data_Len later in the file or 0): not stored");
            return;
        }
        std::size_t dropped = 0;
        byteList(c, [&](std::size_t k, std::uint8_t v) {
            const std::size_t at = offset + k;
            // A value is stored only below both the current length and the array's size.
            if (at < commonLen_ && at < d.commonPrm.size())
                d.commonPrm[at] = v;
            else
                ++dropped;
        });
        if (dropped)
            note(format("%zu values beyond the common parameter length %zu are not stored", dropped, commonLen_));
    }

    void commonRef(Cursor& c)
    {
        if (droppedModuleLine_) {
            note(format("belongs to the dropped module of line %zu: not read as common data", droppedModuleLine_));
            return;
        }
        std::uint8_t offset = 0;
        if (!offsetPrefix(c, offset))
            return;
        // Read as 16 bits and stored as a signed 16-bit reference. This runs in the Fill pass
        // only, from the second switch.
        const Num n = readNumber(c, 16);
        if (!n.ok)
            return invalid("invalid number");
        if (commonLen_ == 0)
            return note("common parameter length is 0 here (User_Prm_Data_Len later in the file or 0): not stored");
        if (d.commonRefs.size() >= GsdMaxCommonRefs)
            return note("more than 256 common references: not stored");
        d.commonRefs.push_back({offset, static_cast<std::int16_t>(n.value)});
    }

    // --- PrmText ------------------------------------------------------------------------

    void textBlock(Cursor& c)
    {
        // The list number is read as 16 bits and given to every text of the block. A bad number
        // opens no block, so its Text lines are read as outer lines.
        if (!valueStart(c))
            return;
        const Num list = readNumber(c, 16);
        if (!list.ok)
            return invalid("invalid text list number: block not read");
        openBlock();
        while (lines_.next()) {
            startLine();
            const std::string_view line = lines_.line();
            const Keyword* k = match<TextKeywords>(line);
            if (k && k->id == Kw::EndPrmText)
                return closeBlock();
            if (!k) {
                blockLine(noting() && !isBlankOrComment(line) ? ignoredWhy<TextKeywords>(line, "PrmText")
                                                               : std::string());
                continue;
            }
            Cursor tc{&lines_, line, k->key.size()};
            // The entry's reason, empty when it was read, stays with the line for the block's
            // notes.
            blockLine(textEntry(tc, static_cast<std::int16_t>(list.value)));
        }
        blockLeftOpen("PrmText", "EndPrmText", true);
    }

    // Empty when the entry was read.
    std::string textEntry(Cursor& c, std::int16_t list)
    {
        if (!c.take('('))
            return "text dropped: no \"(\" directly after Text";
        // The text's value is read as a signed 32-bit number.
        const SignedNum v = readSigned(c, 32, true);
        if (!v.ok || !c.take(')'))
            return "text dropped: invalid value";
        if (!c.equalsSign())
            return "text dropped: no \"=\"";
        if (!c.take('"'))
            return "text dropped: no quoted text";
        const std::size_t close = c.s.find('"', c.i);
        if (close == std::string_view::npos)
            return "text dropped: no closing quote";
        const std::size_t len = close - c.i;
        if (len == 0)
            return "text dropped: empty text";
        if (len > MaxTextLen)
            return "text dropped: longer than 32 characters";
        // Counted in both passes once valid; the GsdMaxTexts cap applies only when storing.
        // Example: 600 valid texts reserve the cap, and the rest are dropped with a note.
        ++counts_.texts;
        if (!fill())
            return {};
        if (d.texts.size() >= GsdMaxTexts)
            return "text dropped: more than 512 texts in the file";
        d.texts.push_back({list, v.value, std::string(c.s.substr(c.i, len))});
        return {};
    }

    // --- ExtUserPrmData ---------------------------------------------------------------

    void dropDef(std::size_t line, std::string why)
    {
        // Recording the opener's line makes later Prm_Text_Ref and EndExtUserPrmData lines count
        // as belonging to the dropped definition.
        droppedDefLine_ = line;
        note("definition dropped: " + why);
    }

    void defBlock(Cursor& c)
    {
        const std::size_t openLine = lineNo_;
        if (!c.equalsSign())
            return dropDef(openLine, "no \"=\" after the keyword");
        const Num number = readNumber(c, 16);
        if (!number.ok)
            return dropDef(openLine, "invalid number");
        c.skipBlanks();
        if (!c.take('"'))
            return dropDef(openLine, "no quoted name");
        GsdPrmDef def;
        def.number = static_cast<std::int16_t>(number.value);
        bool bracketName = false;
        // A name starting with "[n]" is treated as a bracketed index: its text is neither checked
        // nor stored, and def.name stays empty.
        if (c.peek() == '[') {
            // The probe works on a copy so that c does not move.
            Cursor b = c;
            ++b.i;
            if (readNumber(b, 8).ok && b.take(']'))
                bracketName = true;
        }
        if (!bracketName) {
            const std::size_t close = c.s.find('"', c.i);
            if (close == std::string_view::npos)
                return dropDef(openLine, "name without closing quote");
            if (close - c.i > MaxNameLen)
                return dropDef(openLine, "name longer than 33 characters");
            if (fill())
                def.name.assign(c.s.substr(c.i, close - c.i));
        }

        // The data type line; comment and empty lines before it are passed over.
        do {
            // Reading the type line advances the shared Lines, which is why a failed type line has
            // to be read again through again_.
            if (!lines_.next())
                return dropDef(openLine, "no data type line before the end of the file");
        } while (isBlankOrComment(lines_.line()));
        const std::string_view typeLine = lines_.line();
        const std::string_view typeRaw = lines_.raw();
        const std::size_t typeLineNo = lines_.number();
        const TypeName* type = nullptr;
        for (const TypeName& t : TypeNames)
            if (startsWithNoCase(typeLine, t.key)) {
                type = &t;
                break;
            }
        if (!type) {
            // Read again as an ordinary line: it may be the start of what follows.
            dropDef(openLine, format("line %zu is not a data type line", typeLineNo));
            // Makes the re-read line's note say which definition it broke.
            typeLineOf_ = openLine;
            again_ = true;
            return;
        }
        Cursor tc{&lines_, typeLine, type->key.size()};
        std::string typeNote;
        const std::string why = typeLineRead(tc, *type, def, typeNote);
        if (!why.empty()) {
            // The type line gets its own note and the opener a drop note, both outside any block.
            if (noting())
                addNote(typeLineNo, typeRaw,
                        format("%s: the definition of line %zu is dropped", why.c_str(), openLine));
            return dropDef(openLine, format("data type line %zu: %s", typeLineNo, why.c_str()));
        }

        // The definition's block: the opener and the type line are its first lines.
        openBlock();
        // A soft range note is queued with the block lines, so it follows the block's fate.
        if (noting() && !typeNote.empty())
            blockLines_.push_back({typeLineNo, std::string(typeRaw), std::move(typeNote)});
        while (lines_.next()) {
            startLine();
            const std::string_view line = lines_.line();
            const Keyword* k = match<DefKeywords>(line);
            if (!k) {
                blockLine(noting() && !isBlankOrComment(line) ? ignoredWhy<DefKeywords>(line, "ExtUserPrmData")
                                                               : std::string());
                continue;
            }
            if (k->id == Kw::EndExtUserPrmData) {
                // A definition is counted only at EndExtUserPrmData and stored only in the Fill
                // pass. A definition whose block never ends is lost.
                ++counts_.defs;
                if (fill())
                    d.prmDefs.push_back(std::move(def));
                return closeBlock();
            }
            Cursor rc{&lines_, line, k->key.size()};
            if (!rc.equalsSign()) {
                blockLine("no \"=\" after the keyword: nothing read from the line");
                continue;
            }
            const Num ref = readNumber(rc, 16);
            if (!ref.ok) {
                blockLine("invalid number: nothing read from the line");
                continue;
            }
            // With several Prm_Text_Ref lines the last one wins.
            def.textRef = static_cast<std::int16_t>(ref.value);
            blockLine();
        }
        blockLeftOpen("ExtUserPrmData", "EndExtUserPrmData", false);
    }

    // Type, bits, default and range of a definition; empty when read.
    // A range that cannot be read leaves no range and a `soft` note.
    std::string typeLineRead(Cursor& c, const TypeName& type, GsdPrmDef& def, std::string& soft)
    {
        def.type = type.type;
        // Bit takes "(n)" and BitArea takes "(first-last)".
        if (type.type == GsdType::Bit || type.type == GsdType::BitArea) {
            if (!c.take('('))
                return "no \"(\" after the type";
            const Num first = readNumber(c, 8);
            if (!first.ok)
                return "invalid bit number";
            Num last = first;
            if (type.type == GsdType::BitArea) {
                if (!c.take('-'))
                    return "no \"-\" between the bits";
                last = readNumber(c, 8);
                if (!last.ok)
                    return "invalid bit number";
            }
            if (!c.take(')'))
                return "no \")\" after the bits";
            // Example: BitArea(3-1) fails because first > last, and Bit(8) fails as it is above 7.
            if (first.value > 7 || last.value > 7 || first.value > last.value)
                return type.type == GsdType::Bit ? "bit outside 0 to 7" : "bits outside 0 <= first <= last <= 7";
            def.firstBit = static_cast<std::uint8_t>(first.value);
            def.lastBit = type.type == GsdType::BitArea ? static_cast<std::uint8_t>(last.value) : 0;
        }
        // Bit types take no sign, so a "-1" default fails there.
        const bool signAllowed = type.type != GsdType::Bit && type.type != GsdType::BitArea;
        c.skipBlanks();
        // The default is read at the type's width; decimal values beyond it wrap without a note.
        const SignedNum dflt = readSigned(c, type.bits, signAllowed);
        if (!dflt.ok)
            return "invalid default value";
        def.defaultValue = dflt.value;
        c.skipBlanks();
        // No digit or minus after the default means there is no range, and the line is done.
        if (!isDigit(c.peek()) && c.peek() != '-')
            return {};
        const SignedNum a = readSigned(c, type.bits, signAllowed);
        if (!a.ok) {
            soft = "invalid range or list of allowed values: no range read";
            return {};
        }
        // "a-b" is a range; anything else is a list of allowed values.
        if (c.take('-')) {
            const SignedNum b = readSigned(c, type.bits, signAllowed);
            if (!b.ok) {
                soft = "invalid maximum: no range read";
                return {};
            }
            def.minValue = a.value;
            def.maxValue = b.value;
            return {};
        }
        // A list of allowed values is read past (it may go on over lines) but not kept.
        for (;;) {
            c.skipBlanks();
            if (!c.take(','))
                return {};
            c.skipBlanks();
            if (!readSigned(c, type.bits, signAllowed).ok)
                return {};
        }
    }

    // --- Module ---------------------------------------------------------------------------

    void dropModule(std::size_t line, std::string why, bool isBlock)
    {
        // With isBlock false droppedModuleLine_ stays clear, so the lines that follow are not
        // attributed to this module.
        if (isBlock)
            droppedModuleLine_ = line;
        note("module dropped: " + why);
    }

    void moduleBlock(Cursor& c)
    {
        const std::size_t openLine = lineNo_;
        // A new Module line closes the window of any earlier dropped module.
        droppedModuleLine_ = 0;
        if (!c.equalsSign())
            return dropModule(openLine, "no \"=\" after the keyword", false);
        if (!c.take('"'))
            return dropModule(openLine, "no quoted name", true);
        const std::size_t close = c.s.find('"', c.i);
        if (close == std::string_view::npos || close - c.i > MaxNameLen)
            return dropModule(openLine, "no closing quote within 33 characters", true);
        std::string name;
        if (fill())
            name.assign(c.s.substr(c.i, close - c.i));
        // Moves past the closing quote.
        c.i = close + 1;

        std::array<std::uint8_t, GsdMaxConfigBytes> cfg{};
        std::size_t cfgLen = 0;
        c.skipBlanks();
        // Example: Module = "x" with nothing after it gets the single configuration byte 0, as cfg
        // starts zeroed.
        if (c.atEnd()) {
            cfgLen = 1; // a module without identifiers has the single byte 0
        } else {
            for (;;) {
                const Num n = readNumber(c, 8);
                if (!n.ok)
                    return dropModule(openLine, format("invalid configuration byte %zu", cfgLen + 1), true);
                // Checked before storing, so a 245th byte drops the module.
                if (cfgLen == GsdMaxConfigBytes)
                    return dropModule(openLine, "more than 244 configuration bytes", true);
                cfg[cfgLen++] = static_cast<std::uint8_t>(n.value);
                c.skipBlanks();
                if (!c.take(','))
                    break;
                c.skipBlanks();
            }
        }
        // Saved because startLine below overwrites lineText_, and a bad reference is noted on the
        // opener.
        const std::string_view openerText = lineText_;
        openBlock();

        std::uint16_t reference = 0;
        bool pending = false; // the line after the module line starts the block
        // With a nonzero GSD_Revision the line after the module line may hold the module
        // reference. A line not starting with a digit is instead the block's first line (pending).
        if (d.gsdRevision != 0) {
            if (!lines_.next())
                return blockLeftOpen("Module", "EndModule", false);
            startLine();
            if (!lines_.line().empty() && isDigit(lines_.line().front())) {
                Cursor rc{&lines_, lines_.line(), 0};
                const Num ref = readNumber(rc, 16);
                // A bad reference drops the module. The block state is undone and the note goes on
                // the opener, outside any block; droppedModuleLine_ attributes the following lines
                // to it.
                if (!ref.ok) {
                    inBlock_ = false;
                    blockLines_.clear();
                    lineNo_ = openLine;
                    lineText_ = openerText;
                    dropModule(openLine, format("invalid reference number on line %zu", lines_.number()), true);
                    return;
                }
                reference = static_cast<std::uint16_t>(ref.value);
                blockLine();
            } else {
                pending = true;
            }
        }

        // 256 bytes cover any 8-bit offset below the limit of 255.
        std::array<std::uint8_t, 256> prm{};
        std::size_t prmLen = 0;
        bool prmLenKnown = false;
        std::vector<GsdPrmRef> refs;
        std::size_t refLines = 0;
        while (pending || lines_.next()) {
            pending = false;
            startLine();
            const std::string_view line = lines_.line();
            const Keyword* k = match<ModuleKeywords>(line);
            if (!k) {
                blockLine(noting() && !isBlankOrComment(line) ? ignoredWhy<ModuleKeywords>(line, "Module")
                                                               : std::string());
                continue;
            }
            Cursor mc{&lines_, line, k->key.size()};
            switch (k->id) {
            case Kw::EndModule: {
                // Counted in both passes; the pools are written only in the Fill pass. Each
                // module's offsets are the pool sizes before its bytes are appended.
                ++counts_.modules;
                counts_.cfgBytes += cfgLen;
                counts_.prmBytes += prmLen;
                counts_.refs += refLines;
                if (fill()) {
                    GsdModuleDef m;
                    m.name = std::move(name);
                    m.reference = reference;
                    m.cfgOffset = static_cast<std::uint32_t>(d.cfgPool.size());
                    m.cfgLen = static_cast<std::uint8_t>(cfgLen);
                    d.cfgPool.insert(d.cfgPool.end(), cfg.begin(), cfg.begin() + static_cast<std::ptrdiff_t>(cfgLen));
                    m.prmOffset = static_cast<std::uint32_t>(d.prmPool.size());
                    m.prmLen = static_cast<std::uint8_t>(prmLen);
                    d.prmPool.insert(d.prmPool.end(), prm.begin(), prm.begin() + static_cast<std::ptrdiff_t>(prmLen));
                    m.refOffset = static_cast<std::uint32_t>(d.refPool.size());
                    m.refCount = static_cast<std::uint32_t>(refs.size());
                    d.refPool.insert(d.refPool.end(), refs.begin(), refs.end());
                    d.modules.push_back(std::move(m));
                }
                blockLine();
                return closeBlock();
            }
            case Kw::ExtModulePrmDataLen: {
                if (!mc.equalsSign()) {
                    blockLine("no \"=\" after the keyword: nothing read from the line");
                    break;
                }
                const Num n = readNumber(mc, 8);
                if (!n.ok) {
                    blockLine("invalid number: nothing read from the line");
                    break;
                }
                // A later length line overrides this one. The value is 8 bits, so at most 255.
                prmLen = n.value;
                prmLenKnown = true;
                blockLine();
                break;
            }
            case Kw::ExtConst: {
                std::string why;
                if (!mc.take('(')) {
                    blockLine("no \"(\" directly after the keyword: nothing read from the line");
                    break;
                }
                const Num off = readNumber(mc, 8);
                if (!off.ok || !mc.take(')') || !mc.equalsSign()) {
                    blockLine("invalid offset or no \"=\": nothing read from the line");
                    break;
                }
                // With no length known, constants may reach index 254 and the highest written
                // index plus one becomes the length. Example: offset 2 with the values 1,2,3
                // writes prm[2..4] and sets prmLen to 5.
                const std::size_t limit = prmLenKnown ? prmLen : 255;
                std::size_t dropped = 0;
                std::size_t end = 0; // highest index written plus 1
                std::size_t k2 = 0;
                for (;; ++k2) {
                    const Num v = readNumber(mc, 8);
                    if (!v.ok) {
                        why = k2 == 0 ? "invalid number: no value read"
                                      : format("invalid number after %zu values: the rest is not read", k2);
                        break;
                    }
                    const std::size_t at = off.value + k2;
                    if (at < limit) {
                        prm[at] = static_cast<std::uint8_t>(v.value);
                        end = std::max(end, at + 1);
                    } else {
                        ++dropped;
                    }
                    mc.skipBlanks();
                    if (!mc.take(','))
                        break;
                    mc.skipBlanks();
                }
                if (!prmLenKnown && end) {
                    prmLen = end;
                    prmLenKnown = true;
                }
                if (dropped)
                    why += format("%s%zu values at or beyond the module's parameter length %zu are not stored",
                                  why.empty() ? "" : "; ", dropped, limit);
                blockLine(why);
                break;
            }
            case Kw::ExtRef: {
                if (!mc.take('(')) {
                    blockLine("no \"(\" directly after the keyword: nothing read from the line");
                    break;
                }
                const Num off = readNumber(mc, 8);
                if (!off.ok || !mc.take(')') || !mc.equalsSign()) {
                    blockLine("invalid offset or no \"=\": nothing read from the line");
                    break;
                }
                const Num n = readNumber(mc, 16);
                if (!n.ok) {
                    blockLine("invalid number: nothing read from the line");
                    break;
                }
                // Counted even when not stored, so the Count pass reservation covers the Fill
                // pass.
                ++refLines;
                // A reference is kept only once the module's parameter length is known from a
                // length or constant line before it.
                if (!prmLenKnown) {
                    blockLine("reference before the module's parameter length is known: not stored");
                    break;
                }
                refs.push_back({static_cast<std::uint8_t>(off.value), static_cast<std::int16_t>(n.value)});
                blockLine();
                break;
            }
            default: break;
            }
        }
        blockLeftOpen("Module", "EndModule", false);
    }

    Lines lines_;
    std::vector<GsdLineNote>* notes_;
    Pass pass_ = Pass::Count;
    Counts counts_;
    Counts countsAfterPass1_;
    std::size_t dpv1Lines_ = 0;

    // Fields carried between passes: the given length and the extent decide the Fill pass's
    // starting common length.
    std::optional<std::size_t> givenLen_;  // the last valid User_Prm_Data_Len (pass 1)
    std::size_t commonExtent_ = 0;         // of the common constants (pass 1)
    std::size_t commonLen_ = 0;            // as far as read

    std::size_t lineNo_ = 0;
    std::string_view lineText_;
    // These mark lines as belonging to a dropped definition or module until the matching end line.
    bool again_ = false;             // read the current line again as an ordinary line
    std::size_t typeLineOf_ = 0;     // that line was the failed type line of this definition
    std::size_t droppedModuleLine_ = 0; // until its EndModule
    std::size_t droppedDefLine_ = 0;

    bool inBlock_ = false;
    GsdLineNote blockOpen_;
    std::vector<GsdLineNote> blockLines_;
};

// Refusal is decided on the Count pass. Without notes a refused file returns at once; with notes
// the Fill pass still runs for the lint, but the description is never set.
GsdReading read(std::string_view text, std::vector<GsdLineNote>* notes)
{
    GsdReading r;
    try {
        Parser p(text, notes);
        if (!p.run(Pass::Count)) {
            if (notes)
                p.noteEveryLine();
            r.errors.push_back(loadError(MsgNoMarker));
            return r;
        }
        // Checked in order and only the first failing check is reported. Example: protocolIdent 0
        // with stationType 1 gives the master message.
        if (p.d.protocolIdent != 0)
            r.errors.push_back(loadError(MsgNotProfibus));
        else if (p.d.stationType != 0)
            r.errors.push_back(loadError(MsgMaster));
        else if (p.counts().modules == 0)
            r.errors.push_back(loadError(MsgNoModules));
        else if (p.finalCommonLen() > GsdCommonPrmRoom)
            r.errors.push_back(loadError(MsgTooLong));
        if (!r.errors.empty() && !notes)
            return r;
        // The lint reads on to say what the second pass would make of every line.
        const bool refused = !r.errors.empty();
        if (!p.run(Pass::Fill)) {
            r.errors.push_back(loadError(MsgNoMarker));
            return r;
        }
        if (refused)
            return r;
        // DPV1 errors do not withhold the description; the caller gets both.
        for (std::size_t i = 0; i < p.dpv1Lines(); ++i)
            r.errors.push_back(loadError(MsgDpv1));
        r.description = std::move(p.d);
    } catch (const std::bad_alloc&) {
        r.description.reset();
        r.errors.assign(1, loadError(MsgMemory));
    }
    return r;
}

} // namespace

Result<std::string> loadGsdFile(const std::filesystem::path& path)
{
    // Opened in binary so CR LF stays for Lines to handle.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return loadError(MsgOpen);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only a hard read error is reported here; reaching the end of the file is not an error.
    if (in.bad())
        return loadError(MsgOpen);
    return text;
}

GsdReading readGsdText(std::string_view text) { return read(text, nullptr); }

GsdReading ReadGsdFile(const std::filesystem::path& path)
{
    auto text = loadGsdFile(path);
    if (!text) {
        GsdReading r;
        r.errors.push_back(text.error());
        return r;
    }
    return readGsdText(*text);
}

GsdLint lintGsdText(std::string_view text)
{
    GsdLint lint;
    lint.reading = read(text, &lint.notes);
    // Sorted by line only and stably, so several notes on one line keep the order in which they
    // were made.
    std::stable_sort(lint.notes.begin(), lint.notes.end(),
                     [](const GsdLineNote& a, const GsdLineNote& b) { return a.line < b.line; });
    return lint;
}

} // namespace sv
