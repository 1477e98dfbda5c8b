/*
 * Exercises the routing-table model. The table is kept sorted by first slave id, and an
 * id-occupancy bitset must stay in step through every add, replace, delete and clear. The tests
 * also cover the byte layout of serial and TCP tables, the text shown in rows and "to" labels, and
 * the order in which entry checks report their message and caption. Two helpers turn a table into
 * its list of first ids and an inclusive id range into an occupancy, so expectations read as
 * ranges.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/routing_rules.h"

using namespace sv;

namespace {

// Reads only the first count entries, in table order, so a sorted table can be compared as one
// vector.
std::vector<int> firstIds(const SerialRoutingTable& t)
{
    std::vector<int> ids;
    for (int i = 0; i < t.count; ++i)
        ids.push_back(t.entries[std::size_t(i)].firstId);
    return ids;
}

// Sets every id from first to last inclusive; first greater than last gives an empty set. For
// example, ids(5, 6) sets ids 5 and 6.
IdOccupancy ids(int first, int last)
{
    IdOccupancy o;
    for (int id = first; id <= last; ++id)
        o.set(std::size_t(id));
    return o;
}

} // namespace

TEST(RoutingTable, EntriesStaySortedAndTheNewEntryIsFollowed)
{
    SerialRoutingTable t;
    IdOccupancy occ;
    // AddRoute returns the row the entry lands in. 20 lands at row 0 of the empty table, 5 then
    // goes in front of it at row 0, and 12 falls between them at row 1.
    EXPECT_EQ(AddRoute(t, occ, SerialRoute{20, 1, 1, 1, 0}), 0);
    EXPECT_EQ(AddRoute(t, occ, SerialRoute{5, 2, 1, 1, 0}), 0);
    EXPECT_EQ(AddRoute(t, occ, SerialRoute{12, 1, 1, 1, 0}), 1);
    EXPECT_EQ(firstIds(t), (std::vector<int>{5, 12, 20}));
    // The entry at 5 has a count of 2, so it holds ids 5 and 6. BuildOccupancy, working from the
    // table alone, must agree with the set that was kept step by step.
    EXPECT_EQ(occ, ids(5, 6) | ids(12, 12) | ids(20, 20));
    EXPECT_EQ(BuildOccupancy(t), occ);

    // Editing 5 to 30 moves it last; the row follows it.
    EXPECT_EQ(ReplaceRoute(t, occ, 0, SerialRoute{30, 1, 1, 1, 0}), 2);
    EXPECT_EQ(firstIds(t), (std::vector<int>{12, 20, 30}));
    EXPECT_EQ(occ, ids(12, 12) | ids(20, 20) | ids(30, 30));

    // Row 0 now holds 12; deleting it shifts the later rows up and drops id 12 from the occupancy.
    DeleteRoute(t, occ, 0);
    EXPECT_EQ(firstIds(t), (std::vector<int>{20, 30}));
    EXPECT_EQ(t.entries[2], SerialRoute{}) << "the freed slot is cleared";
    EXPECT_EQ(occ, ids(20, 20) | ids(30, 30));
    // Row 5 is past count 2, so neither the table nor the occupancy changes.
    DeleteRoute(t, occ, 5); // no such row
    EXPECT_EQ(t.count, 2);

    ClearRoutes(t, occ);
    EXPECT_EQ(t, SerialRoutingTable{});
    EXPECT_TRUE(occ.none());
}

TEST(RoutingTable, FullTableTakesNoMoreAndIdsPast255AreNotMarked)
{
    TcpRoutingTable t;
    IdOccupancy occ;
    // Ids 100 down to 69 arrive in falling order, so each new entry goes to the front; 32 adds
    // fill the table.
    for (int i = 0; i < 32; ++i)
        EXPECT_GE(AddRoute(t, occ, TcpRoute{std::uint8_t(100 - i), 1, {}, 1, 0}), 0);
    // The 33rd add returns -1 and leaves the table as it was, so row 0 still holds the last id
    // accepted, 100 - 31 = 69.
    EXPECT_EQ(AddRoute(t, occ, TcpRoute{1, 1, {}, 1, 0}), -1);
    EXPECT_EQ(t.count, 32);
    EXPECT_EQ(t.entries[0].firstId, 69);

    SerialRoutingTable s;
    IdOccupancy o;
    // The fourth argument caps the table at one entry, so the second add fails even though storage
    // remains.
    EXPECT_EQ(AddRoute(s, o, SerialRoute{1, 1, 1, 1, 0}, 1), 0);
    EXPECT_EQ(AddRoute(s, o, SerialRoute{2, 1, 1, 1, 0}, 1), -1) << "the maximum the dialog was given";

    IdOccupancy far;
    // Ids from 250 with a count of 255 would run to 504; only ids up to 255 are set, and the rest
    // are dropped rather than written past the bitset.
    MarkIds(far, SerialRoute{250, 255, 1, 1, 0}, true); // a damaged entry reaching id 504
    EXPECT_EQ(far, ids(250, 255));
}

TEST(RoutingTable, BytesRoundTripAndCountIsBounded)
{
    // Byte i holds i + 1, so every field read back has its own value to check.
    std::array<std::uint8_t, 256> area{};
    for (std::size_t i = 0; i < area.size(); ++i)
        area[i] = std::uint8_t(i + 1);
    // The requested count of 200 is clamped to 32. Serial entries are 6 bytes each, so entry 1
    // starts at offset 6 and reads 7, 8, 9, 10, then bytes 11 and 12 as the little-endian value
    // 0x0C0B.
    const SerialRoutingTable s = ReadSerialRoutes(area, 200);
    EXPECT_EQ(s.count, 32);
    EXPECT_EQ(s.entries[1], (SerialRoute{7, 8, 9, 10, 0x0C0B}));
    std::array<std::uint8_t, 256> out{};
    WriteSerialRoutes(out, s);
    // 32 entries of 6 bytes fill exactly 192 bytes; writing leaves the rest of the area zero.
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 192, area.begin()));
    EXPECT_TRUE(std::all_of(out.begin() + 192, out.end(), [](auto b) { return b == 0; }));

    const TcpRoutingTable t = ReadTcpRoutes(area, 3);
    EXPECT_EQ(t.entries[1], (TcpRoute{9, 10, {11, 12, 13, 14}, 15, 16}));
    out.fill(0);
    WriteTcpRoutes(out, t);
    EXPECT_EQ(out, area);
}

TEST(RoutingRows, ColumnsShowRangesByModeAndFlags)
{
    using Row = std::array<std::string, 3>;
    // The columns are slave id, radio and address. Mode bit 1 widens the address column and bit 2
    // widens the radio column, each by idCount - 1. So {5, 3, 3, 4, 1} shows slaves 5 - 7 and
    // addresses 4 - 6, while mode 0 widens only the slave column.
    EXPECT_EQ(SerialRouteRow({5, 1, 3, 4, 0}), (Row{"5", "3", "4"}));
    EXPECT_EQ(SerialRouteRow({5, 3, 3, 4, 1}), (Row{"5 - 7", "3", "4 - 6"}));
    EXPECT_EQ(SerialRouteRow({5, 3, 3, 4, 2}), (Row{"5 - 7", "3 - 5", "4"}));
    EXPECT_EQ(SerialRouteRow({1, 250, 1, 1, 3}), (Row{"1 - 250", "1 - 250", "1 - 250"}));
    EXPECT_EQ(SerialRouteRow({5, 3, 3, 4, 0}), (Row{"5 - 7", "3", "4"}));
    // Flags 1 widens the unit id column: unit 7 with a count of 2 shows 7 - 8.
    EXPECT_EQ(TcpRouteRow({5, 2, {192, 168, 0, 10}, 7, 1}), (Row{"5 - 6", "192.168.0.10", "7 - 8"}));
    EXPECT_EQ(TcpRouteRow({5, 2, {10, 0, 0, 1}, 7, 0}), (Row{"5 - 6", "10.0.0.1", "7"}));
}

TEST(RoutingLabels, ToLabelsFollowCountAndMode)
{
    // A count of 1 leaves every "to" label empty, whatever the mode. With 10 and a count of 5 the
    // slave label is "to 14"; mode 1 gives address 4 the label "to 8", and mode 2 gives radio 3
    // the label "to 7".
    SerialRouteLabels l = SerialRouteToLabels({10, 1, 3, 4, 3});
    EXPECT_EQ(l.slaveTo + l.radioTo + l.addressTo, "");
    l = SerialRouteToLabels({10, 5, 3, 4, 1});
    EXPECT_EQ(l.slaveTo, "to 14");
    EXPECT_EQ(l.radioTo, "");
    EXPECT_EQ(l.addressTo, "to 8");
    l = SerialRouteToLabels({10, 5, 3, 4, 2});
    EXPECT_EQ(l.radioTo, "to 7");
    EXPECT_EQ(l.addressTo, "");
    const TcpRouteLabels t = TcpRouteToLabels({10, 5, {}, 0});
    EXPECT_EQ(t.slaveTo, "to 14");
    EXPECT_EQ(t.unitTo, "to 4");

    // Item and mode differ by one, so item 2 is mode 3 and mode 1 is item 0. No selection (-1)
    // maps to mode 0, and mode 0 maps back to -1.
    EXPECT_EQ(SerialModeOfItem(-1), 0);
    EXPECT_EQ(SerialModeOfItem(2), 3);
    EXPECT_EQ(SerialItemOfMode(1), 0);
    EXPECT_EQ(SerialItemOfMode(0), -1);
    // A single id gets mode 0 whatever was chosen. TCP flags become 1 only for a count above 1.
    EXPECT_EQ(SerialRouteFrom({10, 1, 3, 4, 3}).mode, 0) << "one id has mode 0";
    EXPECT_EQ(TcpRouteFrom({10, 2, {1, 2, 3, 4}, 5}).flags, 1);
    EXPECT_EQ(TcpRouteFrom({10, 1, {1, 2, 3, 4}, 5}).flags, 0);
}

// One validation input with the message and caption it must produce.
struct SerialCase {
    SerialRouteInputs in;
    const char* text; // nullptr: passes
    const char* caption;
};

TEST(RoutingValidate, SerialEntryChecksInOrder)
{
    // Three occupancies give a full conflict, a partial one and none.
    const IdOccupancy used = ids(1, 250); // an entry 1 to 250
    const IdOccupancy some = ids(30, 40);
    const IdOccupancy none;
    struct Row {
        SerialCase c;
        const IdOccupancy* used;
    };
    // Rows 2 and 3: ids 25 to 35 overlap 30 to 40, and 30 is the id named, while 25 to 29 pass.
    // 200 + 57 - 1 = 256 fails and 200 + 56 - 1 = 255 passes. A count of zero or below is reported
    // with the caption "Information". Radio 245 + 9 = 254 fails only when mode 2 widens the radio
    // column, and address 250 + 9 = 259 fails only when mode 1 widens the address column.
    const Row rows[] = {
        {{{100, 1, 1, 1, 0}, "Slave Id 100 is used in another Modbus Routing Entry", "Error!"}, &used},
        {{{25, 11, 1, 1, 0}, "Slave Id 30 is used in another Modbus Routing Entry", "Error!"}, &some},
        {{{25, 5, 1, 1, 0}, nullptr, nullptr}, &some},
        {{{0, 0, 0, 0, 0}, "Slave Id must be between 1 and 255!", "Error!"}, &none},
        {{{256, 1, 1, 1, 0}, "Slave Id must be between 1 and 255!", "Error!"}, &none},
        {{{200, 57, 0, 0, 0}, "Last Slave Id can not be greater than 255!", "Error!"}, &none},
        {{{200, 56, 1, 1, 3}, nullptr, nullptr}, &none},
        {{{200, 0, 0, 0, 0}, "Number of Slave Ids must be between 1 and 255!", "Information"}, &none},
        {{{200, -3, 1, 1, 0}, "Number of Slave Ids must be between 1 and 255!", "Information"}, &none},
        {{{5, 1, 251, 0, 0}, "Radio Id must be between 1 and 250!", "Error!"}, &none},
        {{{5, 10, 245, 0, 2}, "Last Radio Id can not be greater than 250!", "Error!"}, &none},
        {{{5, 10, 245, 1, 1}, nullptr, nullptr}, &none},
        {{{5, 1, 250, 0, 0}, "Address must be between 1 and 255!", "Error!"}, &none},
        {{{5, 10, 1, 250, 1}, "Last Address can not be greater than 255!", "Error!"}, &none},
        {{{5, 10, 1, 250, 2}, nullptr, nullptr}, &none},
    };
    for (const auto& r : rows) {
        // A RuleCheck holds a value only on failure.
        const RuleCheck got = ValidateSerialRoute(r.c.in, *r.used);
        const std::string where = std::to_string(r.c.in.firstId) + "+" + std::to_string(r.c.in.idCount);
        if (r.c.text == nullptr) {
            EXPECT_FALSE(got.has_value()) << where << ": " << (got ? got->text : "");
        } else {
            // ASSERT stops before got is dereferenced when no failure came back.
            ASSERT_TRUE(got.has_value()) << where;
            EXPECT_EQ(got->text, r.c.text) << where;
            EXPECT_EQ(got->caption, r.c.caption) << where;
        }
    }
}

TEST(RoutingValidate, AnEntryKeepsItsOwnIdsAndFreesWhatItGivesUp)
{
    SerialRoutingTable t;
    IdOccupancy occ;
    AddRoute(t, occ, SerialRoute{1, 250, 1, 1, 3});
    // Editing the entry itself: its ids are not "another entry".
    EXPECT_FALSE(ValidateSerialRoute({1, 10, 1, 1, 3}, OccupancyWithout(occ, t.entries[0])));
    // After the entry shrinks to 1..10, ids 11 to 250 are free, so an entry over them passes while
    // one at 10..11 collides on id 10.
    ReplaceRoute(t, occ, 0, SerialRoute{1, 10, 1, 1, 3});
    EXPECT_FALSE(ValidateSerialRoute({11, 240, 1, 1, 0}, occ));
    EXPECT_TRUE(ValidateSerialRoute({10, 2, 1, 1, 0}, occ));
}

TEST(RoutingValidate, TcpEntryChecksInOrder)
{
    const IdOccupancy none;
    // Folds the result into "text|caption", or "ok" on a pass, so each check compares as one
    // string.
    auto text = [&](TcpRouteInputs in) {
        const RuleCheck r = ValidateTcpRoute(in, none);
        return r ? r->text + "|" + r->caption : std::string("ok");
    };
    // Unit 252 with a count of 5 ends at 256 and fails; a count of 4 ends at 255 and passes. In
    // row 202, the bad address octet is reported ahead of the out-of-range unit id.
    EXPECT_EQ(text({1, 5, {192, 168, 1, 2}, 252}), "Last Unit Id can not be greater than 255!|Error!");
    EXPECT_EQ(text({1, 4, {192, 168, 1, 2}, 252}), "ok");
    EXPECT_EQ(text({1, 1, {192, 168, 1, 2}, 255}), "ok");
    EXPECT_EQ(text({1, 1, {192, 256, 1, 2}, -1}), "IP Address values must be between 0 and 255!|Error!");
    EXPECT_EQ(text({1, 1, {0, 0, 0, 0}, 256}), "Unit Id must be between 0 and 255!|Error!");
    EXPECT_EQ(text({0, 1, {0, 0, 0, 0}, 0}), "Slave Id must be between 1 and 255!|Error!");
    EXPECT_EQ(text({250, 0, {0, 0, 0, 0}, 0}), "Number of Slave Ids must be between 1 and 255!|Information");
    // 7 with a count of 3 covers ids 7 to 9 and collides on 9.
    EXPECT_EQ(ValidateTcpRoute({7, 3, {}, 0}, ids(9, 9))->text, "Slave Id 9 is used in another Modbus Routing Entry");
}
