// Regenerating the RF data map on the largest networks: 64 control nodes of 32
// devices of 64 modules of 4 items. A full map stops at 960 entries; the late
// case walks every item and reaches 960 entries only with the last ones.

#include <benchmark/benchmark.h>

#include "rf/rf_datamap.h"
#include "rf/rf_listing.h"
#include "rf_builder.h"

namespace {

using namespace sv;
using test::makeDevice;
using test::makeModule;

constexpr std::size_t ItemsPerNode = MaxDevices * MaxModules * MaxItems; // 8192

// Every slot a control node of `code` with full device lists of single registers,
// read by word items of `count` registers.
RfNetwork fullNetwork(std::uint16_t code, std::uint16_t count)
{
    test::RfBuilder b; // the data node on radio 250 needs no unit of its own
    for (std::size_t i = 0; i < MaxRfUnits; ++i)
        b.unit(static_cast<std::uint8_t>(i + 1), code, "Control node", 1);
    const MapModule m = makeModule({{.count = count}, {.count = count}, {.count = count}, {.count = count}});
    const MapDevice d = makeDevice(250, ProductCode::ModbusRtu, 1, std::vector<MapModule>(MaxModules, m));
    for (std::size_t i = 0; i < MaxRfUnits; ++i) {
        b.control(i, 1, 0, 0);
        b.net.units[i].devices->devices.assign(MaxDevices, d);
        b.net.units[i].descriptor[DescriptorOff::InputWords] = 1;
    }
    return b.net;
}

// 63 Profibus slave control nodes of one input word: each maps its first item and
// then cuts every other one to nothing. The last control node, a Modbus slave,
// walks 8192 - 897 empty items and maps its last 897: entry 960 is the last item.
RfNetwork lateNetwork()
{
    RfNetwork n = fullNetwork(ProductCode::ProfibusSlave, 1);
    RfUnit& last = n.units[MaxRfUnits - 1];
    putLe16(last.station, PortBlockOff::Protocol, ProductCode::ModbusRtu);
    const std::size_t mapped = MaxTransferEntries - (MaxRfUnits - 1);
    std::size_t k = 0;
    for (MapDevice& d : last.devices->devices)
        for (MapModule& m : d.modules)
            for (std::size_t i = 0; i < MaxItems; ++i, ++k)
                m.item(i).setCount(k >= ItemsPerNode - mapped ? 1 : 0);
    return n;
}

void BM_RegenerateFull(benchmark::State& state)
{
    RfNetwork n = fullNetwork(ProductCode::ModbusRtu, 1);
    for (auto _ : state) {
        const RfRegeneration r = Regenerate(n, nullptr);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_RegenerateFull)->Unit(benchmark::kMillisecond);

void BM_RegenerateLate960(benchmark::State& state)
{
    RfNetwork n = lateNetwork();
    for (auto _ : state) {
        const RfRegeneration r = Regenerate(n, nullptr);
        if (r.entries != MaxTransferEntries || r.entryLimit)
            state.SkipWithError("the late network does not end at 960 entries");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_RegenerateLate960)->Unit(benchmark::kMillisecond);

// Every item walked, none mapped: a Profibus slave of one word per control node.
void BM_RegenerateAllCut(benchmark::State& state)
{
    RfNetwork n = fullNetwork(ProductCode::ProfibusSlave, 1);
    for (auto _ : state) {
        const RfRegeneration r = Regenerate(n, nullptr);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_RegenerateAllCut)->Unit(benchmark::kMillisecond);

void BM_RfDisplayListing960(benchmark::State& state)
{
    RfNetwork n = fullNetwork(ProductCode::ModbusRtu, 1);
    Regenerate(n, nullptr);
    const RfListingSource src = MakeRfListingSource(n, "plant.prj");
    for (auto _ : state) {
        const RfListing l(src);
        benchmark::DoNotOptimize(l.displayLines());
    }
}
BENCHMARK(BM_RfDisplayListing960)->Unit(benchmark::kMillisecond);

} // namespace
