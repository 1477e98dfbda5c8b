// Which kinds File/New and File/Open offer by Model, and which COM items the probe hides.

#include <gtest/gtest.h>

#include "app/main_rules.h"
#include "model/project_file.h"

using namespace sv;

TEST(MainRules, OpenAcceptsKindsByModel)
{
    // The five kinds line up with the five accepts columns: model 0 takes only RfNetwork and
    // ProfibusBridge, model 1 takes all five, models 2 to 5 take only the three standard kinds,
    // and 6 and -1 take none.
    const std::uint16_t kinds[5] = {ProjectKind::RfNetwork, ProjectKind::ProfibusBridge, ProjectKind::StandardDE,
                                    ProjectKind::StandardDP, ProjectKind::StandardEP};
    struct {
        int model;
        bool accepts[5];
    } cases[] = {
        {0, {true, true, false, false, false}},  {1, {true, true, true, true, true}},
        {2, {false, false, true, true, true}},   {3, {false, false, true, true, true}},
        {4, {false, false, true, true, true}},   {5, {false, false, true, true, true}},
        {6, {false, false, false, false, false}}, {-1, {false, false, false, false, false}},
    };
    for (auto& c : cases)
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(openAccepts(c.model, kinds[k]), c.accepts[k]) << "Model " << c.model << " kind " << kinds[k];
    // A kind outside the five listed is refused even by model 1.
    EXPECT_FALSE(openAccepts(1, 0x4706));
}

TEST(MainRules, NewByModel)
{
    EXPECT_EQ(directNewKind(3), ProjectKind::StandardDE);
    EXPECT_EQ(directNewKind(4), ProjectKind::StandardDP);
    EXPECT_EQ(directNewKind(5), ProjectKind::StandardEP);
    // Only models 3, 4 and 5 map to a kind for direct creation; these others give a value that
    // tests false.
    for (int m : {0, 1, 2, 6, -3})
        EXPECT_FALSE(directNewKind(m)) << m;
    EXPECT_EQ(newDialogGroups(0), NewDialogGroups::RfOnly);
    EXPECT_EQ(newDialogGroups(2), NewDialogGroups::StandardOnly);
    EXPECT_EQ(newDialogGroups(1), NewDialogGroups::Both);
    EXPECT_EQ(newDialogGroups(9), NewDialogGroups::Both);
}

TEST(MainRules, ComItemsHiddenByProbeResult)
{
    // COM1..COM4 hide only for a missing device; COM5..COM8 for any failure.
    EXPECT_FALSE(comItemHidden(2, 5));
    EXPECT_TRUE(comItemHidden(2, ProbeNotFound));
    EXPECT_TRUE(comItemHidden(5, 5));
    EXPECT_TRUE(comItemHidden(5, ProbeNotFound));
    EXPECT_FALSE(comItemHidden(7, 0));
    EXPECT_FALSE(comItemHidden(0, 0));

    // hidden is zero-based, so hidden[6] is COM7, matching comName(7) giving COM8; validPort keeps
    // 3 but returns 0 for the hidden 6 and for 8 and -1.
    std::array<bool, ComPortCount> hidden{};
    hidden[6] = true;
    EXPECT_EQ(validPort(3, hidden), 3);
    EXPECT_EQ(validPort(6, hidden), 0);
    EXPECT_EQ(validPort(8, hidden), 0);
    EXPECT_EQ(validPort(-1, hidden), 0);
    EXPECT_STREQ(comName(7), "COM8");
}
