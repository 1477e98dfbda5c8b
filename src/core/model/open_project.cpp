/*
 * Opens standard projects the way the editor shows them, and counts the devices a file of any kind
 * loses. OpenStandardProject loads, warns about unread devices before evaluating the data map so
 * that warning comes first, and returns the load's result unchanged. unreadDevicesOf loads the
 * file by its header's kind only to read that count.
 */
#include "model/open_project.h"

#include <optional>

#include "common/format.h"
#include "model/standard_rules.h"
#include "rf/profibus_bridge.h"
#include "rf/rf_project.h"

namespace sv {

Result<StandardProject> OpenStandardProject(CBytes file, const ProjectHeader& header, Prompter& prompter)
{
    Result<StandardProject> project = LoadStandardProject(file, header);
    // A failed load is returned with no message here, so the caller shows its error.
    if (project) {
        warnUnreadDevices(prompter, project->unreadDevices);
        EvaluateDataMap(project->config, std::nullopt, &prompter);
    }
    return project;
}

std::string unreadDevicesText(std::size_t devices)
{
    return format("The project file ends inside its device list: %zu devices could not be read.", devices);
}

void warnUnreadDevices(Prompter& prompter, std::size_t devices)
{
    if (devices > 0)
        prompter.message(unreadDevicesText(devices), "Warning", Icon::Warning);
}

std::size_t unreadDevicesOf(CBytes file, const ProjectHeader& header)
{
    if (isStandardKind(header.kind)) {
        const auto p = LoadStandardProject(file, header);
        return p ? p->unreadDevices : 0;
    }
    if (header.kind == ProjectKind::RfNetwork) {
        const auto p = LoadRfProject(file, header);
        return p ? p->unreadDevices : 0;
    }
    if (header.kind == ProjectKind::ProfibusBridge) {
        const auto p = LoadBridgeProject(file, header);
        return p ? p->unreadDevices : 0;
    }
    // Any kind other than the three standard ones, the RF network and the Profibus bridge counts
    // as losing nothing.
    return 0;
}

} // namespace sv
