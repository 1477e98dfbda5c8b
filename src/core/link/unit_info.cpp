/*
 * Reads and writes fields of the 244-byte unit information block and turns it into the six row
 * texts of the unit information window. fromPayload copies a reply payload into a zeroed block,
 * and the protocol accessors find record `index` at 84 + index × 40 and read its code, version and
 * name there. unitInfoTexts builds every row from those accessors, formats versions through
 * versionText, and decides which of the protocol 3 and 4 rows to mark removed.
 */
#include "link/unit_info.h"

#include <algorithm>

#include "common/format.h"

namespace sv {

UnitInfo UnitInfo::fromPayload(CBytes payload)
{
    UnitInfo info;
    // A payload longer than 244 bytes is cut; a shorter one fills only its own length, and the
    // zeros from the constructor stay behind it.
    std::size_t n = std::min(payload.size(), Size);
    std::copy_n(payload.begin(), n, info.bytes_.begin());
    return info;
}

std::uint16_t UnitInfo::protocolCode(std::size_t index) const
{
    // Example: index 2 gives offset 84 + 2 × 40 = 164, so the code is read at 164 and the version
    // at 166.
    return le16(bytes_, protocolRecordOffset(index) + ProtocolRecordOff::Code);
}

std::uint16_t UnitInfo::protocolVersion(std::size_t index) const
{
    return le16(bytes_, protocolRecordOffset(index) + ProtocolRecordOff::Version);
}

std::string UnitInfo::protocolName(std::size_t index) const
{
    return getText(bytes_, protocolRecordOffset(index) + ProtocolRecordOff::Name, ProtocolRecordOff::NameWidth);
}

ProtocolRecord UnitInfo::protocol(std::size_t index) const
{
    return {protocolCode(index), protocolVersion(index), protocolName(index)};
}

void UnitInfo::setProtocol(std::size_t index, const ProtocolRecord& record)
{
    std::size_t off = protocolRecordOffset(index);
    putLe16(bytes_, off + ProtocolRecordOff::Code, record.code);
    putLe16(bytes_, off + ProtocolRecordOff::Version, record.version);
    putText(bytes_, off + ProtocolRecordOff::Name, ProtocolRecordOff::NameWidth, record.name);
}

std::string versionText(std::string_view name, std::uint16_t version)
{
    std::string n(name);
    // Example: version 0x0123 gives "name   v1.23"; 0x0A05 gives "name   va.05", because the major
    // byte is printed as lowercase hexadecimal.
    return format("%s   v%x.%02x", n.c_str(), static_cast<unsigned>(version >> 8), static_cast<unsigned>(version & 0xFF));
}

int UnitInfoTexts::removedCount() const
{
    return static_cast<int>(std::count(removed.begin(), removed.end(), true));
}

namespace {

// Ports 3 and 4 treat code 0 like an unconfigured port; ports 1 and 2 show the name alone.
bool hasNothingToShow(const ProtocolRecord& p)
{
    return p.code == ProtocolNotConfigured || p.code == ProtocolNoVersion || p.name.empty();
}

} // namespace

UnitInfoTexts unitInfoTexts(const UnitInfo& info)
{
    UnitInfoTexts t;
    auto row = [&t](InfoRow r) -> std::string& { return t.rows[static_cast<std::size_t>(r)]; };

    row(InfoRow::Product) = versionText(info.hardwareName(), info.hardwareVersion());
    row(InfoRow::Application) = versionText(info.appName(), info.appVersion());

    // Ports 1 and 2 are never removed: code 0xFFFF or an empty name shows "Not Configured", code 0
    // shows the name without a version.
    for (std::size_t i = 0; i < 2; ++i) {
        ProtocolRecord p = info.protocol(i);
        std::string& text = row(static_cast<InfoRow>(static_cast<std::size_t>(InfoRow::Protocol1) + i));
        if (p.code == ProtocolNotConfigured || p.name.empty())
            text = NotConfiguredText;
        else if (p.code == ProtocolNoVersion)
            text = p.name;
        else
            text = versionText(p.name, p.version);
    }

    // Protocol 4 is decided before protocol 3 because removing row 3 depends on whether row 4 was
    // removed.
    ProtocolRecord p4 = info.protocol(3);
    if (hasNothingToShow(p4))
        t.removed[static_cast<std::size_t>(InfoRow::Protocol4)] = true;
    else
        row(InfoRow::Protocol4) = versionText(p4.name, p4.version);

    ProtocolRecord p3 = info.protocol(2);
    if (hasNothingToShow(p3)) {
        row(InfoRow::Protocol3) = NotConfiguredText;
        // Row 3 still gets "Not Configured" as its text even when it is then marked removed.
        if (t.isRemoved(InfoRow::Protocol4))
            t.removed[static_cast<std::size_t>(InfoRow::Protocol3)] = true;
    } else {
        row(InfoRow::Protocol3) = versionText(p3.name, p3.version);
    }
    return t;
}

} // namespace sv
