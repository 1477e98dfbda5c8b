/*
 * Rebuilds the transfer entries of cfg.dataMap from the DeviceList of one port pair.
 * DeriveStandardDataMap checks the pair state, grows the block to its full room and runs one fresh
 * Deriver. The Deriver walks devices, then modules and passes in the order each device's mapping
 * order and mode pick, then items. Each item that passes the unit, direction and protocol filters
 * writes one entry into the next slot. Two running offsets, one per direction, place consecutive
 * runs on the other port, in bytes for area protocols and in registers or elements otherwise. At
 * the end the entry count is stored, and each message is shown at most once.
 */
#include "standard_derivation.h"

#include <algorithm>

#include "data_ref.h"

namespace sv {

namespace {

// Each row is the pass sequence of one mapping order 0..7; device() skips a device whose order is
// 8 or more.
constexpr std::array<std::array<MapPass, 4>, 8> PassOrders{{
    {MapPass::SW, MapPass::SB, MapPass::DW, MapPass::DB},
    {MapPass::SB, MapPass::SW, MapPass::DB, MapPass::DW},
    {MapPass::DW, MapPass::DB, MapPass::SW, MapPass::SB},
    {MapPass::DB, MapPass::DW, MapPass::SB, MapPass::SW},
    {MapPass::SW, MapPass::DW, MapPass::SB, MapPass::DB},
    {MapPass::SB, MapPass::DB, MapPass::SW, MapPass::DW},
    {MapPass::DW, MapPass::SW, MapPass::DB, MapPass::SB},
    {MapPass::DB, MapPass::SB, MapPass::DW, MapPass::SW},
}};

// Only these four units map; item() drops any other unit value, so a damaged unit byte makes no
// entry.
bool isKnownUnit(ItemUnit u)
{
    return u == ItemUnit::Bits || u == ItemUnit::Bytes || u == ItemUnit::Words || u == ItemUnit::DoubleWords;
}

// Item count that a (cut) byte length holds.
std::uint32_t countFromLength(ItemUnit unit, std::uint32_t len)
{
    // Counts round up: a cut run of 5 bytes holds 3 words or 2 double words, and 5 bytes of bits
    // hold 40 bits.
    switch (unit) {
    case ItemUnit::Bits: return len * 8;
    case ItemUnit::Bytes: return len;
    case ItemUnit::Words: return (len + 1) / 2;
    case ItemUnit::DoubleWords: return (len + 3) / 4;
    }
    return 0;
}

std::uint16_t u16(std::uint32_t v) { return static_cast<std::uint16_t>(v); }

// One Deriver holds the state of a single derivation: the next entry slot n_, the two running
// offsets and the result. DeriveStandardDataMap builds a new one for every call.
class Deriver {
public:
    Deriver(StandardConfig& cfg, const DataMapState& st, Prompter* prompter)
        : cfg_(cfg), prompter_(prompter), pairMode_(st.pairMode), modulePort_(st.moduleSide),
          otherPort_(st.otherSide)
    {
        // The other port's protocol code and mapping setup are read once; every entry of this
        // derivation points into that port.
        const auto& other = cfg_.ports[static_cast<std::size_t>(otherPort_)];
        otherCode_ = le16(other, PortBlockOff::Protocol);
        setup_ = CBytes(other).subspan(PortBlockOff::Mapping, PortBlockOff::MappingSize);
    }

    DerivationResult run()
    {
        const std::size_t devices = std::min(cfg_.deviceList.devices.size(), MaxDevices);
        // Devices past MaxDevices are ignored, and the walk stops once the entry limit is reached.
        for (std::size_t d = 0; d < devices && !result_.entryLimit; ++d)
            device(cfg_.deviceList.devices[d]);

        result_.entries = u16(n_);
        Bytes dm(cfg_.dataMap);
        putLe16(dm, DataMapOff::EntryCount, result_.entries);
        // Entries of an earlier, longer map must not linger behind the count.
        std::fill(cfg_.dataMap.begin() + static_cast<std::ptrdiff_t>(entryAt(n_)), cfg_.dataMap.end(), 0);
        return result_;
    }

private:
    static std::size_t entryAt(std::uint32_t i) { return DataMapOff::Entries + EntryOff::Size * i; }

    void device(const MapDevice& dev)
    {
        if (dev.mappingOrder() >= PassOrders.size())
            return;
        const auto& passes = PassOrders[dev.mappingOrder()];
        const std::size_t modules = std::min(dev.modules.size(), MaxModules);
        // Mode 0 runs each pass over all modules before the next pass; mode 1 runs all four passes
        // on one module before the next module; any other mode maps nothing for the device.
        if (dev.mappingMode() == 0) {
            for (MapPass p : passes)
                for (std::size_t m = 0; m < modules; ++m)
                    module(dev, dev.modules[m], p);
        } else if (dev.mappingMode() == 1) {
            for (std::size_t m = 0; m < modules; ++m)
                for (MapPass p : passes)
                    module(dev, dev.modules[m], p);
        }
    }

    void module(const MapDevice& dev, const MapModule& m, MapPass p)
    {
        // Items past MaxItems are ignored, and the loop stops once the entry limit is reached.
        const std::size_t items = std::min<std::size_t>(m.itemCount(), MaxItems);
        for (std::size_t i = 0; i < items && !result_.entryLimit; ++i)
            item(dev, m.item(i), p);
    }

    // Whether the module side of a device with protocol `code` maps this kind of item.
    static bool moduleSideMaps(std::uint16_t code, bool bits)
    {
        // Modbus and DF1 devices map both bits and non-bits; Profibus Proxy and area protocols map
        // only non-bit items, so their bit items make no entry.
        if (isModbusProtocol(code) || code == ProductCode::Df1)
            return true;
        return !bits && (code == ProductCode::ProfibusProxy || isAreaProtocol(code));
    }

    bool otherSideMaps() const
    {
        return isModbusProtocol(otherCode_) || otherCode_ == ProductCode::Df1 || isAreaProtocol(otherCode_);
    }

    std::uint32_t capacity(bool otherIsDest) const
    {
        // Room in bytes: a fixed 448 for a DeviceNet Slave. Otherwise it is twice the descriptor's
        // input words when the other side receives, and twice its output words when it sends.
        if (otherCode_ == ProductCode::DeviceNetSlave)
            return DeviceNetSlaveRoom;
        const auto& desc = cfg_.descriptors[static_cast<std::size_t>(otherPort_)];
        return 2u * (otherIsDest ? desc[DescriptorOff::InputWords] : desc[DescriptorOff::OutputWords]);
    }

    void tellProfibusFull()
    {
        // Only a Profibus Slave on the other side is reported, and only the first time, so several
        // cut items give one message.
        if (otherCode_ != ProductCode::ProfibusSlave || result_.profibusCut)
            return;
        result_.profibusCut = true;
        if (prompter_ != nullptr)
            prompter_->message(ProfibusCapacityText, InformationCaption, Icon::Information);
    }

    void item(const MapDevice& dev, const MapItem it, MapPass p)
    {
        // S passes make the module side the source, and B passes take only bit items; an item
        // whose unit disagrees with the pass is skipped here.
        const bool moduleIsSource = p == MapPass::SW || p == MapPass::SB;
        const bool bitPass = p == MapPass::SB || p == MapPass::DB;
        const ItemUnit unit = it.unit();
        if (!isKnownUnit(unit) || (unit == ItemUnit::Bits) != bitPass)
            return;
        // Master + slave: the module side's inputs leave through it. Two slaves: the
        // outputs of a generated slave module are what that slave's master wrote.
        const bool takesOutputs = pairMode_ == 1 ? !moduleIsSource : moduleIsSource;
        if (it.isOutput() != takesOutputs)
            return;
        if (!moduleSideMaps(dev.protocol(), bitPass) || !otherSideMaps())
            return;

        // len is what the entry carries. span adds the item's first offset, so the running offset
        // also steps over the skipped part. Example: 3 words with first offset 1 give len 6 and
        // span 8.
        std::uint32_t len = ItemByteLength(unit, it.count());
        std::uint32_t span = ItemByteLength(unit, std::uint32_t{it.count()} + it.firstOffset());
        if (len == 0)
            return;
        // r is the running offset for this direction: bytes into the area for area protocols,
        // registers or elements otherwise.
        std::uint32_t& r = offset_[moduleIsSource ? 0 : 1];
        const bool otherIsDest = moduleIsSource;
        // The entry states its length in 16 bits; a longer run (only from a damaged file) is cut.
        bool cut = len > 0xFFFF;
        if (cut)
            len = span = 0xFFFF;
        std::uint32_t room = 0;
        // Example: room 448, r 440 and an item of 10 words. 440 + 20 exceeds 448, so len and span
        // become 8, and the count written below becomes 4 words.
        if (isAreaProtocol(otherCode_)) {
            room = capacity(otherIsDest);
            if (r + len > room) {
                cut = true;
                len = room - r;
                span = len;
            }
            if (len == 0) {
                // The area is full: no entry, and the next item reuses the slot.
                tellProfibusFull();
                return;
            }
        }
        // On the limit no entry is written and the flag stops every loop, so the message appears
        // once. A full area has already returned before this point.
        if (n_ >= MaxTransferEntries) {
            result_.entryLimit = true;
            if (prompter_ != nullptr)
                prompter_->message(EntryLimitText, InformationCaption, Icon::Information);
            return;
        }
        if (cut)
            tellProfibusFull();

        // The slot is zeroed first, so bytes of an earlier map cannot survive in fields not
        // written below.
        Bytes e = Bytes(cfg_.dataMap).subspan(entryAt(n_), EntryOff::Size);
        std::fill(e.begin(), e.end(), 0);
        const std::uint16_t moduleCode = dev.protocol();
        // Source and destination swap with the direction: the module side's device is the source
        // in S passes, and the other port is the source in D passes.
        putLe16(e, EntryOff::SourceProtocol, moduleIsSource ? moduleCode : otherCode_);
        putLe16(e, EntryOff::DestProtocol, moduleIsSource ? otherCode_ : moduleCode);
        e[EntryOff::SourcePort] = static_cast<std::uint8_t>(moduleIsSource ? modulePort_ : otherPort_);
        e[EntryOff::DestPort] = static_cast<std::uint8_t>(moduleIsSource ? otherPort_ : modulePort_);
        putLe16(e, EntryOff::Length, u16(len));
        putLe16(e, EntryOff::Word0, 0);
        putLe16(e, EntryOff::Word10, 10);
        putLe16(e, EntryOff::ChangeOfState, it.changeOfState());
        putLe16(e, EntryOff::Word0011, 0x0011);
        Bytes moduleRef = e.subspan(moduleIsSource ? EntryOff::Source : EntryOff::Dest, DataRefSize);
        Bytes otherRef = e.subspan(moduleIsSource ? EntryOff::Dest : EntryOff::Source, DataRefSize);
        // A cut run states the item count its cut length holds, taken from countFromLength,
        // instead of the item's own count.
        const std::uint32_t count = cut ? countFromLength(unit, len) : it.count();
        writeDeviceRef(moduleRef, dev, it, moduleIsSource, count);
        writeOtherRef(otherRef, it, otherIsDest, len, r, room);
        ++n_;

        // Area offsets grow by span bytes but never past the room. Register and element offsets
        // grow by span halved and rounded up, so a span of 5 bytes advances 3.
        if (isAreaProtocol(otherCode_))
            r = std::min(r + span, room);
        else
            r += (span + 1) / 2; // registers and DF1 elements
    }

    // The other port's end: the place `r` bytes into its registers, DF1 file or area.
    void writeOtherRef(Bytes ref, const MapItem it, bool otherIsDest, std::uint32_t len, std::uint32_t r,
                       std::uint32_t room) const
    {
        const bool bits = it.unit() == ItemUnit::Bits;
        const std::uint8_t bitNumber = bits ? it.bitNumber() : 0;
        // Register, element and area word counts are the byte length halved and rounded up.
        const std::uint32_t words = (len + 1) / 2;
        if (isModbusProtocol(otherCode_)) {
            // The first register is the setup's input register base when the other side receives,
            // or its output register base when it sends, plus the running offset r.
            const std::uint16_t base =
                le16(setup_, otherIsDest ? MappingOff::InputRegister : MappingOff::OutputRegister);
            writeDataRef(ref, RegisterRef{.slaveId = setup_[MappingOff::SlaveId],
                                          .registerType = 4,
                                          .first = u16(base + r),
                                          .bitNumber = bitNumber,
                                          .count = u16(words)});
        } else if (otherCode_ == ProductCode::Df1) {
            const std::uint16_t base =
                le16(setup_, otherIsDest ? Df1MappingOff::InputElement : Df1MappingOff::OutputElement);
            const std::uint16_t setupWord = le16(setup_, MappingOff::BitData); // offset 9, as for Modbus
            // For bit items the device word is the setup word with the value 4 set when a bit
            // number is given; non-bit items write 0.
            writeDataRef(ref, Df1Ref{.slaveId = setup_[Df1MappingOff::SlaveId],
                                     .registerType = 0,
                                     .deviceWord = bits ? u16(setupWord | (bitNumber != 0 ? 4 : 0)) : std::uint16_t{0},
                                     .fileNumber = le16(setup_, otherIsDest ? Df1MappingOff::InputFile
                                                                            : Df1MappingOff::OutputFile),
                                     .firstElement = u16(base + r),
                                     .bitNumber = bitNumber,
                                     .count = u16(words)});
        } else { // Profibus Slave, DeviceNet Slave
            // Bits use flag 6 with a bit number and the word flag without one. Profibus Slave
            // non-bits use the word flag only for word items. DeviceNet Slave takes the word flag
            // from that port's word-mode setting.
            std::uint8_t flags = 0;
            if (bits)
                flags = bitNumber != 0 ? 6 : RefFlagWords;
            else if (otherCode_ == ProductCode::ProfibusSlave)
                flags = it.unit() == ItemUnit::Words ? RefFlagWords : 0;
            else
                flags = (cfg_.wordModeFlags[static_cast<std::size_t>(otherPort_)] & RefFlagWords) != 0 ? RefFlagWords
                                                                                                       : 0;
            // A word count never reaches past the area: a run cut at its end counts whole words only.
            const std::uint32_t wordsThatFit = (room - r) / 2;
            // Area 1 when the other side receives and 2 when it sends. The count is in words when
            // the word flag is set, otherwise in bytes.
            writeDataRef(ref, AreaRef{.area = std::uint8_t(otherIsDest ? 1 : 2),
                                      .flags = flags,
                                      .offset = u16(r),
                                      .bitGiven = bitNumber != 0,
                                      .count = u16((flags & RefFlagWords) != 0 ? std::min(words, wordsThatFit) : len)});
        }
    }

    StandardConfig& cfg_;
    Prompter* prompter_;
    int pairMode_;
    int modulePort_;
    int otherPort_;
    std::uint16_t otherCode_ = 0;
    CBytes setup_;
    // Entries written so far, which is also the slot of the next entry.
    std::uint32_t n_ = 0;
    std::uint32_t offset_[2] = {0, 0}; // [0] module side is the source, [1] it is the destination
    DerivationResult result_;
};

} // namespace

// The modulo keeps any order byte in range: order 9 gives the passes of order 1.
const std::array<MapPass, 4>& MapPassOrder(std::uint8_t order) { return PassOrders[order % PassOrders.size()]; }

DerivationResult DeriveStandardDataMap(StandardConfig& cfg, const DataMapState& state, Prompter* prompter)
{
    // Nothing is derived unless the pair mode is nonzero and the two sides are ports 0 and 1 in
    // either order. The empty result reports 0 entries and leaves the block untouched.
    if (state.pairMode == 0 || state.moduleSide < 0 || state.moduleSide > 1 || state.otherSide != 1 - state.moduleSide)
        return {};
    // A short block is grown with zeros to full room, so every slot the Deriver may write exists.
    if (cfg.dataMap.size() < DataMapOff::Room)
        cfg.dataMap.resize(DataMapOff::Room, 0);
    return Deriver(cfg, state, prompter).run();
}

} // namespace sv
