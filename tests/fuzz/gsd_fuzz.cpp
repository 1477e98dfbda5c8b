// libFuzzer target: any bytes as a GSD file, read and linted. Seed it with the
// GSD corpus (../shared/gsd-corpus) after a writable folder for new inputs.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "profibus/gsd_reader.h"

namespace {

// What the proxy relies on: every module's bytes lie inside their pools.
void check(const sv::GsdDescription& d)
{
    std::size_t cfg = 0, prm = 0, refs = 0;
    for (const sv::GsdModuleDef& m : d.modules) {
        if (m.cfgLen < 1 || m.cfgLen > sv::GsdMaxConfigBytes || m.cfgOffset != cfg || m.prmOffset != prm ||
            m.refOffset != refs)
            __builtin_trap();
        cfg += m.cfgLen;
        prm += m.prmLen;
        refs += m.refCount;
    }
    if (cfg != d.cfgPool.size() || prm != d.prmPool.size() || refs != d.refPool.size() ||
        d.texts.size() > sv::GsdMaxTexts || d.commonRefs.size() > sv::GsdMaxCommonRefs ||
        d.maxModules > sv::GsdMaxModules)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const sv::GsdReading r = sv::readGsdText(text);
    if (r.description) {
        check(*r.description);
        if (r.ok() && r.description->commonPrmLen > sv::GsdCommonPrmRoom)
            __builtin_trap();
    }
    const sv::GsdLint lint = sv::lintGsdText(text);
    if (lint.reading.errors.size() != r.errors.size())
        __builtin_trap();
    return 0;
}
