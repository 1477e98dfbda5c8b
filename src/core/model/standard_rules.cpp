/*
 * Holds the editor window's rules that need no widget. Three tables, chosen by the project kind,
 * list the protocol indexes a port may offer given the other port's index. DataMapStateFor
 * classifies a protocol pair and picks the port whose devices are mapped, the send purpose and the
 * data map button. EvaluateDataMap applies that state to a config: it empties the device list when
 * a change asks for it, regenerates a slave pair's device and derives the map. ChangePortProtocol
 * resets a port before calling it. The rest builds the window's error and close texts and runs the
 * save-before-close question.
 */
#include "standard_rules.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <initializer_list>

#include "datamap/slave_devices.h"
#include "datamap/standard_derivation.h"
#include "project_file.h"

namespace sv {

namespace {

using Row = std::initializer_list<int>;
using Table = std::array<Row, ProtocolIndexCount>;

// Row r lists what a port may offer while the other port has index r.
// Rows of indexes no standard port offers keep the lists of the original tables.
const Table TableDE{{
    {0, 1, 5, 6, 7, 8, 9}, // 0
    {0, 5, 9},             // 1
    {0, 5, 8, 9},          // 2
    {0, 7, 9},             // 3
    {0, 7, 9},             // 4
    {0, 1, 6, 7, 8, 9},    // 5
    {0, 5, 9},             // 6
    {0, 5, 8, 9},          // 7
    {0, 5, 7},             // 8
    {0, 1, 5, 6, 7},       // 9
    {0, 5, 6, 7, 8, 9},    // 10
    {0, 5, 6, 7, 8, 9},    // 11
    {0, 1, 5, 6, 7, 8, 9}, // 12
    {0, 1, 5, 6, 7, 8, 9}, // 13
    {0, 1, 5, 6, 7, 8, 9}, // 14
}};

// Same layout as TableDE, for D/P projects. The order within a row is the order the box shows.
const Table TableDP{{
    {0, 1, 5, 6, 7, 12, 11}, // 0
    {0, 5, 12},              // 1
    {0, 5, 12, 11},          // 2
    {0, 7, 12},              // 3
    {0, 7, 9, 12},           // 4
    {0, 1, 6, 7, 12, 11},    // 5
    {0, 5, 12},              // 6
    {0, 5, 12, 11},          // 7
    {0, 5, 6, 7, 12, 11},    // 8
    {0, 1, 5, 6, 7, 12, 11}, // 9
    {0, 5, 7},               // 10
    {0, 5, 7},               // 11
    {0, 1, 5, 6, 7},         // 12
    {0, 1, 5, 6, 7, 12, 11}, // 13
    {0, 1, 5, 6, 7, 12, 11}, // 14
}};

// Same layout as TableDE, for E/P projects.
const Table TableEP{{
    {0, 1, 6, 7, 8, 9, 12, 11}, // 0
    {0, 9, 12},                 // 1
    {0, 8, 9, 12, 11},          // 2
    {0, 7, 9, 12},              // 3
    {0, 7, 9, 12},              // 4
    {0, 1, 6, 7, 8, 9, 12, 11}, // 5
    {0, 9, 12},                 // 6
    {0, 8, 9, 12, 11},          // 7
    {0, 7, 12},                 // 8
    {0, 1, 6, 7, 12, 11},       // 9
    {0, 7, 9},                  // 10
    {0, 7, 9},                  // 11
    {0, 1, 6, 7, 8, 9},         // 12
    {0, 1, 6, 7, 8, 9, 12, 11}, // 13
    {0, 1, 6, 7, 8, 9, 12, 11}, // 14
}};

// Any kind other than the three standard kinds gives no table. ProtocolTableRow turns that into a
// row holding only None.
const Table* tableFor(std::uint16_t kind)
{
    switch (kind) {
    case ProjectKind::StandardDE: return &TableDE;
    case ProjectKind::StandardDP: return &TableDP;
    case ProjectKind::StandardEP: return &TableEP;
    default: return nullptr;
    }
}

bool isMaster(ProtocolIndex i) { return protocolKind(i) == ProtocolKind::Master; }
bool isSlave(ProtocolIndex i) { return protocolKind(i) == ProtocolKind::Slave; }

// The send purpose of a master port's pair.
int masterPurpose(ProtocolIndex master)
{
    // Purposes 2 to 5 select their own text in DataMapErrorText; 1 and a non-master's 0 both get
    // its default text.
    switch (master) {
    case ProtocolIndex::Df1Master: return 1;
    case ProtocolIndex::ModbusMaster: return 2;
    case ProtocolIndex::ModbusTcpClient: return 3;
    case ProtocolIndex::DeviceNetProxy: return 4;
    case ProtocolIndex::ProfibusProxy: return 5;
    default: return 0;
    }
}

} // namespace

std::vector<ProtocolIndex> ProtocolTableRow(std::uint16_t kind, ProtocolIndex other)
{
    const Table* t = tableFor(kind);
    const int r = static_cast<int>(other);
    // An index outside the table (or an unknown kind) still yields a one-entry row, so the box
    // always has its select entry.
    if (t == nullptr || !isValidProtocolIndex(r))
        return {ProtocolIndex::None};
    std::vector<ProtocolIndex> row;
    // Each int of the row is cast straight to ProtocolIndex, keeping the table's order.
    for (int i : (*t)[static_cast<std::size_t>(r)])
        row.push_back(static_cast<ProtocolIndex>(i));
    return row;
}

std::vector<ProtocolIndex> OfferedProtocols(std::uint16_t kind, ProtocolIndex other, ProtocolIndex current)
{
    std::vector<ProtocolIndex> row = ProtocolTableRow(kind, other);
    // Appended only when absent, so the current protocol never shows twice. Example: DE with the
    // other port at index 8 gives {0, 5, 7}; a current 9 makes it {0, 5, 7, 9}.
    if (std::find(row.begin(), row.end(), current) == row.end())
        row.push_back(current);
    return row;
}

int PairMode(ProtocolIndex p1, ProtocolIndex p2)
{
    // Master and slave in either order give 1. Any pair that is neither master + slave nor slave +
    // slave gives 0.
    if ((isMaster(p1) && isSlave(p2)) || (isSlave(p1) && isMaster(p2)))
        return 1;
    if (isSlave(p1) && isSlave(p2))
        return 2;
    return 0;
}

DataMapState DataMapStateFor(ProtocolIndex p1, ProtocolIndex p2)
{
    DataMapState s;
    const ProtocolIndex p[2] = {p1, p2};
    // Gives the port holding protocol i, testing port 0 first, or -1 when neither port holds it.
    auto sideOf = [&](ProtocolIndex i) { return p[0] == i ? 0 : p[1] == i ? 1 : -1; };

    s.pairMode = PairMode(p1, p2);
    if (s.pairMode == 1) {
        // The master's port is the module side, and the master alone picks the send purpose.
        s.moduleSide = isMaster(p1) ? 0 : 1;
        s.sendPurpose = masterPurpose(p[s.moduleSide]);
        // The Profibus Proxy gets its modules in its own port dialog.
        s.button = p[s.moduleSide] == ProtocolIndex::ProfibusProxy ? DataMapButtonUse::Hidden
                                                                    : DataMapButtonUse::DeviceDialog;
    } else if (s.pairMode == 2) {
        // For two slaves the preference is Profibus Slave, then DeviceNet Slave, then the Modbus
        // Slave + Modbus TCP Server pair. The first two keep the Hidden button and purpose 0.
        // Example: DeviceNet Slave on port 0 and Profibus Slave on port 1 gives module side 1.
        if (int side = sideOf(ProtocolIndex::ProfibusSlave); side >= 0) {
            s.moduleSide = side;
        } else if (side = sideOf(ProtocolIndex::DeviceNetSlave); side >= 0) {
            s.moduleSide = side;
        } else if (sideOf(ProtocolIndex::ModbusSlave) >= 0 && sideOf(ProtocolIndex::ModbusTcpServer) >= 0) {
            // The server's port is mapped, and the button sets the register count.
            s.moduleSide = sideOf(ProtocolIndex::ModbusTcpServer);
            s.sendPurpose = 6;
            s.button = DataMapButtonUse::RegisterCount;
        } else {
            // Two slaves that no table pairs (only from a foreign file): nothing to map.
            s.pairMode = 0;
        }
    }
    // Only a chosen module side enables send and display. Pair mode 0 leaves every field at its
    // default.
    if (s.moduleSide >= 0) {
        s.otherSide = 1 - s.moduleSide;
        s.sendEnabled = true;
        s.displayEnabled = true;
    }
    return s;
}

bool KeepsDeviceList(ProtocolIndex oldIndex, ProtocolIndex newIndex, ProtocolIndex otherIndex)
{
    // Example: port 0 holds a master and port 1 switches between slaves. otherIndex is the master,
    // so the list stays.
    return oldIndex == newIndex || isMaster(otherIndex);
}

void RegenerateSlaveDevices(StandardConfig& cfg, const DataMapState& state)
{
    if (state.pairMode == 2)
        GenerateSlaveDevice(cfg, state.moduleSide);
}

void DeriveDataMap(StandardConfig& cfg, const DataMapState& state, Prompter* prompter)
{
    DeriveStandardDataMap(cfg, state, prompter);
}

DataMapState EvaluateDataMap(StandardConfig& cfg, std::optional<ProtocolChange> change, Prompter* prompter)
{
    const ProtocolIndex p1 = cfg.protocolIndex(0);
    const ProtocolIndex p2 = cfg.protocolIndex(1);
    DataMapState s = DataMapStateFor(p1, p2);

    // A change naming a port outside 0..1 is treated as no change and leaves the device list
    // alone.
    if (change && change->port >= 0 && change->port < 2) {
        const ProtocolIndex now = change->port == 0 ? p1 : p2;
        const ProtocolIndex other = change->port == 0 ? p2 : p1;
        // The list is emptied before regeneration and derivation, so both work from the list as it
        // stands after the change.
        if (!KeepsDeviceList(change->oldIndex, now, other))
            cfg.deviceList.devices.clear();
    }
    if (s.pairMode == 2)
        RegenerateSlaveDevices(cfg, s);
    // With pair mode 0 the existing data map entries stay untouched.
    if (s.pairMode != 0)
        DeriveDataMap(cfg, s, prompter);
    return s;
}

DataMapState ChangePortProtocol(StandardConfig& cfg, int port, ProtocolIndex newIndex, Prompter* prompter)
{
    // An invalid port changes nothing and only re-evaluates the current pair.
    if (port < 0 || port > 1)
        return EvaluateDataMap(cfg, std::nullopt, prompter);
    // Read before ResetPort overwrites the block, since the device list decision needs the old
    // index.
    const ProtocolIndex old = cfg.protocolIndex(port);
    cfg.ResetPort(port, newIndex);
    // The register count of a slave pair starts again at 100 for a new Modbus Slave or Server.
    if (newIndex != old && (newIndex == ProtocolIndex::ModbusSlave || newIndex == ProtocolIndex::ModbusTcpServer))
        cfg.modbusRegisters[static_cast<std::size_t>(port)] = 100;
    return EvaluateDataMap(cfg, ProtocolChange{port, old}, prompter);
}

std::string_view DataMapErrorCaption(DataMapAction action)
{
    switch (action) {
    case DataMapAction::Display: return "Error Displaying Data Map";
    case DataMapAction::Print: return "Error Printing Data Map";
    case DataMapAction::Send: break;
    }
    // Send, and any value outside the enum, end at the send caption.
    return "Error Sending Configuration to Sondrevale";
}

std::string_view DataMapErrorText(int sendPurpose)
{
    // Purposes 0 and 1 have no text of their own and get the generic data module message.
    switch (sendPurpose) {
    case 2: return "No Data Map!\nPlease use the Data Map Button to set up\nup modules for the Modbus Master.";
    case 3: return "No Data Map!\nPlease use the Data Map Button to set\nmodules for the Modbus TCP Client.";
    case 4: return "No Data Map!\nPlease use the Data Map Button to set up\nmodules for the DeviceNet Proxy.";
    case 5:
        return "No Data Map!\nPlease use the Profibus Proxy Configure Button\nto read the GSD File and add Profibus "
               "Modules.";
    case 6:
        return "No Data Map!\nPlease use the Data Map Button to set the\nnumber of Registers to transfer "
               "between\nthe Modbus Slave and Modbus TCP Server.";
    case 7:
        return "No Data Map!\nPlease use the Data Map Button to set up\ntransfer tables for the selected protocols.";
    default:
        return "No Data Map!\nPlease use the Data Map Button to set up\na data module for the selected protocols.";
    }
}

std::string CaptionFileName(std::string_view caption)
{
    // A caption with no separator is its own file name. An empty file name, as from a caption
    // ending in a separator, falls back to the whole caption.
    std::string name = std::filesystem::path(caption).filename().string();
    return name.empty() ? std::string(caption) : name;
}

std::string CloseQuestionText(std::string_view caption)
{
    return "Project " + CaptionFileName(caption) + " has not been Saved.\nSave it?";
}

bool ConfirmCloseProject(Prompter& prompter, std::string_view caption, const std::function<int()>& save)
{
    // Yes closes only when save returns 0. Cancel and any other answer keep the window open.
    switch (prompter.ask(CloseQuestionText(caption), SaveProjectCaption, Buttons::YesNoCancel, Icon::Question)) {
    case Answer::Yes: return save() == 0;
    case Answer::No: return true;
    default: return false;
    }
}

} // namespace sv
