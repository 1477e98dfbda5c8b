#include "standard_project.h"

#include <array>
#include <span>
#include <utility>

#include "byte_cursor.h"
#include "datamap/slave_devices.h"
#include "device_list_file.h"
#include "project_io.h"
#include "records.h"

namespace sv {

namespace {

// A D/E file with a Profibus port is really D/P or E/P: the kind decides the protocol lists.
std::uint16_t correctedKind(std::uint16_t kind, const StandardConfig& cfg)
{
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

} // namespace

Result<StandardProject> LoadStandardProject(CBytes file, const ProjectHeader& header)
{
    StandardProject project;
    StandardConfig& cfg = project.config;
    cfg.markLoaded();
    project.header = header;
    project.kind = header.kind;

    if (header.version > ProjectVersion)
        return loadError("Unknown Project File!");
    // No editor writes versions below 103 that this one can read.
    if (header.version < 103)
        return loadError("Unable to load Old Project File!");

    ByteReader r(file, ProjectHeaderSize);
    Bytes img(cfg.image);
    // Each block: its length first, checked against the room of its section before anything is copied.
    // A port block fills its room; a data map block holds at least its fixed part.
    const std::array<std::size_t, StandardSections.size()> minLength{PortBlockOff::Size, PortBlockOff::Size,
                                                                     DataMapOff::Fixed};
    std::array<CBytes, StandardSections.size()> blocks;
    for (std::size_t i = 0; i < StandardSections.size(); ++i) {
        const ImageSection& s = StandardSections[i];
        std::uint16_t len = 0;
        if (!r.u16(len) || len < minLength[i] || len > s.room)
            return loadError("Invalid Project File!");
        Bytes place = img.subspan(s.offset, len);
        putLe16(place, 0, len);
        if (!r.read(place.subspan(2)))
            return loadError("Invalid Project File!");
        blocks[i] = place;
    }
    // The entry count must agree with the length of the data map block.
    const CBytes dm = blocks[2];
    if (DataMapOff::Fixed + EntryOff::Size * le16(dm, DataMapOff::EntryCount) != dm.size())
        return loadError("Invalid Project File!");

    cfg.ClearAll();

    if (readDeviceSections(r, header.version, StandardDeviceLists, std::span(&cfg.deviceList, 1), cfg.descriptors) ==
        SectionResult::Malformed)
        return loadError("Error in Project File!");

    if (!cfg.AcceptPortBlock(blocks[0], 0) || !cfg.AcceptPortBlock(blocks[1], 1) || !cfg.AcceptDataMapBlock(dm))
        return loadError("Invalid Project File!");

    cfg.description = getText(cfg.ports[0], PortBlockOff::Description, PortBlockOff::DescriptionWidth);
    // The register count of a Modbus Slave + Modbus TCP Server pair is not saved:
    // it is the sum of the generated device's registers.
    RecoverPairRegisterCount(cfg);
    project.kind = correctedKind(header.kind, cfg);
    cfg.takeReference();
    return project;
}

std::vector<std::uint8_t> SerializeStandardProject(StandardProject& project, std::uint16_t editorNumber)
{
    StandardConfig& cfg = project.config;
    ByteWriter w;
    w.bytes(makeProjectHeader(project.kind, editorNumber).toBytes());
    cfg.BuildImage();
    w.bytes(cfg.imagePortBlock(0));
    w.bytes(cfg.imagePortBlock(1));
    w.bytes(cfg.imageDataMapBlock());
    writeDeviceSections(w, StandardDeviceLists, std::span(&cfg.deviceList, 1), cfg.descriptors);
    return w.take();
}

int SaveStandardProject(const std::filesystem::path& path, StandardProject& project, Prompter& prompter,
                        std::uint16_t editorNumber)
{
    std::vector<std::uint8_t> bytes = SerializeStandardProject(project, editorNumber);
    WriteFailure f = writeFileReplacing(path, bytes);
    if (f != WriteFailure::None) {
        reportWriteFailure(f, prompter);
        return -1;
    }
    project.config.takeReference();
    return 0;
}

} // namespace sv
