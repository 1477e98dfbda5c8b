// libFuzzer target: any bytes as a GSD file, read and linted, and a file that
// reads is taken through a proxy port's module selection and parameter views
// until nothing more fits. Seed it with the GSD corpus (../shared/gsd-corpus)
// after a writable folder for new inputs.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "model/defaults.h"
#include "profibus/gsd_reader.h"
#include "profibus/module_selection.h"
#include "profibus/parameter_data.h"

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

// Select, in turn, what the chooser offers; the record never outgrows its room.
void select(const sv::GsdDescription& d)
{
    sv::ProxyRecord record{};
    sv::defaultProfibusProxyParams(record);
    sv::ModuleSelection s(d, sv::PortDescriptor{}, sv::MapDevice{}, record);
    s.start();
    for (std::size_t turn = 0; turn < 70 && s.canAdd(); ++turn) {
        const auto rows = s.offered();
        if (rows.empty() || !s.add(rows[turn % rows.size()].gsdIndex))
            break;
    }
    if (s.count() > 1)
        s.remove(0);
    s.finish();
    const sv::ProxyRecord& r = s.record();
    if (r[sv::ProxyOff::ParamLength] > sv::ProxyOff::ParamRoom || r[sv::ProxyOff::ConfigLength] > sv::ProxyOff::ConfigRoom)
        __builtin_trap();
    sv::ParameterBlocks blocks = s.blocks();
    for (sv::PrmView view : {sv::PrmView::Raw, sv::PrmView::Common, sv::PrmView::Module})
        for (const sv::PrmRow& row : sv::PrmRows(d, s.device(), blocks, view, 0))
            if (row.target.def && row.target.block < blocks.size()) {
                auto& block = blocks[row.target.block];
                const auto given = sv::PrmEditorValue(block, row.target.offset, *row.target.def);
                const sv::PrmValueEditor editor(*row.target.def, given.value_or(0));
                const auto result = editor.accept(editor.valueText());
                if (!result.refusal)
                    sv::WritePrmValue(block, row.target.offset, *row.target.def, result.value);
                (void)sv::PrmTextList(d, *row.target.def, given.value_or(0));
            }
    s.setBlocks(blocks);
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
        if (r.ok())
            select(*r.description);
    }
    const sv::GsdLint lint = sv::lintGsdText(text);
    if (lint.reading.errors.size() != r.errors.size())
        __builtin_trap();
    return 0;
}
