#pragma once
// Decisions of the main window that need no window: which project kinds File/New
// and File/Open offer, and which COM items the probe hides.

#include <array>
#include <cstdint>
#include <optional>

namespace sv {

// File/New with Model 3, 4, 5 creates D/E, D/P, E/P at once; otherwise the dialog decides.
std::optional<std::uint16_t> directNewKind(int model);

// Which groups the New dialog shows.
enum class NewDialogGroups { RfOnly, StandardOnly, Both };
NewDialogGroups newDialogGroups(int model);

// Whether File/Open opens a file of this kind under this Model.
bool openAccepts(int model, std::uint16_t kind);

// Error code of a port probe: 0 opened, 2 the device does not exist, anything else another failure.
inline constexpr int ProbeNotFound = 2;
inline constexpr int ComPortCount = 8;

// COM1..COM4 are hidden only when the device does not exist; COM5..COM8 on any failure.
bool comItemHidden(int index, int probeError);

// The stored port when its item is visible and in range, else 0 (COM1).
int validPort(int storedPort, const std::array<bool, ComPortCount>& hidden);

// "COM1".."COM8".
const char* comName(int index);

} // namespace sv
