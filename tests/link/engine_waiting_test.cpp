// What the engine tells beside the system's texts while a unit keeps silent,
// and how an abort then ends.

#include <gtest/gtest.h>

#include "engine_harness.h"

using namespace sv;
using sv::test::Harness;
using sv::test::model;

namespace {

// The unit does not answer its information: the window says so, the silence
// is measured, and Abort ends it without the firmware warning.
TEST(EngineWaiting, ASilentUnitIsShownAsWaitingUntilAbort)
{
    Harness h(model(0x0203));
    h.engine.setReadTimeoutLimit(0);
    h.unit.addFault(*sim::parseFault("silent,cmd=unit-info"));
    h.abortWhenWaiting = true;
    h.prompter.answers = {Answer::Ok};
    h.engine.GetUnitInformation();
    h.run();
    h.waitForIdleLink();
    EXPECT_EQ(h.waitings, std::vector<bool>{true});
    ASSERT_EQ(h.ended.size(), 1u);
    EXPECT_EQ(h.ended[0].second.kind, Outcome::Kind::Aborted);
    EXPECT_EQ(h.messages().size(), 1u); // the setup question only
    EXPECT_GT(h.engine.silence(), std::chrono::steady_clock::duration::zero());
}

// Silence that ends: the notice goes when the unit answers again, and the
// clock restarts with each answer.
TEST(EngineWaiting, TheNoticeGoesWhenTheUnitAnswersAgain)
{
    Harness h(model(0x0203));
    h.engine.setReadTimeoutLimit(0);
    h.unit.addFault(*sim::parseFault("silent,cmd=unit-info,count=3"));
    h.prompter.answers = {Answer::Ok};
    h.engine.GetUnitInformation();
    h.run();
    EXPECT_EQ(h.waitings, (std::vector<bool>{true, false}));
    ASSERT_EQ(h.ended.size(), 1u);
    EXPECT_TRUE(h.ended[0].second.ok());
    EXPECT_LT(h.engine.silence(), std::chrono::seconds(5));
    EXPECT_TRUE(h.updates.empty());
    EXPECT_TRUE(h.blocks.empty());
}

} // namespace
