/*
 * Turns decoded project images into Tree values, nested objects and arrays, for the show command.
 * Helpers in the anonymous namespace read fields at fixed offsets from byte spans and render codes
 * as names or hex text. They pick a record layout by the protocol's product code and fall back to
 * a hex dump for codes they do not know. headerTree, standardProjectTree and rfProjectTree combine
 * these into one tree per project. Counts stored in the bytes are capped by the room their area
 * actually has before anything is iterated.
 */
#include "project_view.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/format.h"
#include "model/protocols.h"
#include "model/records.h"

namespace svcfg {

using namespace sv;

namespace {

// --- value texts -----------------------------------------------------------

std::string hex8(unsigned v) { return format("0x%02X", v); }
// Four hex digits, e.g. 0x1A gives "0x001A".
std::string hex16(unsigned v) { return format("0x%04X", v); }

// Space-separated two-digit hex, e.g. {0x01, 0xAB} gives "01 AB"; an empty span gives "".
std::string hexBytes(CBytes b)
{
    std::string s;
    for (std::uint8_t v : b) {
        if (!s.empty())
            s.push_back(' ');
        s += format("%02X", static_cast<unsigned>(v));
    }
    return s;
}

// Up to the last non-zero byte; empty when all bytes are zero.
std::string hexTrimmed(CBytes b)
{
    // Zeros in the middle are kept, e.g. {01 00 02 00 00} gives "01 00 02".
    std::size_t n = b.size();
    while (n > 0 && b[n - 1] == 0)
        --n;
    return hexBytes(b.first(n));
}

// Text fields hold 8-bit characters; JSON needs UTF-8, so they are taken as Latin-1.
std::string textField(CBytes b, std::size_t off, std::size_t width)
{
    std::string out;
    // Bytes of 0x80 and above become two UTF-8 bytes, e.g. 0xE9 gives 0xC3 (0xC0 | 0xE9 >> 6) then
    // 0xA9 (0x80 | 0xE9 & 0x3F).
    for (char c : getText(b, off, width)) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x80) {
            out.push_back(c);
        } else {
            out.push_back(static_cast<char>(0xC0 | (u >> 6)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        }
    }
    return out;
}

// Linear search in which the first matching pair wins; a value with no pair, e.g. 7, gives
// "unknown (7)".
std::string named(unsigned v, std::initializer_list<std::pair<unsigned, std::string_view>> names)
{
    for (const auto& [value, name] : names)
        if (value == v)
            return std::string(name);
    return format("unknown (%u)", v);
}

std::string portText(unsigned v) { return named(v, {{0, "port 1"}, {1, "port 2"}}); }

std::string ipText(CBytes b, std::size_t off)
{
    return format("%u.%u.%u.%u", unsigned{b[off]}, unsigned{b[off + 1]}, unsigned{b[off + 2]}, unsigned{b[off + 3]});
}

std::string parityText(unsigned v)
{
    return named(v, {{0, "None"}, {1, "Even"}, {2, "Odd"}, {3, "Mark"}, {4, "Space"}});
}

// The code indexes ProfibusBaudRates directly; a code past the table's end gives "unknown (code)".
Tree baudRateOfCode(unsigned code)
{
    if (code < ProfibusBaudRates.size())
        return ProfibusBaudRates[code];
    return format("unknown (%u)", code);
}

// A slave's baud mask: 0 detects the rate, otherwise exactly one bit names it.
Tree baudRateOfMask(std::uint16_t mask)
{
    // Examples: 0 gives "auto", 0x0004 gives ProfibusBaudRates[2], and 0x0006 (two bits) or a bit
    // beyond the table gives "invalid".
    if (mask == 0)
        return "auto";
    for (std::size_t bit = 0; bit < ProfibusBaudRates.size(); ++bit)
        if (mask == (1u << bit))
            return ProfibusBaudRates[bit];
    return "invalid";
}

// --- records ----------------------------------------------------------------

Tree serialRoute(CBytes e)
{
    Tree t;
    t["firstId"] = e[SerialRouteOff::FirstId];
    t["idCount"] = e[SerialRouteOff::IdCount];
    t["radioId"] = e[SerialRouteOff::RadioId];
    t["address"] = e[SerialRouteOff::Address];
    t["mode"] = le16(e, SerialRouteOff::Mode);
    return t;
}

Tree tcpRoute(CBytes e)
{
    Tree t;
    t["firstId"] = e[TcpRouteOff::FirstId];
    t["idCount"] = e[TcpRouteOff::IdCount];
    t["ipAddress"] = ipText(e, TcpRouteOff::IpAddress);
    t["firstUnitId"] = e[TcpRouteOff::FirstUnitId];
    t["flags"] = hex8(e[TcpRouteOff::Flags]);
    return t;
}

// The routing entries in use; a count beyond the table's room lists the whole table.
Tree routes(CBytes area, unsigned count, std::size_t entrySize, Tree (*entry)(CBytes))
{
    Tree list = Tree::array();
    // Takes the least of the stored count, MaxRoutes and the whole entries that fit in the area,
    // so a count of 200 still lists at most MaxRoutes entries.
    const std::size_t n = std::min<std::size_t>({count, MaxRoutes, area.size() / entrySize});
    for (std::size_t i = 0; i < n; ++i)
        list.push_back(entry(area.subspan(i * entrySize, entrySize)));
    return list;
}

Tree modbusParams(CBytes r)
{
    Tree t;
    t["protocol"] = le16(r, ModbusOff::Protocol);
    t["role"] = named(r[ModbusOff::Slave], {{0, "master"}, {1, "slave"}});
    t["dataBits"] = r[ModbusOff::DataBits];
    t["parity"] = parityText(r[ModbusOff::Parity]);
    t["baudRate"] = le32(r, ModbusOff::BaudRate);
    t["turnaround"] = le32(r, ModbusOff::Turnaround);
    t["alwaysOne"] = r[ModbusOff::AlwaysOne];
    t["timeout"] = le16(r, ModbusOff::Timeout);
    t["routeCount"] = r[ModbusOff::RouteCount];
    // The area passed is exactly MaxRoutes serial entries long.
    t["routes"] = routes(r.subspan(ModbusOff::Routes, MaxRoutes * SerialRouteOff::Size), r[ModbusOff::RouteCount],
                         SerialRouteOff::Size, serialRoute);
    return t;
}

Tree df1Params(CBytes r)
{
    Tree t;
    t["protocol"] = le16(r, Df1Off::Protocol);
    t["role"] = named(r[Df1Off::Slave], {{0, "master"}, {1, "slave"}});
    t["dataBits"] = r[Df1Off::DataBits];
    t["parity"] = parityText(r[Df1Off::Parity]);
    t["portType"] = named(r[Df1Off::PortType], {{0, "RS232"}, {1, "RS485"}, {2, "RS422"}});
    t["baudRate"] = le32(r, Df1Off::BaudRate);
    t["turnaround"] = le32(r, Df1Off::Turnaround);
    t["timeout"] = le16(r, Df1Off::Timeout);
    t["stationId"] = r[Df1Off::StationId];
    t["routeCount"] = r[Df1Off::RouteCount];
    t["routes"] = routes(r.subspan(Df1Off::Routes, MaxRoutes * SerialRouteOff::Size), r[Df1Off::RouteCount],
                         SerialRouteOff::Size, serialRoute);
    const std::uint16_t flags = le16(r, Df1Off::Flags);
    t["flags"] = hex16(flags);
    // The Df1FlagBcc bit chooses BCC; without it the checksum is shown as CRC.
    t["checksum"] = (flags & Df1FlagBcc) != 0 ? "BCC" : "CRC";
    return t;
}

Tree modbusTcpParams(CBytes r)
{
    Tree t;
    // Read once up front because the same byte picks both the role name and the layout of the
    // route area.
    const bool client = r[TcpOff::Client] != 0;
    t["protocol"] = le16(r, TcpOff::Protocol);
    t["ipAddress"] = ipText(r, TcpOff::IpAddress);
    t["subnetMask"] = ipText(r, TcpOff::SubnetMask);
    t["routeCount"] = r[TcpOff::RouteCount];
    t["role"] = named(r[TcpOff::Client], {{0, "server"}, {1, "client"}});
    t["noActivity"] = le16(r, TcpOff::NoActivity);
    t["response"] = le16(r, TcpOff::Response);
    // A client routes to IP addresses; a server keeps serial entries in the same area.
    CBytes area = r.subspan(TcpOff::Routes, TcpOff::RouteArea);
    // The route count is the same byte in both cases; only the entry size and decoder differ.
    t["routes"] = client ? routes(area, r[TcpOff::RouteCount], TcpRouteOff::Size, tcpRoute)
                         : routes(area, r[TcpOff::RouteCount], SerialRouteOff::Size, serialRoute);
    return t;
}

Tree deviceNetParams(CBytes r)
{
    Tree t;
    t["protocol"] = le16(r, DnetOff::Protocol);
    t["word11"] = le16(r, DnetOff::Word11);
    t["mac"] = r[DnetOff::Mac];
    t["baud"] = named(r[DnetOff::Baud], {{0, "125k"}, {1, "250k"}, {2, "500k"}});
    t["inputSize"] = le16(r, DnetOff::InputSize);
    t["outputSize"] = le16(r, DnetOff::OutputSize);
    return t;
}

Tree profibusProxyParams(CBytes r)
{
    Tree t;
    // Lengths are capped at their room so the subspans stay inside the record. The raw stored
    // lengths are still reported, so a value larger than the room stays visible.
    const unsigned params = std::min<unsigned>(r[ProxyOff::ParamLength], ProxyOff::ParamRoom);
    const unsigned config = std::min<unsigned>(r[ProxyOff::ConfigLength], ProxyOff::ConfigRoom);
    t["protocol"] = le16(r, ProxyOff::Protocol);
    t["word2"] = le16(r, ProxyOff::Word2);
    t["address"] = r[ProxyOff::Address];
    t["baudCode"] = r[ProxyOff::BaudCode];
    t["baudRate"] = baudRateOfCode(r[ProxyOff::BaudCode]);
    t["ident"] = hex16(le16(r, ProxyOff::Ident));
    t["paramLength"] = r[ProxyOff::ParamLength];
    t["params"] = hexBytes(r.subspan(ProxyOff::Params, params));
    t["configLength"] = r[ProxyOff::ConfigLength];
    t["config"] = hexBytes(r.subspan(ProxyOff::Config, config));
    return t;
}

Tree profibusSlaveParams(CBytes r)
{
    Tree t;
    const std::uint16_t mask = le16(r, PbSlaveOff::BaudMask);
    t["protocol"] = le16(r, PbSlaveOff::Protocol);
    t["word0"] = le16(r, PbSlaveOff::Word0);
    t["address"] = r[PbSlaveOff::Address];
    t["byte255"] = r[PbSlaveOff::Byte255];
    t["baudMask"] = hex16(mask);
    t["baudRate"] = baudRateOfMask(mask);
    t["diagSize"] = le16(r, PbSlaveOff::DiagSize);
    return t;
}

Tree rawBytes(CBytes b)
{
    Tree t;
    t["bytes"] = hexTrimmed(b);
    return t;
}

// Chooses the record layout by product code. Modbus RTU and ASCII share one layout, and an unknown
// code gives a trimmed hex dump.
Tree parameters(std::uint16_t code, CBytes record)
{
    switch (code) {
    case ProductCode::ModbusRtu:
    case ProductCode::ModbusAscii: return modbusParams(record);
    case ProductCode::Df1: return df1Params(record);
    case ProductCode::ModbusTcp: return modbusTcpParams(record);
    case ProductCode::DeviceNetSlave: return deviceNetParams(record);
    case ProductCode::ProfibusProxy: return profibusProxyParams(record);
    case ProductCode::ProfibusSlave: return profibusSlaveParams(record);
    default: return rawBytes(record);
    }
}

// Modbus TCP uses the Modbus mapping layout. The Profibus and DeviceNet codes show only the
// leading word, and others give a hex dump.
Tree mappingSetup(std::uint16_t code, CBytes m)
{
    Tree t;
    switch (code) {
    case ProductCode::ModbusRtu:
    case ProductCode::ModbusAscii:
    case ProductCode::ModbusTcp:
        t["slaveId"] = m[MappingOff::SlaveId];
        t["inputRegister"] = le16(m, MappingOff::InputRegister);
        t["outputRegister"] = le16(m, MappingOff::OutputRegister);
        t["bitData"] = le16(m, MappingOff::BitData);
        return t;
    case ProductCode::Df1:
        t["slaveId"] = m[Df1MappingOff::SlaveId];
        t["inputFile"] = le16(m, Df1MappingOff::InputFile);
        t["inputElement"] = le16(m, Df1MappingOff::InputElement);
        t["outputFile"] = le16(m, Df1MappingOff::OutputFile);
        t["outputElement"] = le16(m, Df1MappingOff::OutputElement);
        return t;
    case ProductCode::DeviceNetSlave:
    case ProductCode::ProfibusProxy:
    case ProductCode::ProfibusSlave:
        t["word"] = le16(m, 0);
        return t;
    default: return rawBytes(m);
    }
}

// Shows the stored checksum next to the one blockChecksum computes, so a mismatch is visible. The
// block id is read from the block's last two bytes.
Tree blockTree(std::string_view name, CBytes b)
{
    Tree t;
    t["block"] = std::string(name);
    t["length"] = le16(b, BlockOff::Length);
    t["storedChecksum"] = le16(b, BlockOff::Checksum);
    t["computedChecksum"] = blockChecksum(b);
    t["version"] = le16(b, BlockOff::Version);
    t["blockId"] = hex16(le16(b, b.size() - 2));
    return t;
}

Tree portTree(int port, CBytes b)
{
    const std::uint16_t code = le16(b, PortBlockOff::Protocol);
    Tree t;
    t["protocol"] = code;
    t["protocolName"] = std::string(productCodeName(code));
    t["listName"] = std::string(protocolName(ProtocolListIndex(b)));
    t["recordSize"] = le16(b, PortBlockOff::RecordSize);
    t["flags"] = hex16(le16(b, PortBlockOff::Flags));
    // Only port 0's block carries a description field.
    if (port == 0)
        t["description"] = textField(b, PortBlockOff::Description, PortBlockOff::DescriptionWidth);
    t["parameters"] = parameters(code, b.subspan(PortBlockOff::Record, PortBlockOff::RecordRoom));
    t["mapping"] = mappingSetup(code, b.subspan(PortBlockOff::Mapping, PortBlockOff::MappingSize));
    return t;
}

Tree itemTree(const MapItem& item)
{
    Tree t;
    t["direction"] = item.isOutput() ? "output" : "input";
    t["unit"] = named(static_cast<unsigned>(item.unit()),
                      {{static_cast<unsigned>(ItemUnit::Bits), "bits"},
                       {static_cast<unsigned>(ItemUnit::Bytes), "bytes"},
                       {static_cast<unsigned>(ItemUnit::Words), "words"},
                       {static_cast<unsigned>(ItemUnit::DoubleWords), "dwords"}});
    t["registerType"] = item.registerType();
    t["fileNumber"] = item.fileNumber();
    t["first"] = item.first();
    t["bitNumber"] = item.bitNumber();
    t["count"] = item.count();
    t["firstOffset"] = item.firstOffset();
    t["changeOfState"] = item.changeOfState();
    return t;
}

Tree moduleTree(const MapModule& m)
{
    Tree t;
    t["name"] = textField(m.bytes, MapModuleOff::Name, MapModuleOff::NameWidth);
    t["marker"] = hex16(m.marker());
    t["itemCount"] = m.itemCount();
    Tree items = Tree::array();
    // Items are capped at MaxItems even when the stored itemCount says more; the stored count is
    // shown unchanged.
    for (std::size_t k = 0; k < std::min<std::size_t>(m.itemCount(), MaxItems); ++k)
        items.push_back(itemTree(m.item(k)));
    t["items"] = std::move(items);
    return t;
}

// A standard device names its port; an RF device the radio address of its data node.
Tree deviceTree(const MapDevice& d, bool rf = false)
{
    Tree t;
    t["name"] = textField(d.bytes, MapDeviceOff::Name, MapDeviceOff::NameWidth);
    if (rf)
        t["radioAddress"] = d.port();
    else
        t["port"] = portText(d.port());
    t["protocol"] = d.protocol();
    t["protocolName"] = std::string(productCodeName(d.protocol()));
    t["slaveId"] = d.slaveId();
    t["df1Word"] = d.df1Word();
    t["mappingMode"] = d.mappingMode();
    t["mappingOrder"] = d.mappingOrder();
    // The raw stored module count, shown beside the modules actually decoded so the two can be
    // compared.
    t["moduleCount"] = d.bytes[MapDeviceOff::ModuleCount];
    Tree modules = Tree::array();
    for (const MapModule& m : d.modules)
        modules.push_back(moduleTree(m));
    t["modules"] = std::move(modules);
    return t;
}

// Profibus proxy, Profibus slave and DeviceNet slave sides share all but the count's place.
Tree profibusRef(CBytes r, std::size_t countOff, std::initializer_list<std::pair<unsigned, std::string_view>> areas)
{
    Tree t;
    const std::uint8_t flags = r[ProxyRefOff::Flags];
    t["area"] = named(r[ProxyRefOff::Area], areas);
    t["flags"] = hex8(flags);
    // wordData reflects only the RefFlagWords bit; flags gives the whole byte in hex.
    t["wordData"] = (flags & RefFlagWords) != 0;
    t["offset"] = le16(r, ProxyRefOff::Offset);
    t["count"] = le16(r, countOff);
    return t;
}

Tree dataRef(std::uint16_t code, CBytes r)
{
    Tree t;
    switch (code) {
    case ProductCode::ModbusRtu:
    case ProductCode::ModbusAscii:
    case ProductCode::ModbusTcp:
        t["slaveId"] = r[ModbusRefOff::SlaveId];
        t["registerType"] = r[ModbusRefOff::RegisterType];
        t["bitFlag"] = le16(r, ModbusRefOff::BitFlag);
        t["first"] = le16(r, ModbusRefOff::First);
        t["bitNumber"] = le16(r, ModbusRefOff::BitNumber);
        t["count"] = le16(r, ModbusRefOff::Count);
        return t;
    case ProductCode::Df1:
        t["slaveId"] = r[Df1RefOff::SlaveId];
        t["registerType"] = r[Df1RefOff::RegisterType];
        t["df1Word"] = le16(r, Df1RefOff::DeviceWord);
        t["fileNumber"] = le16(r, Df1RefOff::FileNumber);
        t["firstElement"] = le16(r, Df1RefOff::FirstElement);
        t["bitNumber"] = le16(r, Df1RefOff::BitNumber);
        t["count"] = le16(r, Df1RefOff::Count);
        return t;
    case ProductCode::ProfibusProxy:
        return profibusRef(r, ProxyRefOff::Count, {{1, "I"}, {2, "Q"}, {3, "DIAG"}, {4, "CFG"}, {5, "PARM"}});
    case ProductCode::ProfibusSlave:
    case ProductCode::DeviceNetSlave:
        // Slave and DeviceNet references share the proxy's area, flags and offset positions. The
        // assert keeps that true, so profibusRef can read them with ProxyRefOff and only the count
        // offset differs.
        static_assert(AreaRefOff::Area == ProxyRefOff::Area && AreaRefOff::Flags == ProxyRefOff::Flags &&
                      AreaRefOff::Offset == ProxyRefOff::Offset);
        return profibusRef(r, AreaRefOff::Count, {{1, "input"}, {2, "output"}});
    default:
        // Unknown codes dump the whole reference untrimmed, trailing zeros included.
        t["bytes"] = hexBytes(r);
        return t;
    }
}

Tree entryTree(CBytes e)
{
    const std::uint16_t source = le16(e, EntryOff::SourceProtocol);
    const std::uint16_t dest = le16(e, EntryOff::DestProtocol);
    Tree t;
    t["sourceProtocol"] = source;
    t["destProtocol"] = dest;
    t["sourcePort"] = portText(e[EntryOff::SourcePort]);
    t["destPort"] = portText(e[EntryOff::DestPort]);
    t["length"] = le16(e, EntryOff::Length);
    t["word0"] = le16(e, EntryOff::Word0);
    t["word10"] = le16(e, EntryOff::Word10);
    t["changeOfState"] = le16(e, EntryOff::ChangeOfState);
    t["word0011"] = hex16(le16(e, EntryOff::Word0011));
    // Each side is decoded by its own protocol code, so a Modbus source and a Profibus destination
    // use different layouts.
    t["source"] = dataRef(source, e.subspan(EntryOff::Source, DataRefSize));
    t["dest"] = dataRef(dest, e.subspan(EntryOff::Dest, DataRefSize));
    return t;
}

Tree descriptorTree(CBytes d)
{
    const std::uint16_t code = le16(d, DescriptorOff::Protocol);
    Tree t;
    t["protocol"] = code;
    switch (code) {
    case ProductCode::ProfibusProxy:
        t["gsdFile"] = textField(d, DescriptorOff::GsdName, DescriptorOff::GsdNameWidth);
        t["baudSupport"] = hex16(le16(d, DescriptorOff::BaudSupport));
        break;
    case ProductCode::ProfibusSlave:
        t["inputWords"] = d[DescriptorOff::InputWords];
        t["outputWords"] = d[DescriptorOff::OutputWords];
        break;
    default:
        // Skips the 2-byte protocol code, which is already shown.
        t["bytes"] = hexTrimmed(d.subspan(2));
        break;
    }
    return t;
}

// --- RF records ----------------------------------------------------------------

Tree radioTree(CBytes r)
{
    Tree t;
    const std::uint16_t kind = le16(r, RadioOff::Kind);
    t["kind"] = kind;
    t["kindName"] = std::string(productCodeName(kind));
    t["role"] = named(r[RadioOff::Role], {{1, "base"}, {2, "remote"}});
    t["address"] = r[RadioOff::Address];
    t["band"] = named(r[RadioOff::Band], {{0, "USA"}, {1, "France"}, {2, "Spain"}, {3, "Japan"}, {4, "Canada"}});
    t["hopPattern"] = r[RadioOff::HopPattern];
    t["hopMode"] = named(r[RadioOff::HopMode], {{0, "Use Hopping Pattern"}, {1, "Global"}});
    t["remotes"] = r[RadioOff::Remotes];
    t["rangeOptimization"] = r[RadioOff::RangeOptimization];
    t["transmitPower"] = named(r[RadioOff::TransmitPower], {{0, "100 mW"}, {1, "10 mW"}});
    // The bytes between the transmit power byte and the carried word, trimmed of trailing zeros.
    t["reserved"] = hexTrimmed(r.subspan(RadioOff::TransmitPower + 1, RadioOff::Carried - RadioOff::TransmitPower - 1));
    t["carried"] = le16(r, RadioOff::Carried);
    return t;
}

Tree unitHeaderTree(CBytes b)
{
    Tree t = blockTree("unit header", b);
    const std::uint16_t kind = le16(b, UnitHeaderOff::RadioKind);
    t["radioKind"] = kind;
    t["radioKindName"] = std::string(productCodeName(kind));
    t["radioRecordSize"] = le16(b, UnitHeaderOff::RadioRecordSize);
    t["radio"] = radioTree(b.subspan(UnitHeaderOff::Radio, RadioOff::Size));
    // Reserved area from the end of the radio record up to the block id.
    const std::size_t reserved = UnitHeaderOff::Radio + RadioOff::Size;
    t["reserved"] = hexTrimmed(b.subspan(reserved, UnitHeaderOff::BlockId - reserved));
    return t;
}

Tree stationTree(CBytes b)
{
    Tree t = blockTree("station", b);
    t["controlNode"] = (le16(b, StationOff::ControlNodeFlag) & ControlNodeBit) != 0;
    t["port"] = portTree(0, b);
    return t;
}

Tree remoteTableTree(CBytes b)
{
    Tree t = blockTree("remote table", b);
    const std::size_t count = le16(b, RemoteTableOff::Count);
    t["reserved"] = hexTrimmed(b.subspan(RemoteTableOff::Reserved, RemoteTableOff::ReservedSize));
    t["remoteCount"] = count;
    t["entrySize"] = le16(b, RemoteTableOff::EntrySize);
    // The entries the block holds, whatever its count says.
    const std::size_t n = std::min(count, (b.size() - RemoteTableOff::Fixed) / RemoteEntryOff::Size);
    Tree remotes = Tree::array();
    for (std::size_t i = 0; i < n; ++i) {
        CBytes e = b.subspan(RemoteTableOff::Entries + i * RemoteEntryOff::Size, RemoteEntryOff::Size);
        Tree r;
        // Remote units are numbered from 1, in table order.
        r["unit"] = i + 1;
        r["address"] = e[RemoteEntryOff::Address];
        r["reserved"] = hexTrimmed(e.subspan(1, RemoteEntryOff::HeaderSize - 1));
        r["headerSize"] = le16(e, RemoteEntryOff::HeaderSize);
        r["stationSize"] = le16(e, RemoteEntryOff::StationSize);
        r["unitHeader"] = unitHeaderTree(e.subspan(RemoteEntryOff::Header, UnitHeaderOff::Size));
        r["station"] = stationTree(e.subspan(RemoteEntryOff::Station, StationOff::Size));
        remotes.push_back(std::move(r));
    }
    t["remotes"] = std::move(remotes);
    return t;
}

// An RF entry names radio addresses where a standard one names ports.
Tree rfEntryTree(CBytes e)
{
    // For Profibus and DeviceNet slave sides, an RF reference also carries a bit value at offset
    // 4, added to the shared decoding.
    auto ref = [](std::uint16_t code, CBytes r) {
        Tree t = dataRef(code, r);
        if (code == ProductCode::ProfibusSlave || code == ProductCode::DeviceNetSlave)
            t["bitValue"] = le16(r, 4);
        return t;
    };
    const std::uint16_t source = le16(e, EntryOff::SourceProtocol);
    const std::uint16_t dest = le16(e, EntryOff::DestProtocol);
    Tree t;
    t["sourceProtocol"] = source;
    t["destProtocol"] = dest;
    t["sourceAddress"] = e[EntryOff::SourcePort];
    t["destAddress"] = e[EntryOff::DestPort];
    t["length"] = le16(e, EntryOff::Length);
    t["word0"] = le16(e, EntryOff::Word0);
    t["word10"] = le16(e, EntryOff::Word10);
    t["changeOfState"] = le16(e, EntryOff::ChangeOfState);
    t["word0011"] = hex16(le16(e, EntryOff::Word0011));
    t["source"] = ref(source, e.subspan(EntryOff::Source, DataRefSize));
    t["dest"] = ref(dest, e.subspan(EntryOff::Dest, DataRefSize));
    return t;
}

Tree rfDataMapTree(CBytes b)
{
    Tree t = blockTree("data map", b);
    const std::size_t units = le16(b, RfDataMapOff::UnitCount);
    t["unitCount"] = units;
    // The summaries of the units, and any beyond them that are not zero.
    std::size_t shown = std::min(units, MaxRfUnits);
    for (std::size_t i = shown; i < MaxRfUnits; ++i)
        if (!hexTrimmed(b.subspan(RfDataMapOff::Summaries + i * SummaryOff::UnitSize, SummaryOff::UnitSize)).empty())
            shown = i + 1;
    Tree summaries = Tree::array();
    for (std::size_t i = 0; i < shown; ++i) {
        CBytes s = b.subspan(RfDataMapOff::Summaries + i * SummaryOff::UnitSize, SummaryOff::UnitSize);
        Tree u;
        u["unit"] = i;
        u["address"] = s[SummaryOff::Address];
        u["role"] = s[SummaryOff::Role];
        u["protocol"] = le16(s, SummaryOff::Protocol);
        u["optionWord"] = hex16(le16(s, SummaryOff::Options));
        summaries.push_back(std::move(u));
    }
    t["summaries"] = std::move(summaries);
    t["entrySize"] = le16(b, DataMapOff::EntrySize);
    t["entryCount"] = le16(b, DataMapOff::EntryCount);
    // Entries are counted from the block's size, not from entryCount, which is reported
    // separately.
    const std::size_t n = (b.size() - DataMapOff::Fixed) / EntryOff::Size;
    Tree entries = Tree::array();
    for (std::size_t i = 0; i < n; ++i)
        entries.push_back(rfEntryTree(b.subspan(DataMapOff::Entries + i * EntryOff::Size, EntryOff::Size)));
    t["entries"] = std::move(entries);
    return t;
}

std::string kindText(std::uint16_t kind)
{
    // An unnamed kind shows as "unknown".
    std::string_view name = projectKindName(kind);
    return name.empty() ? std::string("unknown") : std::string(name);
}

} // namespace

// Shows the header's stored kind. The corrected kind is added only when the loaded kind differs
// from it.
Tree headerTree(const ProjectHeader& header, std::uint16_t loadedKind)
{
    Tree t;
    t["kind"] = hex16(header.kind);
    t["kindName"] = kindText(header.kind);
    if (loadedKind != header.kind) {
        t["correctedKind"] = hex16(loadedKind);
        t["correctedKindName"] = kindText(loadedKind);
    }
    t["version"] = header.version;
    t["signature"] = hex16(header.signature);
    // The version text is read back from the serialized header at offset 6, so it goes through the
    // same Latin-1 conversion as other text fields.
    const auto text = header.toBytes();
    t["versionText"] = textField(text, 6, header.versionText.size());
    t["editorNumber"] = header.editorNumber;
    return t;
}

Tree standardProjectTree(const StandardProject& project)
{
    const StandardConfig& cfg = project.config;
    Tree t;
    t["header"] = headerTree(project.header, project.kind);

    Tree blocks = Tree::array();
    blocks.push_back(blockTree("port 1", cfg.imagePortBlock(0)));
    blocks.push_back(blockTree("port 2", cfg.imagePortBlock(1)));
    blocks.push_back(blockTree("data map", cfg.imageDataMapBlock()));
    t["blocks"] = std::move(blocks);

    Tree ports = Tree::array();
    // Both ports are decoded; only port 0 gets the description.
    for (int p = 0; p < 2; ++p)
        ports.push_back(portTree(p, cfg.imagePortBlock(p)));
    t["ports"] = std::move(ports);

    Tree devices = Tree::array();
    for (const MapDevice& d : cfg.deviceList.devices)
        devices.push_back(deviceTree(d));
    // The count is the number of decoded devices, not a stored field.
    t["deviceList"]["count"] = cfg.deviceList.devices.size();
    t["deviceList"]["devices"] = std::move(devices);

    CBytes dm = cfg.imageDataMapBlock();
    // As in the RF map, entries are sized by the block, while entryCount is shown as stored.
    const std::size_t n = (dm.size() - DataMapOff::Fixed) / EntryOff::Size;
    Tree entries = Tree::array();
    for (std::size_t i = 0; i < n; ++i)
        entries.push_back(entryTree(dm.subspan(DataMapOff::Entries + i * EntryOff::Size, EntryOff::Size)));
    t["dataMap"]["entryCount"] = le16(dm, DataMapOff::EntryCount);
    t["dataMap"]["entries"] = std::move(entries);

    Tree descriptors = Tree::array();
    for (const auto& d : cfg.descriptors)
        descriptors.push_back(descriptorTree(d));
    t["descriptors"] = std::move(descriptors);
    return t;
}

Tree rfProjectTree(const RfProject& project)
{
    const RfNetwork& net = project.network;
    Tree t;
    // The header's own kind is passed, so an RF project never shows a corrected kind.
    t["header"] = headerTree(project.header, project.header.kind);

    // The blocks as stored in the file, which the send buffer holds after opening.
    const std::vector<CBytes> blocks = net.baseImageBlocks();
    t["unitHeader"] = unitHeaderTree(blocks[0]);
    t["station"] = stationTree(blocks[1]);
    t["remoteTable"] = remoteTableTree(blocks[2]);
    t["dataMap"] = rfDataMapTree(blocks[3]);

    Tree lists = Tree::array();
    Tree proxies = Tree::array();
    Tree nodes = Tree::array();
    // Every slot gives a node record, while device lists and proxy modules appear only for slots
    // that have them, each tagged with its slot number.
    for (std::size_t i = 0; i < MaxRfUnits; ++i) {
        const RfUnit& u = net.units[i];
        if (u.devices) {
            Tree l;
            l["slot"] = i;
            l["count"] = u.devices->devices.size();
            Tree devices = Tree::array();
            for (const MapDevice& d : u.devices->devices)
                devices.push_back(deviceTree(d, true));
            l["devices"] = std::move(devices);
            lists.push_back(std::move(l));
        }
        if (u.proxyModules) {
            Tree p;
            p["slot"] = i;
            p["device"] = deviceTree(*u.proxyModules, true);
            proxies.push_back(std::move(p));
        }
        Tree n;
        n["slot"] = i;
        // Merges the descriptor's keys into the same object that already holds the slot number.
        n.update(descriptorTree(u.descriptor));
        nodes.push_back(std::move(n));
    }
    t["deviceLists"] = std::move(lists);
    t["proxyModules"] = std::move(proxies);
    t["nodeRecords"] = std::move(nodes);
    return t;
}

} // namespace svcfg
