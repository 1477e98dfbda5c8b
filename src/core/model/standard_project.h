#pragma once
// The standard bridge project file: the header, the image's three blocks as
// they are sent to the unit, then the device sections (one device list, its
// device slots, the descriptors of the two ports).

#include <cstdint>
#include <filesystem>
#include <vector>

#include "bytes.h"
#include "common/prompter.h"
#include "common/result.h"
#include "project_header.h"
#include "standard_image.h"

namespace sv {

struct StandardProject {
    StandardConfig config;
    std::uint16_t kind = ProjectKind::StandardDE;
    ProjectHeader header; // as read from the file
    // Devices of the device list that the file ended before giving in full:
    // the project opens without them, and the user is told.
    std::size_t unreadDevices = 0;
};

// `file` is the whole file, `header` what ReadProjectHeader made of it; reading
// starts after the header. The project as loaded (unmodified, its image the
// reference copy), or the message for the user: "Unknown Project File!",
// "Unable to load Old Project File!", "Invalid Project File!" or
// "Error in Project File!", each with a detail saying what was wrong where.
// Nothing of a failed load reaches the caller.
Result<StandardProject> LoadStandardProject(CBytes file, const ProjectHeader& header);

// The bytes of the project file; builds the image first.
std::vector<std::uint8_t> SerializeStandardProject(StandardProject& project,
                                                   std::uint16_t editorNumber = thisEditorNumber());

// Writes the file by replacing (writeFileReplacing) and makes the image the
// reference copy. 0 on success, -1 after the failure was reported.
int SaveStandardProject(const std::filesystem::path& path, StandardProject& project, Prompter& prompter,
                        std::uint16_t editorNumber = thisEditorNumber());

} // namespace sv
