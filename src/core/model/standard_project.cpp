/*
 * Reads and writes the standard bridge project file. LoadStandardProject checks the header
 * version, then copies each of the three length-prefixed blocks straight into the config's image
 * at its section offset. It checks the data map entry count against that block's length, reads the
 * device sections, has the config accept each block and takes the reference copy.
 * SerializeStandardProject rebuilds the image and writes the header, the three blocks and the
 * device sections in the order the loader reads them. SaveStandardProject takes the reference only
 * after the write worked, so a failed save leaves the project counting as modified.
 */
#include "standard_project.h"

#include <array>
#include <span>
#include <utility>

#include "byte_cursor.h"
#include "datamap/slave_devices.h"
#include "device_list_file.h"
#include "load_detail.h"
#include "project_io.h"
#include "records.h"

namespace sv {

namespace {

// A D/E file with a Profibus port is really D/P or E/P: the kind decides the protocol lists.
std::uint16_t correctedKind(std::uint16_t kind, const StandardConfig& cfg)
{
    // Only the D/E kind is corrected; D/P, E/P and any other kind pass through unchanged.
    if (kind != ProjectKind::StandardDE)
        return kind;
    // The protocol code is read little-endian from the working port block, so this must run after
    // the blocks have been accepted into cfg.ports.
    auto code = [&](int p) { return le16(cfg.ports[p], PortBlockOff::Protocol); };
    auto profibus = [](std::uint16_t c) { return c == ProductCode::ProfibusProxy || c == ProductCode::ProfibusSlave; };
    // The first port with a Profibus code decides. A DeviceNet Slave on the other port makes the
    // file D/P, any other partner E/P. Example: port 0 Profibus Slave and port 1 DeviceNet Slave
    // gives StandardDP.
    for (int p = 0; p < 2; ++p) {
        if (profibus(code(p)))
            return code(1 - p) == ProductCode::DeviceNetSlave ? ProjectKind::StandardDP : ProjectKind::StandardEP;
    }
    // Without a Profibus port on either side the D/E kind stands.
    return kind;
}

} // namespace

Result<StandardProject> LoadStandardProject(CBytes file, const ProjectHeader& header)
{
    StandardProject project;
    StandardConfig& cfg = project.config;
    cfg.markLoaded();
    project.header = header;
    project.kind = header.kind;

    // Both version errors report the accepted range 103 to ProjectVersion in their detail.
    if (header.version > ProjectVersion)
        return loadError("Unknown Project File!", versionDetail(header.version, 103, ProjectVersion));
    // No editor writes versions below 103 that this one can read.
    if (header.version < 103)
        return loadError("Unable to load Old Project File!", versionDetail(header.version, 103, ProjectVersion));

    // Reading starts right after the header bytes that ReadProjectHeader already took.
    ByteReader r(file, ProjectHeaderSize);
    // The blocks land straight in the image. A later error drops the local project, so partly
    // copied bytes never reach the caller.
    Bytes img(cfg.image);
    // Each block: its length first, checked against the room of its section before anything is copied.
    // A port block fills its room; a data map block holds at least its fixed part.
    const std::array<std::size_t, StandardSections.size()> minLength{PortBlockOff::Size, PortBlockOff::Size,
                                                                     DataMapOff::Fixed};
    constexpr std::array<std::string_view, StandardSections.size()> names{"port block 1", "port block 2",
                                                                          "the data map block"};
    std::array<CBytes, StandardSections.size()> blocks;
    // File offsets of each block's length field, kept for the byte positions in error details.
    std::array<std::size_t, StandardSections.size()> at{};
    for (std::size_t i = 0; i < StandardSections.size(); ++i) {
        const ImageSection& s = StandardSections[i];
        at[i] = r.position();
        std::uint16_t len = 0;
        // A file that ends before the two length bytes is reported as cut with 0 of 0 bytes
        // present.
        if (!r.u16(len))
            return loadError("Invalid Project File!", blockCutDetail(names[i], 0, 0, at[i]));
        // The length is checked before any copy, so subspan(s.offset, len) always stays inside the
        // section's room. Example: a data map block shorter than DataMapOff::Fixed is refused
        // here.
        if (len < minLength[i] || len > s.room)
            return loadError("Invalid Project File!", blockLengthDetail(names[i], len, minLength[i], s.room, at[i]));
        Bytes place = img.subspan(s.offset, len);
        // The block in the image carries its own length in its first two bytes, so only the
        // remaining len - 2 bytes come from the file.
        putLe16(place, 0, len);
        // When fewer than len - 2 bytes remain, the detail reports the 2 + remaining bytes that
        // were there against len.
        if (!r.read(place.subspan(2)))
            return loadError("Invalid Project File!", blockCutDetail(names[i], 2 + r.remaining(), len, at[i]));
        // The views point into the image and are used below for the entry count and the accept
        // calls.
        blocks[i] = place;
    }
    // The entry count must agree with the length of the data map block.
    const CBytes dm = blocks[2];
    const std::size_t entries = le16(dm, DataMapOff::EntryCount);
    // Example: with 3 entries the block must be exactly DataMapOff::Fixed + 3 * EntryOff::Size
    // bytes. The detail gives how many whole entries the actual length would hold, rounding down.
    if (DataMapOff::Fixed + EntryOff::Size * entries != dm.size())
        return loadError("Invalid Project File!",
                         format("the data map block has %zu entries, its length %zu holds %zu", entries, dm.size(),
                                (dm.size() - DataMapOff::Fixed) / EntryOff::Size) +
                             atByte(at[2] + DataMapOff::EntryCount));

    // Called only after all three blocks passed their length checks, and before the device
    // sections and the accepted blocks fill the config.
    cfg.ClearAll();

    SectionNotes notes;
    // Only a malformed section fails the load. A file that ends inside the device list still
    // loads, and the count of devices it lost is kept for telling the user.
    if (readDeviceSections(r, header.version, StandardDeviceLists, std::span(&cfg.deviceList, 1), cfg.descriptors,
                           &notes) == SectionResult::Malformed)
        return loadError("Error in Project File!", notes.malformed);
    project.unreadDevices = notes.unreadDevices;

    for (std::size_t i = 0; i < blocks.size(); ++i) {
        // The port blocks go to AcceptPortBlock with their port number and the third goes to
        // AcceptDataMapBlock. A refusal is reported as the stored against the computed checksum at
        // the block's checksum offset.
        const bool accepted = i < 2 ? cfg.AcceptPortBlock(blocks[i], static_cast<int>(i)) : cfg.AcceptDataMapBlock(dm);
        if (!accepted)
            return loadError("Invalid Project File!", checksumDetail(names[i], le16(blocks[i], BlockOff::Checksum),
                                                                     blockChecksum(blocks[i]),
                                                                     at[i] + BlockOff::Checksum));
    }

    // The description is kept in the first port block, which is index 0 here.
    cfg.description = getText(cfg.ports[0], PortBlockOff::Description, PortBlockOff::DescriptionWidth);
    // The register count of a Modbus Slave + Modbus TCP Server pair is not saved:
    // it is the sum of the generated device's registers.
    RecoverPairRegisterCount(cfg);
    // The kind is corrected from the port blocks now in cfg.ports; the header kind itself stays as
    // read in project.header.
    project.kind = correctedKind(header.kind, cfg);
    // Taken last, so the loaded project compares as unmodified.
    cfg.takeReference();
    return project;
}

std::vector<std::uint8_t> SerializeStandardProject(StandardProject& project, std::uint16_t editorNumber)
{
    StandardConfig& cfg = project.config;
    ByteWriter w;
    w.bytes(makeProjectHeader(project.kind, editorNumber).toBytes());
    // Built first so that the three image block views reflect the current working copies.
    cfg.BuildImage();
    w.bytes(cfg.imagePortBlock(0));
    w.bytes(cfg.imagePortBlock(1));
    w.bytes(cfg.imageDataMapBlock());
    // The device sections follow the blocks, in the same order LoadStandardProject reads them.
    writeDeviceSections(w, StandardDeviceLists, std::span(&cfg.deviceList, 1), cfg.descriptors);
    return w.take();
}

int SaveStandardProject(const std::filesystem::path& path, StandardProject& project, Prompter& prompter,
                        std::uint16_t editorNumber)
{
    std::vector<std::uint8_t> bytes = SerializeStandardProject(project, editorNumber);
    WriteFailure f = writeFileReplacing(path, bytes);
    if (f != WriteFailure::None) {
        // The failure is told through the prompter. The reference is not taken, so isModified
        // still reports the unsaved changes.
        reportWriteFailure(f, prompter);
        return -1;
    }
    project.config.takeReference();
    return 0;
}

} // namespace sv
