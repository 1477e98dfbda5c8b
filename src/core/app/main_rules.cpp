/*
 * Maps the Model setting and port-probe results to main-window choices through plain functions
 * that share no state.
 */
#include "app/main_rules.h"

#include "model/project_file.h"

namespace sv {

std::optional<std::uint16_t> directNewKind(int model)
{
    switch (model) {
    case 3: return ProjectKind::StandardDE;
    case 4: return ProjectKind::StandardDP;
    case 5: return ProjectKind::StandardEP;
    default: return std::nullopt;
    }
}

NewDialogGroups newDialogGroups(int model)
{
    switch (model) {
    case 0: return NewDialogGroups::RfOnly;
    case 2: return NewDialogGroups::StandardOnly;
    default: return NewDialogGroups::Both;
    }
}

bool openAccepts(int model, std::uint16_t kind)
{
    // Profibus bridge files count with RF networks here. Model 0 opens only these, Model 1 opens
    // standard kinds as well, Models 2 to 5 open only standard kinds, and any other Model opens
    // nothing.
    const bool rf = kind == ProjectKind::RfNetwork || kind == ProjectKind::ProfibusBridge;
    const bool standard = isStandardKind(kind);
    switch (model) {
    case 0: return rf;
    case 1: return rf || standard;
    case 2:
    case 3:
    case 4:
    case 5: return standard;
    default: return false;
    }
}

bool comItemHidden(int index, int probeError)
{
    if (probeError == 0)
        return false;
    // Example: index 2 with error 5 stays visible, index 5 with error 5 is hidden, and any index
    // with error 2 is hidden.
    return index >= 4 || probeError == ProbeNotFound;
}

int validPort(int storedPort, const std::array<bool, ComPortCount>& hidden)
{
    // A stored port that is out of range or on a hidden item falls back to 0. Both 9 and a hidden
    // COM6 (5) give COM1.
    if (storedPort < 0 || storedPort >= ComPortCount || hidden[static_cast<std::size_t>(storedPort)])
        return 0;
    return storedPort;
}

const char* comName(int index)
{
    static const char* const names[ComPortCount] = {"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8"};
    // An out-of-range index names COM1, the same fallback validPort uses.
    return index >= 0 && index < ComPortCount ? names[index] : names[0];
}

} // namespace sv
