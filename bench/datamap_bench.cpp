// The standard data map: deriving a full block of 960 entries, walking the
// largest device list, and turning 960 entries into the display listing and
// the printed page layout.

#include <benchmark/benchmark.h>

#include "datamap/page_layout.h"
#include "datamap/standard_derivation.h"
#include "datamap/standard_listing.h"
#include "model/standard_rules.h"

namespace {

// A Modbus Master with `devices` devices of `modules` modules of four single-register items.
sv::StandardConfig master(sv::ProtocolIndex other, std::size_t devices, std::size_t modules)
{
    // master builds port 0 as the Modbus Master and port 1 as `other`; every device uses Modbus
    // RTU and gets the same number of four-item modules.
    sv::StandardConfig cfg;
    cfg.ResetPort(0, sv::ProtocolIndex::ModbusMaster);
    cfg.ResetPort(1, other);
    for (std::size_t d = 0; d < devices; ++d) {
        sv::MapDevice dev;
        dev.setName("Device");
        dev.setProtocol(sv::ProductCode::ModbusRtu);
        // Slave ids run from 1 to `devices`; with MaxDevices devices the largest id is 32, which
        // fits the uint8_t cast.
        dev.setSlaveId(static_cast<std::uint8_t>(d + 1));
        // The mapping order cycles through 0 to 7, so devices 0 and 8 share an order.
        dev.setMappingOrder(static_cast<std::uint8_t>(d % 8));
        for (std::size_t m = 0; m < modules; ++m) {
            sv::MapModule mod;
            mod.setItemCount(4);
            for (std::size_t i = 0; i < 4; ++i) {
                sv::MapItem it = mod.item(i);
                // The first argument alternates by position: false for items 0 and 2, true for
                // items 1 and 3.
                it.setType(i % 2 == 1, sv::ItemUnit::Words);
                it.setRegisterType(4);
                // Registers are consecutive within a device and start again at 1 for each device:
                // module 0 item 0 gets 1, and module 59 item 3 gets 1 + 236 + 3 = 240.
                it.setFirst(static_cast<std::uint16_t>(1 + 4 * m + i));
                it.setCount(1);
            }
            dev.modules.push_back(mod);
        }
        cfg.deviceList.devices.push_back(dev);
    }
    return cfg;
}

sv::DataMapState stateOf(const sv::StandardConfig& cfg)
{
    return sv::DataMapStateFor(cfg.protocolIndex(0), cfg.protocolIndex(1));
}

void BM_Derive960Entries(benchmark::State& state)
{
    // 4 devices × 60 modules × 4 items of one register each gives 960 items, one per entry.
    sv::StandardConfig cfg = master(sv::ProtocolIndex::ModbusTcpServer, 4, 60); // exactly 960 items
    const sv::DataMapState s = stateOf(cfg);
    for (auto _ : state) {
        // DoNotOptimize on the result keeps the derivation from being dropped as unused.
        const sv::DerivationResult r = sv::DeriveStandardDataMap(cfg, s, nullptr);
        benchmark::DoNotOptimize(r);
    }
    // The counter is read once, after the loop, so it shows the entry count left in cfg by the
    // last derivation.
    state.counters["entries"] = cfg.entryCount();
}
BENCHMARK(BM_Derive960Entries);

// 32 devices of 64 modules of 4 items: stops at the 960th entry.
void BM_DeriveLargestDeviceList(benchmark::State& state)
{
    sv::StandardConfig cfg = master(sv::ProtocolIndex::ModbusTcpServer, sv::MaxDevices, sv::MaxModules);
    const sv::DataMapState s = stateOf(cfg);
    for (auto _ : state) {
        const sv::DerivationResult r = sv::DeriveStandardDataMap(cfg, s, nullptr);
        benchmark::DoNotOptimize(r);
    }
    state.counters["entries"] = cfg.entryCount();
}
BENCHMARK(BM_DeriveLargestDeviceList);

// The same list facing a Profibus Slave of 8 words: every item of every pass is
// visited, almost none makes an entry.
void BM_DeriveLargestDeviceListIntoAFullArea(benchmark::State& state)
{
    sv::StandardConfig cfg = master(sv::ProtocolIndex::ProfibusSlave, sv::MaxDevices, sv::MaxModules);
    // Descriptor 1 is rewritten after ResetPort: the product code goes at offset 0 as a
    // little-endian 16-bit value, and bytes 4 and 5 are both set to 8.
    auto& d = cfg.descriptors[1];
    sv::putLe16(d, 0, sv::ProductCode::ProfibusSlave);
    d[4] = 8;
    d[5] = 8;
    // stateOf reads only the two protocol indices, so computing it after the descriptor edit is
    // the same as computing it before.
    const sv::DataMapState s = stateOf(cfg);
    for (auto _ : state) {
        const sv::DerivationResult r = sv::DeriveStandardDataMap(cfg, s, nullptr);
        benchmark::DoNotOptimize(r);
    }
    state.counters["entries"] = cfg.entryCount();
}
BENCHMARK(BM_DeriveLargestDeviceListIntoAFullArea);

sv::ListingSource fullListing()
{
    sv::StandardConfig cfg = master(sv::ProtocolIndex::ModbusTcpServer, 4, 60);
    // The result is discarded; the call runs for what it leaves in cfg, which MakeListingSource
    // then reads.
    sv::DeriveStandardDataMap(cfg, stateOf(cfg), nullptr);
    return sv::MakeListingSource(cfg, "plant.svc");
}

void BM_ListingDisplay960(benchmark::State& state)
{
    const sv::ListingSource src = fullListing();
    for (auto _ : state) {
        // The listing is built inside the loop, so both its construction and displayText are
        // timed.
        const sv::StandardListing l(src);
        const std::string text = l.displayText();
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_ListingDisplay960);

// These are fixed-width metrics: 10 characters at 10 points measure 10 × 10 × 0.6 = 60 points, and
// a line is 12 points high.
struct MonoMetrics : sv::FontMetrics {
    double textWidth(std::string_view text, double points) const override
    {
        return static_cast<double>(text.size()) * points * 0.6;
    }
    double lineHeight(double points) const override { return points * 1.2; }
};

// A letter page in points.
void BM_ListingPageLayout960(benchmark::State& state)
{
    const sv::ListingSource src = fullListing();
    const sv::StandardListing l(src);
    const sv::PrintHeading h{"plant.svc", "Line 4", "03/05/2025", "1.04.00", false};
    const MonoMetrics metrics;
    std::size_t pages = 0;
    for (auto _ : state) {
        const sv::PageLayout layout =
            sv::LayoutDataMapPages(l, h, sv::PageGeometry::withMargins(612, 792), metrics);
        pages = layout.pages.size();
        benchmark::DoNotOptimize(layout.pages.data());
    }
    // Only the page count of the last iteration is reported; every iteration lays out the same
    // listing.
    state.counters["pages"] = static_cast<double>(pages);
}
BENCHMARK(BM_ListingPageLayout960);

} // namespace
