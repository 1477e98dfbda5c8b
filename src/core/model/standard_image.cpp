/*
 * StandardConfig keeps working copies of the two port blocks, their descriptors and the data map.
 * BuildImage assembles them into the image at the StandardSections offsets and stamps each block's
 * length, version, block id and checksum. isModified rebuilds the image and compares it with the
 * reference that takeReference stores. Until takeReference has run once, it reports modified. The
 * Accept functions load blocks whose checksum matches. ResetPort rewrites a port with protocol
 * defaults.
 */
#include "standard_image.h"

#include <algorithm>

#include "defaults.h"

namespace sv {

namespace {
// Fills the length, version, record size, block id and checksum of a port block.
void finalizePortBlock(Bytes b, std::uint16_t blockId)
{
    // The checksum is written last, after every other stamped field.
    putLe16(b, BlockOff::Length, PortBlockOff::Size);
    putLe16(b, BlockOff::Version, FormatVersion);
    // The record size comes from the protocol code already in the block.
    putLe16(b, PortBlockOff::RecordSize, parameterRecordSize(le16(b, PortBlockOff::Protocol)));
    putLe16(b, PortBlockOff::BlockId, blockId);
    putLe16(b, BlockOff::Checksum, blockChecksum(b));
}

std::uint16_t clampedEntryCount(CBytes dataMap)
{
    return std::min<std::uint16_t>(le16(dataMap, DataMapOff::EntryCount), MaxTransferEntries);
}

// Example: 3 entries give 398 + 192 = 590 bytes. The block id takes the last two bytes, at 588,
// which is right after the third entry.
std::size_t dataMapLength(std::uint16_t n) { return DataMapOff::Fixed + EntryOff::Size * n; }

// Same protocol in the sense of the protocol list: same code and, for Modbus, DF1
// and Modbus TCP, the same role byte.
bool holdsProtocol(CBytes block, ProtocolIndex index)
{
    if (index == ProtocolIndex::None)
        return le16(block, PortBlockOff::Protocol) == 0;
    return ProtocolListIndex(block) == index;
}
} // namespace

StandardConfig::StandardConfig()
    : dataMap(DataMapOff::Room, 0), image(StandardImageSize, 0), reference(StandardImageSize, 0)
{
}

void StandardConfig::BuildImage()
{
    // The description goes only into port 0's working block, before it is copied.
    putText(ports[0], PortBlockOff::Description, PortBlockOff::DescriptionWidth, description);

    Bytes img(image);
    for (int p = 0; p < 2; ++p) {
        const ImageSection& s = StandardSections[static_cast<std::size_t>(p)];
        Bytes b = img.subspan(s.offset, s.room);
        // The stamps are written into the image copy only, so the working port block keeps its own
        // header words.
        std::copy(ports[p].begin(), ports[p].end(), b.begin());
        finalizePortBlock(b, s.address);
    }

    const ImageSection& map = StandardSections[2];
    Bytes dm = img.subspan(map.offset, map.room);
    // The whole room is copied, so bytes past the used length come from the working copy.
    std::copy(dataMap.begin(), dataMap.end(), dm.begin());
    // The working copy never holds more than 960 entries; the clamp keeps the id inside the block.
    const std::uint16_t n = clampedEntryCount(dataMap);
    const std::size_t len = dataMapLength(n);
    putLe16(dm, BlockOff::Version, FormatVersion);
    putLe16(dm, DataMapOff::EntrySize, EntryOff::Size);
    putLe16(dm, DataMapOff::EntryCount, n);
    putLe16(dm, BlockOff::Length, static_cast<std::uint16_t>(len));
    // The id sits right after the last entry and overwrites the start of the next slot in the
    // image. AcceptDataMapBlock clears that slot when loading.
    putLe16(dm, len - 2, map.address);
    putLe16(dm, BlockOff::Checksum, blockChecksum(dm.first(len)));
}

// Some protocols return at once and leave the block unchanged. Choosing the protocol the block
// already holds also keeps its settings. Any other choice clears the block and descriptor before
// writing the defaults.
void StandardConfig::ResetPort(int port, ProtocolIndex index)
{
    switch (index) {
    case ProtocolIndex::Df1Slave:
    case ProtocolIndex::DeviceNetMaster:
    case ProtocolIndex::DeviceNetProxy:
    case ProtocolIndex::ProfibusMaster:
    case ProtocolIndex::Wit2410Radio:
    case ProtocolIndex::Ac5124cRadio:
        return;
    default:
        break;
    }
    PortBlock& b = ports[port];
    if (holdsProtocol(b, index))
        return;

    b.fill(0);
    descriptors[port].fill(0);
    Bytes blk(b);
    Bytes rec = blk.subspan(PortBlockOff::Record, PortBlockOff::RecordRoom);
    Bytes mapping = blk.subspan(PortBlockOff::Mapping, PortBlockOff::MappingSize);
    auto code = [&](std::uint16_t c) { putLe16(blk, PortBlockOff::Protocol, c); };

    switch (index) {
    case ProtocolIndex::Df1Master:
        code(ProductCode::Df1);
        defaultDf1Params(rec);
        break;
    case ProtocolIndex::DeviceNetSlave:
        code(ProductCode::DeviceNetSlave);
        defaultDeviceNetSlaveParams(rec);
        break;
    case ProtocolIndex::ModbusMaster:
    // Only the slave and server roles get a default data mapping; masters and clients leave the
    // mapping area zero.
    case ProtocolIndex::ModbusSlave: {
        const bool slave = index == ProtocolIndex::ModbusSlave;
        code(ProductCode::ModbusRtu);
        defaultModbusParams(rec, slave);
        if (slave)
            defaultMappingSetup(mapping);
        break;
    }
    case ProtocolIndex::ModbusTcpClient:
    case ProtocolIndex::ModbusTcpServer: {
        const bool client = index == ProtocolIndex::ModbusTcpClient;
        code(ProductCode::ModbusTcp);
        defaultModbusTcpParams(rec, client);
        if (!client)
            defaultMappingSetup(mapping);
        break;
    }
    case ProtocolIndex::ProfibusProxy:
        // A reset proxy record states address, baud code, ident and parameter length
        // only; the word at offset 2 stays 0 until the proxy dialog writes the record.
        code(ProductCode::ProfibusProxy);
        putLe16(rec, ProxyOff::Protocol, ProductCode::ProfibusProxy);
        // Baud code 7 is 1500000 bit/s in ProfibusBaudRates.
        rec[ProxyOff::Address] = 2;
        rec[ProxyOff::BaudCode] = 7;
        putLe16(rec, ProxyOff::Ident, 0);
        rec[ProxyOff::ParamLength] = 0;
        putLe16(blk, PortBlockOff::Flags, 0);
        break;
    case ProtocolIndex::ProfibusSlave:
        code(ProductCode::ProfibusSlave);
        defaultProfibusSlaveParams(rec);
        // Unlike the proxy, whose flags are 0, a Profibus slave starts with its mapping marked in
        // use.
        putLe16(blk, PortBlockOff::Flags, PortFlagMappingInUse);
        break;
    default: // ProtocolIndex::None: the block stays zero, code 0
        break;
    }
}

bool StandardConfig::AcceptPortBlock(CBytes block, int port)
{
    // On a wrong size or checksum, the working copy is left untouched.
    if (block.size() != PortBlockOff::Size || blockChecksum(block) != le16(block, BlockOff::Checksum))
        return false;
    std::copy(block.begin(), block.end(), ports[port].begin());
    return true;
}

bool StandardConfig::AcceptDataMapBlock(CBytes block)
{
    if (block.size() < DataMapOff::Fixed || block.size() > DataMapOff::Room ||
        blockChecksum(block) != le16(block, BlockOff::Checksum))
        return false;
    std::copy(block.begin(), block.end(), dataMap.begin());
    // Clear the place where the block id was, so it is not taken for entry data.
    const std::size_t at = DataMapOff::Entries + EntryOff::Size * clampedEntryCount(dataMap);
    std::fill(dataMap.begin() + static_cast<std::ptrdiff_t>(at),
              dataMap.begin() + static_cast<std::ptrdiff_t>(std::min(at + EntryOff::Size, dataMap.size())), 0);
    return true;
}

void StandardConfig::ClearAll()
{
    for (auto& p : ports)
        p.fill(0);
    for (auto& d : descriptors)
        d.fill(0);
    std::fill(dataMap.begin(), dataMap.end(), 0);
    deviceList.devices.clear();
}

// Not const, because it rebuilds the image first.
bool StandardConfig::isModified()
{
    BuildImage();
    return !loadedOrSaved_ || image != reference;
}

void StandardConfig::takeReference()
{
    reference = image;
    loadedOrSaved_ = true;
}

PortSummary StandardConfig::portSummary(int port) const
{
    PortSummary s;
    s.port = static_cast<std::uint8_t>(port);
    s.protocol = le16(ports[port], PortBlockOff::Protocol);
    switch (protocolIndex(port)) {
    case ProtocolIndex::Df1Master: s.name = "DF1 Master"; break;
    case ProtocolIndex::DeviceNetProxy: s.name = "DeviceNet Proxy"; break;
    case ProtocolIndex::DeviceNetSlave: s.name = "DeviceNet Slave"; break;
    case ProtocolIndex::ModbusMaster: s.name = "Modbus Master"; break;
    case ProtocolIndex::ModbusSlave: s.name = "Modbus Slave"; break;
    case ProtocolIndex::ModbusTcpClient: s.name = "Modbus TCP Client"; break;
    case ProtocolIndex::ModbusTcpServer: s.name = "Modbus TCP Server"; break;
    case ProtocolIndex::ProfibusProxy: s.name = "Profibus Proxy"; break;
    case ProtocolIndex::ProfibusSlave: s.name = "Profibus Slave"; break;
    default: s.name = "Unknown Device"; break;
    }
    // Only the master-side roles set the master flag; others, including unknown ones, leave it 0.
    switch (protocolIndex(port)) {
    case ProtocolIndex::Df1Master:
    case ProtocolIndex::DeviceNetProxy:
    case ProtocolIndex::ModbusMaster:
    case ProtocolIndex::ModbusTcpClient:
    case ProtocolIndex::ProfibusProxy: s.master = 1; break;
    default: break;
    }
    return s;
}

std::uint16_t StandardConfig::entryCount() const { return clampedEntryCount(dataMap); }

CBytes StandardConfig::imagePortBlock(int port) const
{
    const ImageSection& s = StandardSections[static_cast<std::size_t>(port)];
    return CBytes(image).subspan(s.offset, s.room);
}

CBytes StandardConfig::imageDataMapBlock() const
{
    const ImageSection& map = StandardSections[2];
    CBytes dm = CBytes(image).subspan(map.offset, map.room);
    // The length follows the entry count stored in the image, clamped to 960.
    return dm.first(dataMapLength(clampedEntryCount(dm)));
}

// Unused room after the data map is not counted.
std::size_t StandardConfig::imageLength() const { return StandardSections[2].offset + imageDataMapBlock().size(); }

} // namespace sv
