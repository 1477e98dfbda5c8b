#pragma once
// An RF network: a base and up to 63 remotes, each a unit with a radio and one
// wired port, and the data map that moves data between them. The network holds
// each unit's blocks as they are sent, the working remote table and data map
// block, and what is saved beside them (device lists, proxy module lists, node
// records). The images sent to the base or to one remote are built into one
// send buffer laid out as the RF section table says.

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/bytes.h"
#include "model/device_list.h"
#include "model/image_sections.h"
#include "model/protocols.h"
#include "model/records.h"

namespace sv {

inline constexpr std::size_t MaxRfUnits = 64;
inline constexpr std::size_t MaxRfRemotes = MaxRfUnits - 1;

// UnitHeaderBlock: the unit header and the RadioRecord.
namespace UnitHeaderOff {
inline constexpr std::size_t Size = 256;
inline constexpr std::size_t RadioKind = 6;
inline constexpr std::size_t RadioRecordSize = 8; // always 18
inline constexpr std::size_t Radio = 10;          // the RadioRecord
inline constexpr std::size_t BlockId = 254;
} // namespace UnitHeaderOff
inline constexpr std::uint16_t RadioRecordLength = 18;

// RadioRecord, relative to the record (block offset 10).
namespace RadioOff {
inline constexpr std::size_t Kind = 0;
inline constexpr std::size_t Role = 2;         // 1 base, 2 remote
inline constexpr std::size_t Address = 3;      // 1..250
inline constexpr std::size_t Band = 4;         // WIT2410 frequency band
inline constexpr std::size_t HopPattern = 5;
inline constexpr std::size_t HopMode = 6;      // WIT2410 remote: 1 Global
inline constexpr std::size_t Remotes = 7;      // number of remotes
inline constexpr std::size_t RangeOptimization = 8;
inline constexpr std::size_t TransmitPower = 9;
inline constexpr std::size_t Carried = 16;     // u16 the radio dialogs carry unchanged
inline constexpr std::size_t Size = 18;
} // namespace RadioOff
inline constexpr std::uint8_t RadioRoleBase = 1;
inline constexpr std::uint8_t RadioRoleRemote = 2;

// StationBlock: the layout of a standard port block, read at these places too.
namespace StationOff {
inline constexpr std::size_t Size = PortBlockOff::Size;
inline constexpr std::size_t ModbusSlaveFlag = PortBlockOff::Record + ModbusOff::Slave;    // 44
inline constexpr std::size_t TcpClientFlag = PortBlockOff::Record + TcpOff::Client;        // 310, also DF1 slave
inline constexpr std::size_t ProxyAddress = PortBlockOff::Record + ProxyOff::Address;      // 46
inline constexpr std::size_t ProxyModuleTag = PortBlockOff::Record + ProxyOff::Ident;      // 48
inline constexpr std::size_t ProxyConfigCount = PortBlockOff::Record + ProxyOff::ConfigLength; // 211
inline constexpr std::size_t ProxyConfig = PortBlockOff::Record + ProxyOff::Config;        // 212
inline constexpr std::size_t ControlNodeFlag = PortBlockOff::Flags;                        // 472, bit 0
inline constexpr std::size_t ControlSlaveId = PortBlockOff::Mapping + MappingOff::SlaveId;            // 474
inline constexpr std::size_t ControlInputRegister = PortBlockOff::Mapping + MappingOff::InputRegister;   // 475
inline constexpr std::size_t ControlOutputRegister = PortBlockOff::Mapping + MappingOff::OutputRegister; // 477
} // namespace StationOff
inline constexpr std::uint16_t ControlNodeBit = 0x0001;

// RemoteTableBlock: a 42-byte header, the entries, the block id.
namespace RemoteTableOff {
inline constexpr std::size_t Reserved = 6;
inline constexpr std::size_t ReservedSize = 32;
inline constexpr std::size_t Count = 38;
inline constexpr std::size_t EntrySize = 40;
inline constexpr std::size_t Entries = 42;
inline constexpr std::size_t Fixed = 44; // a table without remotes
} // namespace RemoteTableOff

// RemoteEntry, 784 bytes.
namespace RemoteEntryOff {
inline constexpr std::size_t Address = 0;
inline constexpr std::size_t HeaderSize = 12;  // u16 256
inline constexpr std::size_t StationSize = 14; // u16 512
inline constexpr std::size_t Header = 16;
inline constexpr std::size_t Station = 272;
inline constexpr std::size_t Size = 784;
} // namespace RemoteEntryOff

// The RF DataMapBlock: the standard data map block with unit summaries in its header.
namespace RfDataMapOff {
inline constexpr std::size_t UnitCount = 6;
inline constexpr std::size_t Summaries = 8; // 64 UnitSummary records
} // namespace RfDataMapOff

// NodeSummary, 38 bytes; its first 6 bytes are the UnitSummary.
namespace SummaryOff {
inline constexpr std::size_t Address = 0;
inline constexpr std::size_t Role = 1;
inline constexpr std::size_t Protocol = 2;
inline constexpr std::size_t Options = 4;      // NodeOptionWord
inline constexpr std::size_t UnitSize = 6;
inline constexpr std::size_t Description = 6;  // NodeSummary only
inline constexpr std::size_t NodeSize = 38;
} // namespace SummaryOff
inline constexpr std::uint16_t NodeOptionWordData = 0x0002;

static_assert(UnitHeaderOff::Size == RfSections[0].room && StationOff::Size == RfSections[1].room);
static_assert(RemoteTableOff::Fixed + RemoteEntryOff::Size * MaxRfRemotes == RfSections[2].room);
static_assert(RfDataMapOff::Summaries + SummaryOff::UnitSize * MaxRfUnits == DataMapOff::EntrySize);

// The four sections of an RF image, in address order.
inline constexpr const ImageSection& HeaderSection = RfSections[0];
inline constexpr const ImageSection& StationSection = RfSections[1];
inline constexpr const ImageSection& RemoteTableSection = RfSections[2];
inline constexpr const ImageSection& DataMapSection = RfSections[3];

using UnitHeaderBlock = std::array<std::uint8_t, UnitHeaderOff::Size>;
using StationBlock = std::array<std::uint8_t, StationOff::Size>;
using NodeSummary = std::array<std::uint8_t, SummaryOff::NodeSize>;

bool isRadioKind(std::uint16_t kind); // 1056 or 1057
// The size of the protocol port block a station block states for a protocol code.
std::uint16_t stationPortBlockSize(std::uint16_t code);

// One unit of the network and what belongs to it.
struct RfUnit {
    UnitHeaderBlock header{};
    StationBlock station{};
    NodeSummary summary{};       // its UnitSummary half also stands in the data map block, kept equal
    PortDescriptor descriptor{}; // saved in the file only
    std::optional<DeviceList> devices;     // auto-mapping devices of a control node
    std::optional<MapDevice> proxyModules; // the Profibus modules of a proxy unit

    std::uint16_t radioKind() const { return le16(header, UnitHeaderOff::RadioKind); }
    bool hasRadio() const { return isRadioKind(radioKind()); }
    std::uint8_t radio(std::size_t off) const { return header[UnitHeaderOff::Radio + off]; }
    void setRadio(std::size_t off, std::uint8_t v) { header[UnitHeaderOff::Radio + off] = v; }
    std::uint8_t radioAddress() const { return radio(RadioOff::Address); }
    std::uint16_t protocol() const { return le16(station, PortBlockOff::Protocol); }
    std::string description() const
    {
        return getText(station, PortBlockOff::Description, PortBlockOff::DescriptionWidth);
    }
    bool controlNodeFlag() const { return (le16(station, StationOff::ControlNodeFlag) & ControlNodeBit) != 0; }
    // The role flag of the summaries: Modbus slave flag, Modbus TCP client flag, 0 for a proxy, else 1.
    std::uint8_t roleFlag() const;
    // A protocol that can take devices and the "Use as Network Control Module" flag set.
    bool isControlNode() const;
    // A unit whose devices a control node may poll.
    bool canBeDataNode() const;
    std::uint16_t optionWord() const { return le16(summary, SummaryOff::Options); }
    void setOptionWord(std::uint16_t v) { putLe16(summary, SummaryOff::Options, v); }
};

class RfNetwork {
public:
    RfNetwork();

    std::array<RfUnit, MaxRfUnits> units;
    std::size_t unitCount = 1;
    // The working blocks, full room; their reserved bytes survive a load.
    std::vector<std::uint8_t> remoteTable;
    std::vector<std::uint8_t> dataMap;
    std::bitset<256> addressMap;
    // What is sent: the four sections at their places (a remote's image uses the first two).
    std::vector<std::uint8_t> sendBuffer;

    RfUnit& base() { return units[0]; }
    const RfUnit& base() const { return units[0]; }

    void ClearNetwork();
    // Carries the base's band, hopping pattern and number of remotes to the remotes of its radio kind.
    void CarryRadioSettings();
    void BuildBaseImage();
    void BuildRemoteImage(std::size_t unit);

    // 0 when taken, 1 when the block is refused: a wrong checksum, or a length
    // outside its kind's room (nothing is changed then).
    int LoadUnitHeader(CBytes block, std::size_t unit);
    int LoadStation(CBytes block, std::size_t unit);
    int LoadRemoteTable(CBytes block);
    int LoadDataMap(CBytes block);
    // Loads the four blocks at their places in `image` into units 0..n: the
    // first failing load's result, else 0.
    int LoadBaseImage(CBytes image);

    void RebuildAddressMap();
    void RebuildSummaries();
    // Sorts the remotes by radio address; returns where the unit `index` went.
    std::size_t SortRemotes(std::size_t index);

    // The data map block's entries, as the working copy holds them.
    std::uint16_t entryCount() const;
    CBytes entry(std::size_t i) const;
    // The length the data map block has once finalized.
    std::size_t dataMapLength() const;
    std::size_t remoteTableLength() const;
    CBytes unitSummary(std::size_t unit) const;

    // The base image as sent, without the room after each block.
    std::vector<CBytes> baseImageBlocks() const;

private:
    // The UnitSummary in the data map block := the first bytes of the unit's NodeSummary.
    void syncUnitSummary(std::size_t unit);
};

void FinalizeUnitHeader(Bytes block);
void FinalizeStation(Bytes block);
void FinalizeRemoteTable(Bytes block, std::size_t unitCount);
void FinalizeDataMap(Bytes block);

} // namespace sv
