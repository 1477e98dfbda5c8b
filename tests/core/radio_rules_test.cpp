// The radio dialogs' rules: the record each dialog starts from, the lowest
// free address, what the controls show, the checks of Ok in their order, and
// what the controls write back.

#include <gtest/gtest.h>

#include "model/bytes.h"
#include "model/protocols.h"
#include "rf/radio_rules.h"
#include "rf/rf_network.h"

using namespace sv;

namespace {

// Short names for the four dialogs radioDialogFor returns; every later test passes them back into
// OpenRadio, ValidateRadio, ShowRadio or CollectRadio.
constexpr RadioDialog WitBase = RadioDialog::Wit2410Base;
constexpr RadioDialog WitRemote = RadioDialog::Wit2410Remote;
constexpr RadioDialog AcBase = RadioDialog::Ac5124cBase;
constexpr RadioDialog AcRemote = RadioDialog::Ac5124cRemote;

// Sets one flag per listed address, so mapOf({}) is the empty map; the results are compared by
// equality with the used map OpenRadio returns.
RadioAddressMap mapOf(std::initializer_list<int> addresses)
{
    RadioAddressMap m;
    for (int a : addresses)
        m.set(static_cast<std::size_t>(a));
    return m;
}

// Sets only flags 1 through 250, the range the address check accepts, and leaves flag 0 and any
// flag above 250 untouched.
RadioAddressMap allInUse()
{
    RadioAddressMap m;
    for (std::size_t a = 1; a <= 250; ++a)
        m.set(a);
    return m;
}

// A stored record of `kind` with every field set to something other than a default.
RadioRecord stored(std::uint16_t kind, std::uint8_t address)
{
    // Starts from zero bytes, so any byte not set below compares as zero in the equality checks.
    RadioRecord r{};
    putLe16(r, RadioOff::Kind, kind);
    r[RadioOff::Role] = 2;
    r[RadioOff::Address] = address;
    r[RadioOff::Band] = 3;
    r[RadioOff::HopPattern] = 40;
    r[RadioOff::HopMode] = 1;
    r[RadioOff::Remotes] = 7;
    r[RadioOff::RangeOptimization] = 99;
    r[RadioOff::TransmitPower] = 1;
    // Byte 12 has no named offset here; giving it a non-zero value lets the record comparisons
    // show that a dialog carries bytes it does not edit.
    r[12] = 0x5A;
    putLe16(r, RadioOff::Carried, 0xBEEF);
    return r;
}

// Only address, hopping pattern and range optimization are set. The other fields keep RadioInputs'
// defaults, and the hopping cases show the default has the pattern edit enabled.
RadioInputs inputs(std::int32_t address, std::int32_t hop = 0, std::int32_t range = 0)
{
    RadioInputs in;
    in.address = address;
    in.hopPattern = hop;
    in.rangeOptimization = range;
    return in;
}

} // namespace

// Only the WIT2410 and AC5124C product codes select a dialog, with the flag choosing base or
// remote; code 0 and the Modbus RTU code select none.
TEST(RadioRules, DialogByRadioKindAndRole)
{
    EXPECT_EQ(radioDialogFor(ProductCode::Wit2410, true), WitBase);
    EXPECT_EQ(radioDialogFor(ProductCode::Wit2410, false), WitRemote);
    EXPECT_EQ(radioDialogFor(ProductCode::Ac5124c, true), AcBase);
    EXPECT_EQ(radioDialogFor(ProductCode::Ac5124c, false), AcRemote);
    EXPECT_EQ(radioDialogFor(0, true), std::nullopt);
    EXPECT_EQ(radioDialogFor(ProductCode::ModbusRtu, false), std::nullopt);
}

TEST(RadioRules, LowestFreeAddress)
{
    // With no flags set, the lowest free address is 1.
    EXPECT_EQ(lowestFreeRadioAddress(mapOf({})), 1);
    // A base with 1 and remotes 2 and 3: a new remote is offered 4.
    EXPECT_EQ(lowestFreeRadioAddress(mapOf({1, 2, 3})), 4);
    // A gap wins over the end: with 1, 2 and 4 taken, 3 is offered.
    EXPECT_EQ(lowestFreeRadioAddress(mapOf({1, 2, 4})), 3);
    // Flags 0 and above 250 are never offered.
    RadioAddressMap tail = allInUse();
    tail.reset(0);
    tail.reset(251);
    // The result 0 means no free address, not an address; only flags 0 and 251 are clear here.
    EXPECT_EQ(lowestFreeRadioAddress(tail), 0);
    RadioAddressMap last = allInUse();
    last.reset(250);
    // The highest allowed address is still found when it is the only one free.
    EXPECT_EQ(lowestFreeRadioAddress(last), 250);
}

TEST(RadioRules, DefaultsWhenTheRecordIsOfAnotherRadio)
{
    // givenKind is the kind stored in the record handed to OpenRadio; kind, role and remotes are
    // what that dialog's defaults must hold.
    struct Case {
        RadioDialog dialog;
        std::uint16_t givenKind;
        std::uint16_t kind;
        std::uint8_t role, remotes;
    };
    // Every given kind, 0 included, differs from the dialog's radio, so each case opens from
    // defaults. Only the AC5124C base defaults to 1 remote; the other three default to 16.
    const Case cases[] = {
        {WitBase, 0, ProductCode::Wit2410, 1, 16},
        {WitRemote, ProductCode::Ac5124c, ProductCode::Wit2410, 2, 16},
        {AcBase, ProductCode::Wit2410, ProductCode::Ac5124c, 1, 1},
        {AcRemote, 0, ProductCode::Ac5124c, 2, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.dialog));
        // The stored address 9 is not kept: the defaults take 4, the lowest address free in {1, 2,
        // 3}.
        const RadioRecord given = stored(c.givenKind, 9);
        const RadioStart s = OpenRadio(c.dialog, given, mapOf({1, 2, 3}));
        EXPECT_TRUE(s.fromDefaults);
        RadioRecord want = given;
        // Bytes 0 through 9 of the expected record are zeroed before kind, role, address and
        // remotes are set, so any other field in that range must come back as 0.
        for (std::size_t i = 0; i < 10; ++i)
            want[i] = 0;
        putLe16(want, RadioOff::Kind, c.kind);
        want[RadioOff::Role] = c.role;
        want[RadioOff::Address] = 4;
        want[RadioOff::Remotes] = c.remotes;
        EXPECT_EQ(s.record, want); // bytes 10..17 carried
        // Starting from defaults frees nothing, so the used map comes back unchanged.
        EXPECT_EQ(s.used, mapOf({1, 2, 3}));
        // Free addresses remain, so opening is not refused.
        EXPECT_EQ(RadioOpenRefusal(c.dialog, given, mapOf({1, 2, 3})), std::nullopt);
    }
}

TEST(RadioRules, StoredRecordOfTheSameRadioIsKeptAndItsAddressFreed)
{
    const RadioRecord given = stored(ProductCode::Ac5124c, 3);
    const RadioStart s = OpenRadio(AcRemote, given, mapOf({1, 3, 7}));
    EXPECT_FALSE(s.fromDefaults);
    EXPECT_EQ(s.record, given);
    // The record's own address 3 is cleared from {1, 3, 7}, leaving {1, 7}, so the unit may keep
    // that address when Ok is checked.
    EXPECT_EQ(s.used, mapOf({1, 7}));
}

TEST(RadioRules, NoFreeAddressRefusesOnlyADialogStartingFromDefaults)
{
    const RuleMessage noFree{"No free Radio Address is left in this network.", "Information"};
    // An all-zero record has kind 0, which matches no radio, so the dialog starts from defaults
    // and finds no free address. The refusal is compared as text and caption together.
    EXPECT_EQ(RadioOpenRefusal(WitRemote, RadioRecord{}, allInUse()), noFree);
    // A WIT2410 record opened in an AC5124C dialog also starts from defaults, so it is refused in
    // the same way.
    EXPECT_EQ(RadioOpenRefusal(AcRemote, stored(ProductCode::Wit2410, 5), allInUse()), noFree);
    // The unit's own address is freed, so a stored record always has one.
    EXPECT_EQ(RadioOpenRefusal(WitRemote, stored(ProductCode::Wit2410, 5), allInUse()), std::nullopt);
}

TEST(RadioRules, ChecksInTheirOrder)
{
    struct Case {
        const char* name;
        RadioDialog dialog;
        RadioInputs in;
        std::string text; // empty: passes
    };
    // The cases with two bad values show that both address checks run before the hopping check.
    const std::string range = "Radio Address must be between 1 and 250!";
    const std::string hop = "Hopping Pattern must be between 0 and 63!";
    const std::string opt = "Range Optimization must be between 0 and 255!";
    // hopOff carries the bad pattern 64, but with its edit disabled the pattern is not checked.
    RadioInputs hopOff = inputs(4, 64);
    hopOff.hopPatternEnabled = false;
    // The in-use text names the entered address and has two spaces and a line break between its
    // sentences.
    const std::string inUse2 = "Radio Address 2 is already in use.  \nPlease select another address.";
    // Every case runs against the used map {1, 2, 3}. The pattern is checked only on the two base
    // dialogs and range optimization only on the WIT2410 remote, so 64 or 256 passes on the other
    // dialogs.
    const Case cases[] = {
        {"address 0", WitBase, inputs(0), range},
        {"address 251", AcRemote, inputs(251), range},
        {"range before hopping", WitBase, inputs(251, 64), range},
        {"in use", WitRemote, inputs(3), "Radio Address 3 is already in use.  \nPlease select another address."},
        {"in use before hopping", AcBase, inputs(2, 64), inUse2},
        {"free", AcRemote, inputs(4), ""},
        {"address 250", WitBase, inputs(250, 63), ""},
        {"hopping 64 on a base", WitBase, inputs(4, 64), hop},
        {"hopping 64 on an AC base", AcBase, inputs(4, 64), hop},
        {"hopping edit disabled", AcBase, hopOff, ""},
        {"remotes have no hopping pattern", WitRemote, inputs(4, 64), ""},
        {"range optimization 256", WitRemote, inputs(4, 0, 256), opt},
        {"range optimization 255", WitRemote, inputs(4, 0, 255), ""},
        {"only the WIT2410 remote checks it", WitBase, inputs(4, 0, 256), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RuleCheck got = ValidateRadio(c.dialog, c.in, mapOf({1, 2, 3}));
        // An empty expected text means ValidateRadio must return no message.
        if (c.text.empty()) {
            EXPECT_EQ(got, std::nullopt);
        } else {
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(got->text, c.text);
            // Every refusal from these checks carries the Information caption.
            EXPECT_EQ(got->caption, "Information");
        }
    }
    // The unit's own address, freed when the dialog opened, is accepted.
    const RadioStart own = OpenRadio(WitRemote, stored(ProductCode::Wit2410, 3), mapOf({1, 2, 3}));
    // Address 3 fails against {1, 2, 3} above, but own.used is {1, 2}, so the same input passes
    // here.
    EXPECT_EQ(ValidateRadio(WitRemote, inputs(3), own.used), std::nullopt);
}

TEST(RadioRules, WhatTheGroupsShow)
{
    // A stored band of 3 shows as item 3.
    EXPECT_EQ(ShowRadio(WitBase, stored(ProductCode::Wit2410, 5)).bandItem, 3);
    // Values 5 and 255 show item 0, the same item band 0 shows.
    for (std::uint8_t band : {0, 5, 255}) {
        RadioRecord r = stored(ProductCode::Wit2410, 5);
        r[RadioOff::Band] = band;
        EXPECT_EQ(ShowRadio(WitBase, r).bandItem, 0) << int(band); // "USA"
    }
    RadioRecord r = stored(ProductCode::Wit2410, 5);
    RadioView v = ShowRadio(WitRemote, r);
    // Stored power 1 shows as the 10 mW item, and stored hop mode 1 as the Global item.
    EXPECT_EQ(v.powerItem, PowerItem10mW);
    EXPECT_EQ(v.hoppingItem, HoppingItemGlobal);
    EXPECT_EQ(v.rangeOptimization, 99);
    EXPECT_EQ(v.address, 5);
    // Setting both bytes to 0 switches the view to the 100 mW item and the pattern item.
    r[RadioOff::TransmitPower] = 0;
    r[RadioOff::HopMode] = 0;
    v = ShowRadio(WitRemote, r);
    EXPECT_EQ(v.powerItem, PowerItem100mW);
    EXPECT_EQ(v.hoppingItem, HoppingItemPattern);

    // Caption and heading depend only on base or remote, not on which radio the dialog is for.
    EXPECT_EQ(ShowRadio(WitBase, r).caption, "Configure Base Radio Unit");
    EXPECT_EQ(ShowRadio(AcBase, r).heading, "Configure Base Radio");
    EXPECT_EQ(ShowRadio(AcRemote, r).caption, "Configure Remote Radio Unit");
    EXPECT_EQ(ShowRadio(WitRemote, r).heading, "Configure Remote Radio");
}

TEST(RadioRules, ControlsIntoTheRecord)
{
    // Address 8, pattern 12 and range optimization 77, with band item 1, 10 mW and Global, so each
    // dialog's choice of fields to write shows in the record.
    RadioInputs in = inputs(8, 12, 77);
    in.bandItem = 1;
    in.powerItem = PowerItem10mW;
    in.hoppingItem = HoppingItemGlobal;
    const RadioRecord given = stored(ProductCode::Wit2410, 5);

    // The WIT2410 base writes role 1, address, band, pattern and power, sets range optimization to
    // 0 in place of the stored 99, and leaves hop mode as stored.
    RadioRecord base = given;
    CollectRadio(WitBase, base, in);
    EXPECT_EQ(base[RadioOff::Role], 1);
    EXPECT_EQ(base[RadioOff::Address], 8);
    EXPECT_EQ(base[RadioOff::Band], 1);
    EXPECT_EQ(base[RadioOff::HopPattern], 12);
    EXPECT_EQ(base[RadioOff::TransmitPower], 1); // "10mW"
    EXPECT_EQ(base[RadioOff::RangeOptimization], 0);
    EXPECT_EQ(base[RadioOff::HopMode], given[RadioOff::HopMode]);

    // The WIT2410 remote writes role 2, range optimization, hop mode and power, but keeps band and
    // pattern as stored.
    RadioRecord remote = given;
    CollectRadio(WitRemote, remote, in);
    EXPECT_EQ(remote[RadioOff::Role], 2);
    EXPECT_EQ(remote[RadioOff::RangeOptimization], 77);
    EXPECT_EQ(remote[RadioOff::HopMode], 1); // "Global"
    EXPECT_EQ(remote[RadioOff::TransmitPower], 1);
    EXPECT_EQ(remote[RadioOff::Band], given[RadioOff::Band]);
    EXPECT_EQ(remote[RadioOff::HopPattern], given[RadioOff::HopPattern]);
    // Switching the items shows the reverse mapping: 100 mW writes power 0 and the pattern item
    // writes hop mode 0.
    in.powerItem = PowerItem100mW;
    in.hoppingItem = HoppingItemPattern;
    CollectRadio(WitRemote, remote, in);
    EXPECT_EQ(remote[RadioOff::TransmitPower], 0);
    EXPECT_EQ(remote[RadioOff::HopMode], 0);

    // The AC5124C base changes only role to 1, address to 8 and pattern to 12; band, power, hop
    // mode and range optimization stay as stored.
    RadioRecord ac = stored(ProductCode::Ac5124c, 5);
    CollectRadio(AcBase, ac, in);
    RadioRecord want = stored(ProductCode::Ac5124c, 8);
    want[RadioOff::Role] = 1;
    want[RadioOff::HopPattern] = 12;
    EXPECT_EQ(ac, want);
    // The AC5124C remote changes only the address: stored() already sets role 2, so the result
    // equals a stored record with address 8.
    ac = stored(ProductCode::Ac5124c, 5);
    CollectRadio(AcRemote, ac, in);
    EXPECT_EQ(ac, stored(ProductCode::Ac5124c, 8));
}

TEST(RadioRules, RecordGoesIntoTheHeaderWithItsKind)
{
    // Bytes 0 and 28 are set so the test can see that putRadioRecord leaves them alone.
    UnitHeaderBlock header{};
    header[0] = 0x11;
    header[28] = 0x22;
    const RadioRecord r = stored(ProductCode::Ac5124c, 6);
    // After the write, the header's RadioKind holds the record's kind, and radioRecordOf reads the
    // same record back.
    putRadioRecord(header, r);
    EXPECT_EQ(le16(header, UnitHeaderOff::RadioKind), ProductCode::Ac5124c);
    EXPECT_EQ(radioRecordOf(header), r);
    EXPECT_EQ(header[0], 0x11);
    EXPECT_EQ(header[28], 0x22);
}

TEST(RadioRules, BaseBandAndHoppingReachTheRemotesOfItsRadio)
{
    RfNetwork n;
    // Starts from a cleared network before the base is configured.
    n.ClearNetwork();
    RadioRecord base = OpenRadio(WitBase, radioRecordOf(n.base().header), {}).record;
    // Address 1 with hop pattern 12; band item 1 is the one the test labels France.
    RadioInputs in = inputs(1, 12);
    in.bandItem = 1; // "France"
    CollectRadio(WitBase, base, in);
    putRadioRecord(n.base().header, base);

    // A WIT2410 remote at address 2 is written without band or pattern, so those can only come
    // from the base when the image is built.
    RadioRecord remote = OpenRadio(WitRemote, RadioRecord{}, mapOf({1})).record;
    CollectRadio(WitRemote, remote, inputs(2));
    putRadioRecord(n.units[1].header, remote);
    // An AC5124C remote is stored straight from its defaults, with 16 remotes.
    RadioRecord other = OpenRadio(AcRemote, RadioRecord{}, mapOf({1, 2})).record;
    putRadioRecord(n.units[2].header, other);
    // A unit count of 3 makes slots 1 and 2 part of the network.
    n.unitCount = 3;

    // After building, the WIT2410 remote has the base's band 1 and pattern 12, while the AC5124C
    // remote keeps pattern 0 and 16 remotes.
    n.BuildBaseImage();
    EXPECT_EQ(n.units[1].radio(RadioOff::Band), 1);
    EXPECT_EQ(n.units[1].radio(RadioOff::HopPattern), 12);
    EXPECT_EQ(n.units[2].radio(RadioOff::HopPattern), 0);
    EXPECT_EQ(n.units[2].radio(RadioOff::Remotes), 16);
}
