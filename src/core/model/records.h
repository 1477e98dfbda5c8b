#pragma once
// Byte layouts of the standard configuration blocks and the records inside them.
// Offsets of a parameter record are relative to the record (PortBlock offset 42).

#include <array>
#include <cstddef>
#include <cstdint>

#include "image_sections.h"

namespace sv {

// Words every configuration block starts with.
namespace BlockOff {
inline constexpr std::size_t Length = 0;
inline constexpr std::size_t Checksum = 2;
inline constexpr std::size_t Version = 4;
} // namespace BlockOff
inline constexpr std::uint16_t FormatVersion = 104;

namespace PortBlockOff {
inline constexpr std::size_t Size = 512;
inline constexpr std::size_t Protocol = 6;
inline constexpr std::size_t Description = 8;
inline constexpr std::size_t DescriptionWidth = 32;
inline constexpr std::size_t RecordSize = 40;
inline constexpr std::size_t Record = 42;
inline constexpr std::size_t RecordRoom = 430;
inline constexpr std::size_t Flags = 472;
inline constexpr std::size_t Mapping = 474;
inline constexpr std::size_t MappingSize = 36;
inline constexpr std::size_t BlockId = 510;
} // namespace PortBlockOff
inline constexpr std::uint16_t PortFlagMappingInUse = 0x0001;
inline constexpr std::uint16_t BlockIdPort1 = SectionAddress::StandardPort1;
inline constexpr std::uint16_t BlockIdPort2 = SectionAddress::StandardPort2;
inline constexpr std::uint16_t BlockIdDataMap = SectionAddress::StandardDataMap;

// ModbusPortParams, 219 bytes.
namespace ModbusOff {
inline constexpr std::size_t Protocol = 0;
inline constexpr std::size_t Slave = 2;
inline constexpr std::size_t DataBits = 3;
inline constexpr std::size_t Parity = 4;
inline constexpr std::size_t BaudRate = 5;     // uint32
inline constexpr std::size_t Turnaround = 9;   // uint32
inline constexpr std::size_t AlwaysOne = 13;
inline constexpr std::size_t Timeout = 14;     // uint16
inline constexpr std::size_t RouteCount = 16;
inline constexpr std::size_t Routes = 17;      // 32 x SerialRoutingEntry
inline constexpr std::size_t Size = 219;
} // namespace ModbusOff

// Df1PortParams, 220 bytes.
namespace Df1Off {
inline constexpr std::size_t Protocol = 0;
inline constexpr std::size_t Slave = 2;
inline constexpr std::size_t DataBits = 3;
inline constexpr std::size_t Parity = 4;
inline constexpr std::size_t PortType = 5;
inline constexpr std::size_t BaudRate = 6;     // uint32
inline constexpr std::size_t Turnaround = 10;  // uint32
inline constexpr std::size_t Timeout = 14;     // uint16
inline constexpr std::size_t StationId = 16;
inline constexpr std::size_t RouteCount = 17;
inline constexpr std::size_t Routes = 18;
inline constexpr std::size_t Flags = 210;      // uint16
inline constexpr std::size_t Size = 220;
} // namespace Df1Off
inline constexpr std::uint16_t Df1FlagBcc = 0x0010;

// ModbusTcpPortParams, 283 bytes.
namespace TcpOff {
inline constexpr std::size_t Protocol = 0;
inline constexpr std::size_t IpAddress = 2;    // 4 bytes, most significant first
inline constexpr std::size_t SubnetMask = 6;
inline constexpr std::size_t RouteCount = 11;
inline constexpr std::size_t Routes = 12;      // 256 bytes
inline constexpr std::size_t RouteArea = 256;
inline constexpr std::size_t Client = 268;
inline constexpr std::size_t NoActivity = 271; // uint16, seconds
inline constexpr std::size_t Response = 273;   // uint16, ms
inline constexpr std::size_t Size = 283;
} // namespace TcpOff

// DeviceNetSlavePortParams, 19 bytes.
namespace DnetOff {
inline constexpr std::size_t Protocol = 0;
inline constexpr std::size_t Word11 = 2;
inline constexpr std::size_t Mac = 4;
inline constexpr std::size_t Baud = 5;         // 0 125k, 1 250k, 2 500k
inline constexpr std::size_t InputSize = 6;
inline constexpr std::size_t OutputSize = 8;
inline constexpr std::size_t Size = 19;
} // namespace DnetOff

// ProfibusProxyPortParams, 414 bytes.
namespace ProxyOff {
inline constexpr std::size_t Protocol = 0;
inline constexpr std::size_t Word2 = 2;
inline constexpr std::size_t Address = 4;
inline constexpr std::size_t BaudCode = 5;
inline constexpr std::size_t Ident = 6;
inline constexpr std::size_t ParamLength = 8;
inline constexpr std::size_t Params = 9;       // 160 bytes
inline constexpr std::size_t ParamRoom = 160;
inline constexpr std::size_t ConfigLength = 169;
inline constexpr std::size_t Config = 170;     // 244 bytes
inline constexpr std::size_t ConfigRoom = 244;
inline constexpr std::size_t Size = 414;
} // namespace ProxyOff

// ProfibusSlavePortParams, 10 bytes.
namespace PbSlaveOff {
inline constexpr std::size_t Protocol = 0;
inline constexpr std::size_t Word0 = 2;
inline constexpr std::size_t Address = 4;
inline constexpr std::size_t Byte255 = 5;
inline constexpr std::size_t BaudMask = 6;
inline constexpr std::size_t DiagSize = 8;
inline constexpr std::size_t Size = 10;
} // namespace PbSlaveOff

// SerialRoutingEntry, 6 bytes.
namespace SerialRouteOff {
inline constexpr std::size_t FirstId = 0;
inline constexpr std::size_t IdCount = 1;
inline constexpr std::size_t RadioId = 2;
inline constexpr std::size_t Address = 3;
inline constexpr std::size_t Mode = 4;         // uint16
inline constexpr std::size_t Size = 6;
} // namespace SerialRouteOff

// TcpRoutingEntry, 8 bytes.
namespace TcpRouteOff {
inline constexpr std::size_t FirstId = 0;
inline constexpr std::size_t IdCount = 1;
inline constexpr std::size_t IpAddress = 2;
inline constexpr std::size_t FirstUnitId = 6;
inline constexpr std::size_t Flags = 7;
inline constexpr std::size_t Size = 8;
} // namespace TcpRouteOff
inline constexpr std::size_t MaxRoutes = 32;

// DataMappingSetup of Modbus and Modbus TCP ports (at PortBlock offset 474).
namespace MappingOff {
inline constexpr std::size_t SlaveId = 0;
inline constexpr std::size_t InputRegister = 1;
inline constexpr std::size_t OutputRegister = 3;
inline constexpr std::size_t BitData = 9;
} // namespace MappingOff

// DataMappingSetup of DF1 ports.
namespace Df1MappingOff {
inline constexpr std::size_t SlaveId = 0;
inline constexpr std::size_t InputFile = 1;
inline constexpr std::size_t InputElement = 3;
inline constexpr std::size_t OutputFile = 5;
inline constexpr std::size_t OutputElement = 7;
} // namespace Df1MappingOff

namespace DataMapOff {
inline constexpr std::size_t EntrySize = 392;
inline constexpr std::size_t EntryCount = 394;
inline constexpr std::size_t Entries = 396;
inline constexpr std::size_t Fixed = 398;      // length of a block without entries
inline constexpr std::size_t Room = Fixed + 64 * 960; // 960 entries of 64 bytes
} // namespace DataMapOff
inline constexpr std::size_t MaxTransferEntries = 960;

// TransferEntry, 64 bytes.
namespace EntryOff {
inline constexpr std::size_t SourceProtocol = 0;
inline constexpr std::size_t DestProtocol = 2;
inline constexpr std::size_t SourcePort = 4;
inline constexpr std::size_t DestPort = 5;
inline constexpr std::size_t Length = 6;
inline constexpr std::size_t Word0 = 8;
inline constexpr std::size_t Word10 = 10;
inline constexpr std::size_t ChangeOfState = 12;
inline constexpr std::size_t Word0011 = 14;
inline constexpr std::size_t Source = 16;
inline constexpr std::size_t Dest = 40;
inline constexpr std::size_t Size = 64;
} // namespace EntryOff
inline constexpr std::size_t DataRefSize = 24;

// DataRef, by the protocol of its side; bytes not named are zero.
namespace ModbusRefOff {            // Modbus RTU/ASCII and Modbus TCP
inline constexpr std::size_t SlaveId = 0;
inline constexpr std::size_t RegisterType = 1;
inline constexpr std::size_t BitFlag = 2;      // uint16: 4 when a bit number is given
inline constexpr std::size_t First = 4;        // uint16
inline constexpr std::size_t BitNumber = 6;    // uint16
inline constexpr std::size_t Count = 8;        // uint16
} // namespace ModbusRefOff
inline constexpr std::uint16_t ModbusRefBitGiven = 4;

namespace Df1RefOff {
inline constexpr std::size_t SlaveId = 0;
inline constexpr std::size_t RegisterType = 1;
inline constexpr std::size_t DeviceWord = 2;   // uint16, the device's DF1 word
inline constexpr std::size_t FileNumber = 4;   // uint16
inline constexpr std::size_t FirstElement = 6; // uint16
inline constexpr std::size_t BitNumber = 8;    // uint16
inline constexpr std::size_t Count = 10;       // uint16
} // namespace Df1RefOff

namespace ProxyRefOff {             // Profibus Proxy: area 1 I, 2 Q, 3 DIAG, 4 CFG, 5 PARM
inline constexpr std::size_t Area = 0;
inline constexpr std::size_t Flags = 1;        // bit 1: word data
inline constexpr std::size_t Offset = 2;       // uint16, first byte in the area
inline constexpr std::size_t Count = 4;        // uint16
} // namespace ProxyRefOff

namespace AreaRefOff {              // Profibus Slave and DeviceNet Slave: area 1 input, 2 output
inline constexpr std::size_t Area = 0;
inline constexpr std::size_t Flags = 1;
inline constexpr std::size_t Offset = 2;
inline constexpr std::size_t Count = 6;
} // namespace AreaRefOff
inline constexpr std::uint8_t RefFlagWords = 0x02;

inline constexpr std::size_t PortDescriptorSize = 64;
using PortDescriptor = std::array<std::uint8_t, PortDescriptorSize>;

// PortDescriptor: the protocol code first, the rest belongs to the protocol.
namespace DescriptorOff {
inline constexpr std::size_t Protocol = 0;
inline constexpr std::size_t GsdName = 4;       // proxy: GSD file name without folder
inline constexpr std::size_t GsdNameWidth = 48;
inline constexpr std::size_t BaudSupport = 52;  // proxy: uint16 baud-rate support mask
inline constexpr std::size_t InputWords = 4;    // Profibus slave: input size in 16-bit words
inline constexpr std::size_t OutputWords = 5;   // Profibus slave: output size in 16-bit words
} // namespace DescriptorOff

// Bit/s of each Profibus baud code; the code is also the bit of the baud masks.
inline constexpr std::array<std::uint32_t, 11> ProfibusBaudRates{9600,   19200,   31250,   45450,   93750,  187500,
                                                                   500000, 1500000, 3000000, 6000000, 12000000};

inline constexpr std::size_t StandardImageSize = imageSize(ImageKind::Standard); // 62862
static_assert(StandardSections[0].room == PortBlockOff::Size && StandardSections[1].room == PortBlockOff::Size &&
              StandardSections[2].room == DataMapOff::Room && RfSections[3].room == DataMapOff::Room);

} // namespace sv
