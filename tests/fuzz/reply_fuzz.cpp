// libFuzzer target: any bytes as a unit's reply, through every check the engine
// applies to one, and through the simulated unit's request parser.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "frame_parser.h"
#include "link/frames.h"
#include "link/unit_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    sv::SilentPrompter quiet;
    sv::CBytes reply(data, size);
    for (std::uint8_t cmd : {sv::CmdGetUnitInfo, sv::CmdOpenSection, sv::CmdWriteBlock, sv::CmdGetSectionHeader,
                             sv::CmdReadBlock, sv::CmdAppBlock})
        (void)sv::CheckReply(reply, cmd, quiet);
    sv::UnitInfo info;
    (void)sv::CheckUnitReply(reply, false, info, quiet);
    std::vector<std::uint8_t> room(512);
    sv::BlockCounters c;
    if (sv::CheckSectionHeader(reply, 0x9001, room.size(), c, quiet))
        (void)sv::CheckReadBlock(reply, 0x9001, c, room, quiet);
    (void)sv::CheckEcho(reply, sv::CmdWriteBlock, 0x8011, c, quiet);
    sv::sim::FrameParser parser;
    (void)parser.feed(reply);
    return 0;
}
