// Opening and saving the largest RF network project: 64 units, each with a full
// device list (32 devices of 64 modules of 4 items) and a proxy module list of
// 64 modules, all node records, and a full data map.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "common/prompter.h"
#include "model/project_io.h"
#include "rf/rf_project.h"

namespace {

// Every one of MaxModules modules, named "Module", is filled to MaxItems items; both the device
// list and the proxy module list are built from this.
sv::MapDevice fullDevice(const std::string& name)
{
    sv::MapDevice d;
    d.setName(name);
    d.modules.resize(sv::MaxModules);
    for (auto& m : d.modules) {
        m.setName("Module");
        m.setItemCount(sv::MaxItems);
    }
    return d;
}

sv::RfNetwork largest()
{
    sv::RfNetwork net;
    // Every slot is in use, and radio addresses run from 1 to 64.
    net.unitCount = sv::MaxRfUnits;
    for (std::size_t i = 0; i < sv::MaxRfUnits; ++i) {
        sv::RfUnit& u = net.units[i];
        sv::putLe16(u.header, sv::UnitHeaderOff::RadioKind, sv::ProductCode::Wit2410);
        u.setRadio(sv::RadioOff::Address, static_cast<std::uint8_t>(i + 1));
        sv::putLe16(u.station, sv::PortBlockOff::Protocol, sv::ProductCode::ModbusRtu);
        // The control node flag word is set on each unit's station block.
        sv::putLe16(u.station, sv::StationOff::ControlNodeFlag, sv::ControlNodeBit);
        // Each unit holds MaxDevices copies of the same full device.
        u.devices = sv::DeviceList{std::vector<sv::MapDevice>(sv::MaxDevices, fullDevice("Device"))};
        u.proxyModules = fullDevice("Proxy");
        // Each descriptor is filled with its unit's index, so no two units carry the same
        // descriptor bytes.
        u.descriptor.fill(static_cast<std::uint8_t>(i));
    }
    // The entry count is set as full without any regeneration.
    sv::putLe16(net.dataMap, sv::DataMapOff::EntryCount, sv::MaxTransferEntries);
    return net;
}

void BM_RfSerialize(benchmark::State& state)
{
    sv::RfNetwork net = largest();
    std::size_t size = 0;
    for (auto _ : state) {
        auto bytes = sv::SerializeRfProject(net, 10400);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    // Both figures use the size from the last iteration; every iteration serializes the same
    // network.
    state.counters["bytes"] = static_cast<double>(size);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_RfSerialize)->Unit(benchmark::kMillisecond);

void BM_RfLoad(benchmark::State& state)
{
    sv::RfNetwork net = largest();
    const auto bytes = sv::SerializeRfProject(net, 10400);
    const auto header = sv::ProjectHeader::fromBytes(bytes);
    for (auto _ : state) {
        auto p = sv::LoadRfProject(bytes, header);
        // A failed load is reported as the benchmark's error, with the loader's text.
        if (!p)
            state.SkipWithError(p.error().text.c_str());
        benchmark::DoNotOptimize(p.has_value());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_RfLoad)->Unit(benchmark::kMillisecond);

// Through the disk, as the editor saves and opens: the file replaced whole, then read back.
void BM_RfSaveAndOpenFile(benchmark::State& state)
{
    sv::RfNetwork net = largest();
    // The process id in the name keeps concurrent runs from writing the same file.
    const auto path = std::filesystem::temp_directory_path() / ("sv-rf-bench-" + std::to_string(getpid()) + ".prj");
    sv::SilentPrompter prompter;
    for (auto _ : state) {
        // SaveRfProject returns 0 on success; otherwise loadError stands in, so both branches have
        // the same expected-like type and the failure flows on to the header check.
        auto bytes = sv::SaveRfProject(path, net, prompter, 10400) == 0 ? sv::readProjectFile(path)
                                                                         : sv::loadError("save failed");
        // A read or save error is carried into `header`, so one check below covers save, read and
        // header failures.
        auto header = bytes ? sv::ReadProjectHeader(*bytes) : bytes.error();
        if (!header) {
            state.SkipWithError(header.error().text.c_str());
            // Skipping stops the loop at the first failure, reporting its text.
            break;
        }
        auto p = sv::LoadRfProject(*bytes, *header);
        benchmark::DoNotOptimize(p.has_value());
    }
    // The error_code overload lets removal of an absent file pass without throwing.
    std::error_code ec;
    std::filesystem::remove(path, ec);
}
BENCHMARK(BM_RfSaveAndOpenFile)->Unit(benchmark::kMillisecond);

} // namespace
