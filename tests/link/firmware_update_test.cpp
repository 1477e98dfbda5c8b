// The firmware steps of the engine against the simulated unit's boot ROM and
// boot loader: updates before a send, Flash New Firmware, the probe, the
// no-response cycle and every file failure.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <optional>

#include "app_file.h"
#include "boot_file.h"
#include "engine_harness.h"

using namespace sv;
using sv::test::Harness;
using sv::test::model;
using sv::test::standardImage;
using sv::test::Shown;
namespace fs = std::filesystem;

namespace {

using Progress = std::vector<std::pair<std::string, int>>;

// While it lives no file can be opened: every descriptor above those in use is
// beyond the limit. Works for root too, unlike file modes.
class NoNewFiles {
public:
    // Opens and closes /dev/null to find the lowest free descriptor, then lowers the soft limit to
    // it. Descriptors already open keep working, but any new open needs a number at or above the
    // limit.
    NoNewFiles()
    {
        ::getrlimit(RLIMIT_NOFILE, &old_);
        const int lowestFree = ::open("/dev/null", O_RDONLY);
        ::close(lowestFree);
        rlimit l = old_;
        // If descriptors 0 to 5 are in use, lowestFree is 6, and a limit of 6 allows only 0 to 5.
        l.rlim_cur = static_cast<rlim_t>(lowestFree);
        ::setrlimit(RLIMIT_NOFILE, &l);
    }
    // Restores the saved limits; copying is deleted so that only one object ever restores them.
    ~NoNewFiles() { ::setrlimit(RLIMIT_NOFILE, &old_); }
    NoNewFiles(const NoNewFiles&) = delete;
    NoNewFiles& operator=(const NoNewFiles&) = delete;

private:
    rlimit old_{};
};

// A unit of the model that starts in its boot ROM, with no application.
sim::UnitConfig emptyUnit(std::uint16_t code)
{
    sim::UnitConfig c = sim::UnitConfig::forModel(code);
    c.startInBootRom = true;
    return c;
}

// The progress of the firmware steps: from the first "Reading Unit Information..."
// up to the first text that is not theirs.
Progress firmwareProgress(const Progress& all)
{
    // Only these texts count as firmware steps. Texts before the first match are skipped, and the
    // scan stops at the first other text after a match, which cuts off the configuration progress
    // that follows.
    static const std::vector<std::string> texts = {
        "Reading Unit Information...", "Sending Start FW Download", "Start Update",
        "Loading BootLoader",          "Start Application Update",  "Updating Application",
        "Application Update Complete"};
    Progress out;
    for (const auto& p : all) {
        const bool ours = std::find(texts.begin(), texts.end(), p.first) != texts.end();
        if (ours)
            out.push_back(p);
        else if (!out.empty())
            break;
    }
    return out;
}

std::size_t countOf(const std::vector<std::size_t>& sizes, std::size_t size)
{
    return static_cast<std::size_t>(std::count(sizes.begin(), sizes.end(), size));
}

// A remote RF configuration image: the unit's own default sections, one byte changed.
std::vector<std::uint8_t> remoteImage(const sim::UnitConfig& c)
{
    // Takes the default first section, changes byte 100, lets sim::finalizeBlock redo that block
    // after the change, then appends the second section unchanged.
    sim::SectionMap s = sim::defaultSections(c);
    std::vector<std::uint8_t> image = s.at(0x8001);
    image[100] = 0x42;
    sim::finalizeBlock(image, 0x8001);
    image.insert(image.end(), s.at(0x9001).begin(), s.at(0x9001).end());
    return image;
}

// Where one section of a test image lies: the unit address it must reach and its offset and length
// within the image.
struct Placed {
    std::uint16_t address;
    std::size_t offset, length;
};

} // namespace

TEST(FirmwareUpdate, AnOlderUnitIsUpdatedThenConfigured)
{
    const sim::UnitConfig rfRemote = model(0x0101);
    const auto standard = standardImage(ProtocolIndex::ModbusMaster, ProtocolIndex::ModbusTcpServer);
    const auto remote = remoteImage(rfRemote);
    // Each case: a unit on application 0x0104, the send to run, the application file and family
    // byte for that unit, the image, and where each section must land.
    struct Case {
        sim::UnitConfig unit;
        Operation kind;
        const char* appFile;
        std::uint8_t family;
        std::vector<std::uint8_t> image;
        std::vector<Placed> sections;
    } cases[] = {
        {model(0x0203), OpSendStandard, StandardAppFile, 0x02, standard,
         {{0x8011, 0, 512}, {0x9011, 512, 512}, {0xB011, 1024, standard.size() - 1024}}},
        {rfRemote, OpSendRemote, RfAppFile, 0x01, remote, {{0x8001, 0, 256}, {0x9001, 256, 512}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.appFile);
        Harness h(c.unit);
        ASSERT_EQ(h.unit.info().appVersion(), 0x0104);
        // A 20000-byte application gives three blocks, matching the three app-block requests and
        // block counts checked below.
        h.writeFile(c.appFile, sim::makeAppFile(0x0200, c.family, 20000)); // three blocks
        // The 0x8000 + 300 loader is sent as one write of 0x8000 bytes and one of 300, as the
        // write-size counts below check.
        h.writeFile(BootLoaderFile, sim::makeBootFile(0x8000 + 300));      // two chunks
        h.prompter.answers = {Answer::Ok};
        h.engine.SendConfiguration(c.image, c.kind);
        h.run();
        EXPECT_EQ(h.messages().back(), "Configuration Complete!");
        EXPECT_EQ(h.unit.info().appVersion(), 0x0200);
        // Each section must hold exactly its slice of the image; for the standard case, bytes 512
        // to 1023 belong at 0x9011.
        for (const Placed& p : c.sections) {
            ASSERT_NE(h.unit.section(p.address), nullptr) << std::hex << p.address;
            EXPECT_EQ(*h.unit.section(p.address),
                      std::vector<std::uint8_t>(c.image.begin() + static_cast<std::ptrdiff_t>(p.offset),
                                                c.image.begin() + static_cast<std::ptrdiff_t>(p.offset + p.length)));
        }
        EXPECT_EQ(firmwareProgress(h.progress), (Progress{{"Reading Unit Information...", 0},
                                                          {"Sending Start FW Download", 3},
                                                          {"Start Update", 5},
                                                          {"Loading BootLoader", 8},
                                                          {"Loading BootLoader", 11},
                                                          {"Start Application Update", 18},
                                                          {"Updating Application", 20},
                                                          {"Updating Application", 22},
                                                          {"Updating Application", 23},
                                                          {"Application Update Complete", 58}}));
        // After the update the unit is asked again, then configured.
        const auto after = std::find(h.progress.begin(), h.progress.end(),
                                     std::pair<std::string, int>{"Application Update Complete", 58});
        ASSERT_NE(after, h.progress.end());
        // The step right after the update must be the project information read at 60, so the
        // configuration follows the update without another question.
        EXPECT_EQ(*(after + 1), (std::pair<std::string, int>{"Reading Project Information...", 60}));
        // Beside the status: the versions before the update, then each block.
        EXPECT_EQ(h.updates, std::vector<std::string>{"Updating the unit's application from v1.04 to v2.00"});
        // Pairs are (block, count): the loader's two chunks, then (0, 0), the application's three
        // blocks, then (0, 0) again.
        EXPECT_EQ(h.blocks, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}, {0, 0}, {1, 3}, {2, 3}, {3, 3}, {0, 0}}));
        EXPECT_EQ(h.requestsOf(CmdStartFwDownload), 1);
        EXPECT_EQ(h.requestsOf(CmdAppBlock), 3);
        EXPECT_EQ(h.requestsOf(CmdEndAppUpdate), 1);
        EXPECT_EQ(h.unit.bootLoads(), 1);
        EXPECT_EQ(countOf(h.simPort->writeSizes, 0x8000), 1u);
        EXPECT_EQ(countOf(h.simPort->writeSizes, 300), 1u);
        // The progress window closes once for the whole update and send, not once per part.
        EXPECT_EQ(h.closed, 1);
    }
}

TEST(FirmwareUpdate, ASilentEmptyUnitIsRecoveredThroughItsBootLoaderThenConfigured)
{
    Harness h(emptyUnit(0x0203));
    // Read time-outs are capped so the silent requests before the probe cost no real seconds.
    h.engine.setReadTimeoutLimit(0);
    h.writeFile(StandardAppFile, sim::makeAppFile(0x0200, 0x02, 10000));
    h.writeFile(BootLoaderFile, sim::makeBootFile(5000));
    const auto image = standardImage(ProtocolIndex::ModbusSlave, ProtocolIndex::ModbusTcpServer);
    h.prompter.answers = {Answer::Ok};
    h.engine.SendConfiguration(image, OpSendStandard);
    h.run();
    EXPECT_EQ(h.messages().back(), "Configuration Complete!");
    EXPECT_EQ(h.messages().size(), 2u); // the setup question and the end: no no-response message
    EXPECT_EQ(h.unit.info().appVersion(), 0x0200);
    // No Start FW Download: a unit that never answers goes straight to the probe.
    EXPECT_EQ(h.requestsOf(CmdStartFwDownload), 0);
    ASSERT_NE(h.unit.section(0x9011), nullptr);
    EXPECT_EQ(*h.unit.section(0x9011), std::vector<std::uint8_t>(image.begin() + 512, image.begin() + 1024));
    // Three unanswered requests, one probe, the loader in one piece, then frames.
    const std::vector<std::size_t> first(h.simPort->writeSizes.begin(), h.simPort->writeSizes.begin() + 5);
    // The 5000-byte loader fits in one write, unlike the 0x8000 + 300 loader of the first test.
    EXPECT_EQ(first, (std::vector<std::size_t>{20, 20, 20, 4, 5000}));
    EXPECT_EQ(firmwareProgress(h.progress), (Progress{{"Reading Unit Information...", 0},
                                                      {"Reading Unit Information...", 0},
                                                      {"Loading BootLoader", 8},
                                                      {"Start Application Update", 18},
                                                      {"Updating Application", 20},
                                                      {"Updating Application", 22},
                                                      {"Application Update Complete", 58}}));
    // A unit that never answered has no version to show.
    EXPECT_EQ(h.updates, std::vector<std::string>{"Updating the unit's application to v2.00"});
    // One loader chunk, then the 10000-byte application as two blocks.
    EXPECT_EQ(h.blocks, (std::vector<std::pair<int, int>>{{1, 1}, {0, 0}, {1, 2}, {2, 2}, {0, 0}}));
}

TEST(FirmwareUpdate, FlashSendsALoaderOfOneChunkAndAnApplicationOfOneBlock)
{
    Harness h(emptyUnit(0x0203));
    h.engine.setReadTimeoutLimit(0);
    // An application of exactly 8192 bytes after the header is sent as one block of 8192 bytes.
    h.writeFile(StandardAppFile, sim::makeAppFile(0x0300, 0x02, 8192)); // 26 + 8192 bytes
    // A loader of exactly 0x8000 bytes is one chunk, checked by the write-size count below.
    h.writeFile(BootLoaderFile, sim::makeBootFile(0x8000));
    std::vector<sim::Request> blocks;
    // Records every app-block request so its payload size and index fields can be checked.
    h.unit.onRequest([&](const sim::Request& r) {
        if (r.fields.command == CmdAppBlock)
            blocks.push_back(r);
    });
    h.engine.setAppFileName(StandardAppFile);
    h.engine.FlashNewApp();
    h.run();
    EXPECT_TRUE(h.prompter.shown.empty()) << h.prompter.last(); // no question, no message
    EXPECT_EQ(h.title, "Flash RF Unit");
    EXPECT_EQ(h.caption, "Flashing RF Unit");
    EXPECT_EQ(h.engine.operation(), OpNone);
    EXPECT_EQ(h.closed, 1);
    EXPECT_EQ(h.unit.info().appVersion(), 0x0300);
    // After Flash the unit runs the new application, not its boot loader.
    EXPECT_EQ(h.unit.mode(), sim::Mode::Application);
    EXPECT_EQ(countOf(h.simPort->writeSizes, 0x8000), 1u);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].payloadSize, 8192u);
    EXPECT_EQ(blocks[0].fields.blockIndex, 0);
    EXPECT_EQ(blocks[0].fields.blockCount, 1);
    // Step 28 right after the only chunk, step 31 right after block 0.
    EXPECT_EQ(firmwareProgress(h.progress), (Progress{{"Reading Unit Information...", 0},
                                                      {"Reading Unit Information...", 0},
                                                      {"Loading BootLoader", 8},
                                                      {"Start Application Update", 18},
                                                      {"Updating Application", 20},
                                                      {"Application Update Complete", 58}}));
    // Flash ends at the update: the unit is not asked again.
    EXPECT_EQ(h.requestsOf(CmdGetUnitInfo), 0);
    ASSERT_EQ(h.ended.size(), 1u);
    EXPECT_EQ(h.ended[0], std::make_pair(OpFlash, Outcome::completed()));
}

TEST(FirmwareUpdate, FlashNeedsAnApplicationFileAndASilentUnit)
{
    Harness h(model(0x0203));
    // Before any send there is no application file name.
    h.engine.FlashNewApp();
    h.run();
    EXPECT_EQ(h.prompter.shown.back(), (Shown{"Application File Not Found", "Error", Icon::Error}));
    EXPECT_EQ(h.simPort->writes.load(), 0);
    EXPECT_EQ(h.engine.operation(), OpNone);

    h.writeFile("short.dnl", {0x01});
    h.engine.setAppFileName("short.dnl");
    h.engine.FlashNewApp();
    // Checked without ticking the timers: the test expects the message right after FlashNewApp
    // returns, with nothing written.
    EXPECT_EQ(h.prompter.shown.back(), (Shown{"Invalid Application File!", "Error", Icon::Error}));
    EXPECT_EQ(h.simPort->writes.load(), 0);

    // After a send its file is used; a unit that answers is refused.
    h.prompter.answers = {Answer::Ok};
    h.engine.SendConfiguration(standardImage(ProtocolIndex::ModbusMaster, ProtocolIndex::ModbusTcpServer),
                               OpSendStandard);
    h.run();
    ASSERT_EQ(h.messages().back(), "Configuration Complete!");
    EXPECT_EQ(h.engine.appFileName(), StandardAppFile);
    h.engine.FlashNewApp();
    h.run();
    // The unit now answers, so Flash is refused before any Start FW Download request.
    EXPECT_EQ(h.prompter.shown.back(), (Shown{"Application is incompatible with Unit.", "Information", Icon::Error}));
    EXPECT_EQ(h.requestsOf(CmdStartFwDownload), 0);
    EXPECT_EQ(h.engine.operation(), OpNone);
    EXPECT_FALSE(h.progressOpen);
    using Ended = std::vector<std::pair<Operation, Outcome>>;
    // Each refusal still reports its end, with the same text as the message it showed, between the
    // successful send.
    EXPECT_EQ(h.ended, (Ended{{OpFlash, Outcome::failed("Application File Not Found")},
                              {OpFlash, Outcome::failed("Invalid Application File!")},
                              {OpSendStandard, Outcome::completed()},
                              {OpFlash, Outcome::failed("Application is incompatible with Unit.")}}));
}

TEST(FirmwareUpdate, AProbeAnsweredGAndAWrongByteEndsTheOperation)
{
    struct Case {
        const char* name;
        sim::UnitConfig unit;
        bool flash;
    } cases[] = {
        {"silent empty unit (step 23)", emptyUnit(0x0203), true},
        {"older unit after Start FW Download (step 26)", model(0x0203), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h(c.unit);
        h.engine.setReadTimeoutLimit(0);
        // Every probe gets the same fault, so the first probe answer already ends the operation.
        h.unit.addFault(*sim::parseFault("bad-probe=0x0D"));
        h.writeFile(StandardAppFile, sim::makeAppFile(0x0200, 0x02, 1000));
        h.writeFile(BootLoaderFile, sim::makeBootFile(1000));
        if (c.flash) {
            h.engine.setAppFileName(StandardAppFile);
            h.engine.FlashNewApp();
        } else {
            h.prompter.answers = {Answer::Ok};
            h.engine.SendConfiguration(standardImage(ProtocolIndex::ModbusMaster, ProtocolIndex::ModbusTcpServer),
                                       OpSendStandard);
        }
        h.run();
        EXPECT_EQ(h.prompter.shown.back(), (Shown{"Invalid FW Download Response!", "Error", Icon::Error}));
        // A single probe: the wrong answer is not asked again.
        EXPECT_EQ(h.unit.probes(), 1);
        // No write of 1000 bytes, so the loader was never sent.
        EXPECT_EQ(countOf(h.simPort->writeSizes, 1000), 0u); // no loader sent
        EXPECT_EQ(h.engine.operation(), OpNone);
        EXPECT_FALSE(h.progressOpen);
        EXPECT_NE(h.link->state(), Link::Requested);
    }
}

TEST(FirmwareUpdate, NoResponseMessageAfterTheTenthSilentCycleThenEveryFiftieth)
{
    // A cycle is three unit information requests and three probes. The read
    // time-outs are capped so that silence costs no real seconds.
    constexpr int WritesPerCycle = 6;
    struct Case {
        int type;
        const char* brand;
        std::vector<int> cycles; // cycles done when each message showed; abort at the last
    } cases[] = {{0, "SondreVale", {10, 60}}, {2, "Dazarud", {10}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.brand);
        Harness h(model(0x0203));
        h.engine.setBrandType(c.type);
        h.engine.setReadTimeoutLimit(0);
        h.unit.addFault(*sim::parseFault("silent"));
        std::vector<int> cycles;
        // Whole cycles done when each message shows: after 60 writes, 60 / 6 gives cycle 10. Once
        // as many messages have shown as the case expects, abortNow presses Abort.
        h.prompter.onMessage = [&](const Shown&) {
            cycles.push_back(h.simPort->writes / WritesPerCycle);
            if (cycles.size() == c.cycles.size())
                h.abortNow = true;
        };
        h.engine.setAppFileName(StandardAppFile);
        h.engine.FlashNewApp();
        h.run();
        EXPECT_EQ(cycles, c.cycles);
        const std::string brand = c.brand;
        for (const Shown& s : h.prompter.shown)
            EXPECT_EQ(s, (Shown{"No Response from " + brand +
                                    ".\n Please check serial cable.  If the serial cable is\n correctly installed, "
                                    "turn the " +
                                    brand + " off and on\n before continuing.",
                                "Information", Icon::Question}));
        // A unit that never answers is never sent Start FW Download.
        EXPECT_EQ(h.requestsOf(CmdStartFwDownload), 0);
        // The abort can land mid-exchange, so the link is given time to go idle before its state
        // is checked.
        h.waitForIdleLink();
        EXPECT_EQ(h.link->state(), Link::Idle);
    }
}

TEST(FirmwareUpdate, AnUpdateThatBrokeOffIsRepeatedByTheNextSend)
{
    Harness h(model(0x0203));
    h.engine.setReadTimeoutLimit(0);
    h.writeFile(StandardAppFile, sim::makeAppFile(0x0200, 0x02, 20000));
    h.writeFile(BootLoaderFile, sim::makeBootFile(3000));
    const auto image = standardImage(ProtocolIndex::ModbusMaster, ProtocolIndex::ModbusTcpServer);
    // Block 1 is never answered: Abort while the unit runs its boot loader.
    h.unit.addFault(*sim::parseFault("silent,cmd=app-block,after=1"));
    h.abortText = "Updating Application";
    // The second "Updating Application" shows after block 0 is answered; the abort comes while
    // block 1 waits.
    h.abortAfter = 2;
    h.prompter.answers = {Answer::Ok};
    h.engine.SendConfiguration(image, OpSendStandard);
    h.run();
    h.waitForIdleLink();
    // The setup question, then the warning that the unit waits in its boot loader.
    ASSERT_EQ(h.messages().size(), 2u);
    EXPECT_EQ(h.prompter.shown[1].icon, Icon::Warning);
    EXPECT_NE(h.messages()[1].find("boot loader"), std::string::npos);
    EXPECT_NE(h.messages()[1].find("next send will finish the update"), std::string::npos);
    // The unit is left in its boot loader.
    EXPECT_EQ(h.unit.mode(), sim::Mode::BootLoader);

    h.unit.clearFaults();
    h.abortText.clear();
    // Cleared as well, or run() would press Abort as soon as the next progress window opened.
    h.abortNow = false;
    h.prompter.answers = {Answer::Ok};
    h.engine.SendConfiguration(image, OpSendStandard);
    h.run();
    EXPECT_EQ(h.messages().back(), "Configuration Complete!");
    EXPECT_EQ(h.unit.info().appVersion(), 0x0200);
    // The loader is sent a second time by the repeated send.
    EXPECT_EQ(h.unit.bootLoads(), 2);
    EXPECT_EQ(h.requestsOf(CmdStartFwDownload), 1); // the second time the silent unit was probed
}

TEST(FirmwareUpdate, EveryFileFailureEndsTheUpdateWithItsMessage)
{
    // An update before a send: a loader of two chunks, an application of three blocks.
    struct Case {
        const char* message;
        // Runs before the send starts; empty when the failure is set up in act instead.
        std::function<void(Harness&)> before;
        // Texts repeat with different positions, so both must match; for example "Loading
        // BootLoader" at 11 comes after the first of the two chunks.
        std::pair<std::string, int> at; // progress at which `act` runs, right before its request
        // Receives the optional so a case can emplace NoNewFiles, which lasts until the reset
        // after run().
        std::function<void(Harness&, std::optional<NoNewFiles>&)> act;
    };
    // Returns an act that cuts the named file to `size` bytes partway through the update.
    auto resize = [](const char* name, std::uintmax_t size) {
        return [=](Harness& h, std::optional<NoNewFiles>&) { fs::resize_file(h.dir / name, size); };
    };
    auto blockOpens = [](Harness&, std::optional<NoNewFiles>& block) { block.emplace(); };
    // Each failure is met either before the send or at a chosen step: a missing or empty file, a
    // file shortened after its first part was sent, a file removed, or opens that cannot get a
    // descriptor.
    const Case cases[] = {
        {"BootLoader not found.", [](Harness& h) { fs::remove(h.dir / BootLoaderFile); }, {}, {}},
        {"Unable to open BootLoader", {}, {"Loading BootLoader", 8}, blockOpens},
        {"File Read Error!", [](Harness& h) { h.writeFile(BootLoaderFile, {}); }, {}, {}},
        {"File Read Error!", {}, {"Loading BootLoader", 11}, resize(BootLoaderFile, 100)},
        {"Application File Read Error!",
         [](Harness& h) { h.writeFile(StandardAppFile, {0x00, 0x02, 'S', 'V', 'A', 'P'}); }, {}, {}},
        {"Application File Read Error!", {}, {"Updating Application", 22}, resize(StandardAppFile, 26 + 100)},
        {"Unable to open Application", {}, {"Start Application Update", 18}, blockOpens},
        {"Unable to open Application", {}, {"Updating Application", 22}, blockOpens},
        {"Application File Not Found", {}, {"Start Application Update", 18},
         [](Harness& h, std::optional<NoNewFiles>&) { fs::remove(h.dir / StandardAppFile); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.message) + " at " + c.at.first + " " + std::to_string(c.at.second));
        Harness h(model(0x0203));
        h.writeFile(StandardAppFile, sim::makeAppFile(0x0200, 0x02, 20000));
        h.writeFile(BootLoaderFile, sim::makeBootFile(0x8000 + 300));
        if (c.before)
            c.before(h);
        std::optional<NoNewFiles> noFiles;
        // Fires on every progress text; the act runs only at its exact step, before the request
        // that follows.
        h.onProgress = [&](const std::string& text, int position) {
            if (c.act && text == c.at.first && position == c.at.second)
                c.act(h, noFiles);
        };
        h.prompter.answers = {Answer::Ok};
        h.engine.SendConfiguration(standardImage(ProtocolIndex::ModbusMaster, ProtocolIndex::ModbusTcpServer),
                                   OpSendStandard);
        h.run();
        // The limits are restored before the checks, so the rest of the test and the harness
        // destructor can open files again.
        noFiles.reset();
        EXPECT_EQ(h.prompter.shown.back(), (Shown{c.message, "Error", Icon::Error}));
        EXPECT_EQ(h.engine.operation(), OpNone);
        EXPECT_FALSE(h.progressOpen);
        EXPECT_NE(h.link->state(), Link::Requested);
        // No End App Update and no section opened: the failure stops the update and the send that
        // would follow it.
        EXPECT_EQ(h.requestsOf(CmdEndAppUpdate), 0);
        EXPECT_EQ(h.requestsOf(CmdOpenSection), 0);
        ASSERT_EQ(h.ended.size(), 1u);
        // The whole send ends as failed, carrying the same text as the message.
        EXPECT_EQ(h.ended[0], std::make_pair(OpSendStandard, Outcome::failed(c.message)));
    }
}
