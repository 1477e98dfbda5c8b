/*
 * Reads and writes standard project files and the header that every project kind shares. A file is
 * the header, then the two port blocks and the data map block, each led by its length, then the
 * tagged device list, per-slot device and descriptor sections. LoadStandardProject checks the
 * version and every block length before copying into the config's image, and it accepts a file
 * that ends inside the device sections. On any refusal it reports through the prompter and
 * restores the image. SerializeStandardProject writes the same layout, and writeFileReplacing
 * stores the result through a synced temporary file that is renamed over the target.
 */
#include "project_file.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "common/format.h"
#include "datamap/slave_devices.h"
#include "records.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#ifndef SV_PRODUCT_VERSION
// This value is used when the build supplies no product version, and its editor number is 0.
#define SV_PRODUCT_VERSION "0.0.0"
#endif

namespace sv {

namespace {

// Reading stops once more than this many bytes, 64 MiB, have been taken.
constexpr std::size_t MaxProjectFileSize = 64u * 1024u * 1024u;
// This is the size of one module record in a version 103 file; readDevice converts each such
// record to the current form.
constexpr std::size_t OldModuleSize = 102;

// A cursor over the file bytes; every read checks what is left.
class Reader {
public:
    explicit Reader(CBytes data, std::size_t pos = 0) : data_(data), pos_(pos) {}
    // Fails without moving or writing anything when fewer than out.size() bytes remain.
    bool read(Bytes out)
    {
        if (data_.size() - pos_ < out.size())
            return false;
        std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(pos_), out.size(), out.begin());
        pos_ += out.size();
        return true;
    }
    bool u8(std::uint8_t& v) { return read(Bytes(&v, 1)); }
    bool u16(std::uint16_t& v)
    {
        std::uint8_t b[2];
        if (!read(b))
            return false;
        v = le16(b, 0);
        return true;
    }
    bool i32(std::int32_t& v)
    {
        std::uint8_t b[4];
        if (!read(b))
            return false;
        v = le32s(b, 0);
        return true;
    }
    // Reads a tag; when it is not `tag` the position stays where it was.
    bool tag(std::uint16_t tag)
    {
        std::size_t at = pos_;
        std::uint16_t v = 0;
        if (u16(v) && v == tag)
            return true;
        pos_ = at;
        return false;
    }

private:
    CBytes data_;
    std::size_t pos_;
};

// Appends little-endian values to `out`; unlike Reader, it cannot fail.
class Writer {
public:
    void bytes(CBytes b) { out.insert(out.end(), b.begin(), b.end()); }
    void u8(std::uint8_t v) { out.push_back(v); }
    void u16(std::uint16_t v)
    {
        std::uint8_t b[2];
        putLe16(b, 0, v);
        bytes(b);
    }
    void i32(std::int32_t v)
    {
        std::uint8_t b[4];
        putLe32(b, 0, static_cast<std::uint32_t>(v));
        bytes(b);
    }
    std::vector<std::uint8_t> out;
};

// Why a section could not be taken.
enum class SectionResult { Ok, EndOfFile, Malformed };

// A version 103 module record (102 bytes) in the 86-byte form.
bool convertOldModule(CBytes old, MapModule& m)
{
    // Starts from zeros, so every field the old form lacks stays 0.
    m.bytes.fill(0);
    // The first 16 bytes are the same in both forms; the old words at 16 and 18 and the byte at 20
    // move to their named new offsets.
    std::copy_n(old.begin(), 16, m.bytes.begin());
    putLe16(m.bytes, MapModuleOff::Marker, le16(old, 16));
    putLe16(m.bytes, MapModuleOff::Word34, le16(old, 18));
    m.bytes[MapModuleOff::Byte36] = old[20];
    const std::uint8_t items = old[21];
    // An item count above MaxItems refuses the module before any item is read.
    if (items > MaxItems)
        return false;
    m.bytes[MapModuleOff::ItemCount] = items;
    for (std::size_t k = 0; k < items; ++k) {
        CBytes o = old.subspan(22 + 10 * k, 10);
        Bytes n = Bytes(m.bytes).subspan(MapModuleOff::Items + MapItemOff::Size * k, MapItemOff::Size);
        // Each old 10-byte item becomes a new item. Bytes 0 and 1 are kept, a zero word is
        // inserted at 2, and the old fields at 2, 4, 5, 7 and 8 move up by two bytes.
        n[0] = o[0];
        n[1] = o[1];
        putLe16(n, 2, 0);
        putLe16(n, 4, le16(o, 2));
        n[6] = o[4];
        putLe16(n, 7, le16(o, 5));
        n[9] = o[7];
        putLe16(n, 10, le16(o, 8));
    }
    return true;
}

SectionResult readDevice(Reader& r, std::uint16_t version, MapDevice& d)
{
    // A short read is EndOfFile and an impossible module or item count is Malformed; the device's
    // own record is read before its modules.
    if (!r.read(d.bytes))
        return SectionResult::EndOfFile;
    const std::uint8_t modules = d.bytes[MapDeviceOff::ModuleCount];
    if (modules > MaxModules)
        return SectionResult::Malformed;
    d.modules.assign(modules, MapModule{});
    for (MapModule& m : d.modules) {
        // Version 103 stores modules in the old 102-byte form, while later versions store them as
        // they are held.
        if (version == 103) {
            std::array<std::uint8_t, OldModuleSize> old{};
            if (!r.read(old))
                return SectionResult::EndOfFile;
            if (!convertOldModule(old, m))
                return SectionResult::Malformed;
        } else {
            if (!r.read(m.bytes))
                return SectionResult::EndOfFile;
            if (m.itemCount() > MaxItems)
                return SectionResult::Malformed;
        }
    }
    return SectionResult::Ok;
}

// Sections 0x8A34 (the list), 0x8A35 (one device per slot) and 0x8A36 (port
// descriptors). A file that ends inside the device sections keeps what was read in full.
SectionResult readSections(Reader& r, std::uint16_t version, StandardConfig& cfg)
{
    // The slots collect devices from both kinds of section, and a later section overwrites an
    // earlier one in the same slot.
    std::array<std::optional<MapDevice>, MaxDevices> slots;
    std::size_t count = 0;
    // The list is its first `count` slots, up to the first empty one.
    auto takeList = [&](SectionResult res) {
        cfg.deviceList.devices.clear();
        // With a count of 4 and slot 2 empty, only slots 0 and 1 become the list.
        for (std::size_t i = 0; i < count && slots[i]; ++i)
            cfg.deviceList.devices.push_back(*slots[i]);
        return res;
    };

    // Several list sections may follow one another, and each one resets the slots and the count.
    while (r.tag(TagDeviceList)) {
        std::int32_t marker = 0;
        if (!r.i32(marker))
            return takeList(SectionResult::EndOfFile);
        // A marker of 1 or more ends the list sections after its tag and marker have been
        // consumed; the per-slot sections are read next.
        if (marker >= 1)
            break;
        std::uint8_t n = 0;
        if (!r.u8(n))
            return takeList(SectionResult::EndOfFile);
        // Malformed returns without takeList, and the load then fails as a whole.
        if (n > MaxDevices)
            return SectionResult::Malformed;
        slots = {};
        count = n;
        for (std::size_t i = 0; i < n; ++i) {
            MapDevice d;
            SectionResult res = readDevice(r, version, d);
            if (res != SectionResult::Ok)
                return res == SectionResult::Malformed ? res : takeList(res);
            slots[i] = std::move(d);
        }
    }

    while (r.tag(TagDevice)) {
        std::int32_t slot = 0;
        if (!r.i32(slot))
            return takeList(SectionResult::EndOfFile);
        // A slot outside 0..MaxDevices-1 makes the file Malformed.
        if (slot < 0 || slot >= static_cast<std::int32_t>(MaxDevices))
            return SectionResult::Malformed;
        MapDevice d;
        SectionResult res = readDevice(r, version, d);
        if (res != SectionResult::Ok)
            return res == SectionResult::Malformed ? res : takeList(res);
        // A slot section can fill a slot past the list's count, but takeList only reaches the
        // first `count` slots.
        slots[static_cast<std::size_t>(slot)] = std::move(d);
    }
    // The list is complete before the optional descriptor section; a file without that section
    // keeps the descriptors that ClearAll left.
    takeList(SectionResult::Ok);

    if (r.tag(TagDescriptors)) {
        std::array<std::uint8_t, 2 * PortDescriptorSize> both{};
        // Unlike the device sections, a descriptor section that is cut short makes the file
        // Malformed.
        if (!r.read(both))
            return SectionResult::Malformed;
        std::copy_n(both.begin(), PortDescriptorSize, cfg.descriptors[0].begin());
        std::copy_n(both.begin() + PortDescriptorSize, PortDescriptorSize, cfg.descriptors[1].begin());
    }
    return SectionResult::Ok;
}

std::uint16_t correctedKind(std::uint16_t kind, const StandardConfig& cfg)
{
    // Only a D/E kind is corrected. For example, a D/E file whose port 0 holds a Profibus code
    // loads as D/P when port 1 holds the DeviceNet slave code, and as E/P otherwise.
    if (kind != ProjectKind::StandardDE)
        return kind;
    auto code = [&](int p) { return le16(cfg.ports[p], PortBlockOff::Protocol); };
    auto profibus = [](std::uint16_t c) { return c == ProductCode::ProfibusProxy || c == ProductCode::ProfibusSlave; };
    for (int p = 0; p < 2; ++p) {
        if (profibus(code(p)))
            return code(1 - p) == ProductCode::DeviceNetSlave ? ProjectKind::StandardDP : ProjectKind::StandardEP;
    }
    return kind;
}

void writeDevice(Writer& w, const MapDevice& d)
{
    // The module count written always equals the number of module records that follow, clamped to
    // MaxModules, whatever the record held.
    std::array<std::uint8_t, MapDeviceOff::Size> rec = d.bytes;
    rec[MapDeviceOff::ModuleCount] = static_cast<std::uint8_t>(std::min(d.modules.size(), MaxModules));
    w.bytes(rec);
    for (std::size_t i = 0; i < rec[MapDeviceOff::ModuleCount]; ++i)
        w.bytes(d.modules[i].bytes);
}

} // namespace

bool isStandardKind(std::uint16_t kind)
{
    return kind == ProjectKind::StandardDE || kind == ProjectKind::StandardDP || kind == ProjectKind::StandardEP;
}

std::string_view projectKindName(std::uint16_t kind)
{
    // An unknown kind gives an empty name.
    switch (kind) {
    case ProjectKind::RfNetwork: return "RF";
    case ProjectKind::ProfibusBridge: return "Profibus Bridge";
    case ProjectKind::StandardDE: return "D/E";
    case ProjectKind::StandardDP: return "D/P";
    case ProjectKind::StandardEP: return "E/P";
    default: return "";
    }
}

std::optional<std::uint16_t> standardKindFromName(std::string_view name)
{
    // Only the three standard names are accepted, so "RF" gives no kind.
    for (std::uint16_t k : {ProjectKind::StandardDE, ProjectKind::StandardDP, ProjectKind::StandardEP})
        if (projectKindName(k) == name)
            return k;
    return std::nullopt;
}

std::array<std::uint8_t, ProjectHeaderSize> ProjectHeader::toBytes() const
{
    // Layout: kind at 0, version at 2, signature at 4, eight version-text bytes from 6, and the
    // editor number at 14. fromBytes reads the same places.
    std::array<std::uint8_t, ProjectHeaderSize> b{};
    putLe16(b, 0, kind);
    putLe16(b, 2, version);
    putLe16(b, 4, signature);
    for (std::size_t i = 0; i < 8; ++i)
        b[6 + i] = static_cast<std::uint8_t>(versionText[i]);
    putLe16(b, 14, editorNumber);
    return b;
}

ProjectHeader ProjectHeader::fromBytes(CBytes b)
{
    // Does no size check, so `b` must hold at least 16 bytes; ReadProjectHeader checks the file
    // size before calling it.
    ProjectHeader h;
    h.kind = le16(b, 0);
    h.version = le16(b, 2);
    h.signature = le16(b, 4);
    for (std::size_t i = 0; i < 8; ++i)
        h.versionText[i] = static_cast<char>(b[6 + i]);
    h.editorNumber = le16(b, 14);
    return h;
}

std::string ProjectHeader::versionString() const
{
    return getText(CBytes(reinterpret_cast<const std::uint8_t*>(versionText.data()), versionText.size()), 0, 8);
}

std::uint16_t EditorNumber(std::string_view text)
{
    // Dots are skipped and the digits joined, so "1.4.2" gives 142; the scan stops at the first
    // other character or at a sixth digit.
    std::uint32_t n = 0;
    int digits = 0;
    for (char c : text) {
        if (c == '.')
            continue;
        if (c < '0' || c > '9' || digits == 5)
            break;
        n = n * 10 + static_cast<std::uint32_t>(c - '0');
        ++digits;
    }
    return static_cast<std::uint16_t>(n);
}

std::string_view productVersion() { return SV_PRODUCT_VERSION; }

std::uint16_t thisEditorNumber() { return EditorNumber(productVersion()); }

ProjectHeader makeProjectHeader(std::uint16_t kind, std::uint16_t editorNumber)
{
    ProjectHeader h;
    h.kind = kind;
    h.version = ProjectVersion;
    h.signature = ProjectSignature;
    // Produces "Vr01.04", which is seven characters; at most seven are copied, so the eighth text
    // byte keeps its default.
    std::string text = format("Vr%2.2d.%2.2d", 1, 4);
    std::copy_n(text.begin(), std::min<std::size_t>(text.size(), 7), h.versionText.begin());
    h.editorNumber = editorNumber;
    return h;
}

bool readProjectFile(const std::filesystem::path& path, std::vector<std::uint8_t>& out)
{
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        return false; // a folder opens as a stream on some systems and reads as an empty file
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.clear();
    char buf[65536];
    // Reads in 64 KiB chunks. The size limit is checked after each chunk, so up to one chunk past
    // 64 MiB can be kept.
    while (in) {
        in.read(buf, sizeof buf);
        out.insert(out.end(), buf, buf + in.gcount());
        if (out.size() > MaxProjectFileSize)
            break; // larger than any project; the readers refuse it by its content
    }
    // Reaching the end of the file sets eofbit and failbit but not badbit, so only a real read
    // error returns false.
    return !in.bad();
}

std::optional<ProjectHeader> ReadProjectHeader(CBytes file, Prompter& prompter)
{
    // Only the size and the signature at offset 4 are checked here; LoadStandardProject judges the
    // version.
    if (file.size() < ProjectHeaderSize || le16(file, 4) != ProjectSignature) {
        errorMessage(prompter, "Invalid Project File!");
        return std::nullopt;
    }
    return ProjectHeader::fromBytes(file);
}

int LoadStandardProject(CBytes file, const ProjectHeader& header, StandardProject& project, Prompter& prompter)
{
    StandardConfig& cfg = project.config;
    // Every failure after this point goes through fail, which reports the text and calls
    // restoreImage.
    cfg.markLoaded();
    project.header = header;
    project.kind = header.kind;

    auto fail = [&](std::string_view text) {
        errorMessage(prompter, text);
        cfg.restoreImage();
        return -1;
    };

    // Versions above ProjectVersion, and versions below 103, are refused before any block is read.
    if (header.version > ProjectVersion)
        return fail("Unknown Project File!");
    // No editor writes versions below 103 that this one can read.
    if (header.version < 103)
        return fail("Unable to load Old Project File!");

    Reader r(file, ProjectHeaderSize);
    Bytes img(cfg.image);
    // Each block: its length first, checked against the room of its kind before anything is copied.
    struct BlockPlace {
        std::size_t at;
        std::size_t minLen;
        std::size_t maxLen;
    };
    // Both port blocks must be exactly PortBlockOff::Size bytes long; the data map block may be
    // anywhere from DataMapOff::Fixed to DataMapOff::Room bytes.
    const BlockPlace places[3] = {{0, PortBlockOff::Size, PortBlockOff::Size},
                                  {PortBlockOff::Size, PortBlockOff::Size, PortBlockOff::Size},
                                  {2 * PortBlockOff::Size, DataMapOff::Fixed, DataMapOff::Room}};
    std::size_t lengths[3] = {};
    for (int i = 0; i < 3; ++i) {
        std::uint16_t len = 0;
        if (!r.u16(len) || len < places[i].minLen || len > places[i].maxLen)
            return fail("Invalid Project File!");
        // The length word counts itself: it is stored into the block's first two bytes, and only
        // len - 2 bytes follow it in the file.
        Bytes place = img.subspan(places[i].at, len);
        putLe16(place, 0, len);
        if (!r.read(place.subspan(2)))
            return fail("Invalid Project File!");
        lengths[i] = len;
    }
    // The entry count must agree with the length of the data map block.
    CBytes dm = CBytes(img).subspan(2 * PortBlockOff::Size, lengths[2]);
    // For example, with 3 entries the block must be exactly Fixed + 3 * EntryOff::Size bytes; one
    // byte more or less refuses the file.
    if (DataMapOff::Fixed + EntryOff::Size * le16(dm, DataMapOff::EntryCount) != lengths[2])
        return fail("Invalid Project File!");

    // The config is cleared only after all three blocks have passed, and before the sections fill
    // its device list.
    cfg.ClearAll();

    // A file that ends inside the device sections still loads; only Malformed refuses it.
    if (readSections(r, header.version, cfg) == SectionResult::Malformed)
        return fail("Error in Project File!");

    // The port blocks are handed over with their read lengths, port 0 before port 1, and then the
    // data map block.
    if (!cfg.AcceptPortBlock(CBytes(img).subspan(0, lengths[0]), 0) ||
        !cfg.AcceptPortBlock(CBytes(img).subspan(PortBlockOff::Size, lengths[1]), 1) || !cfg.AcceptDataMapBlock(dm))
        return fail("Invalid Project File!");

    cfg.description = getText(cfg.ports[0], PortBlockOff::Description, PortBlockOff::DescriptionWidth);
    // The register count of a Modbus Slave + Modbus TCP Server pair is not saved:
    // it is the sum of the generated device's registers.
    RecoverPairRegisterCount(cfg);
    // Only a D/E file can get a kind other than its header's; project.header keeps the header as
    // read.
    project.kind = correctedKind(header.kind, cfg);
    // The reference is taken only on success, after every derived value has been set.
    cfg.takeReference();
    return 0;
}

std::vector<std::uint8_t> SerializeStandardProject(StandardProject& project, std::uint16_t editorNumber)
{
    StandardConfig& cfg = project.config;
    Writer w;
    // The header always carries the current ProjectVersion and signature, together with the
    // project's kind, which may have been corrected on loading.
    w.bytes(makeProjectHeader(project.kind, editorNumber).toBytes());
    // The image is rebuilt first so that the three blocks written reflect the current config.
    cfg.BuildImage();
    w.bytes(cfg.imagePortBlock(0));
    w.bytes(cfg.imagePortBlock(1));
    w.bytes(cfg.imageDataMapBlock());

    const auto& devices = cfg.deviceList.devices;
    // At most MaxDevices devices are written; the rest of the list is not saved.
    const std::size_t count = std::min(devices.size(), MaxDevices);
    w.u16(TagDeviceList);
    // Marker 0 keeps the reader in its list loop. The slot sections that follow repeat each
    // device, and the reader stores each one again in the same slot.
    w.i32(0);
    w.u8(static_cast<std::uint8_t>(count));
    for (std::size_t i = 0; i < count; ++i)
        writeDevice(w, devices[i]);
    for (std::size_t i = 0; i < count; ++i) {
        w.u16(TagDevice);
        w.i32(static_cast<std::int32_t>(i));
        writeDevice(w, devices[i]);
    }
    // The descriptor section is always written, with both descriptors back to back.
    w.u16(TagDescriptors);
    w.bytes(cfg.descriptors[0]);
    w.bytes(cfg.descriptors[1]);
    return std::move(w.out);
}

WriteFailure writeFileReplacing(const std::filesystem::path& path, CBytes data)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
    // A directory at the target path is refused before any temporary file is made.
    if (fs::is_directory(path, ec))
        return WriteFailure::Replace;

    fs::path temp;
    std::FILE* f = nullptr;
    for (int i = 0; i < 100 && !f; ++i) {
        // Temporary names sit in the target's folder, so the rename stays within one file system.
        // Mode "x" only opens a file that does not exist yet, and up to 100 names are tried while
        // they already exist.
        temp = dir / ("." + path.filename().string() + ".saving" + std::to_string(i));
        f = std::fopen(temp.string().c_str(), "wbx");
        // Any failure other than an existing name ends the attempt at once.
        if (!f && errno != EEXIST)
            return WriteFailure::Create;
    }
    if (!f)
        return WriteFailure::Create;

    // Writing, flushing, syncing and closing are all attempted so that the data is on disk before
    // it replaces the old file. Any failure removes the temporary file.
    bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    ok = std::fflush(f) == 0 && ok;
#if defined(_WIN32)
    ok = ok && _commit(_fileno(f)) == 0;
#else
    ok = ok && fsync(fileno(f)) == 0;
#endif
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        fs::remove(temp, ec);
        return WriteFailure::Write;
    }
    // Keep the permissions of the file being replaced.
    fs::file_status old = fs::status(path, ec);
    // A new target has no old permissions to copy, and a failure to copy them is ignored.
    if (!ec && fs::exists(old))
        fs::permissions(temp, old.permissions(), ec);
    // The old file is replaced only by a fully written and synced one; if the rename fails, the
    // original stays and the temporary file is removed.
    fs::rename(temp, path, ec);
    if (ec) {
        fs::remove(temp, ec);
        return WriteFailure::Replace;
    }
    return WriteFailure::None;
}

void reportWriteFailure(WriteFailure f, Prompter& prompter)
{
    // None shows nothing, and each failure has its own message.
    switch (f) {
    case WriteFailure::None: break;
    case WriteFailure::Create: errorMessage(prompter, "Unable to create Project File!"); break;
    case WriteFailure::Write: errorMessage(prompter, "Unable to write to Project File!"); break;
    case WriteFailure::Replace: errorMessage(prompter, "Unable to save Project File!"); break;
    }
}

int SaveStandardProject(const std::filesystem::path& path, StandardProject& project, Prompter& prompter,
                        std::uint16_t editorNumber)
{
    std::vector<std::uint8_t> bytes = SerializeStandardProject(project, editorNumber);
    WriteFailure f = writeFileReplacing(path, bytes);
    // The reference is taken only after the file has been replaced.
    if (f != WriteFailure::None) {
        reportWriteFailure(f, prompter);
        return -1;
    }
    project.config.takeReference();
    return 0;
}

} // namespace sv
