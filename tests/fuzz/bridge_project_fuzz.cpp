// libFuzzer target: any bytes as a transparent Profibus bridge file, opened,
// shown, and when its controls pass the checks saved, opened again and sent.
// Seed it with files from `svcfg new bridge`.

#include <cstddef>
#include <cstdint>

#include "model/project_header.h"
#include "rf/profibus_bridge.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    sv::CBytes file(data, size);
    auto header = sv::ReadProjectHeader(file);
    if (!header)
        return 0;
    auto b = sv::LoadBridgeProject(file, *header);
    if (!b)
        return 0;
    b->takeOpened();
    const sv::BridgeSettings shown = b->show();
    if (b->validate(shown))
        return 0;
    const auto saved = sv::SerializeBridgeProject(*b, shown, 10400);
    auto again = sv::ReadProjectHeader(saved);
    if (!again)
        __builtin_trap();
    auto reopened = sv::LoadBridgeProject(saved, *again);
    // What was saved opens again, shows the same controls and saves the same bytes.
    if (!reopened || !(reopened->show() == shown) || sv::SerializeBridgeProject(*reopened, shown, 10400) != saved)
        __builtin_trap();
    if (b->prepareSend(shown, true).refusal || b->prepareSend(shown, false).image.size() != 112042)
        __builtin_trap();
    return 0;
}
