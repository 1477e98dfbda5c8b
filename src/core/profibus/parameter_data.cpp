/*
 * Turns parameter blocks into what the "Parameter Data" window shows and edits: rows for the raw,
 * common and module views, values read from and written back into block bytes, and the numeric and
 * text-list editors' parsing, range checks and results. Each block keeps its length at index 0 and
 * parameter byte i at index 1+i; multi-byte values run most significant byte first. For the bit
 * types an editor works on the whole byte. Its result replaces only the definition's bits, which
 * bitMask, extractBits and replaceBits handle.
 */
#include "profibus/parameter_data.h"

#include <algorithm>
#include <limits>

#include "common/format.h"

namespace sv {

namespace {

// Every offset plus width must stay within this many parameter bytes of a block.
constexpr std::size_t Room = ProxyOff::ParamRoom;

// Returns the first definition with the number, or nullptr; a row without one keeps an empty
// description and value.
const GsdPrmDef* findDef(const GsdDescription& gsd, std::int16_t number)
{
    const auto it = std::find_if(gsd.prmDefs.begin(), gsd.prmDefs.end(),
                                 [&](const GsdPrmDef& d) { return d.number == number; });
    return it == gsd.prmDefs.end() ? nullptr : &*it;
}

// Bit numbers are taken modulo 8, and a lastBit below firstBit becomes a single bit. Example:
// firstBit 2, lastBit 4 gives ((1<<3)-1)<<2 = 0x1C.
std::uint8_t bitMask(const GsdPrmDef& def)
{
    const unsigned first = def.firstBit & 7u;
    if (def.type == GsdType::Bit)
        return static_cast<std::uint8_t>(1u << first);
    const unsigned last = std::max<unsigned>(def.lastBit & 7u, first);
    return static_cast<std::uint8_t>(((1u << (last - first + 1)) - 1) << first);
}

// Example: byte 0x14 with mask 0x1C gives 0x14>>2 = 5.
std::int32_t extractBits(std::uint8_t byte, const GsdPrmDef& def)
{
    return (byte & bitMask(def)) >> (def.firstBit & 7u);
}

// A Bit is set by any nonzero value. A bit area's value is shifted and masked, so its excess high
// bits are dropped. Example: old 0xFF, bits 2..4, value 1 gives 0xE3|0x04 = 0xE7.
std::uint8_t replaceBits(std::int32_t byte, const GsdPrmDef& def, std::int32_t value)
{
    const std::uint8_t mask = bitMask(def);
    const std::uint8_t old = static_cast<std::uint8_t>(byte);
    if (def.type == GsdType::Bit)
        return static_cast<std::uint8_t>(value != 0 ? old | mask : old & ~mask);
    const auto shifted = static_cast<std::uint32_t>(value) << (def.firstBit & 7u);
    return static_cast<std::uint8_t>((old & ~mask) | (shifted & mask));
}

// Width 0 (an unknown type) is refused. With 160 bytes, offset 158 and width 4 reach 162 and fail.
bool fitsBlock(std::size_t offset, std::size_t width) { return width != 0 && offset + width <= Room; }

// The Byte column shows the reference's offset. The target points at block b, so an edit goes back
// to the same block.
PrmRow definedRow(const GsdDescription& gsd, const GsdPrmRef& ref, const ParameterBlock& block, std::size_t b)
{
    PrmRow row;
    row.byte = format("%d", ref.offset);
    row.target.block = b;
    row.target.offset = ref.offset;
    if (const GsdPrmDef* def = findDef(gsd, ref.number)) {
        row.description = def->name;
        row.value = FormatPrmValue(gsd, block, ref.offset, *def);
        row.target.def = *def;
    }
    return row;
}

} // namespace

// Returns empty for a value outside the enumerators.
std::string_view PrmViewTitle(PrmView view)
{
    switch (view) {
    case PrmView::Raw: return "All Parameter Data in hex description";
    case PrmView::Common: return "Common Parameter Data";
    case PrmView::Module: return "Index Parameter Data";
    }
    return {};
}

// The index is 0-based and the name 1-based: index 0 gives "Parameter Data Byte 1".
GsdPrmDef RawByteDef(std::size_t runningIndex)
{
    GsdPrmDef d;
    d.name = format("Parameter Data Byte %d", static_cast<int>(runningIndex + 1));
    d.type = GsdType::Unsigned8;
    d.minValue = 0;
    d.maxValue = 255;
    return d;
}

std::vector<PrmRow> PrmRows(const GsdDescription& gsd, const MapDevice& selection, const ParameterBlocks& blocks,
                            PrmView view, std::size_t module)
{
    std::vector<PrmRow> rows;
    switch (view) {
    // Blocks are listed in order with one running index. Example: block 0 of length 3 and block 1
    // of length 2 give rows 0..4, and block 1's first byte is row 3.
    case PrmView::Raw: {
        std::size_t running = 0;
        // Capped at the block count, so more selected modules than blocks cannot index past the
        // array.
        const std::size_t used = std::min(selection.modules.size() + 1, blocks.size());
        for (std::size_t b = 0; b < used; ++b) {
            const std::size_t len = std::min<std::size_t>(blocks[b][0], Room);
            for (std::size_t i = 0; i < len; ++i, ++running) {
                PrmRow row;
                row.byte = format("%d", static_cast<int>(running));
                row.description = format("Parameter Data Byte %d", static_cast<int>(running + 1));
                row.value = format("0x%2.2X", blocks[b][1 + i]);
                row.target = {b, i, RawByteDef(running)};
                rows.push_back(std::move(row));
            }
        }
        break;
    }
    case PrmView::Common:
        for (const GsdPrmRef& ref : gsd.commonRefs)
            rows.push_back(definedRow(gsd, ref, blocks[0], 0));
        break;
    case PrmView::Module: {
        // Module k edits block k+1, and its entry's marker is used as its index into the file's
        // modules. An index out of range gives no rows.
        if (module >= selection.modules.size() || module + 1 >= blocks.size())
            break;
        const std::size_t index = selection.modules[module].marker();
        if (index >= gsd.modules.size())
            break;
        for (const GsdPrmRef& ref : gsd.refs(gsd.modules[index]))
            rows.push_back(definedRow(gsd, ref, blocks[module + 1], module + 1));
        break;
    }
    }
    return rows;
}

std::size_t PrmWidth(std::uint8_t type)
{
    switch (type) {
    case GsdType::Unsigned8:
    case GsdType::Signed8:
    case GsdType::Bit:
    case GsdType::BitArea: return 1;
    case GsdType::Unsigned16:
    case GsdType::Signed16: return 2;
    case GsdType::Unsigned32:
    case GsdType::Signed32: return 4;
    default: return 0;
    }
}

bool PrmSigned(std::uint8_t type)
{
    return type == GsdType::Signed8 || type == GsdType::Signed16 || type == GsdType::Signed32;
}

bool PrmBitType(std::uint8_t type) { return type == GsdType::Bit || type == GsdType::BitArea; }

std::optional<std::int32_t> PrmEditorValue(const ParameterBlock& block, std::size_t offset, const GsdPrmDef& def)
{
    // Example: bytes 0x01 0x2C give 300.
    const std::size_t width = PrmWidth(def.type);
    if (!fitsBlock(offset, width))
        return std::nullopt;
    // Most significant byte first, as the device reads it.
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < width; ++i)
        v = (v << 8) | block[1 + offset + i];
    // Example: Signed8 byte 0xF6 has sign bit 0x80 set, so v becomes 0xFFFFFFF6, which is -10. A
    // 4-byte value already fills all 32 bits.
    if (PrmSigned(def.type) && width < 4) {
        const std::uint32_t sign = 1u << (8 * width - 1);
        if ((v & sign) != 0)
            v |= ~((sign << 1) - 1);
    }
    return static_cast<std::int32_t>(v);
}

std::optional<std::int32_t> ReadPrmValue(const ParameterBlock& block, std::size_t offset, const GsdPrmDef& def)
{
    const auto v = PrmEditorValue(block, offset, def);
    // The editor value of a bit type is the whole byte; the row shows only the definition's bits,
    // shifted down.
    if (v && PrmBitType(def.type))
        return extractBits(static_cast<std::uint8_t>(*v), def);
    return v;
}

std::string FormatPrmValue(const GsdDescription& gsd, const ParameterBlock& block, std::size_t offset,
                           const GsdPrmDef& def)
{
    const auto v = ReadPrmValue(block, offset, def);
    if (!v)
        return {};
    // Here -1 means no text list. With a list that has no entry for the value, the cell stays
    // empty rather than showing the number.
    if (def.textRef != -1) {
        const auto it = std::find_if(gsd.texts.begin(), gsd.texts.end(), [&](const GsdPrmTextEntry& t) {
            return t.list == def.textRef && t.value == *v;
        });
        return it == gsd.texts.end() ? std::string{} : it->text;
    }
    // Unsigned types use %u, so 32-bit values above 0x7FFFFFFF show as positive.
    return PrmSigned(def.type) ? format("%d", *v) : format("%u", static_cast<std::uint32_t>(*v));
}

void WritePrmValue(ParameterBlock& block, std::size_t offset, const GsdPrmDef& def, std::int32_t value)
{
    const std::size_t width = PrmWidth(def.type);
    if (!fitsBlock(offset, width))
        return;
    auto v = static_cast<std::uint32_t>(value);
    // Writes from the last byte backwards, dropping bits beyond the width. Example: 300 in width 2
    // gives 0x01 0x2C. The length byte is left as it is.
    for (std::size_t i = width; i-- > 0; v >>= 8)
        block[1 + offset + i] = static_cast<std::uint8_t>(v);
}

bool UsesTextList(const GsdDescription& gsd, const GsdPrmDef& def)
{
    // True only when at least one text entry belongs to the definition's list.
    return def.textRef != -1 && std::any_of(gsd.texts.begin(), gsd.texts.end(),
                                            [&](const GsdPrmTextEntry& t) { return t.list == def.textRef; });
}

// ----------------------------------------------------------- numeric editor

std::string_view PrmTypeName(std::uint8_t type)
{
    switch (type) {
    case GsdType::Unsigned8: return "Unsigned8";
    case GsdType::Signed8: return "Signed8";
    case GsdType::Unsigned16: return "Unsigned16";
    case GsdType::Signed16: return "Signed16";
    case GsdType::Unsigned32: return "Unsigned32";
    case GsdType::Signed32: return "Signed32";
    case GsdType::Bit: return "Bit";
    case GsdType::BitArea: return "Bit Area";
    default: return {};
    }
}

std::optional<std::int64_t> ParsePrmNumber(std::string_view text, bool hex, bool isSigned)
{
    std::uint64_t v = 0;
    bool negative = false;
    // Example: "0x1Fh" is stripped to "1F", which gives 31. "0x" alone ends up empty and is
    // refused.
    if (hex) {
        if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
            text.remove_prefix(2);
        if (!text.empty() && (text.back() == 'h' || text.back() == 'H'))
            text.remove_suffix(1);
    } else if (!text.empty() && text[0] == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    const std::uint64_t base = hex ? 16 : 10;
    for (char ch : text) {
        std::uint64_t d = 0;
        if (ch >= '0' && ch <= '9')
            d = static_cast<std::uint64_t>(ch - '0');
        else if (hex && ch >= 'a' && ch <= 'f')
            d = static_cast<std::uint64_t>(ch - 'a' + 10);
        else if (hex && ch >= 'A' && ch <= 'F')
            d = static_cast<std::uint64_t>(ch - 'A' + 10);
        else
            return std::nullopt;
        v = v * base + d;
        // Checked after each digit, so v never exceeds 32 bits before the next multiplication.
        if (v > 0xFFFFFFFFull)
            return std::nullopt;
    }
    if (hex) // all 32 bits: a signed type reads 0xFFFFFFF6 as -10
        return isSigned ? std::int64_t{static_cast<std::int32_t>(static_cast<std::uint32_t>(v))}
                        : static_cast<std::int64_t>(v);
    // An unsigned decimal refuses any minus sign, even "-0".
    if (!isSigned)
        return negative ? std::nullopt : std::optional<std::int64_t>(static_cast<std::int64_t>(v));
    // A signed decimal must fit int32: "-2147483648" passes, "2147483648" fails.
    const std::int64_t s = negative ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
    if (s < std::numeric_limits<std::int32_t>::min() || s > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return s;
}

PrmValueEditor::PrmValueEditor(GsdPrmDef def, std::int32_t given) : def_(std::move(def)), given_(given) {}

namespace {

int hexDigits(std::uint8_t type)
{
    // Two hex digits per byte; an unknown type gets 2.
    const std::size_t w = PrmWidth(type);
    return w == 0 ? 2 : static_cast<int>(2 * w);
}

std::uint32_t widthMask(std::uint8_t type)
{
    switch (PrmWidth(type)) {
    case 2: return 0xFFFF;
    case 4: return 0xFFFFFFFF;
    default: return 0xFF;
    }
}

} // namespace

std::string PrmValueEditor::formatBound(std::int32_t v) const
{
    // Zero-padded to the width: Unsigned16 bound 5 gives "(0005) hex".
    if (hex_)
        return format("(%.*x) hex", hexDigits(def_.type), static_cast<std::uint32_t>(v));
    return PrmSigned(def_.type) ? format("(%d) dec", v) : format("(%u) dec", static_cast<std::uint32_t>(v));
}

std::string PrmValueEditor::minText() const { return formatBound(def_.minValue); }
std::string PrmValueEditor::maxText() const { return formatBound(def_.maxValue); }

std::string PrmValueEditor::formatValue(std::int64_t v) const
{
    const auto v32 = static_cast<std::int32_t>(v);
    if (hex_)
        return format("%.*x", hexDigits(def_.type), static_cast<std::uint32_t>(v32));
    return PrmSigned(def_.type) ? format("%d", v32) : format("%u", static_cast<std::uint32_t>(v32));
}

std::string PrmValueEditor::valueText() const
{
    const std::int32_t shown =
        PrmBitType(def_.type) ? extractBits(static_cast<std::uint8_t>(given_), def_) : given_;
    return formatValue(shown);
}

// Parses in the old mode and formats in the new one. Example: Unsigned8 "1A" in hex shows "26" in
// decimal. When the text does not parse, hex_ stays unchanged.
std::string PrmValueEditor::toggleMode(std::string_view text)
{
    const auto v = ParsePrmNumber(text, hex_, PrmSigned(def_.type));
    if (!v)
        return "???";
    hex_ = !hex_;
    return formatValue(*v);
}

PrmValueEditor::Result PrmValueEditor::accept(std::string_view text) const
{
    Result r;
    const bool isSigned = PrmSigned(def_.type);
    const auto v = ParsePrmNumber(text, hex_, isSigned);
    if (!v) {
        r.refusal = RuleMessage{"Invalid Value", "Error"};
        return r;
    }
    // For unsigned types both bounds are compared as 32-bit unsigned values, so a bound held as a
    // negative int32 acts as a large unsigned one.
    const bool outside = isSigned ? (*v < def_.minValue || *v > def_.maxValue)
                                  : (static_cast<std::uint32_t>(*v) < static_cast<std::uint32_t>(def_.minValue) ||
                                     static_cast<std::uint32_t>(*v) > static_cast<std::uint32_t>(def_.maxValue));
    if (outside) {
        const char* fmt = hex_       ? "Value must be between %x and %x"
                          : isSigned ? "Value must be between %d and %d"
                                     : "Value must be between %u and %u";
        r.refusal = RuleMessage{format(fmt, def_.minValue, def_.maxValue), "Error"};
        return r;
    }
    // Cut to the type's width. Example: Signed8 -10 gives 0xF6, returned as 246. Bit types splice
    // the value into the given byte.
    const auto cut = static_cast<std::int32_t>(static_cast<std::uint32_t>(*v) & widthMask(def_.type));
    r.value = PrmBitType(def_.type) ? replaceBits(given_, def_, cut) : cut;
    return r;
}

// ------------------------------------------------------------- text list

PrmTextChoice PrmTextList(const GsdDescription& gsd, const GsdPrmDef& def, std::int32_t given)
{
    PrmTextChoice c;
    // Entries keep the file order of the definition's list.
    for (std::size_t i = 0; i < gsd.texts.size(); ++i)
        if (gsd.texts[i].list == def.textRef)
            c.entries.push_back(i);
    const std::int32_t current = PrmBitType(def.type) ? extractBits(static_cast<std::uint8_t>(given), def) : given;
    auto find = [&](std::int32_t value) -> std::optional<std::size_t> {
        for (std::size_t k = 0; k < c.entries.size(); ++k)
            if (gsd.texts[c.entries[k]].value == value)
                return k;
        return std::nullopt;
    };
    // Selects the current value's entry, else the default value's entry, else 0; an empty list
    // also gives 0.
    c.selected = find(current).value_or(find(def.defaultValue).value_or(0));
    return c;
}

std::int32_t PrmTextResult(const GsdPrmDef& def, std::int32_t entryValue, std::int32_t given)
{
    // For the bit types the entry's value replaces only the definition's bits of the given byte.
    return PrmBitType(def.type) ? replaceBits(given, def, entryValue) : entryValue;
}

} // namespace sv
