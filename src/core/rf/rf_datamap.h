#pragma once
// The data map of an RF network, generated from the device lists of its control
// nodes: every item of every module of every device becomes, where the
// protocols allow it, one transfer between the device on its data node and a
// consecutive place in the control node.

#include <cstdint>
#include <optional>

#include "common/prompter.h"
#include "model/device_list.h"
#include "rf/rf_network.h"

namespace sv {

struct RfRegeneration {
    std::uint16_t entries = 0;
    bool profibusCut = false; // a Profibus slave control node was too small: told once
    bool entryLimit = false;  // more than 960 entries: the rest was left out, told once
    bool operator==(const RfRegeneration&) const = default;
};

// Rebuilds the working data map block's entries from the device lists. A null
// prompter tells nobody.
RfRegeneration Regenerate(RfNetwork& network, Prompter* prompter);

// The device of a Profibus proxy data node with its "Profi Module", built from
// the proxy's identifier bytes; name, radio address and protocol from its
// NodeSummary. nullopt when the identifier bytes give no module.
std::optional<MapDevice> BuildProxyDevice(const RfUnit& proxy);

} // namespace sv
