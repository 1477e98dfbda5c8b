#pragma once
// The RF network project file: the header, the base image's four blocks as
// they are sent, then the device list sections (0x8A34), the proxy module
// sections (0x8A35) and the node record section (0x8A36).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/prompter.h"
#include "common/result.h"
#include "model/bytes.h"
#include "model/project_header.h"
#include "rf/rf_network.h"

namespace sv {

struct RfProject {
    RfNetwork network;
    ProjectHeader header; // as read from the file
    // Devices of the device lists the file ended inside; those lists are dropped.
    std::size_t unreadDevices = 0;
};

// `file` is the whole file, `header` what ReadProjectHeader made of it; reading
// starts after the header. The network as opened (address map and summaries
// rebuilt, the send buffer holding the blocks as read), or the message for the
// user. Nothing of a failed load reaches the caller.
Result<RfProject> LoadRfProject(CBytes file, const ProjectHeader& header);

// The bytes of the project file; builds the base image first.
std::vector<std::uint8_t> SerializeRfProject(RfNetwork& network, std::uint16_t editorNumber = thisEditorNumber());

// Writes the file by replacing (writeFileReplacing). 0 on success, -1 after the
// failure was reported.
int SaveRfProject(const std::filesystem::path& path, RfNetwork& network, Prompter& prompter,
                  std::uint16_t editorNumber = thisEditorNumber());

// Shared by every file of the RF layout (the RF network, the Profibus bridge):
// versions 105 and above are unknown, version 100 is too old.
std::optional<LoadError> RefusedRfVersion(std::uint16_t version);
// The four blocks after the header into the send buffer (each length checked
// against its room), then `clear`, then the sections: device lists, and in a
// tagged file the proxy module lists and node records. A short block:
// "Invalid Project File!"; an unreadable section: "Error in Project File!".
// Each error's detail says what was wrong where. `unreadDevices` receives the
// devices of the lists the file ends inside.
std::optional<LoadError> ReadRfLayout(CBytes file, std::uint16_t version, bool tagged, RfNetwork& net,
                                      const std::function<void(RfNetwork&)>& clear,
                                      std::size_t* unreadDevices = nullptr);
// Why the blocks in a send buffer read by ReadRfLayout do not load: the first
// wrong checksum, remote count or entry count, with its byte in the file; empty
// when none of these is wrong.
std::string RfBlocksDetail(CBytes sendBuffer);

} // namespace sv
