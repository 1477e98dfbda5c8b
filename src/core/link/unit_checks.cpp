/*
 * Checks what the attached unit sends back and whether a configuration or application fits that
 * unit. Every check that fails shows its error through the prompter and returns false, Failed or
 * Refused, so callers only have to stop. The model checks look first at the unit's family and then
 * at its product code against the protocol codes stored in the image. The block checks share one
 * BlockCounters: CheckSectionHeader must run first, because it sets the block size and count and
 * resets the index, and then each CheckReadBlock or CheckEcho of a write moves the index on by
 * one.
 */
#include "link/unit_checks.h"

#include <algorithm>

#include "app/brand.h"
#include "common/format.h"
#include "model/image_sections.h"
#include "model/protocols.h"
#include "model/records.h"

namespace sv {

namespace {

// Offsets of each port's protocol field within the whole image: the section's start plus the
// field's place inside a port block.
constexpr std::size_t StandardPort1Protocol = StandardSections[0].offset + PortBlockOff::Protocol;
constexpr std::size_t StandardPort2Protocol = StandardSections[1].offset + PortBlockOff::Protocol;
constexpr std::size_t RfStationProtocol = RfSections[1].offset + PortBlockOff::Protocol;

// The brand words are literals, so their data is a C string.
const char* brand(int type) { return brandWord(brandOf(type)).data(); }
// The RF model messages spell the brand this way.
const char* rfBrand(int type) { return brandOf(type) == Brand::Dazarud ? "Dazarud" : "Sondrvale"; }

// A protocol code of the image; an image too short to hold it has none.
std::uint16_t codeAt(CBytes image, std::size_t off) { return image.size() < off + 2 ? 0 : le16(image, off); }

bool isProfibus(std::uint16_t code)
{
    return code == ProductCode::ProfibusProxy || code == ProductCode::ProfibusSlave;
}

// FamilyAny is deliberately not listed: CheckUnitReply accepts it, while CheckSendFamily refuses
// it.
bool knownFamily(std::uint8_t family)
{
    return family == ProductCode::FamilyRf || family == ProductCode::FamilyStandard ||
           family == ProductCode::FamilyCe;
}

// Returns false so that a check can be written as `ok || fail(...)`.
bool fail(Prompter& prompter, std::string_view text)
{
    errorMessage(prompter, text);
    return false;
}

bool headerFailed(Prompter& prompter) { return fail(prompter, InvalidConfigHeaderText); }

} // namespace

// With noResponse the reply is not looked at and info is left as it was. Otherwise info is
// overwritten before the family test, so a unit refused for its family still leaves its
// information behind.
ReplyCheck CheckUnitReply(CBytes reply, bool noResponse, UnitInfo& info, Prompter& prompter)
{
    if (noResponse)
        return ReplyCheck::Skipped;
    ReplyCheck r = CheckReply(reply, CmdGetUnitInfo, prompter);
    if (r != ReplyCheck::Accepted)
        return r;
    info = UnitInfo::fromPayload(framePayload(reply));
    std::uint8_t family = info.family();
    if (!knownFamily(family) && family != ProductCode::FamilyAny) {
        errorMessage(prompter, InvalidProductCodeText);
        return ReplyCheck::Failed;
    }
    return ReplyCheck::Accepted;
}

// An empty result means the image fits the unit. The family is tested first, so an RF or CE unit
// is refused whatever the ports carry. For example, a D/E unit whose port 2 holds ProfibusSlave
// gets the Profibus message, even if port 1 is fine.
std::string standardModelMessage(const UnitInfo& info, CBytes image, int type)
{
    const char* b = brand(type);
    std::uint16_t port1 = codeAt(image, StandardPort1Protocol);
    std::uint16_t port2 = codeAt(image, StandardPort2Protocol);
    switch (info.family()) {
    case ProductCode::FamilyRf:
        return format("Configuration Error!\n%s RF can not be programmed\nwith a %s Project.", b, b);
    case ProductCode::FamilyCe:
        return format("Configuration Error!\n%s CE can not be programmed\nwith a %s Project.", b, b);
    default: break;
    }
    switch (info.productCode()) {
    case ProductCode::UnitDp:
        if (port1 == ProductCode::ModbusTcp)
            return format("Configuration Error!\nThe %s D/P does not support Modbus TCP!", b);
        break;
    case ProductCode::UnitEp:
        // Either port may carry the protocol the model lacks.
        if (port1 == ProductCode::DeviceNetSlave || port2 == ProductCode::DeviceNetSlave)
            return format("Configuration Error!\nThe %s E/P does not support DeviceNet!", b);
        break;
    case ProductCode::UnitDe:
        if (isProfibus(port1) || isProfibus(port2))
            return format("Configuration Error!\nThe %s D/E does not support Profibus!", b);
        break;
    default: break;
    }
    return {};
}

// This works like standardModelMessage, but it looks at the single station protocol. The family
// texts use the brand word, while the model texts use rfBrand's spelling.
std::string rfModelMessage(const UnitInfo& info, CBytes image, int type)
{
    const char* b = brand(type);
    const char* rb = rfBrand(type);
    std::uint16_t code = codeAt(image, RfStationProtocol);
    switch (info.family()) {
    case ProductCode::FamilyStandard:
        return format("Configuration Error!\n%s can not be programmed\nwith a %s RF Project.", b, b);
    case ProductCode::FamilyCe:
        return format("Configuration Error!\n%s CE can not be programmed\nwith a %s RF Project.", b, b);
    default: break;
    }
    switch (info.productCode()) {
    case ProductCode::UnitRf:
        if (isProfibus(code))
            return format("Configuration Error!\nThe %s RF does not support Profibus!", rb);
        if (code == ProductCode::DeviceNetSlave)
            return format("Configuration Error!\nThe %s RF does not support DeviceNet!", rb);
        break;
    case ProductCode::UnitRfEp:
        if (code == ProductCode::DeviceNetSlave)
            return format("Configuration Error!\nThe %s RF-EP does not support DeviceNet!", rb);
        break;
    case ProductCode::UnitRfEd:
        if (isProfibus(code))
            return format("Configuration Error!\nThe %s RF-ED does not support Profibus!", rb);
        break;
    default: break;
    }
    return {};
}

bool CheckStandardModel(const UnitInfo& info, CBytes image, int type, Prompter& prompter)
{
    std::string text = standardModelMessage(info, image, type);
    // The short-circuit means the prompter is only called when there is a message to show.
    return text.empty() || fail(prompter, text);
}

bool CheckRFModel(const UnitInfo& info, CBytes image, int type, Prompter& prompter)
{
    std::string text = rfModelMessage(info, image, type);
    return text.empty() || fail(prompter, text);
}

bool CheckSendFamily(const UnitInfo& info, Prompter& prompter)
{
    return knownFamily(info.family()) || fail(prompter, InvalidProtocolSelectionText);
}

// Kinds other than the three sends are always refused, with the caption "Information" whatever the
// brand. Versions are compared for equality only, so a unit with a newer application than
// appVersion also gets UpdateNeeded.
AppFileCheck CheckApplicationFile(Operation kind, const UnitInfo& info, bool noResponse, std::uint16_t appVersion,
                                  int type, Prompter& prompter)
{
    if (noResponse)
        return AppFileCheck::NoAnswer;
    const bool dazarud = brandOf(type) == Brand::Dazarud;
    // The SondreVale forms are captioned "Information", the Dazarud forms "Error".
    std::string_view caption = dazarud ? "Error" : "Information";
    std::string text;
    if (kind == OpSendStandard) {
        if (info.family() != ProductCode::FamilyStandard)
            text = format("Application is incompatible with Unit.\nApplication is for a %s.", brand(type));
    } else if (kind == OpSendBase || kind == OpSendRemote) {
        if (info.family() != ProductCode::FamilyRf)
            text = format("Application is incompatible with Unit.\nApplication is for a %s RF.", brand(type));
    } else {
        text = "Application is incompatible with Unit.";
        caption = "Information";
    }
    if (!text.empty()) {
        prompter.message(text, caption, Icon::Error);
        return AppFileCheck::Refused;
    }
    return info.appVersion() == appVersion ? AppFileCheck::UpToDate : AppFileCheck::UpdateNeeded;
}

// On success the counters describe the section about to be read, with the index back at 0.
bool CheckSectionHeader(CBytes reply, std::uint16_t address, std::size_t room, BlockCounters& counters,
                        Prompter& prompter)
{
    if (reply.size() < FrameHeaderSize)
        return headerFailed(prompter);
    FrameFields f = frameFields(reply);
    if (f.address != address)
        return headerFailed(prompter);
    // The engine reads block 0 next, so a section needs a block; every block but
    // the last is stored whole, so they must lie inside the room.
    if (f.blockCount == 0 || std::uint64_t{f.blockCount - 1u} * f.blockSize > room)
        return headerFailed(prompter);
    counters.blockSize = f.blockSize;
    counters.blockCount = f.blockCount;
    counters.blockIndex = 0;
    return true;
}

// Expects the blocks in order, 0 up to blockCount − 1, each carrying the size and count the header
// gave. The payload must match the frame's length field. The last block stores its whole payload;
// every other block stores exactly blockSize bytes. For example, block 2 of size 256 lands at
// offset 512.
bool CheckReadBlock(CBytes reply, std::uint16_t address, BlockCounters& counters, Bytes section, Prompter& prompter)
{
    if (reply.size() < FrameHeaderSize)
        return headerFailed(prompter);
    FrameFields f = frameFields(reply);
    if (f.address != address || f.blockIndex != counters.blockIndex || f.blockSize != counters.blockSize ||
        f.blockCount != counters.blockCount)
        return headerFailed(prompter);
    // A reply past the last block is refused even when its fields match the counters.
    if (counters.blockIndex >= counters.blockCount)
        return headerFailed(prompter);
    CBytes payload = framePayload(reply);
    if (payload.size() != frameLength(reply))
        return headerFailed(prompter);
    bool last = counters.blockIndex + 1u == counters.blockCount;
    std::uint64_t length = last ? payload.size() : counters.blockSize;
    // A block other than the last must bring the bytes it is to store.
    if (length > payload.size())
        return headerFailed(prompter);
    std::uint64_t at = std::uint64_t{counters.blockIndex} * counters.blockSize;
    // `at` is checked first so that `section.size() - at` cannot wrap around.
    if (at > section.size() || length > section.size() - at)
        return headerFailed(prompter);
    std::copy_n(payload.begin(), static_cast<std::size_t>(length), section.begin() + static_cast<std::ptrdiff_t>(at));
    counters.blockIndex = static_cast<std::uint16_t>(counters.blockIndex + 1);
    return true;
}

// Open Section and Start App Update only have to echo the address. Write Block and App Block must
// echo all the counters, and then the index moves on to the next block. Any other command passes
// without being looked at.
bool CheckEcho(CBytes reply, std::uint8_t command, std::uint16_t address, BlockCounters& counters,
               Prompter& prompter)
{
    switch (command) {
    case CmdOpenSection:
    case CmdStartAppUpdate:
        if (reply.size() < FrameHeaderSize || frameFields(reply).address != address)
            return headerFailed(prompter);
        return true;
    case CmdWriteBlock:
    case CmdAppBlock: {
        if (reply.size() < FrameHeaderSize)
            return headerFailed(prompter);
        FrameFields f = frameFields(reply);
        if (f.address != address || f.blockIndex != counters.blockIndex || f.blockSize != counters.blockSize ||
            f.blockCount != counters.blockCount)
            return headerFailed(prompter);
        counters.blockIndex = static_cast<std::uint16_t>(counters.blockIndex + 1);
        return true;
    }
    default:
        return true;
    }
}

} // namespace sv
