#pragma once
// `svcfg diff A B`: what differs between two projects of one kind, field by
// field, from the trees `show` prints (project_view.h).

#include <filesystem>
#include <ostream>

#include "commands.h"

namespace svcfg {

// ExitOk when the projects are equal, ExitFailed when they differ or a file
// does not read (the reason on the Prompter), ExitUsage for two different kinds.
int runDiff(const std::filesystem::path& a, const std::filesystem::path& b, OutputForm form, std::ostream& out,
            sv::Prompter& prompter);

} // namespace svcfg
