#pragma once
// What the transfer engine checks before and during a transfer: the unit's
// family and model against the project, the application file against the unit,
// and each block reply against its request.
//
// Every check is a pure function over the reply bytes and the engine's state it
// names; messages go through the Prompter (modal, error icon). `type` is the
// brand setting: 2 selects the "Dazarud" texts.
//
// A check returning false (or ReplyCheck::Failed, or AppFileCheck::Refused) has
// shown its message: the engine ends the operation (Operation := 0) and closes
// the progress window. The header checks (CheckSectionHeader, CheckReadBlock,
// CheckEcho) assume CheckReply for the same command has already accepted the
// reply; on ReplyCheck::Skipped (status 0xFFF4) the engine calls none of them
// and goes on without the reply.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/prompter.h"
#include "link/frames.h"
#include "link/operation.h"
#include "link/unit_info.h"
#include "model/bytes.h"

namespace sv {


// The engine's counters of the section in transfer (BlockSize, BlockIndex, BlockCount).
struct BlockCounters {
    std::uint32_t blockSize = 0;
    std::uint16_t blockIndex = 0;
    std::uint16_t blockCount = 0;
    bool operator==(const BlockCounters&) const = default;
};

inline constexpr std::string_view InvalidProductCodeText = "Invalid Product Code Received!";
inline constexpr std::string_view InvalidProtocolSelectionText = "Invalid Protocol Selection";
inline constexpr std::string_view InvalidConfigHeaderText = "Invalid Config Header Received!";

// After a CmdGetUnitInfo reply. `noResponse`: the link's NoResponse; then nothing
// is done and the result is Skipped. Otherwise the generic reply check (its
// Skipped leaves `info` untouched); on Accepted the payload's first 244 bytes
// become `info`, and a family other than 0x01, 0x02, 0x03, 0xFF gives
// "Invalid Product Code Received!" and Failed.
ReplyCheck CheckUnitReply(CBytes reply, bool noResponse, UnitInfo& info, Prompter& prompter);

// Before OpSendStandard: can the unit run the standard project in `image`
// (port block 1 at 0, port block 2 at 512)? D/P: port 1 must not be Modbus TCP;
// E/P: neither port DeviceNet; D/E: neither port Profibus; RF and CE units are
// refused. Other units pass (a family 0xFF unit is refused by CheckSendFamily).
bool CheckStandardModel(const UnitInfo& info, CBytes image, int type, Prompter& prompter);

// Before OpSendBase and OpSendRemote: can the unit run the protocol of the RF
// station block (code at image offset 262)? Standard and CE units are refused.
bool CheckRFModel(const UnitInfo& info, CBytes image, int type, Prompter& prompter);

// After the model check of a send: family 0x01, 0x02 or 0x03, else
// "Invalid Protocol Selection".
bool CheckSendFamily(const UnitInfo& info, Prompter& prompter);

// Result of the application file check; the values are the engine's step-22 results.
enum class AppFileCheck : int { UpToDate = 0, UpdateNeeded = 1, NoAnswer = 3, Refused = 6 };

// Does the application file of send operation `kind` (standard, base, remote) fit
// the unit, and is the unit's application version `appVersion` (the file's
// first two bytes)? `noResponse`: the link's NoResponse.
AppFileCheck CheckApplicationFile(Operation kind, const UnitInfo& info, bool noResponse, std::uint16_t appVersion,
                                  int type, Prompter& prompter);

// After CmdGetSectionHeader for `address`. `room`: bytes the section may fill
// in the receive image. The reply must echo the address and announce blocks
// that fit the room: at least one block, and every block but the last
// ((count - 1) x size bytes) inside it. Then counters := reply's size and count,
// index 0. On false the counters are unchanged.
bool CheckSectionHeader(CBytes reply, std::uint16_t address, std::size_t room, BlockCounters& counters,
                        Prompter& prompter);

// After CmdReadBlock for `address`. `section`: the section's room in the
// receive image. The reply must echo the address and the counters; a block
// other than the last must carry at least blockSize bytes; the bytes must fit
// `section`. Stores blockSize bytes (the last block: its payload length L) at
// blockIndex x blockSize, then blockIndex += 1. On false nothing is stored.
bool CheckReadBlock(CBytes reply, std::uint16_t address, BlockCounters& counters, Bytes section, Prompter& prompter);

// After the reply to `command`: CmdOpenSection and CmdStartAppUpdate must echo
// the address; CmdWriteBlock and CmdAppBlock the address and the counters, then
// blockIndex += 1. Every other command passes.
bool CheckEcho(CBytes reply, std::uint8_t command, std::uint16_t address, BlockCounters& counters,
               Prompter& prompter);

// Texts, for callers that show them elsewhere.
std::string standardModelMessage(const UnitInfo& info, CBytes image, int type); // empty: passes
std::string rfModelMessage(const UnitInfo& info, CBytes image, int type);       // empty: passes

} // namespace sv
