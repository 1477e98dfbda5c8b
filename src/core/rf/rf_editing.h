#pragma once
// What the RF network window does to its network, without the window: the five
// ways a network comes to be (new, opened, read from a base, read from a
// remote, a remote added from a unit), adding, editing and deleting units with
// the device lists kept consistent, the data map setup, and what a send, a save
// and the close question need. The window binds these and holds no rule of its own.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/prompter.h"
#include "link/operation.h"
#include "rf/rf_datamap.h"
#include "rf/rf_network.h"

namespace sv {

inline constexpr const char* RfNetworkFullText = "The network already has 64 units.\nThe remote was not added.";

// What the "Configure Radio Unit" dialog edits of one unit.
struct RfUnitInput {
    UnitHeaderBlock header{};
    StationBlock station{};
    std::uint16_t optionWord = 0;
    PortDescriptor descriptor{};
    std::optional<MapDevice> proxyModules;
};

class RfEditor {
public:
    RfEditor();

    RfNetwork network;
    bool saved = false;
    // The send buffer as it was at the last NewEdit or save.
    std::vector<std::uint8_t> comparison;

    // A new network; the comparison copy is taken.
    void NewEdit();
    // An opened network (the file's reader made it); saved, and the comparison
    // copy taken, so that closing it unchanged does not ask to save.
    void takeOpened(RfNetwork opened);
    // The image read from a base (the four sections at their places). False:
    // a block was refused and the network is a new one; the caller says
    // "Invalid Project File!".
    bool NewUpload(CBytes rxImage);
    // The unit header and station read from a remote: a network of a base
    // derived from it and that remote. False as for NewUpload.
    bool NewRemoteUpload(CBytes header, CBytes station);
    // The remote added, or after Yes to the question put in place of the remote
    // with its radio address. The unit to select, or nullopt when nothing changed.
    // A block that is refused: "Invalid Project File!" and nothing changes.
    std::optional<std::size_t> AddUploadedRemote(CBytes header, CBytes station, Prompter& prompter);

    // The dialog's copy of a unit, and a fresh one for Add.
    RfUnitInput unitInput(std::size_t unit) const;
    // Add: the unit's index after sorting; nullopt when the network is full.
    std::optional<std::size_t> AddUnit(const RfUnitInput& input);
    // Edit: the unit's index after sorting. Device lists follow the unit; the data map is regenerated.
    std::size_t EditUnit(std::size_t unit, const RfUnitInput& input, Prompter* prompter);
    // Delete after the question; false when nothing was deleted (the base, or not Yes).
    bool DeleteUnit(std::size_t unit, Prompter& prompter);
    // The end of a data map setup: `list` replaces the unit's list on OK; the map is regenerated either way.
    void SetUpDataMap(std::size_t unit, std::optional<DeviceList> list, Prompter* prompter);
    RfRegeneration regenerate(Prompter* prompter) { return Regenerate(network, prompter); }

    // Builds the image of a unit's send: the base's for row 0, else that remote's.
    // The operation and the image to hand to the transfer engine.
    struct SendImage {
        Operation operation;
        CBytes image;
    };
    std::optional<SendImage> prepareSend(std::size_t unit);

    // Saves under `path` and takes the comparison copy; 0, or -1 after the message.
    int save(const std::filesystem::path& path, Prompter& prompter);
    // Whether closing asks to save.
    bool needsSave() const { return !saved || network.sendBuffer != comparison; }

    // The first remote (from index 1) with a radio and this address.
    std::optional<std::size_t> remoteWithAddress(std::uint8_t address) const;
    // Whether "Set Up Data Map" runs for this row: at the Basic level, on a control node.
    bool canSetUpDataMap(std::optional<std::size_t> unit, int userLevel) const;
    // Whether its button is enabled: always at the Expert level, else on a control node
    // (at the Advanced level it is enabled and does not run).
    bool dataMapButtonEnabled(std::optional<std::size_t> unit, int userLevel) const;
    // The list row's first column: "%d%c (Base)" / "%d%c", "*" marking a control node at the Basic level.
    std::string unitLabel(std::size_t unit, int userLevel) const;

private:
    void afterChange();
    // Removes from every device list the devices of the data node with this radio address.
    void removeDevicesOf(std::uint8_t address);
};

} // namespace sv
