/*
 * Holds the widget-free logic of the Profibus Slave and Profibus Proxy port dialogs. Each Open
 * function builds a working copy from the given port data, keeping a part only when it carries
 * that dialog's protocol code and otherwise filling defaults. Show turns a copy into control
 * values, Validate checks the inputs and returns the first refusal, and Collect writes the inputs
 * back into the copy. The Standard functions at the end move a port's record, setup word,
 * word-mode flags and descriptor between a StandardConfig and such a copy, so a caller runs
 * Standard…Port, Open, Show, Validate, Collect and finally TakeStandard…Port.
 */
#include "profibus/profibus_port_rules.h"

#include <algorithm>

#include "common/format.h"
#include "model/defaults.h"
#include "model/protocols.h"
#include "model/standard_image.h"

namespace sv {

namespace {


// Shared by both validators so the Slave and Proxy dialogs refuse a bad address with the same text
// and range.
PortDialogMessage addressRefusal()
{
    return {format("Profibus Address must be between %d and %d!", ProfibusRange::Address.min,
                   ProfibusRange::Address.max),
            "Information"};
}

// Clamps before narrowing so out-of-range values saturate instead of wrapping: 300 becomes 255 and
// -5 becomes 0.
std::uint8_t byteOf(std::int64_t v) { return static_cast<std::uint8_t>(std::clamp<std::int64_t>(v, 0, 0xFF)); }

// Zeroes the whole descriptor and stamps only the protocol code, so nothing from a descriptor of
// another protocol survives.
void freshDescriptor(PortDescriptor& d, std::uint16_t code)
{
    d.fill(0);
    putLe16(d, DescriptorOff::Protocol, code);
}

// Copies exactly N bytes starting at the record offset; the block must hold at least
// PortBlockOff::Record + N bytes.
template <std::size_t N>
void readRecord(std::array<std::uint8_t, N>& to, CBytes block)
{
    std::copy_n(block.begin() + PortBlockOff::Record, N, to.begin());
}

// Mirror of readRecord with the same size precondition on the block.
template <std::size_t N>
void writeRecord(Bytes block, const std::array<std::uint8_t, N>& from)
{
    std::copy(from.begin(), from.end(), block.begin() + PortBlockOff::Record);
}

} // namespace

// ----------------------------------------------------------- Profibus Slave

ProfibusSlavePortData OpenProfibusSlavePort(const ProfibusSlavePortData& given)
{
    ProfibusSlavePortData d;
    // The setup word and word mode are taken only together with a record stamped with the Slave
    // code; in the default branch they stay 0.
    if (le16(given.record, PbSlaveOff::Protocol) == ProductCode::ProfibusSlave) {
        d.record = given.record;
        d.setupWord = given.setupWord;
        d.wordMode = given.wordMode;
        // The descriptor is checked on its own, so a valid record paired with a foreign descriptor
        // keeps its parameters but gets a zeroed descriptor, which shows both sizes as 0.
        if (le16(given.descriptor, DescriptorOff::Protocol) == ProductCode::ProfibusSlave)
            d.descriptor = given.descriptor;
        else
            freshDescriptor(d.descriptor, ProductCode::ProfibusSlave);
    } else {
        defaultProfibusSlaveParams(d.record);
        freshDescriptor(d.descriptor, ProductCode::ProfibusSlave);
    }
    return d;
}

// The highest set bit among bits 0..10 decides, and the item is 11 - bit: bit 10 gives item 1
// (12000000), bit 0 gives item 11 (9600). Mask 0x0404 has bits 10 and 2 and gives item 1; a mask
// with none of these bits gives 0, AutoBaud.
int SlaveBaudItem(std::uint16_t mask)
{
    for (int bit = 10; bit >= 0; --bit)
        if ((mask & (1u << bit)) != 0)
            return 11 - bit;
    return 0;
}

// Inverse of SlaveBaudItem: item 1 gives 0x400, item 11 gives 0x001. Item 0 and any out-of-range
// item give mask 0, which reads back as AutoBaud.
std::uint16_t SlaveBaudMask(int item)
{
    if (item < 1 || item > 11)
        return 0;
    return static_cast<std::uint16_t>(1u << (10 - (item - 1)));
}

std::uint8_t SlaveSizeShown(std::uint8_t words)
{
    const auto it = std::find(SlaveSizeWords.begin(), SlaveSizeWords.end(), words);
    return it == SlaveSizeWords.end() ? SlaveSizeWords.back() : words;
}

std::vector<std::uint8_t> SlaveSizeChoices(std::uint8_t otherWords)
{
    if (otherWords == 0)
        return {SlaveSizeWords.begin(), SlaveSizeWords.end()};
    // The other size goes through SlaveSizeShown so this list matches what the other box displays;
    // a box next to a non-zero box can only show 0 or the same size.
    return {0, SlaveSizeShown(otherWords)};
}

std::string_view SlaveSizeText(std::uint8_t words)
{
    // SlaveSizeShown returns a member of SlaveSizeWords, so the search always hits and the index
    // is valid for SlaveSizeTexts: 64 gives index 4, "64 Words".
    const auto it = std::find(SlaveSizeWords.begin(), SlaveSizeWords.end(), SlaveSizeShown(words));
    return SlaveSizeTexts[static_cast<std::size_t>(it - SlaveSizeWords.begin())];
}

ProfibusSlaveView ShowProfibusSlavePort(const ProfibusSlavePortData& data)
{
    ProfibusSlaveView v;
    v.address = data.record[PbSlaveOff::Address];
    v.diagSize = le16(data.record, PbSlaveOff::DiagSize);
    v.baudItem = SlaveBaudItem(le16(data.record, PbSlaveOff::BaudMask));
    // The sizes come from the descriptor, not the record; a stored value that is not one of the
    // six is displayed as 120 words.
    v.inputWords = SlaveSizeShown(data.descriptor[DescriptorOff::InputWords]);
    v.outputWords = SlaveSizeShown(data.descriptor[DescriptorOff::OutputWords]);
    v.wordData = (data.wordMode & RefFlagWords) != 0;
    return v;
}

PortDialogCheck ValidateProfibusSlave(const ProfibusSlaveInputs& in)
{
    if (!ProfibusRange::Address.contains(in.address))
        return addressRefusal();
    if (!ProfibusRange::DiagSize.contains(in.diagSize))
        return PortDialogMessage{format("Diagnostic Data Size must be between %d and %d!", ProfibusRange::DiagSize.min,
                                        ProfibusRange::DiagSize.max),
                                 "Information"};
    // Reached only after both ranges passed.
    if (in.inputWords == 0 && in.outputWords == 0)
        return PortDialogMessage{"Input Size and Output Size can not both be zero!", "Information"};
    return std::nullopt;
}

// Expects a passed ValidateProfibusSlave but still clamps the address and diag size. An invalid
// baud item stores mask 0 (AutoBaud), and the word-mode word is replaced as a whole, so any bit
// other than RefFlagWords is cleared.
void CollectProfibusSlave(ProfibusSlavePortData& data, const ProfibusSlaveInputs& in)
{
    data.record[PbSlaveOff::Address] = byteOf(in.address);
    putLe16(data.record, PbSlaveOff::BaudMask, SlaveBaudMask(in.baudItem));
    putLe16(data.record, PbSlaveOff::DiagSize, static_cast<std::uint16_t>(std::clamp<std::int32_t>(in.diagSize, 0, 0xFFFF)));
    data.descriptor[DescriptorOff::InputWords] = in.inputWords;
    data.descriptor[DescriptorOff::OutputWords] = in.outputWords;
    data.wordMode = in.wordData ? RefFlagWords : 0;
}

// ----------------------------------------------------------- Profibus Proxy

ProfibusProxyPortData OpenProfibusProxyPort(const ProfibusProxyPortData& given)
{
    ProfibusProxyPortData d;
    // The device is copied even when the record is foreign; the else branch then only resets its
    // protocol and mapping fields.
    d.device = given.device;
    if (le16(given.record, ProxyOff::Protocol) == ProductCode::ProfibusProxy) {
        d.record = given.record;
        d.setupWord = given.setupWord;
        d.wordMode = given.wordMode;
    } else {
        // Here setupWord and wordMode stay 0.
        defaultProfibusProxyParams(d.record);
        d.device.setProtocol(ProductCode::ProfibusProxy);
        d.device.setMappingMode(0);
        d.device.setMappingOrder(0);
    }
    // Unlike the Slave side, the descriptor is judged independently of whether the record was
    // kept.
    if (le16(given.descriptor, DescriptorOff::Protocol) == ProductCode::ProfibusProxy)
        d.descriptor = given.descriptor;
    else
        freshDescriptor(d.descriptor, ProductCode::ProfibusProxy);
    return d;
}

std::vector<ProxyBaudItem> ProxyBaudItems(std::uint16_t supportMask)
{
    static constexpr std::array<std::string_view, 11> texts{"9600",   "19200",   "31250",   "45450",
                                                            "93750",  "187500",  "500000",  "1500000",
                                                            "3000000", "6000000", "12000000"};
    std::vector<ProxyBaudItem> items;
    // Bit n of the mask is baud code n, and texts is indexed by code (0 is "9600", 10 is
    // "12000000"). Counting down lists the fastest first: mask 0x0401 yields {10, "12000000"} then
    // {0, "9600"}. Bits above 10 are ignored.
    for (int code = 10; code >= 0; --code)
        if ((supportMask & (1u << code)) != 0)
            items.push_back({code, texts[static_cast<std::size_t>(code)]});
    return items;
}

int ProxyBaudColumns(std::size_t rates) { return rates < 7 ? 1 : 2; }

std::string ProxyDeviceLabel(const MapDevice& device)
{
    const std::string name = device.name();
    return name.empty() ? std::string(NoProfibusDevice) : name;
}

std::string_view ProxyGsdButtonText(const PortDescriptor& descriptor, const std::filesystem::path& gsdDir)
{
    return RememberedGsdFile(descriptor, gsdDir) ? EditGsdSettingsText : ReadGsdFileText;
}

PortDialogCheck ValidateProfibusProxy(const ProfibusProxyInputs& in)
{
    if (!ProfibusRange::Address.contains(in.address))
        return addressRefusal();
    // Only the address is checked; a missing baud rate is not refused here.
    return std::nullopt;
}

void CollectProfibusProxy(ProfibusProxyPortData& data, const ProfibusProxyInputs& in)
{
    const std::uint8_t address = byteOf(in.address);
    data.record[ProxyOff::Address] = address;
    // The stored code is overwritten only for a selected rate in 0..10, so with no selection any
    // earlier code, even one outside that range, stays.
    if (in.baudCode && *in.baudCode >= 0 && *in.baudCode <= 10)
        data.record[ProxyOff::BaudCode] = static_cast<std::uint8_t>(*in.baudCode);
    // The device's slave id follows the clamped address, so record and device agree.
    data.device.setSlaveId(address);
}

void TakeGsdSelection(ProfibusProxyPortData& data, const ModuleSelection& selection)
{
    // Replaces descriptor, device and record wholesale; setupWord and wordMode are left as they
    // were.
    data.descriptor = selection.descriptor();
    data.device = selection.device();
    data.record = selection.record();
}

// ------------------------------------------------------- the callers' sides

namespace {

// Any port other than 1 selects index 0, so 0, 2 and -1 all mean the first port.
std::size_t portIndex(int port) { return port == 1 ? 1 : 0; }

// What both Profibus ports keep in the port block, its flags and descriptor.
template <class Data>
Data readPortData(const StandardConfig& cfg, std::size_t p)
{
    Data d;
    readRecord(d.record, cfg.ports[p]);
    d.setupWord = le16(cfg.ports[p], PortBlockOff::Mapping);
    d.wordMode = cfg.wordModeFlags[p];
    d.descriptor = cfg.descriptors[p];
    return d;
}

template <class Data>
void writePortData(StandardConfig& cfg, std::size_t p, const Data& data, std::uint16_t protocol, std::uint16_t flags)
{
    auto& block = cfg.ports[p];
    writeRecord(block, data.record);
    putLe16(block, PortBlockOff::Mapping, data.setupWord);
    cfg.wordModeFlags[p] = data.wordMode;
    cfg.descriptors[p] = data.descriptor;
    putLe16(block, PortBlockOff::Protocol, protocol);
    putLe16(block, PortBlockOff::Flags, flags);
}

} // namespace

ProfibusSlavePortData StandardProfibusSlavePort(const StandardConfig& cfg, int port)
{
    return readPortData<ProfibusSlavePortData>(cfg, portIndex(port));
}

void TakeStandardProfibusSlavePort(StandardConfig& cfg, int port, const ProfibusSlavePortData& data)
{
    writePortData(cfg, portIndex(port), data, le16(data.record, PbSlaveOff::Protocol), 1);
}

ProfibusProxyPortData StandardProfibusProxyPort(const StandardConfig& cfg, int port)
{
    // The proxy's device is not in the port block: it is the first entry of the device list, or,
    // with an empty list, one built from the record with port 0 and the record's protocol and
    // address.
    auto d = readPortData<ProfibusProxyPortData>(cfg, portIndex(port));
    if (!cfg.deviceList.devices.empty()) {
        d.device = cfg.deviceList.devices.front();
    } else {
        d.device.setPort(0);
        d.device.setProtocol(le16(d.record, ProxyOff::Protocol));
        d.device.setSlaveId(d.record[ProxyOff::Address]);
    }
    return d;
}

void TakeStandardProfibusProxyPort(StandardConfig& cfg, int port, const ProfibusProxyPortData& data)
{
    writePortData(cfg, portIndex(port), data, le16(data.record, ProxyOff::Protocol), 0);
    auto& devices = cfg.deviceList.devices;
    // A selection without modules erases only the first device; any later devices stay in the
    // list.
    if (!data.device.modules.empty()) {
        if (devices.empty())
            devices.push_back(data.device);
        else
            devices.front() = data.device;
    } else if (!devices.empty()) {
        devices.erase(devices.begin());
    }
}

} // namespace sv
