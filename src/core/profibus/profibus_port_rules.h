#pragma once
// What the Profibus Slave and Profibus Proxy port dialogs decide without a
// widget: their copies, opening with the stored record or the defaults, the
// baud and size groups, the checks on Ok in their order with their texts, and
// collecting the controls into the copies. Both dialogs look the same in
// every project kind; what the caller hands them and takes back is below.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/device_list.h"
#include "model/port_dialog_rules.h"
#include "model/records.h"
#include "profibus/module_selection.h"

namespace sv {

class StandardConfig;

namespace ProfibusRange {
inline constexpr PortValueRange Address{2, 126, 3};
inline constexpr PortValueRange DiagSize{0, 62, 2};
} // namespace ProfibusRange

inline constexpr std::string_view ProfibusDialogCaption = "Profibus Configuration";

// ----------------------------------------------------------- Profibus Slave

// The 10-byte record, the first DataMappingSetup word, the word-mode flag word
// (bit 1: the port's data counts in words) and the descriptor (sizes in words).
struct ProfibusSlavePortData {
    std::array<std::uint8_t, PbSlaveOff::Size> record{};
    std::uint16_t setupWord = 0;
    std::uint16_t wordMode = 0;
    PortDescriptor descriptor{};
    bool operator==(const ProfibusSlavePortData&) const = default;
};

ProfibusSlavePortData OpenProfibusSlavePort(const ProfibusSlavePortData& given);

// BaudRateGroup, two columns: item 0 "AutoBaud", then 12000000 down to 9600.
inline constexpr std::array<std::string_view, 12> SlaveBaudItems{
    "AutoBaud", "12000000 ", "6000000", "3000000", "1500000", "500000",
    "187500",   "93750",     "45450",   "31250",   "19200",   "9600"};
int SlaveBaudItem(std::uint16_t mask);
std::uint16_t SlaveBaudMask(int item);

// The sizes of InputSizeBox and OutputSizeBox, in words, and their texts.
inline constexpr std::array<std::uint8_t, 6> SlaveSizeWords{0, 8, 16, 32, 64, 120};
inline constexpr std::array<std::string_view, 6> SlaveSizeTexts{"0 Words",  "8 Words",  "16 Words",
                                                                 "32 Words", "64 Words", "120 Words"};
// A stored size as one of the six (any other value shows 120).
std::uint8_t SlaveSizeShown(std::uint8_t words);
// What one size box offers while the other shows `otherWords`: 0 and the
// other's size, or all six when the other is 0.
std::vector<std::uint8_t> SlaveSizeChoices(std::uint8_t otherWords);
std::string_view SlaveSizeText(std::uint8_t words);

struct ProfibusSlaveView {
    int address = 2, diagSize = 0, baudItem = 0;
    std::uint8_t inputWords = 0, outputWords = 0; // as shown
    bool wordData = false;                        // the hidden "Default Data Size" group
};
ProfibusSlaveView ShowProfibusSlavePort(const ProfibusSlavePortData& data);

struct ProfibusSlaveInputs {
    std::int32_t address = 2, diagSize = 0;
    int baudItem = 0;
    std::uint8_t inputWords = 0, outputWords = 0;
    bool wordData = false;
};
PortDialogCheck ValidateProfibusSlave(const ProfibusSlaveInputs& in);
void CollectProfibusSlave(ProfibusSlavePortData& data, const ProfibusSlaveInputs& in);

// ----------------------------------------------------------- Profibus Proxy

// The 414-byte record, the two words as above, the descriptor (GSD file name
// and support mask) and the port's selection of GSD modules.
struct ProfibusProxyPortData {
    ProxyRecord record{};
    std::uint16_t setupWord = 0;
    std::uint16_t wordMode = 0;
    PortDescriptor descriptor{};
    MapDevice device;
    bool operator==(const ProfibusProxyPortData&) const = default;
};

ProfibusProxyPortData OpenProfibusProxyPort(const ProfibusProxyPortData& given);

// The rates the slave supports, fastest first; the item's id is its BaudCode.
struct ProxyBaudItem {
    int code = 0;
    std::string_view text;
    bool operator==(const ProxyBaudItem&) const = default;
};
std::vector<ProxyBaudItem> ProxyBaudItems(std::uint16_t supportMask);
// One column for fewer than 7 rates, else two; no group at all for mask 0.
int ProxyBaudColumns(std::size_t rates);

inline constexpr std::string_view NoProfibusDevice = "No Profibus Device Selected";
inline constexpr std::string_view ReadGsdFileText = "Read GSD File";
inline constexpr std::string_view EditGsdSettingsText = "Edit GSD settings";
// DeviceLabel: the selection's name or NoProfibusDevice.
std::string ProxyDeviceLabel(const MapDevice& device);
// GSDButton before any GSD window closed with OK: "Edit GSD settings" when
// the remembered file exists in the GSD folder, else "Read GSD File".
std::string_view ProxyGsdButtonText(const PortDescriptor& descriptor, const std::filesystem::path& gsdDir);

struct ProfibusProxyInputs {
    std::int32_t address = 2;
    std::optional<int> baudCode; // none when no rate is selected
};
PortDialogCheck ValidateProfibusProxy(const ProfibusProxyInputs& in);
void CollectProfibusProxy(ProfibusProxyPortData& data, const ProfibusProxyInputs& in);
// After the GSD window closed with OK.
void TakeGsdSelection(ProfibusProxyPortData& data, const ModuleSelection& selection);

// ------------------------------------------------------- the callers' sides

// Standard editor: the port's block, descriptor, word-mode flags and, for a
// proxy, a copy of the first device (or a new one from the record).
ProfibusSlavePortData StandardProfibusSlavePort(const StandardConfig& cfg, int port);
// Block, descriptor and word-mode flags; block offset 6 := record code; port flags := 1.
void TakeStandardProfibusSlavePort(StandardConfig& cfg, int port, const ProfibusSlavePortData& data);
ProfibusProxyPortData StandardProfibusProxyPort(const StandardConfig& cfg, int port);
// Port flags := 0; the selection replaces the first device when it has
// modules, else the first device is dropped.
void TakeStandardProfibusProxyPort(StandardConfig& cfg, int port, const ProfibusProxyPortData& data);

} // namespace sv
