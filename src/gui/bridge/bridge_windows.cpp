/*
 * Registers the factory that opens a TEditProfiBridgeConfigForm for Profibus bridge projects,
 * ignoring the uint16_t argument.
 */
#include "bridge/bridge_windows.h"

#include "bridge/edit_profi_bridge_config_form.h"
#include "model/project_file.h"

void addBridgeWindows(ProjectWindowTable& table)
{
    table[sv::ProjectKind::ProfibusBridge] = [](std::uint16_t, EditorHost& host) -> ProjectWindow* {
        return new TEditProfiBridgeConfigForm(host);
    };
}
