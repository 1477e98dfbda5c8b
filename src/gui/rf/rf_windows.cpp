/*
 * Registers the window factory for the RF network project kind; the factory ignores the kind
 * argument it is given.
 */
#include "rf/rf_windows.h"

#include "model/project_file.h"
#include "rf/edit_nw_config_form.h"

void addRfWindows(ProjectWindowTable& table)
{
    table[sv::ProjectKind::RfNetwork] = [](std::uint16_t, EditorHost& host) -> ProjectWindow* {
        return new TEditNWConfigForm(host);
    };
}
