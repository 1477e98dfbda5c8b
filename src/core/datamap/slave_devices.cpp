/*
 * Builds the single device that the device list shows when a port is itself a DeviceNet slave, a
 * Profibus slave, a Modbus slave or a Modbus TCP server. Each generator reads the port's sizes or
 * register settings from the port block, clears the whole device list and adds one device whose
 * modules hold input and output items. SetPairRegisterCount stores a new register count and
 * regenerates the device. RecoverPairRegisterCount works the other way, deriving the count back
 * from a device list that was saved.
 */
#include "slave_devices.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "common/format.h"

namespace sv {

namespace {

CBytes recordOf(const StandardConfig& cfg, int port)
{
    // recordOf is the protocol record and setupOf the mapping area; both are read-only views into
    // the port block.
    return CBytes(cfg.ports[static_cast<std::size_t>(port)]).subspan(PortBlockOff::Record, PortBlockOff::RecordRoom);
}

CBytes setupOf(const StandardConfig& cfg, int port)
{
    return CBytes(cfg.ports[static_cast<std::size_t>(port)]).subspan(PortBlockOff::Mapping, PortBlockOff::MappingSize);
}

MapDevice newDevice(const StandardConfig& cfg, int port, std::string_view name, std::uint8_t slaveId)
{
    MapDevice d;
    d.setName(name);
    d.setPort(static_cast<std::uint8_t>(port));
    // The protocol is copied from the port block. RecoverPairRegisterCount later compares the
    // device against this same field.
    d.setProtocol(le16(cfg.ports[static_cast<std::size_t>(port)], PortBlockOff::Protocol));
    d.setSlaveId(slaveId);
    d.setMappingMode(0);
    d.setMappingOrder(0);
    return d;
}

void addItem(MapModule& m, bool output, ItemUnit unit, std::uint8_t registerType, std::uint16_t first,
             std::uint16_t count)
{
    // Writes the next free slot, then raises the item count so the next call fills the slot after
    // it.
    MapItem it = m.item(m.itemCount());
    it.setType(output, unit);
    it.setRegisterType(registerType);
    it.setFirst(first);
    it.setCount(count);
    m.setItemCount(static_cast<std::uint8_t>(m.itemCount() + 1));
}

// A size of `size` units made into at most two modules of `limit` units each
// at most; the second starts at byte `secondStart`.
struct SplitSize {
    std::uint32_t size;
    std::uint32_t limit;
    std::uint16_t secondStart;

    // With a limit of 200: a size of 0 gives no module, 150 gives one module of 150, and 350 gives
    // two modules of 200 and 150.
    int modules() const { return size == 0 ? 0 : size <= limit ? 1 : 2; }
    std::uint16_t first(int k) const { return k == 0 ? 0 : secondStart; }
    std::uint16_t count(int k) const
    {
        if (modules() == 1)
            return static_cast<std::uint16_t>(size);
        return static_cast<std::uint16_t>(k == 0 ? limit : size - limit);
    }
};

// DeviceNet Slave and Profibus Slave: module k holds the k-th part of the input
// and of the output size.
void makeSplitDevice(StandardConfig& cfg, MapDevice dev, const char* moduleName, std::uint16_t marker, ItemUnit unit,
                     SplitSize in, SplitSize out)
{
    // The device gets as many modules as the larger side needs. With 300 input and 100 output
    // bytes, module 1 holds 200 in and 100 out, and module 2 holds only 100 in.
    const int count = std::max(in.modules(), out.modules());
    cfg.deviceList.devices.clear();
    // When both sizes are zero, the list is left empty rather than holding a device without
    // modules.
    if (count == 0)
        return;
    for (int k = 0; k < count; ++k) {
        MapModule m;
        // The module name is a printf format that takes the module number, counted from 1.
        m.setName(format(moduleName, k + 1));
        m.setMarker(marker);
        if (k < in.modules())
            addItem(m, false, unit, 0, in.first(k), in.count(k));
        if (k < out.modules())
            addItem(m, true, unit, 0, out.first(k), out.count(k));
        dev.modules.push_back(m);
    }
    cfg.deviceList.devices.push_back(std::move(dev));
}

void generateDeviceNet(StandardConfig& cfg, int port)
{
    CBytes rec = recordOf(cfg, port);
    // The DeviceNet MAC id serves as the device's slave id.
    MapDevice dev = newDevice(cfg, port, "DeviceNet Slave", rec[DnetOff::Mac]);
    // Both modules take up to 200 bytes; the second starts where the first ends.
    const SplitSize in{le16(rec, DnetOff::InputSize), GeneratedItemBytes, GeneratedItemBytes};
    const SplitSize out{le16(rec, DnetOff::OutputSize), GeneratedItemBytes, GeneratedItemBytes};
    makeSplitDevice(cfg, std::move(dev), "DeviceNet Module %d", ModuleMarkerDeviceNet, ItemUnit::Bytes, in, out);
}

void generateProfibus(StandardConfig& cfg, int port)
{
    CBytes rec = recordOf(cfg, port);
    const auto& desc = cfg.descriptors[static_cast<std::size_t>(port)];
    // Each side defaults to 120 words. The sizes come from the descriptor only when the descriptor
    // names a Profibus Slave.
    std::uint32_t inWords = 120;
    std::uint32_t outWords = 120;
    if (le16(desc, DescriptorOff::Protocol) == ProductCode::ProfibusSlave) {
        inWords = desc[DescriptorOff::InputWords];
        outWords = desc[DescriptorOff::OutputWords];
    }
    MapDevice dev = newDevice(cfg, port, "Profibus Slave", rec[PbSlaveOff::Address]);
    // Word mode is read from the port's word-mode flags, tested with the same RefFlagWords bit
    // that the data references use.
    const bool words = (cfg.wordModeFlags[static_cast<std::size_t>(port)] & RefFlagWords) != 0;
    // Item starts count bytes in both modes: the second module starts at byte 200 (word 100).
    if (words) {
        // In word mode the limit is 100 words, so 120 words split into 100 and 20. In byte mode
        // the sizes are doubled instead, so 120 words become 240 bytes split into 200 and 40.
        const std::uint32_t limit = GeneratedItemBytes / 2;
        makeSplitDevice(cfg, std::move(dev), "Profibus Module %d", ModuleMarkerProfibus, ItemUnit::Words,
                        {inWords, limit, GeneratedItemBytes}, {outWords, limit, GeneratedItemBytes});
    } else {
        makeSplitDevice(cfg, std::move(dev), "Profibus Module %d", ModuleMarkerProfibus, ItemUnit::Bytes,
                        {2 * inWords, GeneratedItemBytes, GeneratedItemBytes},
                        {2 * outWords, GeneratedItemBytes, GeneratedItemBytes});
    }
}

void generateModbus(StandardConfig& cfg, int port, bool server)
{
    CBytes setup = setupOf(cfg, port);
    MapDevice dev = newDevice(cfg, port, server ? "Modbus TCP Server" : "Modbus Slave", setup[MappingOff::SlaveId]);
    const char* moduleName = server ? "Modbus TCP Module %d" : "Modbus Module %d";
    // Counts above MaxPairRegisters are capped before the modules are built.
    const std::uint32_t registers = std::min(cfg.modbusRegisters[static_cast<std::size_t>(port)], MaxPairRegisters);
    constexpr std::uint32_t perModule = 200;
    constexpr std::uint16_t perItem = GeneratedItemBytes / 2; // 100 registers

    cfg.deviceList.devices.clear();
    if (registers == 0)
        return;
    // Rounds up: 450 registers make 3 modules, holding 200, 200 and 50.
    const std::uint32_t modules = (registers + perModule - 1) / perModule;
    std::uint16_t inReg = le16(setup, MappingOff::InputRegister);
    std::uint16_t outReg = le16(setup, MappingOff::OutputRegister);
    for (std::uint32_t k = 0; k < modules; ++k) {
        const auto count = static_cast<std::uint16_t>(k + 1 < modules ? perModule : registers - perModule * k);
        MapModule m;
        m.setName(format(moduleName, static_cast<int>(k + 1)));
        m.setMarker(ModuleMarkerModbus);
        // A module of more than 100 registers gets two items per direction. With 200, the inputs
        // are at inReg and inReg+100 with 100 each, and the outputs likewise. With 50, there is
        // one item per direction.
        if (count > perItem) {
            addItem(m, false, ItemUnit::Words, 4, inReg, perItem);
            addItem(m, false, ItemUnit::Words, 4, static_cast<std::uint16_t>(inReg + perItem),
                    static_cast<std::uint16_t>(count - perItem));
            addItem(m, true, ItemUnit::Words, 4, outReg, perItem);
            addItem(m, true, ItemUnit::Words, 4, static_cast<std::uint16_t>(outReg + perItem),
                    static_cast<std::uint16_t>(count - perItem));
        } else {
            addItem(m, false, ItemUnit::Words, 4, inReg, count);
            addItem(m, true, ItemUnit::Words, 4, outReg, count);
        }
        dev.modules.push_back(m);
        // Addresses advance by 200 per module and wrap at 65536 through the 16-bit casts.
        inReg = static_cast<std::uint16_t>(inReg + perModule);
        outReg = static_cast<std::uint16_t>(outReg + perModule);
    }
    cfg.deviceList.devices.push_back(std::move(dev));
}

} // namespace

bool GenerateSlaveDevice(StandardConfig& cfg, int port)
{
    if (port < 0 || port > 1)
        return false;
    // Any other protocol returns false and leaves the device list untouched.
    switch (cfg.protocolIndex(port)) {
    case ProtocolIndex::DeviceNetSlave: generateDeviceNet(cfg, port); return true;
    case ProtocolIndex::ProfibusSlave: generateProfibus(cfg, port); return true;
    case ProtocolIndex::ModbusTcpServer: generateModbus(cfg, port, true); return true;
    case ProtocolIndex::ModbusSlave: generateModbus(cfg, port, false); return true;
    default: return false;
    }
}

bool RecoverPairRegisterCount(StandardConfig& cfg)
{
    // Only a port pair whose data-map button edits a register count, and that has a module side,
    // has a count to recover.
    const DataMapState s = DataMapStateFor(cfg.protocolIndex(0), cfg.protocolIndex(1));
    if (s.button != DataMapButtonUse::RegisterCount || s.moduleSide < 0)
        return false;
    const auto side = static_cast<std::size_t>(s.moduleSide);
    const auto& devices = cfg.deviceList.devices;
    if (devices.empty()) {
        // The count was 0 when the project was saved: the generator had emptied the list.
        cfg.modbusRegisters[side] = 0;
        return true;
    }
    const MapDevice& dev = devices.front();
    // If the first device has a different protocol, it was not generated for this side, so the
    // stored count is left as it is.
    if (dev.protocol() != le16(cfg.ports[side], PortBlockOff::Protocol))
        return false;
    std::uint32_t total = 0;
    for (const MapModule& m : dev.modules) {
        std::uint32_t in = 0;
        std::uint32_t out = 0;
        // Reads at most MaxItems items even when the stored item count is larger.
        const std::size_t items = std::min<std::size_t>(m.itemCount(), MaxItems);
        for (std::size_t i = 0; i < items; ++i) {
            const MapItem it = m.item(i);
            (it.isOutput() ? out : in) += it.count();
        }
        // Each module adds its larger direction. Modules of 200, 200 and 50 registers per
        // direction add up to 450, the count that produced them.
        total += std::max(in, out);
    }
    cfg.modbusRegisters[side] = static_cast<std::uint16_t>(std::min<std::uint32_t>(total, MaxPairRegisters));
    return true;
}

void SetPairRegisterCount(StandardConfig& cfg, const DataMapState& state, std::uint16_t count)
{
    // A side other than 0 or 1 changes nothing.
    if (state.moduleSide < 0 || state.moduleSide > 1)
        return;
    // The count is capped before it is stored, and then the device list is rebuilt from it.
    cfg.modbusRegisters[static_cast<std::size_t>(state.moduleSide)] = std::min(count, MaxPairRegisters);
    GenerateSlaveDevice(cfg, state.moduleSide);
}

} // namespace sv
