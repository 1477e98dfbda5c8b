// The transfer engine end to end: the real link thread, a simulated unit behind
// it, the timers ticked by the test.

#include <gtest/gtest.h>

#include "engine_harness.h"

using namespace sv;
using sv::test::FakePrompter;
using sv::test::Harness;
using sv::test::model;
using sv::test::standardImage;
namespace fs = std::filesystem;

using Ended = std::vector<std::pair<Operation, Outcome>>;

TEST(TransferEngine, SendWritesTheThreeSectionsOfTheImage)
{
    Harness h(model(0x0203));
    ASSERT_EQ(h.linkStatus, "Ready");
    h.prompter.answers = {Answer::Ok};
    const auto image = standardImage(ProtocolIndex::ModbusMaster, ProtocolIndex::ModbusTcpServer);
    h.engine.SendConfiguration(image, OpSendStandard);
    h.run();
    EXPECT_EQ(h.messages().back(), "Configuration Complete!");
    EXPECT_EQ(h.prompter.shown.front().caption, "Setup Transfer");
    EXPECT_EQ(h.title, "Send Configuration");
    EXPECT_EQ(h.caption, "Sending Configuration");
    ASSERT_NE(h.unit.section(0x8011), nullptr);
    ASSERT_NE(h.unit.section(0xB011), nullptr);
    // The image is cut by offset: bytes 0 to 511 go to section 0x8011, bytes 512 to 1023 go to
    // 0x9011, and everything from 1024 on goes to 0xB011.
    EXPECT_EQ(*h.unit.section(0x8011), std::vector<std::uint8_t>(image.begin(), image.begin() + 512));
    EXPECT_EQ(*h.unit.section(0x9011), std::vector<std::uint8_t>(image.begin() + 512, image.begin() + 1024));
    EXPECT_EQ(*h.unit.section(0xB011), std::vector<std::uint8_t>(image.begin() + 1024, image.end()));
    // There are three opens and three writes because each section of this image fits in a single
    // block.
    EXPECT_EQ(h.requestsOf(CmdOpenSection), 3);
    EXPECT_EQ(h.requestsOf(CmdWriteBlock), 3);
    EXPECT_EQ(h.progress.back(), (std::pair<std::string, int>{"Configuration Complete", 100}));
    EXPECT_EQ(h.closed, 1);
    EXPECT_EQ(h.engine.operation(), OpNone);
    EXPECT_EQ(h.ended, (Ended{{OpSendStandard, Outcome::completed()}}));
}

TEST(TransferEngine, BlockRule)
{
    // A 9000-byte data map block goes as 8192 + 808 bytes; 8192 bytes as 8192 plus an empty block.
    for (std::size_t len : {std::size_t(9000), std::size_t(8192)}) {
        Harness h(model(0x0203));
        auto image = standardImage(ProtocolIndex::ModbusMaster, ProtocolIndex::ModbusTcpServer, 0);
        // Growing the image to 1024 + len makes the third section exactly len bytes long, and
        // finalizeBlock is applied to that grown span as the 0xB011 block.
        image.resize(1024 + len, 0);
        sim::finalizeBlock(Bytes(image).subspan(1024, len), 0xB011);
        std::vector<sim::Request> writes;
        // Only writes to 0xB011 are collected, so the blocks of the two earlier sections do not
        // count.
        h.unit.onRequest([&](const sim::Request& r) {
            if (r.fields.command == CmdWriteBlock && r.fields.address == 0xB011)
                writes.push_back(r);
        });
        h.prompter.answers = {Answer::Ok};
        h.engine.SendConfiguration(image, OpSendStandard);
        h.run();
        ASSERT_EQ(writes.size(), 2u) << len;
        EXPECT_EQ(writes[0].payloadSize, 8192u);
        // For 9000 the second write carries 808 bytes. For 8192 it carries 0 bytes, yet it is
        // still block 1 of 2, and the unit ends up holding all len bytes.
        EXPECT_EQ(writes[1].payloadSize, len - 8192);
        EXPECT_EQ(writes[1].fields.blockIndex, 1);
        EXPECT_EQ(writes[1].fields.blockCount, 2);
        ASSERT_NE(h.unit.section(0xB011), nullptr);
        EXPECT_EQ(h.unit.section(0xB011)->size(), len);
    }
}

TEST(TransferEngine, ModelCheckRefusesBeforeAnythingIsWritten)
{
    Harness h(model(0x0201)); // D/P
    h.prompter.answers = {Answer::Ok};
    h.engine.SendConfiguration(standardImage(ProtocolIndex::ModbusTcpClient, ProtocolIndex::ProfibusSlave),
                               OpSendStandard);
    h.run();
    EXPECT_EQ(h.messages().back(), "Configuration Error!\nThe SondreVale D/P does not support Modbus TCP!");
    // No open request was sent, so the model check runs before the first section is opened, and
    // its text becomes the failed outcome.
    EXPECT_EQ(h.requestsOf(CmdOpenSection), 0);
    EXPECT_EQ(h.engine.operation(), OpNone);
    EXPECT_EQ(h.ended, (Ended{{OpSendStandard,
                               Outcome::failed("Configuration Error!\nThe SondreVale D/P does not support Modbus TCP!")}}));
}

TEST(TransferEngine, CancelAndMissingApplicationFileStartNothing)
{
    Harness h(model(0x0203));
    // Cancelling the setup question records an aborted outcome and leaves the link Idle.
    h.prompter.answers = {Answer::Cancel};
    h.engine.SendConfiguration(standardImage(ProtocolIndex::ModbusMaster, ProtocolIndex::ModbusTcpServer),
                               OpSendStandard);
    h.run();
    EXPECT_EQ(h.engine.operation(), OpNone);
    EXPECT_EQ(h.link->state(), Link::Idle);

    // Without the application file the send fails at once. The message is already there before
    // run() is called, and no request reaches the unit, neither here nor in the cancelled attempt.
    fs::remove(h.dir / StandardAppFile);
    h.engine.SendConfiguration(standardImage(ProtocolIndex::ModbusMaster, ProtocolIndex::ModbusTcpServer),
                               OpSendStandard);
    EXPECT_EQ(h.messages().back(), "Application File Not Found");
    EXPECT_TRUE(h.unit.requests().empty());
    EXPECT_EQ(h.ended, (Ended{{OpSendStandard, Outcome::aborted()},
                              {OpSendStandard, Outcome::failed("Application File Not Found")}}));
}

TEST(TransferEngine, UnitInformation)
{
    Harness h(model(0x0203));
    h.prompter.answers = {Answer::Ok};
    h.engine.GetUnitInformation();
    h.run();
    // Unit information uses its own setup caption and hands over exactly one info record, and that
    // record's product code matches the simulated model.
    EXPECT_EQ(h.prompter.shown.front().caption, "Setup Check App");
    ASSERT_EQ(h.shownInfo.size(), 1u);
    EXPECT_EQ(h.shownInfo[0].productCode(), 0x0203);
    EXPECT_EQ(h.progress.back(), (std::pair<std::string, int>{"Reading Complete", 100}));
    EXPECT_EQ(h.ended, (Ended{{OpUnitInfo, Outcome::completed()}}));
}

TEST(TransferEngine, GetConfigurationReadsTheSectionsOfTheRole)
{
    // The same product code reads four section headers as a base unit but two as a remote. In both
    // cases the 0x9001 section lands at offset 256 of the RxImageSize image handed back.
    struct {
        std::uint16_t code, role;
        int headers;
    } cases[] = {{0x0101, sim::RoleBase, 4}, {0x0101, sim::RoleRemote, 2}};
    for (auto& c : cases) {
        Harness h(model(c.code, c.role));
        h.prompter.answers = {Answer::Ok};
        h.engine.GetConfiguration();
        h.run();
        EXPECT_EQ(h.requestsOf(CmdGetSectionHeader), c.headers);
        EXPECT_EQ(h.messages().back(), "Upload Complete!");
        ASSERT_EQ(h.handed.size(), RxImageSize);
        const auto* s = h.unit.section(0x9001);
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(std::equal(s->begin(), s->end(), h.handed.begin() + 256));
        EXPECT_EQ(h.ended, (Ended{{OpGetConfig, Outcome::completed()}}));
    }
    // A 0x0203 unit still uploads, but the result is then rejected as the wrong project type, so
    // nothing is handed over and the outcome is a failure.
    Harness h(model(0x0203));
    h.prompter.answers = {Answer::Ok};
    h.engine.GetConfiguration();
    h.run();
    const auto m = h.messages();
    ASSERT_GE(m.size(), 2u);
    EXPECT_EQ(m[m.size() - 2], "Upload Complete!");
    EXPECT_EQ(m.back(), "Project is not a SondreVale Project Type!");
    EXPECT_TRUE(h.handed.empty());
    EXPECT_EQ(h.ended, (Ended{{OpGetConfig, Outcome::failed("Project is not a SondreVale Project Type!")}}));
}

TEST(TransferEngine, CompareReadsTheSectionsBack)
{
    Harness h(model(0x0203));
    const auto image = standardImage(ProtocolIndex::ModbusSlave, ProtocolIndex::DeviceNetSlave);
    // Two Ok answers are queued, one for the send's setup question and one for the compare's.
    h.prompter.answers = {Answer::Ok, Answer::Ok};
    h.engine.SendConfiguration(image, OpSendStandard);
    h.run();
    // The compare is passed OpSendStandard, but ended records it as OpCompare.
    h.engine.CompareConfiguration(image, OpSendStandard);
    h.run();
    EXPECT_EQ(h.prompter.shown.back(), (test::Shown{"Project Verified!", "Information", Icon::Information}));

    auto changed = image;
    // Offset 1024 + 400 = 1424 lies in the third section, so flipping its low bit makes only the
    // 0xB011 read-back differ.
    changed[1024 + 400] ^= 1;
    h.prompter.answers = {Answer::Ok};
    h.engine.CompareConfiguration(changed, OpSendStandard);
    h.run();
    EXPECT_EQ(h.prompter.shown.back(), (test::Shown{"Verify Failed", "Error", Icon::Error}));
    EXPECT_EQ(h.ended, (Ended{{OpSendStandard, Outcome::completed()},
                              {OpCompare, Outcome::completed()},
                              {OpCompare, Outcome::failed("Verify Failed")}}));
}

TEST(TransferEngine, FaultsEndTheOperationWithTheirMessage)
{
    struct {
        const char* fault;
        const char* message;
    } cases[] = {
        {"status=0xFFF6,cmd=write", "Packet Error!  Block Sequence Error!"},
        {"status=0xFFF3,cmd=open", "Packet Error!  Invalid Configuration!"},
        {"echo-command,cmd=write", "Packet Error!  Invalid Response"},
        {"echo-index,cmd=write", "Invalid Config Header Received!"},
        {"echo-address,cmd=open", "Invalid Config Header Received!"},
        {"bad-checksum,cmd=write", "Serial Error! Unexpected Error In Serial Data!"},
        {"oversize,cmd=open", "Serial Error! Receive Data Size Exceeds Input Buffer!"},
    };
    // Each fault string is parsed into a simulated-unit fault. Whatever the fault, the send must
    // end with its message under an Error icon, with progressOpen false and the link not left in
    // Requested.
    for (auto& c : cases) {
        Harness h(model(0x0203));
        auto f = sim::parseFault(c.fault);
        ASSERT_TRUE(f) << c.fault;
        h.unit.addFault(*f);
        h.prompter.answers = {Answer::Ok};
        h.engine.SendConfiguration(standardImage(ProtocolIndex::ModbusMaster, ProtocolIndex::ModbusTcpServer),
                                   OpSendStandard);
        h.run();
        EXPECT_EQ(h.messages().back(), c.message) << c.fault;
        EXPECT_EQ(h.prompter.shown.back().icon, Icon::Error) << c.fault;
        EXPECT_FALSE(h.progressOpen) << c.fault;
        EXPECT_NE(h.link->state(), Link::Requested) << c.fault;
        EXPECT_EQ(h.ended, (Ended{{OpSendStandard, Outcome::failed(c.message)}})) << c.fault;
    }
}

TEST(TransferEngine, StatusNotTakenRepeatsTheBlock)
{
    Harness h(model(0x0203));
    // Status 0xFFF4 is returned for the first write only (count=1). The engine sends block 0 of
    // 0x8011 again instead of failing, and the send then completes.
    h.unit.addFault(*sim::parseFault("status=0xFFF4,cmd=write,count=1"));
    std::vector<std::uint16_t> indexes;
    h.unit.onRequest([&](const sim::Request& r) {
        if (r.fields.command == CmdWriteBlock && r.fields.address == 0x8011)
            indexes.push_back(r.fields.blockIndex);
    });
    h.prompter.answers = {Answer::Ok};
    h.engine.SendConfiguration(standardImage(ProtocolIndex::ModbusMaster, ProtocolIndex::ModbusTcpServer),
                               OpSendStandard);
    h.run();
    EXPECT_EQ(indexes, (std::vector<std::uint16_t>{0, 0}));
    EXPECT_EQ(h.messages().back(), "Configuration Complete!");
}

TEST(TransferEngine, SilentUnitIsAskedUntilAbortThenTheLinkWorksAgain)
{
    Harness h(model(0x0203));
    // The unit ignores the next 40 requests, and the harness aborts after three unanswered
    // exchanges, well before the fault runs out.
    h.unit.addFault(*sim::parseFault("silent,count=40"));
    h.stopAfterExchanges = 3; // Abort after three unanswered requests
    h.prompter.answers = {Answer::Ok};
    h.engine.GetUnitInformation();
    h.run();
    // At least three writes reached the port and no unit info was shown.
    EXPECT_GE(h.simPort->writes.load(), 3);
    EXPECT_TRUE(h.shownInfo.empty());
    // Wait for the dropped exchange to end, then the link is idle and works.
    for (int i = 0; i < 2000 && h.link->busy(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The loop above polls for up to about two seconds, giving the dropped exchange time to finish
    // and return the link to Idle.
    EXPECT_EQ(h.link->state(), Link::Idle);
    // Clearing the faults and both abort triggers lets the second request run to completion on the
    // same link.
    h.unit.clearFaults();
    h.abortNow = false;
    h.stopAfterExchanges = -1;
    h.prompter.answers = {Answer::Ok};
    h.engine.GetUnitInformation();
    h.run();
    EXPECT_EQ(h.shownInfo.size(), 1u);
}

TEST(TransferEngine, AbortDuringABlockWriteLeavesTheLinkIdle)
{
    Harness h(model(0x0203));
    // Every write goes unanswered while abortText is set to the writing stage's text. The abort
    // produces no message beyond the setup question and records an aborted outcome.
    h.unit.addFault(*sim::parseFault("silent,cmd=write"));
    h.abortText = "Writing Configuration...";
    h.prompter.answers = {Answer::Ok};
    h.engine.SendConfiguration(standardImage(ProtocolIndex::ModbusMaster, ProtocolIndex::ModbusTcpServer),
                               OpSendStandard);
    h.run();
    const auto m = h.messages();
    EXPECT_EQ(m.size(), 1u); // only the setup question: no message for an abort
    EXPECT_EQ(h.ended, (Ended{{OpSendStandard, Outcome::aborted()}}));
    // After the abort, the unanswered write still has to wind down before the link reports Idle.
    for (int i = 0; i < 2000 && h.link->busy(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(h.link->state(), Link::Idle);
}

TEST(TransferEngine, IncompatibleApplicationEndsTheSend)
{
    Harness h(model(0x0101)); // an RF unit
    h.prompter.answers = {Answer::Ok};
    h.engine.SendConfiguration(standardImage(ProtocolIndex::ModbusMaster, ProtocolIndex::ModbusTcpServer),
                               OpSendStandard);
    h.run();
    EXPECT_EQ(h.prompter.shown.back().text, "Application is incompatible with Unit.\nApplication is for a SondreVale.");
    EXPECT_EQ(h.prompter.shown.back().caption, "Information");
    // The incompatibility is found before any section is opened, and the prompt text becomes the
    // failure message.
    EXPECT_EQ(h.requestsOf(CmdOpenSection), 0);
    EXPECT_EQ(h.ended, (Ended{{OpSendStandard, Outcome::failed(h.prompter.shown.back().text)}}));
}
