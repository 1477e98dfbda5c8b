#pragma once
// What `svcfg show` tells about a project file, as one JSON tree. The text
// form is rendered from the same tree (tree_text.h).

#include <nlohmann/json.hpp>

#include "model/project_file.h"
#include "rf/rf_project.h"

namespace svcfg {

using Tree = nlohmann::ordered_json;

// The 16-byte header; `loadedKind` is the kind the load settled on, listed
// only when it differs from the stored one.
Tree headerTree(const sv::ProjectHeader& header, std::uint16_t loadedKind);

// A loaded standard project: header, blocks, ports, device list, data map and
// port descriptors, decoded from the image as read from the file.
Tree standardProjectTree(const sv::StandardProject& project);

// An opened RF project: its four blocks as stored (the radio record, station
// and port blocks, remote entries, unit summaries, entries), the device lists,
// proxy module lists and the node records of all 64 slots.
Tree rfProjectTree(const sv::RfProject& project);

} // namespace svcfg
