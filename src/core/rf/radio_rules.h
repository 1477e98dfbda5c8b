#pragma once
// What the four radio dialogs decide without a widget: the record they start
// from (the stored one, or the defaults with the lowest free radio address),
// what each control shows, the checks on Ok in their fixed order with their
// texts, and reading the controls back into the 18-byte RadioRecord.

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/port_dialog_rules.h"
#include "rf/rf_network.h"

namespace sv {

using RadioRecord = std::array<std::uint8_t, RadioOff::Size>;
using RadioAddressMap = std::bitset<256>;

enum class RadioDialog { Wit2410Base, Wit2410Remote, Ac5124cBase, Ac5124cRemote };

// The dialog for a radio kind (1056, 1057) and role; none for any other kind.
std::optional<RadioDialog> radioDialogFor(std::uint16_t radioKind, bool base);
std::uint16_t radioDialogKind(RadioDialog dialog);
bool isBaseRadioDialog(RadioDialog dialog);

namespace RadioRange {
inline constexpr PortValueRange Address{1, 250, 3};
inline constexpr PortValueRange HopPattern{0, 63, 2};
inline constexpr PortValueRange RangeOptimization{0, 255, 3};
} // namespace RadioRange

// Shown when a new unit's dialog would start without any free address.
inline constexpr std::string_view NoFreeRadioAddress = "No free Radio Address is left in this network.";

RadioRecord radioRecordOf(const UnitHeaderBlock& header);
// The record into the header, and the header's radio kind word from it.
void putRadioRecord(UnitHeaderBlock& header, const RadioRecord& record);

// The lowest address 1..250 whose flag is clear; 0 when all are in use.
std::uint8_t lowestFreeRadioAddress(const RadioAddressMap& used);

// What a dialog works on: its copy of the record and of the address map.
struct RadioStart {
    RadioRecord record{};
    RadioAddressMap used;
    bool fromDefaults = false;
};
// The given record when its radio kind is the dialog's (its own address then
// cleared in the map), else the dialog's defaults with the lowest free address.
RadioStart OpenRadio(RadioDialog dialog, const RadioRecord& given, const RadioAddressMap& addressMap);
// Why the dialog does not open at all: it would start from defaults with no free address.
RuleCheck RadioOpenRefusal(RadioDialog dialog, const RadioRecord& given, const RadioAddressMap& addressMap);

// Items of the groups.
inline constexpr int PowerItem10mW = 0, PowerItem100mW = 1;
inline constexpr int HoppingItemGlobal = 0, HoppingItemPattern = 1;

struct RadioView {
    std::string caption, heading;
    bool hopPatternShown = false, bandShown = false, powerShown = false, rangeShown = false, hoppingShown = false;
    int address = 0, hopPattern = 0, rangeOptimization = 0;
    int bandItem = 0, powerItem = PowerItem100mW, hoppingItem = HoppingItemPattern;
};
RadioView ShowRadio(RadioDialog dialog, const RadioRecord& record);

// The values of the controls; those a dialog lacks are ignored.
struct RadioInputs {
    std::int32_t address = 0;
    std::int32_t hopPattern = 0;
    bool hopPatternEnabled = true;
    std::int32_t rangeOptimization = 0;
    int bandItem = 0, powerItem = PowerItem100mW, hoppingItem = HoppingItemPattern;
};
RuleCheck ValidateRadio(RadioDialog dialog, const RadioInputs& in, const RadioAddressMap& used);
void CollectRadio(RadioDialog dialog, RadioRecord& record, const RadioInputs& in);

} // namespace sv
