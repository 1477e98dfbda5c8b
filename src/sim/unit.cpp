/*
 * Simulates a gateway on its configuration line: bytes go in through Unit::receive, which hands
 * them to the receiver for the current mode, and reply bytes come back out. In application mode a
 * FrameParser yields whole frames for handleFrame, which logs the request, applies configured
 * faults and otherwise runs execute and its per-command handlers over the stored sections and the
 * open write or update transfer. In the boot ROM only the probe and a boot loader image are
 * recognised; once a loader's CRC checks out, the unit switches to boot-loader mode, where frames
 * and probes are told apart byte by byte. The free functions build configs, default RF sections
 * and faults from text, and frame configuration blocks with finalizeBlock and check them with
 * blockFramingOk.
 */
#include "unit.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <utility>

#include "app_file.h"
#include "model/defaults.h"
#include "model/image_sections.h"
#include "model/protocols.h"
#include "model/records.h"

namespace sv::sim {

namespace {

// Lower-cases through unsigned char, so bytes above 0x7F never reach std::tolower as negative
// values; used for case-insensitive model, fault, key and command names.
std::string lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// One model name with its product code; parseModel uses the table from name to code and forModel
// from code to name.
struct ModelName {
    const char* name;
    std::uint16_t code;
};
constexpr ModelName Models[] = {
    {"d/e", 0x0203}, {"d/p", 0x0201}, {"e/p", 0x0202}, {"rf", 0x0101},
    {"rf-ep", 0x0102}, {"rf-ed", 0x0103}, {"ce", 0x0301}, {"ff", 0xFF01},
};

// Command names accepted after "cmd=" in a fault; ProbeCommand lies outside the byte range, so the
// probe can be targeted like a command.
struct CommandName {
    const char* name;
    int code;
};
constexpr CommandName Commands[] = {
    {"unit-info", CmdGetUnitInfo}, {"open", CmdOpenSection}, {"write", CmdWriteBlock},
    {"header", CmdGetSectionHeader}, {"read", CmdReadBlock}, {"fw-download", CmdStartFwDownload},
    {"app-start", CmdStartAppUpdate}, {"app-block", CmdAppBlock}, {"app-end", CmdEndAppUpdate},
    {"probe", ProbeCommand},
};

struct FaultName {
    const char* name;
    FaultKind kind;
};
constexpr FaultName FaultNames[] = {
    {"silent", FaultKind::Silent}, {"status", FaultKind::Status}, {"bad-sync", FaultKind::BadSync},
    {"bad-checksum", FaultKind::BadChecksum}, {"echo-command", FaultKind::EchoCommand},
    {"echo-address", FaultKind::EchoAddress}, {"echo-index", FaultKind::EchoIndex},
    {"oversize", FaultKind::Oversize}, {"short", FaultKind::Short}, {"bad-probe", FaultKind::BadProbe},
};

// The record's name comes from productCodeName for the given code.
ProtocolRecord protocolRecord(std::uint16_t code, std::uint16_t version)
{
    return {code, version, std::string(productCodeName(code))};
}

// These three commands are carried out only by the boot loader; execute refuses them elsewhere,
// and handleFrame lets only these through in boot-loader mode.
bool isUpdateCommand(std::uint8_t c) { return c == CmdStartAppUpdate || c == CmdAppBlock || c == CmdEndAppUpdate; }

// Byte offsets inside the unit header block written by unitHeaderBlock.
constexpr std::uint8_t RadioRole = 12, RadioAddress = 13, RadioRemotes = 17;

// Builds a zeroed unit header as large as its room in RfSections, marks a base as role and radio
// address 1 and a remote as 2, and frames it with the unit-header address as its id.
std::vector<std::uint8_t> unitHeaderBlock(const UnitConfig& c)
{
    std::vector<std::uint8_t> b(RfSections[0].room, 0); // the unit header fills its room
    bool base = c.role == RoleBase;
    putLe16(b, 6, ProductCode::Wit2410);
    putLe16(b, 8, 18);
    putLe16(b, 10, ProductCode::Wit2410);
    b[RadioRole] = base ? 1 : 2;
    b[RadioAddress] = base ? 1 : 2;
    b[RadioRemotes] = 1;
    finalizeBlock(b, SectionAddress::RfUnitHeader);
    return b;
}

// Built from the first protocol record only: the protocol's default parameters go into the record
// area and, for Modbus and DF1, default mappings into the mapping area; other protocols get no
// mapping setup.
std::vector<std::uint8_t> stationBlock(const UnitConfig& c)
{
    std::vector<std::uint8_t> b(RfSections[1].room, 0); // and so does the station
    std::uint16_t code = c.protocols[0].code;
    Bytes record = Bytes(b).subspan(PortBlockOff::Record, PortBlockOff::RecordRoom);
    Bytes mapping = Bytes(b).subspan(PortBlockOff::Mapping, PortBlockOff::MappingSize);
    switch (code) {
    case ProductCode::ModbusRtu:
    case ProductCode::ModbusAscii:
        defaultModbusParams(record, true);
        putLe16(record, ModbusOff::Protocol, code);
        defaultMappingSetup(mapping);
        break;
    case ProductCode::ModbusTcp:
        defaultModbusTcpParams(record, false);
        defaultMappingSetup(mapping);
        break;
    case ProductCode::Df1:
        defaultDf1Params(record);
        defaultDf1MappingSetup(mapping);
        break;
    case ProductCode::DeviceNetSlave: defaultDeviceNetSlaveParams(record); break;
    case ProductCode::ProfibusSlave: defaultProfibusSlaveParams(record); break;
    case ProductCode::ProfibusProxy: defaultProfibusProxyParams(record); break;
    // An unknown or unconfigured protocol is written as 0, and parameterRecordSize is then asked
    // about 0 as well.
    default: code = 0; break;
    }
    putLe16(b, PortBlockOff::Protocol, code);
    putText(b, PortBlockOff::Description, PortBlockOff::DescriptionWidth, c.role == RoleBase ? "Base" : "Remote");
    putLe16(b, 40, parameterRecordSize(code));
    finalizeBlock(b, SectionAddress::RfStation);
    return b;
}

// A fixed-size remote table with no entries.
std::vector<std::uint8_t> remoteTableBlock()
{
    std::vector<std::uint8_t> b(44, 0);
    putLe16(b, 38, 0);
    putLe16(b, 40, 784);
    finalizeBlock(b, SectionAddress::RfRemoteTable);
    return b;
}

std::vector<std::uint8_t> dataMapBlock(const UnitConfig& c)
{
    std::vector<std::uint8_t> b(398, 0);
    // Keeps ProtocolNotConfigured out of the block, so an unconfigured port shows as protocol 0.
    std::uint16_t code = c.protocols[0].code == ProtocolNotConfigured ? 0 : c.protocols[0].code;
    putLe16(b, 6, 1);
    // UnitSummary of the base: radio address, role flag, protocol code. The
    // default station is a Modbus slave or a Modbus TCP server.
    b[8] = 1;
    // The role flag is 0 for a Modbus TCP or PROFIBUS proxy station and 1 for every other code,
    // including 0.
    b[9] = (code == ProductCode::ModbusTcp || code == ProductCode::ProfibusProxy) ? 0 : 1;
    putLe16(b, 10, code);
    putLe16(b, 392, 64);
    putLe16(b, 394, 0);
    finalizeBlock(b, SectionAddress::RfDataMap);
    return b;
}

} // namespace

// Looks the product code up in Models and upper-cases the match, so 0x0203 gives the model text
// "D/E"; a code missing from the table, or one in family FamilyAny, gives "Gateway". The first
// protocol gets version 0x0102 and the second 0x0101, and a port left ProtocolNotConfigured stays
// an empty ProtocolRecord.
UnitConfig UnitConfig::forModel(std::uint16_t productCode, std::uint16_t role)
{
    UnitConfig c;
    c.productCode = productCode;
    c.role = role;
    std::string model;
    for (const auto& m : Models)
        if (m.code == productCode)
            model = m.name;
    for (char& ch : model)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // The family is the high byte of the product code: 0x0203 gives 0x02.
    std::uint8_t family = static_cast<std::uint8_t>(productCode >> 8);
    c.hardwareName = model.empty() || family == ProductCode::FamilyAny ? "Gateway" : "SondreVale " + model;
    c.appName = family == ProductCode::FamilyRf ? "SondreVale RF" : "SondreVale";
    std::uint16_t p1 = ProtocolNotConfigured, p2 = ProtocolNotConfigured;
    switch (productCode) {
    case ProductCode::UnitDe: p1 = ProductCode::DeviceNetSlave; p2 = ProductCode::ModbusTcp; break;
    case ProductCode::UnitDp: p1 = ProductCode::DeviceNetSlave; p2 = ProductCode::ProfibusSlave; break;
    case ProductCode::UnitEp: p1 = ProductCode::ModbusTcp; p2 = ProductCode::ProfibusSlave; break;
    case ProductCode::UnitRf: p1 = ProductCode::ModbusRtu; p2 = ProductCode::Df1; break;
    case ProductCode::UnitRfEp: p1 = ProductCode::ModbusTcp; p2 = ProductCode::ProfibusSlave; break;
    case ProductCode::UnitRfEd: p1 = ProductCode::ModbusTcp; p2 = ProductCode::DeviceNetSlave; break;
    // Codes outside the switch get no protocols, except the CE family, whose first port runs
    // Modbus RTU.
    default:
        if (family == ProductCode::FamilyCe)
            p1 = ProductCode::ModbusRtu;
        break;
    }
    c.protocols[0] = p1 == ProtocolNotConfigured ? ProtocolRecord{} : protocolRecord(p1, 0x0102);
    c.protocols[1] = p2 == ProtocolNotConfigured ? ProtocolRecord{} : protocolRecord(p2, 0x0101);
    return c;
}

// A "0x" or "0X" prefix switches to base 16 only when digits follow it; "0x" alone stays base 10,
// parses just its "0" and fails the whole-text check. Signs, spaces and trailing junk are refused
// ("0x1G" stops at G), from_chars refuses values above 32 bits, and `max` caps the rest, so
// parseNumber("70000", 0xFFFF) is empty.
std::optional<std::uint32_t> parseNumber(std::string_view text, std::uint32_t max)
{
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    std::uint32_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, base);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v > max)
        return std::nullopt;
    return v;
}

// Names are tried first, case-insensitively, then any number up to 0xFFFF, so "rf" and "0x0101"
// give the same code.
std::optional<std::uint16_t> parseModel(std::string_view text)
{
    std::string t = lower(text);
    for (const auto& m : Models)
        if (t == m.name)
            return m.code;
    if (auto n = parseNumber(text, 0xFFFF))
        return static_cast<std::uint16_t>(*n);
    return std::nullopt;
}

// Splits the text at commas: the first item must be a fault kind, optionally "=value", and every
// later item must be key=value. Each error sets *error when it is given and returns empty. An
// empty text still runs the loop once and fails as unknown fault ''; a trailing comma ends the
// loop cleanly, but an empty item in the middle fails as needing a value.
std::optional<Fault> parseFault(std::string_view text, std::string* error)
{
    auto bad = [error](std::string why) -> std::optional<Fault> {
        if (error)
            *error = std::move(why);
        return std::nullopt;
    };
    Fault f;
    bool first = true;
    bool haveValue = false;
    while (!text.empty() || first) {
        std::size_t comma = text.find(',');
        std::string_view item = text.substr(0, comma);
        // Past the last comma the remaining text becomes empty, which ends the loop after this
        // item.
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
        std::size_t eq = item.find('=');
        std::string key = lower(item.substr(0, eq));
        std::string_view value = eq == std::string_view::npos ? std::string_view{} : item.substr(eq + 1);
        bool hasValue = eq != std::string_view::npos;
        if (first) {
            first = false;
            auto it = std::find_if(std::begin(FaultNames), std::end(FaultNames),
                                   [&](const FaultName& n) { return key == n.name; });
            if (it == std::end(FaultNames))
                return bad("unknown fault '" + key + "'");
            f.kind = it->kind;
            // For example "status=0xFFF6" sets value 0xFFF6 and records that a value was given,
            // which the check at the end needs.
            if (hasValue) {
                auto v = parseNumber(value, 0xFFFF);
                if (!v)
                    return bad("bad value '" + std::string(value) + "'");
                f.value = static_cast<std::uint16_t>(*v);
                haveValue = true;
            }
            continue;
        }
        if (!hasValue)
            return bad("'" + key + "' needs a value");
        if (key == "cmd") {
            std::string name = lower(value);
            auto it = std::find_if(std::begin(Commands), std::end(Commands),
                                   [&](const CommandName& n) { return name == n.name; });
            // "all" and "*" mean -1, matching every command; command names come next, then a raw
            // command number up to 0xFF.
            if (name == "all" || name == "*") {
                f.command = -1;
            } else if (it != std::end(Commands)) {
                f.command = it->code;
            } else if (auto v = parseNumber(value, 0xFF)) {
                f.command = static_cast<int>(*v);
            } else {
                return bad("unknown command '" + std::string(value) + "'");
            }
        } else if (key == "count" || key == "after") {
            // count and after share the range 0..1000000; a count of 0 makes hits skip the fault
            // every time.
            auto v = parseNumber(value, 1000000);
            if (!v)
                return bad("bad " + key + " '" + std::string(value) + "'");
            (key == "count" ? f.count : f.after) = static_cast<int>(*v);
        } else {
            return bad("unknown key '" + key + "'");
        }
    }
    // Only status requires a value; the other kinds keep their default 0.
    if (f.kind == FaultKind::Status && !haveValue)
        return bad("status needs a value, e.g. status=0xFFF6");
    return f;
}

// The id takes the block's last two bytes, and the checksum is written last, after length, version
// and id hold their final values. The block must already have its full size.
void finalizeBlock(Bytes block, std::uint16_t id)
{
    putLe16(block, BlockOff::Length, static_cast<std::uint16_t>(block.size()));
    putLe16(block, BlockOff::Version, FormatVersion);
    putLe16(block, block.size() - 2, id);
    putLe16(block, BlockOff::Checksum, blockChecksum(block));
}

// The size test comes first, so a block under 8 bytes is refused before any word is read; a wrong
// id refuses a block written to another address.
bool blockFramingOk(CBytes block, std::uint16_t id)
{
    return block.size() >= 8 && block.size() <= MaxSectionSize && le16(block, BlockOff::Length) == block.size() &&
           le16(block, BlockOff::Checksum) == blockChecksum(block) &&
           le16(block, BlockOff::Version) == FormatVersion && le16(block, block.size() - 2) == id;
}

// A remote gets the unit header and the station; a base also gets the remote table and the data
// map.
SectionMap defaultSections(const UnitConfig& c)
{
    SectionMap s;
    if (c.productCode >> 8 != ProductCode::FamilyRf)
        return s;
    s[SectionAddress::RfUnitHeader] = unitHeaderBlock(c);
    s[SectionAddress::RfStation] = stationBlock(c);
    if (c.role == RoleBase) {
        s[SectionAddress::RfRemoteTable] = remoteTableBlock();
        s[SectionAddress::RfDataMap] = dataMapBlock(c);
    }
    return s;
}

// mode_ is initialised from config_, which is declared before it in the class, so config_ already
// holds the moved config here.
Unit::Unit(UnitConfig config)
    : config_(std::move(config)), mode_(config_.startInBootRom ? Mode::BootRom : Mode::Application)
{
}

// Built from the current config, so a finished app update shows its new appVersion here.
UnitInfo Unit::info() const
{
    UnitInfo i;
    i.setProductCode(config_.productCode);
    i.setHardwareVersion(config_.hardwareVersion);
    i.setHardwareName(config_.hardwareName);
    i.setAppVersion(config_.appVersion);
    i.setUnitRole(config_.role);
    i.setAppName(config_.appName);
    for (std::size_t k = 0; k < UnitProtocolCount; ++k)
        i.setProtocol(k, config_.protocols[k]);
    return i;
}

// No framing check here; any section at the same address is replaced.
bool Unit::setSection(std::uint16_t address, std::vector<std::uint8_t> bytes)
{
    if (bytes.size() > MaxSectionSize)
        return false;
    sections_[address] = std::move(bytes);
    return true;
}

const std::vector<std::uint8_t>* Unit::section(std::uint16_t address) const
{
    auto it = sections_.find(address);
    return it == sections_.end() ? nullptr : &it->second;
}

// Each handler reports how many bytes it used; when the mode changes partway through, it returns
// early and the loop gives the rest to the new mode's receiver, e.g. bytes after a probe heard in
// boot-loader mode go to bootRomReceive.
std::vector<std::uint8_t> Unit::receive(CBytes bytes)
{
    std::vector<std::uint8_t> out;
    std::size_t at = 0;
    while (at < bytes.size()) {
        CBytes rest = bytes.subspan(at);
        switch (mode_) {
        case Mode::Application: at += applicationReceive(rest, out); break;
        case Mode::BootRom: at += bootRomReceive(rest, out); break;
        case Mode::BootLoader: at += bootLoaderReceive(rest, out); break;
        }
    }
    return out;
}

// A loader that had begun arriving counts as a bad boot load; dropLoader also clears probed_, so
// the ROM needs a fresh probe.
void Unit::resetReceiver()
{
    parser_.reset();
    probeTail_.clear();
    if (loaderStarted()) {
        dropLoader();
        ++badBootLoads_;
    }
}

// Clearing probed_ here means that after any finished or dropped loader the boot ROM ignores
// loader magic until the next probe.
void Unit::dropLoader()
{
    loaderHead_.clear();
    loader_.reset();
    loaderGot_ = 0;
    loaderCrc_ = Crc32{};
    probed_ = false;
}

// Abandons any open section write and app update along with partial frames, probe text and loader
// bytes.
void Unit::enterBootRom()
{
    write_.reset();
    update_.reset();
    parser_.reset();
    probeTail_.clear();
    dropLoader();
    mode_ = Mode::BootRom;
}

std::size_t Unit::applicationReceive(CBytes bytes, std::vector<std::uint8_t>& out)
{
    // Frames are handled in arrival order and their replies appended to out.
    for (const auto& frame : parser_.feed(bytes)) {
        auto reply = handleFrame(frame);
        out.insert(out.end(), reply.begin(), reply.end());
        if (mode_ != Mode::Application)
            break; // restarted: the rest of what arrived is lost
    }
    return bytes.size();
}

std::size_t Unit::bootLoaderReceive(CBytes bytes, std::vector<std::uint8_t>& out)
{
    // Byte by byte: between frames the loader also listens for a probe.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::uint8_t b = bytes[i];
        // Only a byte outside a frame that is not the sync byte counts as probe text; once a frame
        // has begun, every byte goes to the parser.
        if (parser_.buffered() == 0 && b != FrameSync) {
            if (probeByte(b, out)) {
                // enterBootRom clears probed_ through dropLoader, so it is set again afterwards;
                // the ROM can then take a loader without a second probe.
                enterBootRom();
                probed_ = true;
                return i + 1;
            }
            continue; // junk between frames
        }
        // A frame byte breaks any probe in progress, so "!D" followed by a frame and then "L\n" is
        // no probe.
        probeTail_.clear();
        for (const auto& frame : parser_.feed(bytes.subspan(i, 1))) {
            auto reply = handleFrame(frame);
            out.insert(out.end(), reply.begin(), reply.end());
        }
        // A successful CmdEndAppUpdate leaves boot-loader mode; the remaining bytes go back to
        // receive for the new mode.
        if (mode_ != Mode::BootLoader)
            return i + 1;
    }
    return bytes.size();
}

// Three stages: plain bytes feed probe detection; after an answered probe, a byte equal to the
// first magic byte starts a header; after a good header, the announced body bytes go into the CRC
// unread.
std::size_t Unit::bootRomReceive(CBytes bytes, std::vector<std::uint8_t>& out)
{
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (loader_) {
            // Body bytes, whatever they look like.
            const std::size_t take = std::min<std::size_t>(bytes.size() - i, loader_->bodySize - loaderGot_);
            loaderCrc_.add(bytes.subspan(i, take));
            loaderGot_ += static_cast<std::uint32_t>(take);
            // Minus one because the loop's ++i steps past the last byte taken.
            i += take - 1;
            if (loaderGot_ < loader_->bodySize)
                continue;
            const bool good = loaderCrc_.value() == loader_->bodyCrc;
            dropLoader();
            // After a bad CRC the unit stays in the boot ROM, and since dropLoader cleared
            // probed_, a new probe must come first.
            if (!good) {
                ++badBootLoads_;
                continue;
            }
            ++bootLoads_;
            mode_ = Mode::BootLoader;
            return i + 1;
        }
        const std::uint8_t b = bytes[i];
        if (!loaderHead_.empty() || (probed_ && b == BootMagic[0])) {
            loaderHead_.push_back(b);
            const std::size_t k = loaderHead_.size() - 1;
            // Bytes inside the magic are compared with BootMagic; on a mismatch the collected head
            // is dropped and only the mismatching byte goes on to probe detection. Bytes after the
            // magic are collected unchecked until the header is complete.
            if (k < std::size(BootMagic) && b != BootMagic[k]) {
                loaderHead_.clear(); // not a loader after all
                probeByte(b, out);
                continue;
            }
            if (loaderHead_.size() == BootHeaderSize) {
                // An empty result from decodeBootHeader counts as a bad boot load and clears
                // probed_.
                loader_ = decodeBootHeader(loaderHead_);
                loaderHead_.clear();
                if (!loader_) {
                    ++badBootLoads_;
                    dropLoader();
                }
            }
            continue;
        }
        probeByte(b, out);
    }
    return bytes.size();
}

// Keeps the last four bytes as a sliding window, so "xx!DL\n" completes the probe at the newline.
// A completed probe is counted and clears the window even when a Silent fault then suppresses the
// answer.
bool Unit::probeByte(std::uint8_t b, std::vector<std::uint8_t>& out)
{
    static constexpr std::string_view Probe = "!DL\n";
    probeTail_.push_back(static_cast<char>(b));
    if (probeTail_.size() > Probe.size())
        probeTail_.erase(0, 1);
    if (probeTail_ != Probe)
        return false;
    probeTail_.clear();
    ++probes_;
    auto hit = hits(ProbeCommand);
    auto has = [&hit](FaultKind k) {
        return std::find_if(hit.begin(), hit.end(), [k](const Fault* f) { return f->kind == k; }) != hit.end();
    };
    if (has(FaultKind::Silent))
        return false;
    // Default answer "G\n"; each BadProbe fault overwrites it, so the last one listed wins. Value
    // 0x34 keeps 'G' and sends 0x34 second; value 0x1234 sends 0x12 then 0x34.
    std::uint8_t first = 'G', second = '\n';
    for (const Fault* f : hit) {
        if (f->kind != FaultKind::BadProbe)
            continue;
        // A value above 0xFF is the whole answer, first byte high: junk where "G" belongs.
        if (f->value > 0xFF)
            first = static_cast<std::uint8_t>(f->value >> 8);
        second = static_cast<std::uint8_t>(f->value);
    }
    out.push_back(first);
    // Short drops the second byte, so only the first is sent.
    if (!has(FaultKind::Short))
        out.push_back(second);
    probed_ = true;
    return true;
}

// Returns the faults that apply and advances their counters as it goes, so each call counts as a
// match. The probe sees only Silent, Short and BadProbe, and frames never see BadProbe. Example:
// after=2, count=1 passes two matches, hits the third, then stays inert at count 0; count -1 never
// runs out.
std::vector<const Fault*> Unit::hits(int command)
{
    std::vector<const Fault*> out;
    for (Fault& f : faults_) {
        if (f.command >= 0 && f.command != command)
            continue;
        const bool probeKind =
            f.kind == FaultKind::Silent || f.kind == FaultKind::Short || f.kind == FaultKind::BadProbe;
        if (command == ProbeCommand ? !probeKind : f.kind == FaultKind::BadProbe)
            continue;
        if (f.after > 0) {
            --f.after;
            continue;
        }
        if (f.count == 0)
            continue;
        if (f.count > 0)
            --f.count;
        out.push_back(&f);
    }
    return out;
}

std::vector<std::uint8_t> Unit::handleFrame(CBytes frame)
{
    if (mode_ == Mode::BootRom)
        return {}; // the boot ROM knows no frames
    FrameFields req = frameFields(frame);
    CBytes payload = framePayload(frame);
    // When the log is full, the older half is dropped at once, keeping it between 2048 and 4096
    // entries.
    if (requests_.size() >= RequestLogSize)
        requests_.erase(requests_.begin(), requests_.begin() + RequestLogSize / 2);
    requests_.push_back({req, payload.size()});
    if (observer_)
        observer_(requests_.back());

    // Faults are consulted, and their counters used up, before the boot-loader check, so a frame
    // the loader ignores still consumes matching faults.
    auto hit = hits(req.command);
    auto has = [&hit](FaultKind k) {
        return std::find_if(hit.begin(), hit.end(), [k](const Fault* f) { return f->kind == k; }) != hit.end();
    };
    if (has(FaultKind::Silent))
        return {};
    // The boot loader knows only the update commands.
    if (mode_ == Mode::BootLoader && !isUpdateCommand(req.command))
        return {};

    Reply r;
    // A Status fault replaces execution: the request has no effect, and the reply echoes its
    // fields with the fault's status and no payload. Only the first Status fault in the list
    // counts.
    auto status = std::find_if(hit.begin(), hit.end(), [](const Fault* f) { return f->kind == FaultKind::Status; });
    if (status != hit.end()) {
        r.fields = req;
        r.fields.command = static_cast<std::uint8_t>(req.command | ReplyBit);
        r.fields.status = (*status)->value;
    } else {
        r = execute(req, payload);
    }

    // Field faults apply after the reply is built, so they alter Status replies too.
    for (const Fault* f : hit) {
        switch (f->kind) {
        case FaultKind::EchoCommand: r.fields.command = req.command; break;
        case FaultKind::EchoAddress: r.fields.address = static_cast<std::uint16_t>(r.fields.address + 1); break;
        case FaultKind::EchoIndex: r.fields.blockIndex = static_cast<std::uint16_t>(r.fields.blockIndex - 1); break;
        default: break;
        }
    }

    std::vector<std::uint8_t> out;
    if (has(FaultKind::Oversize)) {
        // The checksum leaves the length out, so the header stays consistent.
        out = BuildFrame(r.fields);
        putLe32(out, FrameOff::Length, static_cast<std::uint32_t>(FrameMaxSize - FrameOverhead + 1));
    } else {
        out = BuildFrame(r.fields, r.payload);
    }
    // Byte faults act on the finished frame: BadChecksum adds one to the last two bytes read as a
    // little-endian word; BadSync replaces the first byte.
    for (const Fault* f : hit) {
        switch (f->kind) {
        case FaultKind::BadChecksum: {
            std::size_t at = out.size() - 2;
            putLe16(out, at, static_cast<std::uint16_t>(le16(out, at) + 1));
            break;
        }
        case FaultKind::BadSync: out[FrameOff::Sync] = static_cast<std::uint8_t>(f->value); break;
        default: break;
        }
    }
    // Short comes after every other change, so it removes the already altered last byte.
    if (has(FaultKind::Short))
        out.pop_back();
    return out;
}

// In the boot ROM handleFrame has already returned nothing, so the StatusWrongMode refusal below
// is what application mode sees for update commands.
Unit::Reply Unit::execute(const FrameFields& req, CBytes payload)
{
    auto refuse = [&req](std::uint16_t status) {
        Reply r;
        r.fields = req;
        r.fields.command = static_cast<std::uint8_t>(req.command | ReplyBit);
        r.fields.status = status;
        return r;
    };
    if (isUpdateCommand(req.command) && mode_ != Mode::BootLoader)
        return refuse(StatusWrongMode);
    switch (req.command) {
    case CmdGetUnitInfo: return unitInfoReply(req);
    case CmdOpenSection: return openSection(req);
    case CmdWriteBlock: return writeBlock(req, payload);
    case CmdGetSectionHeader: return sectionHeader(req);
    case CmdReadBlock: return readBlock(req);
    case CmdStartFwDownload:
        // The accepted reply is still sent; the mode has already changed, which stops
        // applicationReceive and hands later bytes to the boot ROM.
        enterBootRom();
        return refuse(StatusAccepted);
    case CmdStartAppUpdate: return startAppUpdate(req, payload);
    case CmdAppBlock: return appBlock(req, payload);
    case CmdEndAppUpdate: return endAppUpdate(req);
    default: return refuse(StatusInvalidCommand);
    }
}

namespace {

// The reply that echoes the request's fields.
struct Echo {
    FrameFields fields;
    // Copies every request field and sets the reply bit in the command; the status is
    // StatusAccepted unless another is given.
    explicit Echo(const FrameFields& req, std::uint16_t status = StatusAccepted) : fields(req)
    {
        fields.command = static_cast<std::uint8_t>(req.command | ReplyBit);
        fields.status = status;
    }
};

} // namespace

// The UnitInfo bytes are zero-padded or cut to config_.infoLength, so the reply can be shorter or
// longer than UnitInfo::Size.
Unit::Reply Unit::unitInfoReply(const FrameFields& req) const
{
    Reply r{Echo(req).fields, {}};
    UnitInfo i = info();
    r.payload.assign(i.bytes().begin(), i.bytes().end());
    r.payload.resize(config_.infoLength, 0);
    return r;
}

// A count of 0 cancels any open write and is accepted. A block size outside 1..MaxBlockSize or a
// nonzero index is refused and leaves any open write as it was; a good open replaces it.
Unit::Reply Unit::openSection(const FrameFields& req)
{
    if (req.blockCount == 0) {
        write_.reset();
        return {Echo(req).fields, {}};
    }
    if (req.blockSize == 0 || req.blockSize > MaxBlockSize || req.blockIndex != 0)
        return {Echo(req, StatusReceiveError).fields, {}};
    write_ = Transfer{req.address, req.blockSize, req.blockCount, 0, {}};
    return {Echo(req).fields, {}};
}

// Each block must continue the open transfer exactly. The last block, index count-1, may be short;
// every other must be exactly blockSize. Example: blockSize 100, count 3 takes 100, 100, then
// 1..100 bytes.
Unit::Reply Unit::writeBlock(const FrameFields& req, CBytes payload)
{
    if (!write_ || req.address != write_->address || req.blockSize != write_->blockSize ||
        req.blockCount != write_->count || req.blockIndex != write_->next)
        return {Echo(req, StatusSequenceError).fields, {}};
    bool last = req.blockIndex + 1u == req.blockCount;
    if (payload.size() > req.blockSize || (!last && payload.size() != req.blockSize))
        return {Echo(req, StatusReceiveError).fields, {}};
    // Passing MaxSectionSize abandons the whole transfer; the sequence and length errors above do
    // not.
    if (write_->data.size() + payload.size() > MaxSectionSize) {
        write_.reset();
        return {Echo(req, StatusWriteFailed).fields, {}};
    }
    write_->data.insert(write_->data.end(), payload.begin(), payload.end());
    ++write_->next;
    if (last) {
        // The transfer closes before the framing check, so a section that fails it is not stored,
        // and a new open is needed before sending again.
        std::vector<std::uint8_t> data = std::move(write_->data);
        write_.reset();
        if (config_.checkSections && !blockFramingOk(data, req.address))
            return {Echo(req, StatusInvalidConfiguration).fields, {}};
        // The sink sees the bytes as stored in the map.
        auto& stored = sections_[req.address] = std::move(data);
        if (sink_)
            sink_(req.address, stored);
    }
    return {Echo(req).fields, {}};
}

// A nonzero configured size overrides the request, capped at MaxBlockSize; otherwise a request
// outside 1..MaxBlockSize falls back to it. Requested 0 or 10000 gives 8192; requested 512 gives
// 512.
std::uint32_t Unit::readBlockSize(std::uint32_t requested) const
{
    if (config_.readBlockSize != 0)
        return std::min(config_.readBlockSize, MaxBlockSize);
    return requested >= 1 && requested <= MaxBlockSize ? requested : MaxBlockSize;
}

namespace {
// Rounds up, with at least one block: size 0 gives 1, and 20000 bytes in 8192-byte blocks give 3.
std::uint16_t blockCountOf(std::size_t size, std::uint32_t blockSize)
{
    return static_cast<std::uint16_t>(std::max<std::size_t>(1, (size + blockSize - 1) / blockSize));
}
} // namespace

// A section the unit never had reads as empty: one block without bytes (a unit
// answers every read request, whatever its family).
static const std::vector<std::uint8_t> emptySection;

// An address never stored answers as an empty section: one block.
Unit::Reply Unit::sectionHeader(const FrameFields& req) const
{
    const auto* s = section(req.address);
    if (!s)
        s = &emptySection;
    Reply r{Echo(req).fields, {}};
    r.fields.blockSize = readBlockSize(req.blockSize);
    r.fields.blockIndex = 0;
    r.fields.blockCount = blockCountOf(s->size(), r.fields.blockSize);
    return r;
}

// Block i covers bytes i*bs up to (i+1)*bs, clamped to the section. With 20000 bytes and bs 8192,
// index 2 returns bytes 16384..19999 (3616 bytes) and index 3 gives StatusSequenceError; an empty
// section returns one empty block at index 0.
Unit::Reply Unit::readBlock(const FrameFields& req) const
{
    const auto* s = section(req.address);
    if (!s)
        s = &emptySection;
    Reply r{Echo(req).fields, {}};
    std::uint32_t bs = readBlockSize(req.blockSize);
    r.fields.blockSize = bs;
    r.fields.blockCount = blockCountOf(s->size(), bs);
    if (req.blockIndex >= r.fields.blockCount) {
        r.fields.status = StatusSequenceError;
        return r;
    }
    std::size_t from = std::min<std::size_t>(std::size_t{req.blockIndex} * bs, s->size());
    std::size_t to = std::min<std::size_t>(from + bs, s->size());
    r.payload.assign(s->begin() + static_cast<std::ptrdiff_t>(from), s->begin() + static_cast<std::ptrdiff_t>(to));
    return r;
}

// An earlier update is dropped first, so a refused start leaves none open. The descriptor must
// match this unit's family (the high byte of productCode) and announce 1..MaxAppImageSize bytes;
// the request must give AppBlockSize, index 0 and the count appBlockCount gives for that size.
Unit::Reply Unit::startAppUpdate(const FrameFields& req, CBytes payload)
{
    update_.reset();
    auto d = decodeDescriptor(payload);
    if (!d || d->family != config_.productCode >> 8 || d->imageSize == 0 || d->imageSize > MaxAppImageSize)
        return {Echo(req, StatusInvalidConfiguration).fields, {}};
    if (req.blockSize != AppBlockSize || req.blockIndex != 0 || req.blockCount != appBlockCount(d->imageSize))
        return {Echo(req, StatusReceiveError).fields, {}};
    update_ = Transfer{0, AppBlockSize, req.blockCount, 0, {}};
    updateVersion_ = d->version;
    updateCrc_ = d->imageCrc;
    updateSize_ = d->imageSize;
    return {Echo(req).fields, {}};
}

// Blocks must arrive in order at address 0 with the opened size and count, and their total may not
// pass the descriptor's image size. The last block does not finish the update; CmdEndAppUpdate
// does.
Unit::Reply Unit::appBlock(const FrameFields& req, CBytes payload)
{
    if (!update_ || req.address != 0 || req.blockSize != update_->blockSize || req.blockCount != update_->count ||
        req.blockIndex != update_->next)
        return {Echo(req, StatusSequenceError).fields, {}};
    bool last = req.blockIndex + 1u == req.blockCount;
    if (payload.size() > AppBlockSize || (!last && payload.size() != AppBlockSize) ||
        update_->data.size() + payload.size() > updateSize_)
        return {Echo(req, StatusReceiveError).fields, {}};
    update_->data.insert(update_->data.end(), payload.begin(), payload.end());
    ++update_->next;
    return {Echo(req).fields, {}};
}

// Succeeds only when every block arrived, the total equals the announced size and the CRC matches;
// either way the update is closed. On success the descriptor's version becomes appVersion and the
// unit returns to application mode; on failure it stays in the boot loader.
Unit::Reply Unit::endAppUpdate(const FrameFields& req)
{
    if (!update_)
        return {Echo(req, StatusSequenceError).fields, {}};
    bool good = update_->next == update_->count && update_->data.size() == updateSize_ &&
                crc32(update_->data) == updateCrc_;
    update_.reset();
    if (!good)
        return {Echo(req, StatusWriteFailed).fields, {}};
    config_.appVersion = updateVersion_;
    mode_ = Mode::Application;
    return {Echo(req).fields, {}};
}

} // namespace sv::sim
