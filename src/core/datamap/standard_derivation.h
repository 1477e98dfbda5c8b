#pragma once
// The transfer entries of a standard bridge, derived from the DeviceList: every
// item of every module of every device makes one run between the device on the
// module side and a consecutive place on the other side (registers, DF1
// elements, or bytes of a Profibus Slave or DeviceNet Slave area).

#include <array>
#include <cstdint>
#include <string_view>

#include "common/prompter.h"
#include "model/standard_image.h"
#include "model/standard_rules.h"

namespace sv {

inline constexpr std::string_view InformationCaption = "Information";
inline constexpr std::string_view ProfibusCapacityText =
    "Data Mapping exceeds the number of available Profibus Registers. \n Additional Modules and/or Registers will "
    "be ignored.";
// The block has room for 960 entries; what does not fit is left out, once told.
inline constexpr std::string_view EntryLimitText =
    "Data Mapping exceeds the 960 entries of the Data Map.\nAdditional Modules and/or Registers will not be "
    "mapped.";

// Room of the other side's area, in bytes, for a DeviceNet Slave.
inline constexpr std::uint32_t DeviceNetSlaveRoom = 448;

// One pass over the items: S makes entries whose source is the module side,
// D entries whose destination is the module side; W takes bytes, words and
// 32-bit words, B takes bits.
enum class MapPass : std::uint8_t { SW, SB, DW, DB };
// The passes of a mapping order 0..7, in turn.
const std::array<MapPass, 4>& MapPassOrder(std::uint8_t order);

struct DerivationResult {
    std::uint16_t entries = 0;
    bool profibusCut = false; // a Profibus Slave's area was too small for the data
    bool entryLimit = false;  // more than 960 entries: the rest was left out
    bool operator==(const DerivationResult&) const = default;
};

// Rebuilds the entries of cfg.dataMap for the pair in `state` (nothing when its
// pair mode is 0). Tells the prompter, once each, that a Profibus Slave's area
// is full and that the block is full; a null prompter tells nobody. Entries past
// the new count are zeroed.
DerivationResult DeriveStandardDataMap(StandardConfig& cfg, const DataMapState& state, Prompter* prompter);

// Byte length of `count` units of an item (bits are packed eight to a byte).
// Inline: the data map generators call it for every item of every pass.
constexpr std::uint32_t ItemByteLength(ItemUnit unit, std::uint32_t count)
{
    switch (unit) {
    case ItemUnit::Bits: return (count + 7) / 8;
    case ItemUnit::Bytes: return count;
    case ItemUnit::Words: return 2 * count;
    case ItemUnit::DoubleWords: return 4 * count;
    }
    return 0;
}

} // namespace sv
