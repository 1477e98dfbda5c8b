#pragma once
// What the "Set up GSD File" window of a Profibus proxy port decides without a
// widget: the GSD file it reads, whether the port's current selection belongs
// to that file, the slave's limits, the modules the chooser offers, Add,
// Insert and Delete with their I/O addresses and running totals, the texts of
// the module list and the limits display, and the proxy record rebuilt from
// the selection and its parameter blocks.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/device_list.h"
#include "model/records.h"
#include "profibus/gsd_reader.h"
#include "profibus/identifiers.h"

namespace sv {

using ProxyRecord = std::array<std::uint8_t, ProxyOff::Size>;

// A length byte and up to 160 parameter bytes. Block 0 holds the common
// bytes, block k (1..64) those of the k-th selected module.
inline constexpr std::size_t ParameterBlockSize = 1 + ProxyOff::ParamRoom;
inline constexpr std::size_t ParameterBlockCount = 1 + GsdMaxModules;
using ParameterBlock = std::array<std::uint8_t, ParameterBlockSize>;
using ParameterBlocks = std::array<ParameterBlock, ParameterBlockCount>;

// Kinds of the MapItem of a GSD module (bit 0 the direction, bits 1..3 the unit).
namespace GsdItemKind {
inline constexpr std::uint8_t InputBytes = 2;
inline constexpr std::uint8_t OutputBytes = 3;
inline constexpr std::uint8_t InputWords = 4;
inline constexpr std::uint8_t OutputWords = 5;
} // namespace GsdItemKind

// ------------------------------------------------------------- the GSD file

inline constexpr std::string_view GsdFileFilter = "GSD Files|*.gsd|All GSD Files|*.gs*|All Files|*.*";
inline constexpr std::string_view GsdDefaultExtension = "gsd";
inline constexpr std::size_t GsdStoredNameMax = 47;

// The file name the descriptor remembers (empty: no GSD file chosen yet).
std::string StoredGsdName(const PortDescriptor& descriptor);
// The remembered file in the GSD folder when it exists there, else nullopt
// (then the open dialog asks). A stored name with a folder part (backslash,
// slash or colon) keeps only its file name.
std::optional<std::filesystem::path> RememberedGsdFile(const PortDescriptor& descriptor,
                                                        const std::filesystem::path& gsdDir);
// The name part of a chosen path goes into the descriptor when it has at most
// 47 characters; a longer name leaves the stored name empty.
void StoreGsdName(PortDescriptor& descriptor, const std::filesystem::path& chosen);

inline constexpr std::string_view IncompatibleFileQuestion =
    "The file is incompatible with the current selections.\nDo you want to clear the current settings and continue?";
inline constexpr std::string_view IncompatibleFileCaption = "File Error";
inline constexpr std::string_view DeleteModuleQuestion = "Are you sure you want to delete this entry?";
inline constexpr std::string_view DeleteModuleCaption = "Delete Entry?";

// ----------------------------------------------------------------- chooser

// What is left for one more module; the chooser offers only what fits.
struct SelectionLimits {
    std::uint8_t cfgRoom = 0;     // configuration bytes
    std::uint8_t prmRoom = 0;     // parameter bytes
    std::uint8_t moduleSlots = 0; // max modules minus count
    std::uint8_t inputRoom = 0;   // bytes
    std::uint8_t outputRoom = 0;
    std::uint16_t dataRoom = 0;   // input plus output bytes
    std::uint16_t gsdModules = 0; // modules in the file
    bool operator==(const SelectionLimits&) const = default;
};

// One row of the chooser ("Module", "Inputs", "Outputs", "In/Out", "Identifier").
struct ChooserRow {
    std::uint16_t gsdIndex = 0; // the module's index in the file
    std::string module, inputs, outputs, inOut, identifier;
    bool operator==(const ChooserRow&) const = default;
};

// The modules that decode and fit, in file order.
std::vector<ChooserRow> ChooserRows(const GsdDescription& gsd, const SelectionLimits& limits);
// "%d Byte(s)", ", %d Word(s)" as the chooser shows a size; empty for nothing.
std::string ChooserSizeText(std::uint32_t bytes, std::uint32_t words);
// The entry the chooser fills for the file's module `gsdIndex`: its name, its
// index, and its areas (output words, input words, output bytes, input bytes,
// each only when not empty) at address 0. nullopt when the module does not decode.
std::optional<MapModule> ChosenModule(const GsdDescription& gsd, std::uint16_t gsdIndex);

// ----------------------------------------------------------------- the window

// One row of the module list ("Module", "I.Size", "I. Addr", "O.Size", "O. Addr").
struct ModuleListRow {
    std::string module, inputSize, inputAddress, outputSize, outputAddress;
    bool operator==(const ModuleListRow&) const = default;
};

// The slave's limits the window enforces (a compact station's come from its one module).
struct SlaveLimits {
    std::uint8_t maxInput = 0;
    std::uint8_t maxOutput = 0;
    std::uint16_t maxData = 0;
    std::uint8_t maxModules = 0;
    bool operator==(const SlaveLimits&) const = default;
};

struct SelectionTotals {
    std::uint32_t modules = 0;
    std::uint32_t input = 0;  // bytes; words count 2
    std::uint32_t output = 0;
    std::uint32_t inOut = 0;
    bool operator==(const SelectionTotals&) const = default;
};

// The labels of the limits display, each as shown ("244 Bytes", "1 Byte", "64").
struct LimitsView {
    std::string device, address;
    std::string maxInOut, maxInput, maxOutput, maxModules;
    std::string inOut, input, output, modules;
};

class ModuleSelection {
public:
    // After the file was read: working copies of the caller's records; the
    // file's ident number goes into the working record.
    ModuleSelection(GsdDescription gsd, const PortDescriptor& descriptor, const MapDevice& device,
                    const ProxyRecord& record);

    // Whether the caller's selection belongs to the file (always, without modules).
    bool compatible() const;
    // Yes to the incompatibility question: the working selection is emptied.
    void clearSelection();
    // Before the window is shown: the initial parameter blocks, and for a
    // compact station its limits and, with nothing selected, its one module.
    void start();

    const GsdDescription& gsd() const { return gsd_; }
    const SlaveLimits& limits() const { return limits_; }
    SelectionTotals totals() const;
    SelectionLimits selectionLimits() const;
    std::size_t count() const { return device_.modules.size(); }

    // The chooser's rows for the current selection.
    std::vector<ChooserRow> offered() const;
    // Add and Insert are enabled; Delete is enabled.
    bool canAdd() const;
    bool canDelete() const { return count() > 0; }
    // Add (append) and Insert (at `row`) of the file's module `gsdIndex` with
    // its default parameter bytes; false (nothing changed) when there is no
    // room or the chooser would not offer that module now.
    bool add(std::uint16_t gsdIndex);
    bool insert(std::size_t row, std::uint16_t gsdIndex);
    // Delete; false for a row that holds no module.
    bool remove(std::size_t row);

    std::vector<ModuleListRow> rows() const;
    LimitsView limitsView() const;

    // The parameter window edits a copy of these.
    const ParameterBlocks& blocks() const { return blocks_; }
    void setBlocks(const ParameterBlocks& blocks);

    // OK: the device name, the support mask and the parameter bytes go into
    // the working records, which then are the window's result.
    void finish();
    // The close question: the working records (as OK would give them) or the
    // parameter data differ from the caller's.
    bool changed() const;

    const PortDescriptor& descriptor() const { return descriptor_; }
    const MapDevice& device() const { return device_; }
    const ProxyRecord& record() const { return record_; }

private:
    bool hasRoom() const;
    bool fits(std::uint16_t gsdIndex) const;
    void place(std::size_t row, std::uint16_t gsdIndex);
    void assignAddresses();
    void rebuild();
    void finishCopies(PortDescriptor& descriptor, MapDevice& device, ProxyRecord& record) const;

    GsdDescription gsd_;
    PortDescriptor givenDescriptor_{}, descriptor_{};
    MapDevice givenDevice_, device_;
    ProxyRecord givenRecord_{}, record_{};
    ParameterBlocks blocks_{};
    ParameterBlocks startBlocks_{};
    SlaveLimits limits_;
};

// The module list of a selection (also what `svcfg gsd --select` prints).
std::vector<ModuleListRow> ModuleListRows(const MapDevice& device);
SelectionTotals TotalsOf(const MapDevice& device);

} // namespace sv
