// Building, writing and reading the largest standard project: a full data map
// and 32 devices of 64 modules each.

#include <benchmark/benchmark.h>

#include "model/project_file.h"

namespace {

// The entry count is written straight into the data map, without any derivation; items get only an
// item count of 4, with no types or registers.
sv::StandardProject largest()
{
    sv::StandardProject p;
    p.config.ResetPort(0, sv::ProtocolIndex::ModbusMaster);
    p.config.ResetPort(1, sv::ProtocolIndex::ModbusTcpServer);
    // EntryCount is stored as a little-endian 16-bit word at its data map offset.
    sv::putLe16(p.config.dataMap, sv::DataMapOff::EntryCount, sv::MaxTransferEntries);
    for (std::size_t d = 0; d < sv::MaxDevices; ++d) {
        sv::MapDevice dev;
        dev.setName("Device");
        dev.modules.resize(sv::MaxModules);
        for (auto& m : dev.modules)
            m.setItemCount(4);
        p.config.deviceList.devices.push_back(dev);
    }
    return p;
}

void BM_BuildImage(benchmark::State& state)
{
    sv::StandardProject p = largest();
    for (auto _ : state) {
        // The image is rebuilt from the unchanged project on each iteration.
        p.config.BuildImage();
        benchmark::DoNotOptimize(p.config.image.data());
    }
}
BENCHMARK(BM_BuildImage);

void BM_IsModified(benchmark::State& state)
{
    sv::StandardProject p = largest();
    p.config.BuildImage();
    // The reference is taken right after BuildImage, so each timed call checks a project that has
    // not changed since that reference.
    p.config.takeReference();
    for (auto _ : state)
        benchmark::DoNotOptimize(p.config.isModified());
}
BENCHMARK(BM_IsModified);

void BM_Serialize(benchmark::State& state)
{
    sv::StandardProject p = largest();
    for (auto _ : state) {
        auto bytes = sv::SerializeStandardProject(p, 10400);
        benchmark::DoNotOptimize(bytes.data());
        // The counter is overwritten each iteration; every iteration serializes the same project,
        // so it holds one value.
        state.counters["bytes"] = static_cast<double>(bytes.size());
    }
}
BENCHMARK(BM_Serialize);

void BM_Load(benchmark::State& state)
{
    sv::StandardProject p = largest();
    auto bytes = sv::SerializeStandardProject(p, 10400);
    // The header is parsed once, outside the loop, so only LoadStandardProject is timed.
    auto header = sv::ProjectHeader::fromBytes(bytes);
    for (auto _ : state) {
        auto q = sv::LoadStandardProject(bytes, header);
        benchmark::DoNotOptimize(q.has_value());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Load);

} // namespace
