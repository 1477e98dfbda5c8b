#pragma once
// Opening a project as the editor does: load the file, tell the user what the
// file lost, then evaluate the data map state and derive the map from the
// devices. svcfg's convert, listing and send open projects through this, so
// they see what the editor sees.

#include <cstddef>
#include <string>

#include "common/prompter.h"
#include "common/result.h"
#include "model/standard_project.h"

namespace sv {

// The project, or the load's error for the caller to show. The evaluation of
// the opened project tells `prompter` what the editor would tell on showing it;
// a file that ends inside its device list is told first (warnUnreadDevices).
Result<StandardProject> OpenStandardProject(CBytes file, const ProjectHeader& header, Prompter& prompter);

// "The project file ends inside its device list: N devices could not be read."
std::string unreadDevicesText(std::size_t devices);
// Shows that text as a warning when devices were lost; nothing otherwise.
void warnUnreadDevices(Prompter& prompter, std::size_t devices);
// The devices a project file of any kind loses on opening (see the readers'
// unreadDevices); 0 for a file that does not load, whose error its window shows.
std::size_t unreadDevicesOf(CBytes file, const ProjectHeader& header);

} // namespace sv
