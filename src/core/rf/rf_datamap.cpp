/*
 * Rebuilds an RF network's data map from the device lists held by its control nodes. Regenerator
 * walks each unit that has a device list and whose own protocol is Modbus, Profibus slave or
 * DeviceNet slave, and then each of that unit's devices. Items are taken pass by pass, in the
 * order MapPassOrder gives for the device's mapping order, and each is placed at the next free
 * offset of the control node's input or output space. item decides that offset and whether the
 * item is cut, and writeEntry fills the entry. The entry counter g_, the offsets and the one-shot
 * flags in result_ span the whole run, so Regenerate builds a fresh Regenerator each time.
 */
#include "rf/rf_datamap.h"

#include <algorithm>
#include <array>
#include <vector>

#include "datamap/data_ref.h"
#include "datamap/standard_derivation.h"
#include "profibus/identifiers.h"

namespace sv {

namespace {

// The control node's space of one direction: 448 bytes per DeviceNet slave area.
constexpr std::uint32_t DeviceNetArea = DeviceNetSlaveRoom;

std::uint16_t u16(std::uint32_t v) { return static_cast<std::uint16_t>(v); }

bool isDeviceProtocol(std::uint16_t d)
{
    // Only Modbus devices and Profibus proxies can be mapped; a device of any other protocol makes
    // no entries.
    return isModbusProtocol(d) || d == ProductCode::ProfibusProxy;
}

bool isControlProtocol(std::uint16_t c)
{
    return isModbusProtocol(c) || c == ProductCode::ProfibusSlave || c == ProductCode::DeviceNetSlave;
}

// The size class sits in bits 1..3 of the type byte (mask 0x0E) and is cast directly to ItemUnit
// below; only 0, 2, 4 and 6 are mapped.
bool isKnownSize(std::uint8_t s) { return s == 0 || s == 2 || s == 4 || s == 6; }

// Item count that a cut byte length holds, by size class.
std::uint32_t countFromLength(ItemUnit unit, std::uint32_t len)
{
    // Rounds up to whole items: a 5-byte cut holds 40 bits, 3 words or 2 double words.
    switch (unit) {
    case ItemUnit::Bits: return len * 8;
    case ItemUnit::Bytes: return len;
    case ItemUnit::Words: return (len + 1) >> 1;
    case ItemUnit::DoubleWords: return (len + 3) >> 2;
    }
    return 0;
}

class Regenerator {
public:
    Regenerator(RfNetwork& net, Prompter* prompter) : net_(net), prompter_(prompter) {}

    RfRegeneration run()
    {
        // Grows a short map to its fixed room so that every entry offset written below is in
        // range; a longer map keeps its length.
        if (net_.dataMap.size() < DataMapOff::Room)
            net_.dataMap.resize(DataMapOff::Room, 0);
        // Once the entry limit is hit, no further unit or device is walked, so the limit is
        // reported only once.
        for (std::size_t c = 0; c < MaxRfUnits && !result_.entryLimit; ++c) {
            const RfUnit& unit = net_.units[c];
            if (!unit.devices)
                continue;
            control_ = &unit;
            controlCode_ = unit.protocol();
            if (!isControlProtocol(controlCode_))
                continue; // its devices map nothing
            // Each control node starts both directions at offset 0 with 448 bytes of room. A
            // Profibus slave instead gets twice its configured word counts, so 10 input words give
            // 20 bytes.
            room_[0] = room_[1] = DeviceNetArea;
            if (controlCode_ == ProductCode::ProfibusSlave) {
                room_[0] = 2u * unit.descriptor[DescriptorOff::InputWords];
                room_[1] = 2u * unit.descriptor[DescriptorOff::OutputWords];
            }
            offset_[0] = offset_[1] = 0;
            const auto& devices = unit.devices->devices;
            // At most MaxDevices devices of a list are mapped; any beyond that are ignored.
            const std::size_t n = std::min(devices.size(), MaxDevices);
            for (std::size_t d = 0; d < n && !result_.entryLimit; ++d)
                device(devices[d]);
        }
        result_.entries = u16(g_);
        putLe16(net_.dataMap, DataMapOff::EntryCount, result_.entries);
        // This word holds the byte length of all entries together, not the size of one entry.
        putLe16(net_.dataMap, DataMapOff::EntrySize, u16(EntryOff::Size * g_));
        // Entries of an earlier, longer map must not linger behind the count.
        std::fill(net_.dataMap.begin() + static_cast<std::ptrdiff_t>(entryAt(g_)), net_.dataMap.end(), 0);
        return result_;
    }

private:
    static std::size_t entryAt(std::uint32_t i) { return DataMapOff::Entries + EntryOff::Size * i; }

    void device(const MapDevice& dev)
    {
        // Mapping orders above 7, and devices whose protocol cannot be mapped, make no entries.
        if (dev.mappingOrder() > 7 || !isDeviceProtocol(dev.protocol()))
            return;
        const auto& passes = MapPassOrder(dev.mappingOrder());
        const std::size_t modules = std::min(dev.modules.size(), MaxModules);
        // Mode 0 interleaves the modules, so each pass takes its items from every module before
        // the next pass starts. Mode 1 runs all passes over one module before moving to the next.
        // Any other mode maps nothing.
        if (dev.mappingMode() == 0) {
            // One walk sorts the items by the pass that takes them, in module and item order.
            for (auto& list : byPass_)
                list.clear();
            for (std::size_t m = 0; m < modules; ++m) {
                const MapModule& mod = dev.modules[m];
                const std::size_t items = std::min<std::size_t>(mod.itemCount(), MaxItems);
                for (std::size_t i = 0; i < items; ++i) {
                    const std::uint8_t type = mod.bytes[MapModuleOff::Items + i * MapItemOff::Size + MapItemOff::Type];
                    const std::uint8_t s = type & 0x0E;
                    if (isKnownSize(s))
                        byPass_[passOf(type)].push_back(static_cast<std::uint16_t>(m * MaxItems + i));
                }
            }
            for (MapPass p : passes) {
                // A Profibus proxy moves words only, so bit passes are skipped for it here and in
                // module.
                if (isBitPass(p) && dev.protocol() == ProductCode::ProfibusProxy)
                    continue;
                for (std::uint16_t at : byPass_[static_cast<std::size_t>(p)]) {
                    if (result_.entryLimit)
                        return;
                    item(dev, dev.modules[at / MaxItems].item(at % MaxItems), p);
                }
            }
        } else if (dev.mappingMode() == 1) {
            for (std::size_t m = 0; m < modules; ++m)
                for (MapPass p : passes)
                    module(dev, dev.modules[m], p);
        }
    }

    // The pass that takes an item: its direction and whether it holds bits.
    static std::size_t passOf(std::uint8_t type)
    {
        // Bit 0 of the type gives the direction: when set, the item goes to a destination pass (DB
        // or DW). Size class 0 means bits.
        const bool bits = (type & 0x0E) == 0;
        return static_cast<std::size_t>((type & 1) != 0 ? (bits ? MapPass::DB : MapPass::DW)
                                                        : (bits ? MapPass::SB : MapPass::SW));
    }
    static bool isBitPass(MapPass p) { return p == MapPass::SB || p == MapPass::DB; }

    void module(const MapDevice& dev, const MapModule& m, MapPass p)
    {
        if (isBitPass(p) && dev.protocol() == ProductCode::ProfibusProxy)
            return;
        const std::size_t items = std::min<std::size_t>(m.itemCount(), MaxItems);
        for (std::size_t i = 0; i < items && !result_.entryLimit; ++i) {
            const std::uint8_t type = m.bytes[MapModuleOff::Items + i * MapItemOff::Size + MapItemOff::Type];
            if (isKnownSize(type & 0x0E) && passOf(type) == static_cast<std::size_t>(p))
                item(dev, m.item(i), p);
        }
    }

    [[gnu::noinline]] void tellProfibusFull()
    {
        // Marks the cut and tells the prompter at most once per run, however many items overflow.
        if (result_.profibusCut)
            return;
        result_.profibusCut = true;
        if (prompter_ != nullptr)
            prompter_->message(ProfibusCapacityText, InformationCaption, Icon::Information);
    }

    void item(const MapDevice& dev, const MapItem it, MapPass p)
    {
        const bool input = p == MapPass::SW || p == MapPass::SB; // the device is the source
        const std::uint8_t s = it.type() & 0x0E;
        const std::uint16_t c = controlCode_;
        const ItemUnit unit = static_cast<ItemUnit>(s);
        const std::uint32_t n = it.count();
        std::uint32_t len = ItemByteLength(unit, n);
        // span also covers the items before the first offset. It decides how far the control
        // offset advances, while len is what the entry moves.
        std::uint32_t span = ItemByteLength(unit, n + it.firstOffset());
        std::uint32_t& offset = offset_[input ? 0 : 1];
        const std::uint32_t off = offset;

        // Where the item goes in the control node, and whether it is cut.
        const bool registers = isModbusProtocol(c);
        const bool profibus = c == ProductCode::ProfibusSlave;
        std::uint32_t next = 0;
        bool cut = false;
        if (registers) {
            // Modbus control nodes count registers, so the span's bytes round up to words: 3 bytes
            // advance the offset by 2.
            next = off + ((span + 1) >> 1); // no upper limit
        } else {
            const std::uint32_t room = room_[input ? 0 : 1];
            if (profibus && room == 0) {
                // No Profibus registers in this direction: nothing fits.
                if (len > 0)
                    tellProfibusFull();
                return;
            }
            // An item that overruns the room is cut to what is left, or to 0 when the offset is
            // already at or past the room. For example, off 440, len 16 and room 448 give len 8.
            if (off + len > room) {
                if (profibus)
                    tellProfibusFull();
                cut = true;
                len = span = room - std::min(off, room);
            }
            // The offset never passes the room, and a Profibus slave's stops one byte short of it.
            // For example, room 20, off 12 and span 8 give 19.
            next = std::min(off + span, profibus ? room - 1 : room);
        }
        // An unchanged offset makes no entry: the next item takes the same slot.
        if (next == off)
            return;
        // The limit is tested only for items that would make an entry; the flag then stops the
        // loops in device and run.
        if (g_ >= MaxTransferEntries) {
            result_.entryLimit = true;
            if (prompter_ != nullptr)
                prompter_->message(EntryLimitText, InformationCaption, Icon::Information);
            return;
        }
        // The offset advances and g_ grows only once the entry is certain to be written.
        offset = next;
        writeEntry(dev, it, p, unit, len, cut, off);
        ++g_;
    }

    // Entry g for an item placed at `off` of the control node's space, `len` bytes long.
    // Kept out of the item walk, which most items leave before it.
    [[gnu::noinline]] void writeEntry(const MapDevice& dev, const MapItem it, MapPass p, ItemUnit unit,
                                      std::uint32_t len, bool cut, std::uint32_t off)
    {
        const bool input = p == MapPass::SW || p == MapPass::SB;
        const bool bitPass = p == MapPass::SB || p == MapPass::DB;
        const std::uint8_t s = static_cast<std::uint8_t>(unit);
        const std::uint8_t b = it.bitNumber();
        const std::uint16_t d = dev.protocol();
        const std::uint16_t c = controlCode_;
        const std::uint8_t controlAddress = control_->summary[SummaryOff::Address];

        Bytes e = Bytes(net_.dataMap).subspan(entryAt(g_), EntryOff::Size);
        // The entry is cleared whole first, so any field not set below reads 0.
        std::fill(e.begin(), e.end(), 0);
        putLe16(e, EntryOff::Length, u16(len));
        putLe16(e, EntryOff::Word10, 10);
        putLe16(e, EntryOff::ChangeOfState, it.changeOfState());
        putLe16(e, EntryOff::Word0011, 0x0011);
        // In a source pass the device sends to the control node, otherwise the reverse; protocols
        // and ports swap to match.
        putLe16(e, EntryOff::SourceProtocol, input ? d : c);
        putLe16(e, EntryOff::DestProtocol, input ? c : d);
        e[EntryOff::SourcePort] = input ? dev.port() : controlAddress;
        e[EntryOff::DestPort] = input ? controlAddress : dev.port();
        // Direction also decides which of the source and destination slots holds the device's
        // reference and which holds the control node's.
        Bytes deviceRef = e.subspan(input ? EntryOff::Source : EntryOff::Dest, DataRefSize);
        Bytes controlRef = e.subspan(input ? EntryOff::Dest : EntryOff::Source, DataRefSize);

        // The device's count follows a cut length.
        const std::uint32_t count = cut ? countFromLength(unit, len) : it.count();
        // A proxy device is addressed as area 1 for input or 2 for output from offset 0, flagged
        // as words for size class 4. A word item cut to 5 bytes carries count 3.
        if (d == ProductCode::ProfibusProxy)
            writeDataRef(deviceRef, ProxyRef{.area = std::uint8_t(input ? 1 : 2),
                                             .flags = s == 4 ? RefFlagWords : std::uint8_t{0},
                                             .offset = 0,
                                             .count = u16(count)});
        else
            writeDeviceRef(deviceRef, dev, it, input, count);

        if (isModbusProtocol(c)) {
            const CBytes st(control_->station);
            const std::uint16_t first =
                le16(st, input ? StationOff::ControlInputRegister : StationOff::ControlOutputRegister);
            // Registers of type 4 start at the station's first input or output register plus the
            // running offset, counted in words: first 100 and offset 6 give register 106.
            writeDataRef(controlRef, RegisterRef{.slaveId = st[StationOff::ControlSlaveId],
                                                 .registerType = 4,
                                                 .first = u16(off + first),
                                                 .bitNumber = bitPass ? b : std::uint8_t{0},
                                                 .count = u16((len + 1) >> 1)});
            return;
        }
        // A slave area: DeviceNet 448 bytes, Profibus as configured.
        const bool profibus = c == ProductCode::ProfibusSlave;
        std::uint8_t flags = 0;
        // SW on DeviceNet copies the node's word-data option bit, and on Profibus it marks word
        // items. The bit passes use 2 or 6 by whether the bit number is non-zero, except Profibus
        // SB, which uses 0 or 4.
        if (p == MapPass::SW)
            flags = profibus ? (s == 4 ? RefFlagWords : 0) : (control_->optionWord() & NodeOptionWordData);
        else if (p == MapPass::DW)
            flags = profibus && s == 4 ? RefFlagWords : 0;
        else if (p == MapPass::SB)
            flags = b != 0 ? (profibus ? 4 : 6) : (profibus ? 0 : 2);
        else
            flags = b != 0 ? 6 : 2;
        // In SB a Profibus slave counts words only for word items, which no bit pass takes.
        const bool inWords = (flags & RefFlagWords) != 0 && !(profibus && p == MapPass::SB);
        // A cut length rounds down to words and a whole length rounds up: 7 bytes give 3 words
        // when cut and 4 otherwise.
        const std::uint32_t words = cut ? len >> 1 : (len + 1) >> 1;
        writeDataRef(controlRef, AreaRef{.area = std::uint8_t(input ? 1 : 2),
                                         .flags = flags,
                                         .offset = u16(off),
                                         .bitGiven = false,
                                         .count = u16(inWords ? words : len)});
        // For a bit item with a non-zero bit number, this overwrites the word at offset 4 of the
        // control reference: the bit number in SB, 2 in DB.
        if (bitPass && b != 0)
            putLe16(controlRef, 4, p == MapPass::SB ? b : 2);
    }

    RfNetwork& net_;
    Prompter* prompter_;
    // The control node being walked, set before any of its devices is mapped.
    const RfUnit* control_ = nullptr;
    std::uint16_t controlCode_ = 0;
    std::uint32_t room_[2] = {0, 0}; // bytes of a slave area control node: [0] input, [1] output
    std::array<std::vector<std::uint16_t>, 4> byPass_; // module * 4 + item, by MapPass
    // Entries written so far in this run, which is also the index of the next entry.
    std::uint32_t g_ = 0;
    std::uint32_t offset_[2] = {0, 0}; // [0] input offset, [1] output offset
    RfRegeneration result_;
};

} // namespace

RfRegeneration Regenerate(RfNetwork& network, Prompter* prompter) { return Regenerator(network, prompter).run(); }

std::optional<MapDevice> BuildProxyDevice(const RfUnit& proxy)
{
    // Reads at most the stored config count, bounded by the station bytes that follow the config
    // offset.
    const std::size_t n = std::min<std::size_t>(proxy.station[StationOff::ProxyConfigCount],
                                                 proxy.station.size() - StationOff::ProxyConfig);
    const auto words = ProxyWordsOf(std::span<const std::uint8_t>(proxy.station).subspan(StationOff::ProxyConfig, n));
    if (!words)
        return std::nullopt;
    MapModule m;
    m.setName("Profi Module");
    m.setMarker(le16(proxy.station, StationOff::ProxyModuleTag));
    std::uint8_t items = 0;
    // Makes one word item for each direction that has words, input first. With 0 input and 4
    // output words, the only item is an output item at index 0.
    for (const auto& [output, count] : {std::pair{false, words->input}, std::pair{true, words->output}}) {
        if (count == 0)
            continue;
        MapItem it = m.item(items++);
        it.setType(output, ItemUnit::Words);
        it.setCount(u16(count));
        it.setChangeOfState(1);
    }
    m.setItemCount(items);

    MapDevice dev;
    dev.setName(getText(proxy.summary, SummaryOff::Description, PortBlockOff::DescriptionWidth));
    dev.setPort(proxy.summary[SummaryOff::Address]);
    dev.setProtocol(le16(proxy.summary, SummaryOff::Protocol));
    dev.setSlaveId(proxy.station[StationOff::ProxyAddress]);
    dev.modules.push_back(m);
    return dev;
}

} // namespace sv
