/*
 * Registers the same factory for each of the three standard project kinds in the window table; the
 * factory builds a TEditSVConfigForm for the kind it is given.
 */
#include "standard/standard_windows.h"

#include "model/project_file.h"
#include "standard/edit_sv_config_form.h"

void addStandardWindows(ProjectWindowTable& table)
{
    // The kind is the window's constructor argument.
    auto create = [](std::uint16_t kind, EditorHost& host) -> ProjectWindow* {
        return new TEditSVConfigForm(kind, host);
    };
    for (std::uint16_t kind :
         {sv::ProjectKind::StandardDE, sv::ProjectKind::StandardDP, sv::ProjectKind::StandardEP})
        table[kind] = create;
}
