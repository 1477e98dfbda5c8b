/*
 * Turns a GSD description into the proxy's module selection and keeps the proxy's port descriptor,
 * data map device and proxy record in step with it. ModuleSelection keeps the untouched inputs,
 * working copies of them, and one parameter block per slot: block 0 holds the common bytes and
 * block k+1 holds module k's bytes, each block storing its length in byte 0. Call start() first.
 * Each add, insert or remove then reassigns I/Q addresses and rebuilds the record's parameter and
 * configuration areas. finish() writes the name and baud mask, and changed() compares the result
 * with the inputs.
 */
#include "profibus/module_selection.h"

#include <algorithm>
#include <system_error>

#include "common/format.h"
#include "model/bytes.h"

namespace sv {

namespace {

// Module and device names are cut to this many characters by first31, and comparisons in
// compatible() use the same cut.
constexpr std::size_t NameChars = MapModuleOff::NameWidth - 1; // 31

std::string first31(std::string_view s) { return std::string(s.substr(0, std::min(s.size(), NameChars))); }

// Clamps rooms into the field's range, so a negative room reads 0: -5 gives 0 and 300 gives 255.
std::uint8_t room8(std::int64_t v) { return static_cast<std::uint8_t>(std::clamp<std::int64_t>(v, 0, 0xFF)); }
std::uint16_t room16(std::int64_t v) { return static_cast<std::uint16_t>(std::clamp<std::int64_t>(v, 0, 0xFFFF)); }

// Gives "1 Byte", but "0 Bytes" and "2 Bytes".
std::string plural(std::uint32_t n, const char* unit)
{
    return format("%d %s%s", static_cast<int>(n), unit, n == 1 ? "" : "s");
}

std::string bytesText(std::uint32_t n) { return plural(n, "Byte"); }

// The name part of a stored or chosen name: after the last backslash, slash or colon.
std::string namePart(std::string_view s)
{
    // "C:\gsd\dev.gsd" gives "dev.gsd"; a name with no separator is kept whole.
    const std::size_t cut = s.find_last_of("\\/:");
    return std::string(cut == std::string_view::npos ? s : s.substr(cut + 1));
}

std::uint32_t itemBytes(const MapItem& it)
{
    // A word item counts two bytes per word.
    return static_cast<std::uint32_t>(it.count()) * (it.unit() == ItemUnit::Words ? 2u : 1u);
}

const GsdModuleDef* moduleDef(const GsdDescription& gsd, const MapModule& m)
{
    // The marker is the module's index in the GSD file, set by ChosenModule; a marker past the
    // file's modules (a selection made with another file) gives nullptr.
    const std::size_t index = m.marker();
    return index < gsd.modules.size() ? &gsd.modules[index] : nullptr;
}

ParameterBlock defaultBlock(const GsdDescription& gsd, const GsdModuleDef& def)
{
    // Byte 0 holds the length, the file's default parameter bytes follow, and anything over
    // ProxyOff::ParamRoom is cut off.
    ParameterBlock b{};
    const auto bytes = gsd.prmBytes(def);
    const std::size_t n = std::min(bytes.size(), ProxyOff::ParamRoom);
    b[0] = static_cast<std::uint8_t>(n);
    std::copy_n(bytes.begin(), n, b.begin() + 1);
    return b;
}

} // namespace

// ------------------------------------------------------------- the GSD file

std::string StoredGsdName(const PortDescriptor& descriptor)
{
    return getText(descriptor, DescriptorOff::GsdName, DescriptorOff::GsdNameWidth);
}

std::optional<std::filesystem::path> RememberedGsdFile(const PortDescriptor& descriptor,
                                                        const std::filesystem::path& gsdDir)
{
    // Only the name part of the stored name is looked up, and only inside gsdDir; the error_code
    // form keeps a filesystem failure from throwing, so it simply gives nullopt.
    const std::string name = namePart(StoredGsdName(descriptor));
    if (name.empty())
        return std::nullopt;
    std::filesystem::path path = gsdDir / name;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return std::nullopt;
    return path;
}

void StoreGsdName(PortDescriptor& descriptor, const std::filesystem::path& chosen)
{
    const std::string name = namePart(chosen.string());
    // The field is always zeroed first, so a name longer than GsdStoredNameMax leaves it empty
    // instead of cut.
    std::fill_n(descriptor.begin() + DescriptorOff::GsdName, DescriptorOff::GsdNameWidth, std::uint8_t{0});
    if (name.size() <= GsdStoredNameMax)
        putText(descriptor, DescriptorOff::GsdName, DescriptorOff::GsdNameWidth, name);
}

// ----------------------------------------------------------------- chooser

std::string ChooserSizeText(std::uint32_t bytes, std::uint32_t words)
{
    // (0,3) gives "3 Words", (2,0) gives "2 Bytes", (2,1) gives "2 Bytes, 1 Word", and (0,0) gives
    // "0 Bytes".
    if (bytes == 0 && words != 0)
        return plural(words, "Word");
    std::string s = plural(bytes, "Byte");
    if (words != 0)
        s += ", " + plural(words, "Word");
    return s;
}

std::vector<ChooserRow> ChooserRows(const GsdDescription& gsd, const SelectionLimits& limits)
{
    std::vector<ChooserRow> rows;
    // The index is kept below 0x10000 because a row stores it in 16 bits.
    for (std::size_t i = 0; i < gsd.modules.size() && i <= 0xFFFF; ++i) {
        const GsdModuleDef& def = gsd.modules[i];
        const auto cfg = gsd.cfgBytes(def);
        const auto c = DecodeIdentifiers(cfg);
        // A module that cannot be decoded, or that exceeds any of the five rooms left, is not
        // offered, so the chooser lists only modules that fit now.
        if (!c || c->outputSize() > limits.outputRoom || c->inputSize() > limits.inputRoom ||
            c->size() > limits.dataRoom || def.prmLen > limits.prmRoom || def.cfgLen > limits.cfgRoom)
            continue;
        ChooserRow row;
        row.gsdIndex = static_cast<std::uint16_t>(i);
        row.module = def.name;
        // A module with the same sizes both ways gets one shared column.
        if (c->inputBytes == c->outputBytes && c->inputWords == c->outputWords) {
            row.inOut = ChooserSizeText(c->inputBytes, c->inputWords);
        } else {
            row.inputs = ChooserSizeText(c->inputBytes, c->inputWords);
            row.outputs = ChooserSizeText(c->outputBytes, c->outputWords);
        }
        // At most the first five identifier bytes are shown, such as "0x31, 0x20".
        for (std::size_t k = 0; k < cfg.size() && k < 5; ++k)
            row.identifier += format(k == 0 ? "0x%2.2x" : ", 0x%2.2x", cfg[k]);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::optional<MapModule> ChosenModule(const GsdDescription& gsd, std::uint16_t gsdIndex)
{
    if (gsdIndex >= gsd.modules.size())
        return std::nullopt;
    const GsdModuleDef& def = gsd.modules[gsdIndex];
    const auto c = DecodeIdentifiers(gsd.cfgBytes(def));
    if (!c)
        return std::nullopt;
    MapModule m;
    m.setName(first31(def.name));
    m.setMarker(gsdIndex);
    // Up to four items are built in this order: output words, input words, output bytes, input
    // bytes. A zero count makes no item, so item numbers stay packed from 0.
    const std::pair<std::uint8_t, std::uint32_t> areas[] = {{GsdItemKind::OutputWords, c->outputWords},
                                                            {GsdItemKind::InputWords, c->inputWords},
                                                            {GsdItemKind::OutputBytes, c->outputBytes},
                                                            {GsdItemKind::InputBytes, c->inputBytes}};
    std::uint8_t n = 0;
    for (const auto& [kind, count] : areas) {
        if (count == 0)
            continue;
        MapItem it = m.item(n++);
        // Bit 0 of the kind goes to setType's first argument, and bits 1 to 3 become the unit.
        it.setType((kind & 1) != 0, static_cast<ItemUnit>(kind & 0x0E));
        it.setCount(static_cast<std::uint16_t>(std::min<std::uint32_t>(count, 0xFFFF)));
        it.setChangeOfState(1);
    }
    m.setItemCount(n);
    return m;
}

// ----------------------------------------------------------- module list

SelectionTotals TotalsOf(const MapDevice& device)
{
    SelectionTotals t;
    t.modules = static_cast<std::uint32_t>(device.modules.size());
    for (const MapModule& m : device.modules)
        for (std::size_t k = 0; k < std::min<std::size_t>(m.itemCount(), MaxItems); ++k) {
            const MapItem it = m.item(k);
            (it.isOutput() ? t.output : t.input) += itemBytes(it);
        }
    t.inOut = t.input + t.output;
    return t;
}

std::vector<ModuleListRow> ModuleListRows(const MapDevice& device)
{
    std::vector<ModuleListRow> rows;
    for (const MapModule& m : device.modules) {
        ModuleListRow row;
        row.module = m.name();
        // Per direction its byte area, else its word area.
        for (int output = 0; output < 2; ++output) {
            std::optional<MapItem> shown;
            for (std::size_t k = 0; k < std::min<std::size_t>(m.itemCount(), MaxItems); ++k) {
                const MapItem it = m.item(k);
                if (it.isOutput() != (output == 1))
                    continue;
                // The last byte item of the direction is shown; only when it has none is its first
                // item shown.
                if (!shown || it.unit() == ItemUnit::Bytes)
                    shown = it;
            }
            if (!shown)
                continue;
            const bool words = shown->unit() == ItemUnit::Words;
            std::string size = plural(shown->count(), words ? "Word" : "Byte");
            std::string address = format(output ? "Q%d" : "I%d", static_cast<int>(shown->first()));
            (output ? row.outputSize : row.inputSize) = std::move(size);
            (output ? row.outputAddress : row.inputAddress) = std::move(address);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// ----------------------------------------------------------------- the window

ModuleSelection::ModuleSelection(GsdDescription gsd, const PortDescriptor& descriptor, const MapDevice& device,
                                 const ProxyRecord& record)
    : gsd_(std::move(gsd)), givenDescriptor_(descriptor), descriptor_(descriptor), givenDevice_(device),
      device_(device), givenRecord_(record), record_(record)
{
    // Only the working record takes the file's ident, so compatible() can compare it with the
    // given record.
    if (gsd_.identNumber)
        putLe16(record_, ProxyOff::Ident, *gsd_.identNumber);
    limits_ = {gsd_.maxInputLen, gsd_.maxOutputLen, gsd_.maxDataLen, gsd_.maxModules};
    // A file of old selection may hold more than the proxy has slots for.
    if (device_.modules.size() > GsdMaxModules)
        device_.modules.resize(GsdMaxModules);
}

bool ModuleSelection::compatible() const
{
    // An empty earlier selection fits any file.
    if (givenDevice_.modules.empty())
        return true;
    // The idents differ only when the file gives an ident other than the recorded one.
    if (le16(givenRecord_, ProxyOff::Ident) != le16(record_, ProxyOff::Ident))
        return false;
    if (givenDevice_.name() != first31(gsd_.modelName))
        return false;
    // Every module's marker must point to a file module whose cut name matches, so a reordered or
    // edited file refuses the old selection.
    return std::all_of(givenDevice_.modules.begin(), givenDevice_.modules.end(), [&](const MapModule& m) {
        const GsdModuleDef* def = moduleDef(gsd_, m);
        return def != nullptr && first31(def->name) == m.name();
    });
}

// Blocks and record stay as they were until start() or the next place()/remove().
void ModuleSelection::clearSelection() { device_.modules.clear(); }

void ModuleSelection::start()
{
    blocks_ = {};
    // The common length is capped at the parameter room, so one module block can hold it.
    const std::size_t commonLen = std::min<std::size_t>(gsd_.commonPrmLen, ProxyOff::ParamRoom);
    blocks_[0][0] = static_cast<std::uint8_t>(commonLen);
    if (!device_.modules.empty()) {
        // The user's earlier values come back from the record, block after block.
        const auto params = std::span<const std::uint8_t>(record_).subspan(ProxyOff::Params, ProxyOff::ParamRoom);
        std::size_t at = 0;
        // Each block takes its length from the front of the remaining parameter bytes, clamped to
        // what is left. A module past the room, or one with no file entry, gets length 0, and at
        // never passes the room.
        auto take = [&](ParameterBlock& b, std::size_t len) {
            len = std::min(len, params.size() - at);
            b[0] = static_cast<std::uint8_t>(len);
            std::copy_n(params.begin() + static_cast<std::ptrdiff_t>(at), len, b.begin() + 1);
            at += len;
        };
        take(blocks_[0], commonLen);
        for (std::size_t k = 0; k < device_.modules.size(); ++k) {
            const GsdModuleDef* def = moduleDef(gsd_, device_.modules[k]);
            take(blocks_[k + 1], def != nullptr ? def->prmLen : 0);
        }
    } else {
        std::copy_n(gsd_.commonPrm.begin(), commonLen, blocks_[0].begin() + 1);
    }

    // A single-module, non-modular slave is limited to that module's own sizes and one slot. When
    // nothing is selected yet and the module fits the record, it is placed at once, which makes
    // changed() true.
    if (!gsd_.modularStation && gsd_.modules.size() == 1) {
        if (const auto c = DecodeIdentifiers(gsd_.cfgBytes(gsd_.modules[0]))) {
            limits_ = {room8(c->inputSize()), room8(c->outputSize()), room16(c->size()), 1};
            const GsdModuleDef& def = gsd_.modules[0];
            if (device_.modules.empty() && commonLen + def.prmLen <= ProxyOff::ParamRoom &&
                def.cfgLen <= ProxyOff::ConfigRoom)
                place(0, 0);
        }
    }
    // The snapshot is taken after any automatic placement, so changed() sees only later block
    // edits through this comparison.
    startBlocks_ = blocks_;
}

SelectionTotals ModuleSelection::totals() const { return TotalsOf(device_); }

SelectionLimits ModuleSelection::selectionLimits() const
{
    const SelectionTotals t = totals();
    std::int64_t cfg = ProxyOff::ConfigRoom;
    // Parameter room is what block 0 and every module block leave. Configuration room counts only
    // modules that have a file entry.
    std::int64_t prm = static_cast<std::int64_t>(ProxyOff::ParamRoom) - blocks_[0][0];
    for (std::size_t k = 0; k < device_.modules.size(); ++k) {
        if (const GsdModuleDef* def = moduleDef(gsd_, device_.modules[k]))
            cfg -= def->cfgLen;
        prm -= blocks_[k + 1][0];
    }
    SelectionLimits l;
    l.cfgRoom = room8(cfg);
    l.prmRoom = room8(prm);
    // Slots never exceed the proxy's 64, whatever the file's maximum.
    l.moduleSlots = room8(std::min<std::int64_t>(limits_.maxModules, GsdMaxModules) -
                          static_cast<std::int64_t>(device_.modules.size()));
    l.inputRoom = room8(static_cast<std::int64_t>(limits_.maxInput) - t.input);
    l.outputRoom = room8(static_cast<std::int64_t>(limits_.maxOutput) - t.output);
    l.dataRoom = room16(static_cast<std::int64_t>(limits_.maxData) - t.inOut);
    l.gsdModules = room16(static_cast<std::int64_t>(gsd_.modules.size()));
    return l;
}

std::vector<ChooserRow> ModuleSelection::offered() const { return ChooserRows(gsd_, selectionLimits()); }

bool ModuleSelection::hasRoom() const { return count() < GsdMaxModules && count() < limits_.maxModules; }

bool ModuleSelection::canAdd() const
{
    const SelectionTotals t = totals();
    // Adding stays possible while one direction still has room, because a module may use only the
    // other direction.
    return hasRoom() && !(t.input >= limits_.maxInput && t.output >= limits_.maxOutput) && t.inOut < limits_.maxData;
}

bool ModuleSelection::fits(std::uint16_t gsdIndex) const
{
    // The chooser rows are recomputed, so a module is accepted only if it would be offered right
    // now.
    const auto rows = offered();
    return std::any_of(rows.begin(), rows.end(), [&](const ChooserRow& r) { return r.gsdIndex == gsdIndex; });
}

bool ModuleSelection::add(std::uint16_t gsdIndex)
{
    if (!hasRoom() || !fits(gsdIndex))
        return false;
    place(count(), gsdIndex);
    return true;
}

bool ModuleSelection::insert(std::size_t row, std::uint16_t gsdIndex)
{
    // row must name an existing row; the new module goes before it, and appending uses add().
    if (row >= count() || !hasRoom() || !fits(gsdIndex))
        return false;
    place(row, gsdIndex);
    return true;
}

void ModuleSelection::place(std::size_t row, std::uint16_t gsdIndex)
{
    const auto module = ChosenModule(gsd_, gsdIndex);
    // Limits are not checked here: add() and insert() check them, and start() checks its own case.
    if (!module || count() >= GsdMaxModules)
        return;
    device_.modules.insert(device_.modules.begin() + static_cast<std::ptrdiff_t>(row), *module);
    // Blocks of the modules from `row` on move down by one.
    for (std::size_t k = count(); k > row + 1; --k)
        blocks_[k] = blocks_[k - 1];
    blocks_[row + 1] = defaultBlock(gsd_, gsd_.modules[gsdIndex]);
    assignAddresses();
    rebuild();
}

bool ModuleSelection::remove(std::size_t row)
{
    if (row >= count())
        return false;
    device_.modules.erase(device_.modules.begin() + static_cast<std::ptrdiff_t>(row));
    // With three modules and row 0 removed, count() is 2: blocks 1=2 and 2=3 move, and block 3 is
    // cleared.
    for (std::size_t k = row + 1; k <= count(); ++k)
        blocks_[k] = blocks_[k + 1];
    blocks_[count() + 1] = {};
    assignAddresses();
    rebuild();
    return true;
}

void ModuleSelection::assignAddresses()
{
    // Input and output addresses each run in bytes from 0 across all modules in order: a module of
    // 2 input words and 3 input bytes gets I0 and I4.
    std::uint32_t next[2] = {0, 0}; // input, output
    for (MapModule& m : device_.modules)
        for (std::size_t k = 0; k < std::min<std::size_t>(m.itemCount(), MaxItems); ++k) {
            MapItem it = m.item(k);
            const std::uint32_t size = itemBytes(it);
            // An item of zero size keeps its address and takes no room.
            if (size == 0)
                continue;
            std::uint32_t& at = next[it.isOutput() ? 1 : 0];
            it.setFirst(static_cast<std::uint16_t>(std::min<std::uint32_t>(at, 0xFFFF)));
            at += size;
        }
}

namespace {

// Parameter and configuration bytes of the record from blocks and selection;
// nothing is written past the record's room.
void rebuildRecord(ProxyRecord& record, const GsdDescription& gsd, const MapDevice& device,
                   const ParameterBlocks& blocks)
{
    auto params = std::span<std::uint8_t>(record).subspan(ProxyOff::Params, ProxyOff::ParamRoom);
    auto config = std::span<std::uint8_t>(record).subspan(ProxyOff::Config, ProxyOff::ConfigRoom);
    // Both areas are zeroed first, so a shorter selection leaves no old bytes behind.
    std::fill(params.begin(), params.end(), std::uint8_t{0});
    std::fill(config.begin(), config.end(), std::uint8_t{0});
    std::size_t p = 0, c = 0;
    auto append = [](std::span<std::uint8_t> to, std::size_t& at, std::span<const std::uint8_t> bytes) {
        // Bytes past the area's room are dropped, and at only grows by what was copied.
        const std::size_t n = std::min(bytes.size(), to.size() - at);
        std::copy_n(bytes.begin(), n, to.begin() + static_cast<std::ptrdiff_t>(at));
        at += n;
    };
    auto blockBytes = [](const ParameterBlock& b) {
        // The length in byte 0 is capped at the parameter room before the bytes are read.
        return std::span<const std::uint8_t>(b).subspan(1, std::min<std::size_t>(b[0], ProxyOff::ParamRoom));
    };
    append(params, p, blockBytes(blocks[0]));
    // A module without a file entry still gives its parameter block but adds no configuration
    // bytes.
    for (std::size_t k = 0; k < device.modules.size() && k + 1 < blocks.size(); ++k) {
        append(params, p, blockBytes(blocks[k + 1]));
        if (const GsdModuleDef* def = moduleDef(gsd, device.modules[k]))
            append(config, c, gsd.cfgBytes(*def));
    }
    // The lengths written are the counts actually copied, not the sum of the block and file
    // lengths.
    record[ProxyOff::ParamLength] = static_cast<std::uint8_t>(p);
    record[ProxyOff::ConfigLength] = static_cast<std::uint8_t>(c);
}

} // namespace

void ModuleSelection::rebuild() { rebuildRecord(record_, gsd_, device_, blocks_); }

std::vector<ModuleListRow> ModuleSelection::rows() const { return ModuleListRows(device_); }

LimitsView ModuleSelection::limitsView() const
{
    const SelectionTotals t = totals();
    LimitsView v;
    v.device = gsd_.modelName;
    // The address shown is the given record's, which this window never changes.
    v.address = format("%d", givenRecord_[ProxyOff::Address]);
    v.maxInOut = bytesText(limits_.maxData);
    v.maxInput = bytesText(limits_.maxInput);
    v.maxOutput = bytesText(limits_.maxOutput);
    v.maxModules = format("%d", limits_.maxModules);
    v.inOut = bytesText(t.inOut);
    v.input = bytesText(t.input);
    v.output = bytesText(t.output);
    v.modules = format("%d", static_cast<int>(t.modules));
    return v;
}

void ModuleSelection::setBlocks(const ParameterBlocks& blocks)
{
    // The parameter window edits values, never lengths.
    for (std::size_t k = 0; k < blocks_.size(); ++k)
        std::copy(blocks[k].begin() + 1, blocks[k].end(), blocks_[k].begin() + 1);
}

void ModuleSelection::finishCopies(PortDescriptor& descriptor, MapDevice& device, ProxyRecord& record) const
{
    // The device name is cleared and set to the cut model name only when modules are selected.
    std::fill_n(device.bytes.begin() + MapDeviceOff::Name, MapDeviceOff::NameWidth, std::uint8_t{0});
    if (!device.modules.empty())
        device.setName(first31(gsd_.modelName));
    putLe16(descriptor, DescriptorOff::BaudSupport, gsd_.baudMask);
    rebuildRecord(record, gsd_, device, blocks_);
}

void ModuleSelection::finish() { finishCopies(descriptor_, device_, record_); }

bool ModuleSelection::changed() const
{
    // finishCopies runs on copies, so the answer is the same whether or not finish() has run.
    // Comparing blocks also catches edits to bytes past a block's length, which the record does
    // not hold.
    PortDescriptor d = descriptor_;
    MapDevice m = device_;
    ProxyRecord r = record_;
    finishCopies(d, m, r);
    return d != givenDescriptor_ || m != givenDevice_ || r != givenRecord_ || blocks_ != startBlocks_;
}

} // namespace sv
