// The engine where a unit answers badly: a probe answered with junk, a lost
// reply to Start FW Download, and replies kept back (0xFFF4) or refused with a
// status that has no message.

#include <gtest/gtest.h>

#include "app_file.h"
#include "boot_file.h"
#include "engine_harness.h"

using namespace sv;
using sv::test::Harness;
using sv::test::model;
using sv::test::standardImage;

namespace {

using Ended = std::vector<std::pair<Operation, Outcome>>;

sim::UnitConfig emptyUnit(std::uint16_t code)
{
    sim::UnitConfig c = model(code);
    c.startInBootRom = true;
    return c;
}

// An update is due: the file is newer than the unit's application.
void newerFirmware(Harness& h)
{
    h.writeFile(StandardAppFile, sim::makeAppFile(0x0200, 0x02, 10000));
    h.writeFile(BootLoaderFile, sim::makeBootFile(3000));
}

void sendStandard(Harness& h)
{
    h.prompter.answers = {Answer::Ok};
    h.engine.SendConfiguration(standardImage(ProtocolIndex::ModbusMaster, ProtocolIndex::ModbusTcpServer),
                               OpSendStandard);
}

void flash(Harness& h)
{
    h.engine.setAppFileName(StandardAppFile);
    h.engine.FlashNewApp();
}

} // namespace

TEST(EngineFaults, AProbeAnsweredWithJunkIsAskedAgainOnlyAfterItsReadTimeOut)
{
    constexpr int ReadTimeoutMs = 60;
    struct Case {
        const char* name;
        sim::UnitConfig unit;
        std::function<void(Harness&)> begin;
    } cases[] = {
        // Probes in threes, with unit information requests between.
        {"silent unit (step 23)", emptyUnit(0x0203), flash},
        {"after Start FW Download (step 26)", model(0x0203), sendStandard},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h(c.unit);
        newerFirmware(h);
        h.engine.setReadTimeoutLimit(ReadTimeoutMs);
        h.unit.addFault(*sim::parseFault("bad-probe=0x580A")); // "X\n"
        h.stopAfterProbes = 6;
        c.begin(h);
        h.run();
        const auto times = h.simPort->probeTimes();
        ASSERT_EQ(times.size(), 6u);
        // The engine times from its request, the port from its write, which
        // the link thread makes a little later; at once would be microseconds.
        for (std::size_t i = 1; i < times.size(); ++i)
            EXPECT_GE(times[i] - times[i - 1], std::chrono::milliseconds(ReadTimeoutMs / 2)) << "probe " << i + 1;
        EXPECT_EQ(h.unit.bootLoads(), 0);
        ASSERT_EQ(h.ended.size(), 1u);
        EXPECT_EQ(h.ended[0].second, Outcome::aborted());
        h.waitForIdleLink();
        EXPECT_EQ(h.link->state(), Link::Idle);
    }
}

TEST(EngineFaults, ALostReplyToStartFwDownloadGoesOnWithTheProbe)
{
    // The unit restarts into its boot ROM and its reply is damaged: the
    // repeats of the frame meet a boot ROM that answers only the probe.
    Harness h(model(0x0203));
    h.engine.setReadTimeoutLimit(0);
    newerFirmware(h);
    h.unit.addFault(*sim::parseFault("short,cmd=fw-download"));
    sendStandard(h);
    h.run();
    EXPECT_EQ(h.messages().back(), "Configuration Complete!");
    EXPECT_EQ(h.messages().size(), 2u); // the setup question and the end
    EXPECT_EQ(h.unit.info().appVersion(), 0x0200);
    EXPECT_EQ(h.unit.bootLoads(), 1);
    // Three tries of the frame (the unit logs only the one it took), then one probe.
    EXPECT_EQ(h.requestsOf(CmdStartFwDownload), 1);
    const std::vector<std::size_t> first(h.simPort->writeSizes.begin(), h.simPort->writeSizes.begin() + 5);
    EXPECT_EQ(first, (std::vector<std::size_t>{20, 20, 20, 20, 4}));
    EXPECT_EQ(h.ended, (Ended{{OpSendStandard, Outcome::completed()}}));
}

TEST(EngineFaults, ALostReplyToStartFwDownloadCountsDownLikeASilentUnit)
{
    Harness h(model(0x0203));
    h.engine.setReadTimeoutLimit(0);
    newerFirmware(h);
    h.unit.addFault(*sim::parseFault("short,cmd=fw-download"));
    h.unit.addFault(*sim::parseFault("silent,cmd=probe"));
    h.prompter.onMessage = [&](const test::Shown& s) {
        if (s.caption == "Information")
            h.abortNow = true;
    };
    sendStandard(h);
    h.run();
    // The abort came after Start FW Download: the update warning follows.
    ASSERT_EQ(h.messages().size(), 3u);
    EXPECT_EQ(h.prompter.shown[1],
              (test::Shown{"No Response from SondreVale.\n Please check serial cable.  If the serial cable is\n "
                           "correctly installed, turn the SondreVale off and on\n before continuing.",
                           "Information", Icon::Question}));
    EXPECT_EQ(h.prompter.shown[2].icon, Icon::Warning);
    // Ten unanswered cycles of three probes, the unit asked again after each.
    EXPECT_EQ(h.unit.probes(), 30);
    EXPECT_EQ(h.ended, (Ended{{OpSendStandard, Outcome::aborted()}}));
}

TEST(EngineFaults, AReplyKeptBackThatTheNextStepNeedsEndsTheOperationThere)
{
    struct Case {
        const char* fault;
        sim::UnitConfig unit;
        Operation op;
        std::uint16_t status;       // what silentStatus() tells
        std::uint8_t lastCommand;   // no request follows this one
    } cases[] = {
        {"status=0xFFF4,cmd=unit-info", model(0x0203), OpUnitInfo, 0xFFF4, CmdGetUnitInfo},
        {"status=0xFFF4,cmd=unit-info", model(0x0101), OpGetConfig, 0xFFF4, CmdGetUnitInfo},
        {"status=0xFFF4,cmd=unit-info", model(0x0203), OpCompare, 0xFFF4, CmdGetUnitInfo},
        {"status=0xFFF4,cmd=unit-info", model(0x0203), OpSendStandard, 0xFFF4, CmdGetUnitInfo},
        // The information read again after an update.
        {"status=0xFFF4,cmd=unit-info,after=1", model(0x0203), OpSendStandard, 0xFFF4, CmdGetUnitInfo},
        {"status=0xFFF4,cmd=header", model(0x0101), OpGetConfig, 0xFFF4, CmdGetSectionHeader},
        {"status=0xFFF4,cmd=header", model(0x0203), OpCompare, 0xFFF4, CmdGetSectionHeader},
        // A status the rules give no message for.
        {"status=0x0001,cmd=open", model(0x0203), OpSendStandard, 0x0001, CmdOpenSection},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fault) + " op " + std::to_string(static_cast<int>(c.op)));
        Harness h(c.unit);
        const auto image = standardImage(ProtocolIndex::ModbusMaster, ProtocolIndex::ModbusTcpServer);
        if (std::string(c.fault).find("after=1") != std::string::npos)
            newerFirmware(h);
        h.unit.addFault(*sim::parseFault(c.fault));
        h.prompter.answers = {Answer::Ok};
        switch (c.op) {
        case OpUnitInfo: h.engine.GetUnitInformation(); break;
        case OpGetConfig: h.engine.GetConfiguration(); break;
        case OpCompare: h.engine.CompareConfiguration(image, OpSendStandard); break;
        default: h.engine.SendConfiguration(image, c.op); break;
        }
        h.run();
        EXPECT_EQ(h.messages().size(), 1u) << h.prompter.last(); // the setup question only
        EXPECT_EQ(h.engine.silentStatus(), std::optional<std::uint16_t>(c.status));
        ASSERT_FALSE(h.unit.requests().empty());
        EXPECT_EQ(h.unit.requests().back().fields.command, c.lastCommand);
        EXPECT_TRUE(h.shownInfo.empty());
        EXPECT_TRUE(h.handed.empty());
        EXPECT_FALSE(h.progressOpen);
        EXPECT_EQ(h.engine.operation(), OpNone);
        EXPECT_EQ(h.ended, (Ended{{c.op, Outcome::failed("")}}));
    }
}

TEST(EngineFaults, AStatusWithAMessageIsNoSilentStatus)
{
    Harness h(model(0x0203));
    h.unit.addFault(*sim::parseFault("status=0xFFF6,cmd=write"));
    sendStandard(h);
    h.run();
    EXPECT_EQ(h.messages().back(), "Packet Error!  Block Sequence Error!");
    EXPECT_EQ(h.engine.silentStatus(), std::nullopt);
}
