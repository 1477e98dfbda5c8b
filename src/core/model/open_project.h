#pragma once
// Opening a standard project as the editor does: load the file, then evaluate
// the data map state and derive the map from the devices. svcfg's convert,
// listing and send open projects through this, so they see what the editor sees.

#include "common/prompter.h"
#include "model/project_file.h"

namespace sv {

// 0 on success; -1 after the load reported its failure.
int OpenStandardProject(CBytes file, const ProjectHeader& header, StandardProject& project, Prompter& prompter);

} // namespace sv
