// libFuzzer target: any bytes as an RF network project file, opened and saved again.

#include <cstddef>
#include <cstdint>

#include "model/project_header.h"
#include "rf/rf_project.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    sv::CBytes file(data, size);
    auto header = sv::ReadProjectHeader(file);
    if (!header)
        return 0;
    auto p = sv::LoadRfProject(file, *header);
    if (p) {
        // What was opened must save and open again.
        const auto saved = sv::SerializeRfProject(p->network, 10400);
        auto again = sv::ReadProjectHeader(saved);
        if (!again || !sv::LoadRfProject(saved, *again))
            __builtin_trap();
    }
    return 0;
}
