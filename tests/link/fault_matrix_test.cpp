// Every fault kind of sv-unit-sim aimed at every command that an operation
// sends: the engine runs in process, the unit is the sv-unit-sim program
// (unpaced) on a pseudo-terminal. Each case ends with its message, completes,
// or keeps asking; one that keeps asking is aborted and must leave the link
// idle within a second.

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <map>

#include "app_file.h"
#include "boot_file.h"
#include "engine_harness.h"
#include "pty_port.h"
#include "sim_process.h"

using namespace sv;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Short enough that silence costs little, long enough for an unpaced unit
// on a busy machine (a reply later than this splits an exchange in two).
constexpr int ReadTimeoutMs = 400;
// The same request written this often: the engine keeps asking.
constexpr int AskingRepeats = 5;

// A pseudo-terminal port that counts identical requests.
class CountingPort : public test::PtyPort {
public:
    bool write(const std::uint8_t* data, std::size_t size) override
    {
        {
            std::lock_guard<std::mutex> g(m_);
            const int n = ++seen_[std::vector<std::uint8_t>(data, data + size)];
            mostRepeated = std::max(mostRepeated.load(), n);
        }
        ++writes;
        return PtyPort::write(data, size);
    }
    std::atomic<int> mostRepeated{0};
    std::atomic<int> writes{0};

private:
    std::mutex m_;
    std::map<std::vector<std::uint8_t>, int> seen_;
};

enum class Op { UnitInfo, Send, Get, Compare, Update, Flash };

const char* opName(Op op)
{
    switch (op) {
    case Op::UnitInfo: return "UnitInfo";
    case Op::Send: return "Send";
    case Op::Get: return "Get";
    case Op::Compare: return "Compare";
    case Op::Update: return "Update";
    case Op::Flash: return "Flash";
    }
    return "";
}

constexpr const char* Asks = "(keeps asking)";
constexpr const char* Completes = "(completes)";

struct Case {
    Op op;
    std::string command; // sv-unit-sim's name; empty: no fault
    std::string fault;   // KIND[=VALUE]
    std::string expect;  // the message the operation ends with ("" none), Asks or Completes
};

// The engine against one sv-unit-sim process; the test ticks the timers.
class Line : public EngineTimers, public TransferUi {
public:
    Line(std::vector<std::string> unitArgs, const fs::path& dir) : unit(std::move(unitArgs)), engine(*this, *this, prompter)
    {
        auto p = std::make_unique<CountingPort>();
        port = p.get();
        link = std::make_unique<TSerialThread>(std::move(p), unit.pty());
        link->start();
        engine.setLink(link.get());
        engine.setDownloadDir(dir.string());
        engine.setReadTimeoutLimit(ReadTimeoutMs);
        engine.watchLink();
        run();
    }
    ~Line() override { link->stop(); }

    // Ticks until nothing is pending; presses Abort once the engine keeps asking.
    void run()
    {
        const auto giveUp = Clock::now() + std::chrono::seconds(30);
        while ((linkTimer || progressTimer) && Clock::now() < giveUp) {
            if (progressTimer) {
                progressTimer = 0;
                engine.onProgressTimer();
            }
            if (!abortedAt && progressOpen && port->mostRepeated >= AskingRepeats) {
                abortedAt = Clock::now();
                progressOpen = false;
                engine.progressClosed(2);
            }
            if (linkTimer)
                engine.onLinkTimer();
            if (link->state() == Link::Requested)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ASSERT_LT(Clock::now(), giveUp) << "the operation did not end";
    }

    void setLinkTimer(int ms) override { linkTimer = ms; }
    void setProgressTimer(int ms) override { progressTimer = ms; }
    void openProgress(const std::string&, const std::string&, const std::string&) override { progressOpen = true; }
    void setProgress(const std::string&, int) override {}
    void closeProgress() override
    {
        if (progressOpen) {
            progressOpen = false;
            engine.progressClosed(2);
        }
    }
    void setLinkStatus(const std::string&) override {}
    void showUnitInformation(const UnitInfo&) override {}
    void handOverConfiguration(CBytes, const UnitInfo&) override {}
    void operationEnded(Operation, const Outcome& o) override
    {
        outcomes.push_back(o);
        endedAt = Clock::now();
    }

    test::SimUnit unit;
    test::FakePrompter prompter;
    TransferEngine engine;
    std::unique_ptr<TSerialThread> link;
    CountingPort* port = nullptr;
    int linkTimer = 0, progressTimer = 0;
    bool progressOpen = false;
    std::optional<Clock::time_point> abortedAt, endedAt;
    std::vector<Outcome> outcomes;
};

std::vector<std::uint8_t> sendImage()
{
    return test::standardImage(ProtocolIndex::ModbusMaster, ProtocolIndex::ModbusTcpServer);
}

// What each fault does to any command, unless the exceptions below say otherwise.
const std::map<std::string, std::string> ByKind = {
    {"silent", Asks},
    {"status=0xFFF6", "Packet Error!  Block Sequence Error!"},
    {"status=0xFFF4", Asks}, // not taken: the same request again
    {"status=0x0001", ""},
    {"bad-sync", Asks}, // no reply to the link: the request again
    {"bad-checksum", "Serial Error! Unexpected Error In Serial Data!"},
    {"echo-command", "Packet Error!  Invalid Response"},
    {"echo-address", "Invalid Config Header Received!"},
    {"echo-index", Completes}, // only block transfers check the index
    {"oversize", "Serial Error! Receive Data Size Exceeds Input Buffer!"},
    {"short", Asks},
};

struct Exception {
    std::string command, fault, expect;
    std::optional<Op> op; // every operation when empty
};
const std::vector<Exception> Exceptions = {
    // The unit information has no address; 0xFFF4 leaves it unknown.
    {"unit-info", "echo-address", Completes, {}},
    {"unit-info", "status=0xFFF4", "", {}},
    // Blocks are checked by index.
    {"write", "echo-index", "Invalid Config Header Received!", {}},
    {"read", "echo-index", "Invalid Config Header Received!", {}},
    {"app-block", "echo-index", "Invalid Config Header Received!", {}},
    // No header, no blocks to read.
    {"header", "status=0xFFF4", "", {}},
    // An open or update start not taken: the first block finds no transfer.
    {"open", "status=0xFFF4", "Packet Error!  Block Sequence Error!", {}},
    {"app-start", "status=0xFFF4", "Packet Error!  Block Sequence Error!", {}},
    // Only the generic check applies.
    {"fw-download", "echo-address", Completes, {}},
    {"app-end", "echo-address", Completes, {}},
    // Flash ends at the end of the update, whatever the unit made of it.
    {"app-end", "status=0xFFF4", Completes, Op::Flash},
    // A lost reply: the unit has restarted, and its boot ROM answers the probe.
    {"fw-download", "bad-sync", Completes, {}},
    {"fw-download", "short", Completes, {}},
    // The probe: a wrong second byte ends the update; junk, "G" alone or
    // silence are asked again.
    {"probe", "silent", Asks, {}},
    {"probe", "short", Asks, {}},
    {"probe", "bad-probe=0x0D", "Invalid FW Download Response!", {}},
    {"probe", "bad-probe=0x580A", Asks, {}},
};

std::vector<Case> matrix()
{
    const std::map<Op, std::vector<std::string>> commands = {
        {Op::UnitInfo, {"unit-info"}},
        {Op::Send, {"unit-info", "open", "write"}},
        {Op::Get, {"unit-info", "header", "read"}},
        {Op::Compare, {"unit-info", "header", "read"}},
        {Op::Update, {"unit-info", "fw-download", "probe", "app-start", "app-block", "app-end"}},
        {Op::Flash, {"probe", "app-start", "app-block", "app-end"}},
    };
    const std::vector<std::string> probeFaults = {"silent", "short", "bad-probe=0x0D", "bad-probe=0x580A"};
    std::vector<Case> out;
    for (const auto& [op, cmds] : commands) {
        out.push_back({op, "", "", Completes});
        for (const std::string& cmd : cmds) {
            std::vector<std::string> kinds = probeFaults;
            if (cmd != "probe") {
                kinds.clear();
                for (const auto& [kind, expect] : ByKind)
                    kinds.push_back(kind);
            }
            for (const std::string& kind : kinds) {
                std::string expect = ByKind.contains(kind) ? ByKind.at(kind) : "";
                for (const Exception& e : Exceptions)
                    if (e.command == cmd && e.fault == kind && (!e.op || *e.op == op))
                        expect = e.expect;
                out.push_back({op, cmd, kind, expect});
            }
        }
    }
    return out;
}

std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    std::string n = std::string(opName(info.param.op)) + "_" +
                    (info.param.command.empty() ? "none" : info.param.command + "_" + info.param.fault);
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return n;
}

class FaultMatrix : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        std::random_device rd;
        dir = fs::temp_directory_path() / ("sv-matrix-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(dir);
        write(dir / StandardAppFile, sim::makeAppFile(0x0200, 0x02, 10000)); // two blocks
        write(dir / BootLoaderFile, sim::makeBootFile(3000));
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    static void write(const fs::path& p, const std::vector<std::uint8_t>& bytes)
    {
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // The unit of each operation: a standard unit on the application of the
    // file (an older one for the update, an empty one for Flash) that holds
    // the image a compare expects, or an RF base for Get.
    std::vector<std::string> unitArgs(Op op)
    {
        std::vector<std::string> a{"--model", "D/E", "--app-version", "0x0200"};
        if (op == Op::Get)
            a = {"--model", "RF", "--role", "base"};
        if (op == Op::Update)
            a[3] = "0x0104";
        if (op == Op::Flash)
            a.push_back("--boot");
        if (op == Op::Compare) {
            const auto image = sendImage();
            for (const ImageSection& s : imageSections(ImageKind::Standard)) {
                const std::size_t len = le16(image, s.offset);
                const fs::path f = dir / ("section-" + std::to_string(s.address));
                write(f, std::vector<std::uint8_t>(image.begin() + static_cast<std::ptrdiff_t>(s.offset),
                                                   image.begin() + static_cast<std::ptrdiff_t>(s.offset + len)));
                a.insert(a.end(), {"--section", std::to_string(s.address) + "=" + f.string()});
            }
        }
        return a;
    }
    static void begin(Line& l, Op op)
    {
        l.prompter.answers = {Answer::Ok};
        switch (op) {
        case Op::UnitInfo: l.engine.GetUnitInformation(); break;
        case Op::Get: l.engine.GetConfiguration(); break;
        case Op::Compare: l.engine.CompareConfiguration(sendImage(), OpSendStandard); break;
        case Op::Send:
        case Op::Update: l.engine.SendConfiguration(sendImage(), OpSendStandard); break;
        case Op::Flash:
            l.engine.setAppFileName(StandardAppFile);
            l.engine.FlashNewApp();
            break;
        }
    }
    fs::path dir;
};

TEST_P(FaultMatrix, EndsWithItsMessageOrKeepsAskingUntilAbort)
{
    const Case& c = GetParam();
    std::vector<std::string> args = unitArgs(c.op);
    if (!c.command.empty())
        args.insert(args.end(), {"--fault", c.fault + ",cmd=" + c.command});
    Line line(args, dir);
    ASSERT_FALSE(line.unit.pty().empty());
    ASSERT_EQ(line.link->state(), Link::Idle);
    begin(line, c.op);
    line.run();
    ASSERT_EQ(line.outcomes.size(), 1u);
    const Outcome& o = line.outcomes[0];
    if (c.expect == Asks) {
        ASSERT_TRUE(line.abortedAt) << "ended without being aborted: " << o.message;
        EXPECT_EQ(o, Outcome::aborted());
        // Stopped: the link idle and nothing more written.
        while (line.link->busy() && Clock::now() - *line.abortedAt < std::chrono::seconds(2))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_LT(std::max(Clock::now(), *line.endedAt) - *line.abortedAt, std::chrono::seconds(1));
        EXPECT_EQ(line.link->state(), Link::Idle);
        const int writes = line.port->writes;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(line.port->writes, writes);
        return;
    }
    EXPECT_FALSE(line.abortedAt) << "kept asking";
    if (c.expect == Completes)
        EXPECT_EQ(o, Outcome::completed()) << o.message;
    else
        EXPECT_EQ(o, Outcome::failed(c.expect));
    EXPECT_NE(line.link->state(), Link::Requested);
    EXPECT_FALSE(line.progressOpen);
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultMatrix, ::testing::ValuesIn(matrix()), caseName);

} // namespace
