// libFuzzer target: any bytes as a project file.

#include <cstddef>
#include <cstdint>

#include "model/project_header.h"
#include "model/standard_project.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    sv::CBytes file(data, size);
    // Bytes whose header does not read never reach the project loader.
    auto header = sv::ReadProjectHeader(file);
    if (!header)
        return 0;
    auto p = sv::LoadStandardProject(file, *header);
    if (p) {
        // Only crashes count here: the modified state and the serialized bytes are both discarded.
        p->config.isModified();
        (void)sv::SerializeStandardProject(*p, 10400);
    }
    return 0;
}
