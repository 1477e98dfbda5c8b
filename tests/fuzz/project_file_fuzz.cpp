// libFuzzer target: any bytes as a project file.

#include <cstddef>
#include <cstdint>

#include "model/project_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    sv::SilentPrompter quiet;
    sv::CBytes file(data, size);
    auto header = sv::ReadProjectHeader(file, quiet);
    if (!header)
        return 0;
    sv::StandardProject p;
    if (sv::LoadStandardProject(file, *header, p, quiet) == 0) {
        p.config.isModified();
        (void)sv::SerializeStandardProject(p, 10400);
    }
    return 0;
}
