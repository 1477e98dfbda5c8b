/*
 * Decides what the four radio dialogs do, without widgets. OpenRadio picks the record to start
 * from, ShowRadio turns it into control states, ValidateRadio checks the entered values in a fixed
 * order, and CollectRadio writes them back into the record. A caller opens with OpenRadio (or asks
 * RadioOpenRefusal first), validates on Ok against the address map returned in RadioStart, and
 * collects only after that check passes, because CollectRadio clamps rather than refuses.
 * radioRecordOf and putRadioRecord move the record out of and into a unit header.
 */
#include "rf/radio_rules.h"

#include <algorithm>

#include "common/format.h"
#include "model/bytes.h"
#include "model/protocols.h"

namespace sv {

namespace {

constexpr const char* Information = "Information";

// Formats the range's bounds into the text, min first and then max, so each format string given
// here must take two %d in that order.
RuleMessage refusal(const char* fmt, const PortValueRange& r) { return {format(fmt, r.min, r.max), Information}; }

// An edit's value held until the checks refuse it: clamping to the byte is enough.
std::uint8_t byteOf(std::int64_t v) { return static_cast<std::uint8_t>(std::clamp<std::int64_t>(v, 0, 0xFF)); }

bool isWit2410(RadioDialog d) { return d == RadioDialog::Wit2410Base || d == RadioDialog::Wit2410Remote; }

} // namespace

// Only the two radio product codes map to a dialog; the role flag picks base or remote.
std::optional<RadioDialog> radioDialogFor(std::uint16_t radioKind, bool base)
{
    if (radioKind == ProductCode::Wit2410)
        return base ? RadioDialog::Wit2410Base : RadioDialog::Wit2410Remote;
    if (radioKind == ProductCode::Ac5124c)
        return base ? RadioDialog::Ac5124cBase : RadioDialog::Ac5124cRemote;
    return std::nullopt;
}

// Anything that is not a Wit2410 dialog reads as Ac5124c, which holds because the enum has exactly
// these four values.
std::uint16_t radioDialogKind(RadioDialog d) { return isWit2410(d) ? ProductCode::Wit2410 : ProductCode::Ac5124c; }

bool isBaseRadioDialog(RadioDialog d) { return d == RadioDialog::Wit2410Base || d == RadioDialog::Ac5124cBase; }

RadioRecord radioRecordOf(const UnitHeaderBlock& header)
{
    RadioRecord r;
    // Copies the record's full fixed size from the header's radio offset, so the header must hold
    // that many bytes past it.
    std::copy_n(header.begin() + UnitHeaderOff::Radio, r.size(), r.begin());
    return r;
}

void putRadioRecord(UnitHeaderBlock& header, const RadioRecord& record)
{
    std::copy(record.begin(), record.end(), header.begin() + UnitHeaderOff::Radio);
    // The header keeps its own radio kind word apart from the record, so each write refreshes it
    // from the record's kind.
    putLe16(header, UnitHeaderOff::RadioKind, le16(record, RadioOff::Kind));
}

std::uint8_t lowestFreeRadioAddress(const RadioAddressMap& used)
{
    // Scans upward, so the lowest clear address wins: with 1 and 2 set, 3 is returned. 0 lies
    // outside the range and so signals a full map.
    for (int a = RadioRange::Address.min; a <= RadioRange::Address.max; ++a)
        if (!used.test(static_cast<std::size_t>(a)))
            return static_cast<std::uint8_t>(a);
    return 0;
}

RadioStart OpenRadio(RadioDialog d, const RadioRecord& given, const RadioAddressMap& addressMap)
{
    RadioStart s;
    s.used = addressMap;
    s.record = given;
    // A record of the dialog's own kind is edited as stored. Clearing its address in the copied
    // map lets the unit keep that address without ValidateRadio calling it in use.
    if (le16(given, RadioOff::Kind) == radioDialogKind(d)) {
        s.used.reset(given[RadioOff::Address]);
        return s;
    }
    s.fromDefaults = true;
    // The tail of the record (offsets 10..17) is carried as it was.
    std::fill_n(s.record.begin(), RadioOff::RangeOptimization + 2, std::uint8_t{0});
    putLe16(s.record, RadioOff::Kind, radioDialogKind(d));
    s.record[RadioOff::Role] = isBaseRadioDialog(d) ? RadioRoleBase : RadioRoleRemote;
    // Gets 0 when every address is taken; RadioOpenRefusal looks for exactly that case.
    s.record[RadioOff::Address] = lowestFreeRadioAddress(addressMap);
    // An Ac5124c base defaults to one remote; every other dialog defaults to 16.
    s.record[RadioOff::Remotes] = d == RadioDialog::Ac5124cBase ? 1 : 16;
    return s;
}

RuleCheck RadioOpenRefusal(RadioDialog d, const RadioRecord& given, const RadioAddressMap& addressMap)
{
    const RadioStart s = OpenRadio(d, given, addressMap);
    // Only a defaulted record is refused; a stored record of the dialog's kind opens even if its
    // address byte is 0.
    if (s.fromDefaults && s.record[RadioOff::Address] == 0)
        return RuleMessage{std::string(NoFreeRadioAddress), Information};
    return std::nullopt;
}

RadioView ShowRadio(RadioDialog d, const RadioRecord& r)
{
    RadioView v;
    const bool base = isBaseRadioDialog(d);
    v.caption = base ? "Configure Base Radio Unit" : "Configure Remote Radio Unit";
    v.heading = base ? "Configure Base Radio" : "Configure Remote Radio";
    v.hopPatternShown = base;
    // Band shows only for the Wit2410 base and power for both Wit2410 dialogs, while range
    // optimization and hopping show only for the Wit2410 remote.
    v.bandShown = d == RadioDialog::Wit2410Base;
    v.powerShown = isWit2410(d);
    v.rangeShown = v.hoppingShown = d == RadioDialog::Wit2410Remote;
    v.address = r[RadioOff::Address];
    v.hopPattern = r[RadioOff::HopPattern];
    v.rangeOptimization = r[RadioOff::RangeOptimization];
    const int band = r[RadioOff::Band];
    // Bands 1..4 select their own item; any other stored byte shows item 0, so 7 shows as 0.
    v.bandItem = band >= 1 && band <= 4 ? band : 0;
    // A stored power byte of 1 shows 10 mW and any other byte shows 100 mW; CollectRadio writes 1
    // or 0 back to match.
    v.powerItem = r[RadioOff::TransmitPower] == 1 ? PowerItem10mW : PowerItem100mW;
    v.hoppingItem = r[RadioOff::HopMode] == 1 ? HoppingItemGlobal : HoppingItemPattern;
    return v;
}

RuleCheck ValidateRadio(RadioDialog d, const RadioInputs& in, const RadioAddressMap& used)
{
    // The range check runs first, so used.test never gets an index outside the 256-bit map. Only
    // the first failing check produces a message.
    if (!RadioRange::Address.contains(in.address))
        return refusal("Radio Address must be between %d and %d!", RadioRange::Address);
    if (used.test(static_cast<std::size_t>(in.address)))
        return RuleMessage{format("Radio Address %d is already in use.  \nPlease select another address.", in.address),
                           Information};
    // The hop pattern is checked only while its control is enabled; otherwise any value passes,
    // and CollectRadio still writes it clamped for both base dialogs.
    if (isBaseRadioDialog(d) && in.hopPatternEnabled && !RadioRange::HopPattern.contains(in.hopPattern))
        return refusal("Hopping Pattern must be between %d and %d!", RadioRange::HopPattern);
    if (d == RadioDialog::Wit2410Remote && !RadioRange::RangeOptimization.contains(in.rangeOptimization))
        return refusal("Range Optimization must be between %d and %d!", RadioRange::RangeOptimization);
    return std::nullopt;
}

void CollectRadio(RadioDialog d, RadioRecord& r, const RadioInputs& in)
{
    // Only the fields a dialog shows are written. The rest keep what OpenRadio left; a remote, for
    // example, leaves the band and hop pattern untouched.
    r[RadioOff::Role] = isBaseRadioDialog(d) ? RadioRoleBase : RadioRoleRemote;
    r[RadioOff::Address] = byteOf(in.address);
    switch (d) {
    case RadioDialog::Wit2410Base:
        r[RadioOff::HopPattern] = byteOf(in.hopPattern);
        r[RadioOff::Band] = byteOf(in.bandItem);
        // Maps the power item back to the stored byte, 10 mW to 1 and anything else to 0,
        // mirroring ShowRadio.
        r[RadioOff::TransmitPower] = in.powerItem == PowerItem10mW ? 1 : 0;
        // The Wit2410 base has no range control, so the field is written as 0.
        r[RadioOff::RangeOptimization] = 0;
        break;
    case RadioDialog::Wit2410Remote:
        r[RadioOff::RangeOptimization] = byteOf(in.rangeOptimization);
        r[RadioOff::HopMode] = in.hoppingItem == HoppingItemGlobal ? 1 : 0;
        r[RadioOff::TransmitPower] = in.powerItem == PowerItem10mW ? 1 : 0;
        break;
    case RadioDialog::Ac5124cBase: r[RadioOff::HopPattern] = byteOf(in.hopPattern); break;
    case RadioDialog::Ac5124cRemote: break;
    }
}

} // namespace sv
