#pragma once
// Opening a standard project as the editor does: load the file, then evaluate
// the data map state and derive the map from the devices. svcfg's convert,
// listing and send open projects through this, so they see what the editor sees.

#include "common/prompter.h"
#include "common/result.h"
#include "model/standard_project.h"

namespace sv {

// The project, or the load's error for the caller to show. The evaluation of
// the opened project tells `prompter` what the editor would tell on showing it.
Result<StandardProject> OpenStandardProject(CBytes file, const ProjectHeader& header, Prompter& prompter);

} // namespace sv
