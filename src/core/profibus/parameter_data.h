#pragma once
// What the "Parameter Data" window and its editors decide without a widget:
// the rows of its three views, how a definition's value is read from and
// written into a parameter block, how it is shown, and the checks of the
// numeric editor and the choice of the text-list editor.
//
// Values wider than one byte are held most significant byte first, the
// Profibus byte order in which the GSD files give their default bytes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/routing_rules.h"
#include "profibus/gsd_reader.h"
#include "profibus/module_selection.h"

namespace sv {

enum class PrmView { Raw, Common, Module };

// "All Parameter Data in hex description", "Common Parameter Data", "Index Parameter Data".
std::string_view PrmViewTitle(PrmView view);

// What a double click on a row edits.
struct PrmTarget {
    std::size_t block = 0;       // 0 common, k the k-th selected module
    std::size_t offset = 0;      // inside the block's parameter bytes
    std::optional<GsdPrmDef> def; // none: the row has no definition and an edit changes nothing
};

struct PrmRow {
    std::string byte, description, value;
    PrmTarget target;
};

// The rows of a view; `module` (0-based, list order) for the Module view.
std::vector<PrmRow> PrmRows(const GsdDescription& gsd, const MapDevice& selection, const ParameterBlocks& blocks,
                            PrmView view, std::size_t module = 0);

// The definition the raw view edits a byte with: "Parameter Data Byte %d", UNSIGNED8, 0..255.
GsdPrmDef RawByteDef(std::size_t runningIndex);

// Bytes a type occupies (1 for the bit types); 0 for an unknown type.
std::size_t PrmWidth(std::uint8_t type);
bool PrmSigned(std::uint8_t type);
bool PrmBitType(std::uint8_t type);

// The value a row shows: the bit or bit area shifted down, or the number of
// its width (sign-extended for signed types). nullopt when it lies beyond the
// block's 160 bytes.
std::optional<std::int32_t> ReadPrmValue(const ParameterBlock& block, std::size_t offset, const GsdPrmDef& def);
// The row's value cell: the text of its text list, or "%u"/"%d".
std::string FormatPrmValue(const GsdDescription& gsd, const ParameterBlock& block, std::size_t offset,
                           const GsdPrmDef& def);

// What an editor is given: the value in the definition's width (for the bit
// types the whole byte). nullopt when it lies beyond the block.
std::optional<std::int32_t> PrmEditorValue(const ParameterBlock& block, std::size_t offset, const GsdPrmDef& def);
// An editor's result written back in the definition's width.
void WritePrmValue(ParameterBlock& block, std::size_t offset, const GsdPrmDef& def, std::int32_t value);

// Whether the text-list editor edits the definition: its list has an entry.
bool UsesTextList(const GsdDescription& gsd, const GsdPrmDef& def);

// ----------------------------------------------------------- numeric editor

// "Unsigned8" ... "Bit Area"; empty for a row without a type.
std::string_view PrmTypeName(std::uint8_t type);

// The numeric editor's state: the definition, the byte or value it was given,
// and the mode. It opens in hex mode.
class PrmValueEditor {
public:
    PrmValueEditor(GsdPrmDef def, std::int32_t given);

    const GsdPrmDef& def() const { return def_; }
    bool hexMode() const { return hex_; }
    std::string_view modeLabel() const { return hex_ ? "hex" : "dec"; }   // DecHexLbl
    std::string_view modeButton() const { return hex_ ? "Dec" : "Hex"; }  // HDButton
    std::string minText() const;  // "(%2.2x) hex", "(%u) dec", ...
    std::string maxText() const;
    // The value as first shown (the bit or bit area for bit types).
    std::string valueText() const;

    // HDButton: the text parsed in the current mode; valid switches the mode
    // and gives the value in the new mode, else "???" and the mode stays.
    std::string toggleMode(std::string_view text);

    // OK: nullopt and the value (for bit types the whole new byte), or the refusal.
    struct Result {
        std::optional<RuleMessage> refusal;
        std::int32_t value = 0;
    };
    Result accept(std::string_view text) const;

private:
    std::string formatValue(std::int64_t v) const;
    std::string formatBound(std::int32_t v) const;

    GsdPrmDef def_;
    std::int32_t given_;
    bool hex_ = true;
};

// Hex: hex digits of either case, optionally "0x"/"0X" before and one "h"/"H"
// at the end. Decimal: digits, optionally one leading "-". As a 32-bit number,
// signed or unsigned; nullopt when it does not parse or does not fit.
std::optional<std::int64_t> ParsePrmNumber(std::string_view text, bool hex, bool isSigned);

// ------------------------------------------------------------- text list

struct PrmTextChoice {
    std::vector<std::size_t> entries; // indexes into gsd.texts, in file order
    std::size_t selected = 0;          // into `entries`
};
// The list of the definition's texts and the entry the current value selects
// (for bit types `given` is the whole byte).
PrmTextChoice PrmTextList(const GsdDescription& gsd, const GsdPrmDef& def, std::int32_t given);
// What OK with the entry returns (for bit types the whole new byte).
std::int32_t PrmTextResult(const GsdPrmDef& def, std::int32_t entryValue, std::int32_t given);

} // namespace sv
