#pragma once
// The rules of the standard editor window that need no widget: which protocols
// each port may offer, what the data map buttons do for a protocol pair, what
// happens to the DeviceList when a protocol changes, and the window's texts.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/prompter.h"
#include "protocols.h"
#include "standard_image.h"

namespace sv {

// The protocols a port's box offers, in the order shown, for the other port's
// index and the model kind (ProjectKind 0x4703..0x4705). An unknown kind or
// index offers only "<Select Protocol>".
std::vector<ProtocolIndex> ProtocolTableRow(std::uint16_t kind, ProtocolIndex other);

// What a port's box really lists: the table row, plus the port's current
// protocol at the end when a loaded file holds a pair the row does not offer,
// so the box always shows what the port is set to.
std::vector<ProtocolIndex> OfferedProtocols(std::uint16_t kind, ProtocolIndex other, ProtocolIndex current);

// How the two ports relate for the data map: 0 derives nothing (a port without
// protocol, two masters, an index no standard port uses), 1 master + slave,
// 2 two slaves.
int PairMode(ProtocolIndex p1, ProtocolIndex p2);

// What the "Set Up Data Map" button opens.
enum class DataMapButtonUse {
    Hidden,        // no button: no pair, a Profibus Proxy, or a generated slave map
    DeviceDialog,  // the device dialog of a master port
    RegisterCount, // the register count of Modbus Slave + Modbus TCP Server
};

struct DataMapState {
    int pairMode = 0;
    int moduleSide = -1;  // port 0 or 1 whose devices are mapped; -1 none
    int otherSide = -1;
    DataMapButtonUse button = DataMapButtonUse::Hidden;
    int sendPurpose = 0;  // 0..6, chooses the data map error text
    bool sendEnabled = false;
    bool displayEnabled = false; // display and print
    bool operator==(const DataMapState&) const = default;
};

DataMapState DataMapStateFor(ProtocolIndex p1, ProtocolIndex p2);

// Whether the DeviceList survives a protocol change on one port: it stays when
// nothing changed or when the unchanged port is the master, which keeps its
// protocol. A different master, a removed master or a changed slave pair empty it.
bool KeepsDeviceList(ProtocolIndex oldIndex, ProtocolIndex newIndex, ProtocolIndex otherIndex);

// Hooks into the data map engine (datamap/). RegenerateSlaveDevices makes the
// generated device of a slave pair; DeriveDataMap rebuilds the DataMapBlock
// entries from the DeviceList and tells the prompter (if any) when data is left out.
void RegenerateSlaveDevices(StandardConfig& cfg, const DataMapState& state);
void DeriveDataMap(StandardConfig& cfg, const DataMapState& state, Prompter* prompter = nullptr);

struct ProtocolChange {
    int port = 0;
    ProtocolIndex oldIndex = ProtocolIndex::None;
};

// The evaluation after every protocol change, Configure dialog and load: decides
// the state from the pair in the port blocks, empties the DeviceList when a
// change asks for it, regenerates the devices of a slave pair and derives the
// map (the entries stay as they are while the pair mode is 0).
DataMapState EvaluateDataMap(StandardConfig& cfg, std::optional<ProtocolChange> change = std::nullopt,
                             Prompter* prompter = nullptr);

// A protocol box change: gives the port a fresh block for the new protocol
// (kept when it already holds it) and evaluates the data map.
DataMapState ChangePortProtocol(StandardConfig& cfg, int port, ProtocolIndex newIndex, Prompter* prompter = nullptr);

// Texts of the window.
enum class DataMapAction { Display, Print, Send };
std::string_view DataMapErrorCaption(DataMapAction action);
std::string_view DataMapErrorText(int sendPurpose);

inline constexpr std::string_view SaveProjectCaption = "Save Project?";
// The file name part of a window caption ("Untitled" stays "Untitled").
std::string CaptionFileName(std::string_view caption);
// "Project <name> has not been Saved.\nSave it?"
std::string CloseQuestionText(std::string_view caption);
// The close question of a changed project window: Yes saves and closes only
// when `save` (0 on success) worked, No closes, Cancel keeps the window open.
// True when the window may close.
bool ConfirmCloseProject(Prompter& prompter, std::string_view caption, const std::function<int()>& save);

} // namespace sv
