// sv-unit-sim as the editor meets it: started as a program, its terminal path
// read from its first line, requests written to that terminal. Every wait is a
// poll with a time-out.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "app_file.h"
#include "boot_file.h"
#include "fake_prompter.h"
#include "link/frames.h"
#include "link/unit_checks.h"
#include "section_store.h"
#include "unit.h"

// environ is handed to posix_spawn so the simulator runs with this process's environment, TMPDIR
// included, which the store-directory tests rely on.
extern char** environ;

using namespace sv;
using namespace sv::sim;
using sv::test::FakePrompter;

namespace {

using Bytes8 = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;
// Each poll-based wait gives up after ten seconds, so a hung simulator fails its test instead of
// stalling the whole run.
constexpr int WaitMs = 10000;

// Returns the milliseconds left before the deadline, clamped at zero so poll always gets a
// non-negative time-out; once the deadline has passed, poll returns at once and the caller's loop
// ends.
int msLeft(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

// Reads from `fd` until `done(bytes)` or the deadline; returns what arrived.
template <typename Done>
Bytes8 readUntil(int fd, Done done, int timeoutMs = WaitMs)
{
    Bytes8 got;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // The predicate is tested before any read, so one that already holds on no bytes returns at
    // once. The loop also stops on time-out (poll returns 0), a poll error, end of file or a read
    // error, and the caller gets whatever partial bytes arrived and must judge them itself.
    while (!done(got)) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, msLeft(deadline)) <= 0)
            break;
        std::uint8_t buf[4096];
        // A read may deliver more than the predicate needed; those extra bytes stay in the result
        // rather than being held for the next call.
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        got.insert(got.end(), buf, buf + n);
    }
    return got;
}

// Runs the simulator binary with its stdin and stdout on pipes and takes the terminal path from
// its first line of output. Destruction closes stdin and then waits, so every test ends its
// program even when an assertion returns early.
class SimProcess {
public:
    explicit SimProcess(std::vector<std::string> args)
    {
        // argv[0] is the simulator binary, whose path comes from the SV_UNIT_SIM_PATH build
        // definition.
        args.insert(args.begin(), SV_UNIT_SIM_PATH);
        int in[2], out[2];
        // If a pipe cannot be made, the object keeps pid -1 and an empty path, and wait() returns
        // -1.
        if (::pipe(in) != 0 || ::pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's fd 0 becomes the pipe's read end and fd 1 the write end. The child also
        // closes the parent's ends: if it kept in[1] open, it would never see end of file on its
        // stdin when closeStdin() is called.
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // When spawning fails, pid stays -1. The parent still closes out[1] below, so the
        // first-line read meets end of file at once and path() is empty.
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        stdin_ = in[1];
        stdout_ = out[0];
        // Waits up to WaitMs for the first newline; whatever follows it in the same read is
        // dropped. If no newline comes, path_ holds everything read, which is empty when the
        // program exits at once, as with a bad argument.
        Bytes8 line = readUntil(stdout_, [](const Bytes8& b) { return std::find(b.begin(), b.end(), '\n') != b.end(); });
        auto nl = std::find(line.begin(), line.end(), '\n');
        path_.assign(line.begin(), nl);
    }

    // stdin is closed before waiting because the first test shows that end of stdin makes the
    // program exit. Otherwise wait() would run into its time-out and kill.
    ~SimProcess()
    {
        if (stdin_ >= 0)
            ::close(stdin_);
        wait();
        if (stdout_ >= 0)
            ::close(stdout_);
    }

    const std::string& path() const { return path_; }
    pid_t pid() const { return pid_; }
    // Setting -1 keeps the destructor from closing the descriptor a second time.
    void closeStdin()
    {
        ::close(stdin_);
        stdin_ = -1;
    }

    // Waits for the program to end (its stdout closes) and returns its exit status, -1 on time-out.
    int wait()
    {
        // pid_ is set to -1 after each reap, so the destructor's call after an explicit wait()
        // returns here without a second waitpid.
        if (pid_ <= 0)
            return -1;
        // The end of its stdout is the sign that it is ending.
        bool ended = false;
        auto deadline = Clock::now() + std::chrono::milliseconds(WaitMs);
        // Drains and discards everything the program still writes to stdout; only end of file or
        // error counts as its end.
        while (!ended) {
            pollfd p{stdout_, POLLIN, 0};
            if (::poll(&p, 1, msLeft(deadline)) <= 0)
                break;
            std::uint8_t buf[256];
            ended = ::read(stdout_, buf, sizeof buf) <= 0;
        }
        if (!ended)
            ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        // Only a normal exit yields its code; death by a signal gives -1, so the SIGTERM test's
        // expected 0 means the program catches SIGTERM and exits by itself.
        return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int stdin_ = -1;
    int stdout_ = -1;
    std::string path_;
};

// The serial side, opened as the editor would: raw, no controlling terminal.
class Terminal {
public:
    // O_NOCTTY keeps the pseudo-terminal from becoming the test process's controlling terminal.
    // cfmakeraw turns off echo, line editing and byte translation, so frame bytes such as newline
    // or carriage return pass unchanged. If tcgetattr fails, the terminal keeps its settings.
    explicit Terminal(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY))
    {
        termios t{};
        if (fd_ >= 0 && ::tcgetattr(fd_, &t) == 0) {
            ::cfmakeraw(&t);
            ::tcsetattr(fd_, TCSANOW, &t);
        }
    }
    ~Terminal()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool open() const { return fd_ >= 0; }

    // Writes one request frame and reads until a whole reply is in. frameSize is consulted only
    // once 20 bytes, the length of a reply without payload in these tests, have arrived. A failed
    // write gives an empty result; a time-out gives the partial bytes.
    Bytes8 exchange(const FrameFields& f, CBytes payload = {}, int timeoutMs = WaitMs)
    {
        if (!write(BuildFrame(f, payload)))
            return {};
        return readUntil(
            fd_, [](const Bytes8& b) { return b.size() >= 20 && b.size() >= frameSize(b); }, timeoutMs);
    }
    bool write(CBytes bytes)
    {
        std::size_t at = 0;
        // A terminal write may take fewer bytes than offered, so the loop resumes at the first
        // unwritten byte. An error or a zero-byte write ends it with false.
        while (at < bytes.size()) {
            ssize_t n = ::write(fd_, bytes.data() + at, bytes.size() - at);
            if (n <= 0)
                return false;
            at += static_cast<std::size_t>(n);
        }
        return true;
    }
    Bytes8 read(std::size_t size, int timeoutMs = WaitMs)
    {
        // May return more than size bytes when more arrived in the same read.
        return readUntil(fd_, [size](const Bytes8& b) { return b.size() >= size; }, timeoutMs);
    }

private:
    int fd_;
};

// Makes an empty directory under TMPDIR, or /tmp when that is unset. The process id in the name
// keeps concurrent runs apart, and removing it first keeps files from an earlier run out of the
// test.
std::filesystem::path freshDir(const std::string& name)
{
    const char* tmp = std::getenv("TMPDIR");
    auto dir = std::filesystem::path(tmp ? tmp : "/tmp") / (name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

TEST(SvUnitSim, AnswersUnitInformationOnItsTerminalAndEndsWithStdin)
{
    SimProcess sim({"--model", "RF", "--role", "base", "--app-version", "0x0210", "--hw-name", "Test RF"});
    // rfind at position 0 checks that the first line starts with /dev/, i.e. names a terminal
    // device; the message shows what came out instead.
    ASSERT_EQ(sim.path().rfind("/dev/", 0), 0u) << "first line: " << sim.path();
    Terminal t(sim.path());
    ASSERT_TRUE(t.open());

    // The field order used throughout is command, status, address, block size, block index and
    // block count.
    Bytes8 reply = t.exchange({CmdGetUnitInfo, 0, 0, 0, 0, 0});
    FakePrompter p;
    UnitInfo info;
    ASSERT_EQ(CheckUnitReply(reply, false, info, p), ReplyCheck::Accepted) << p.last();
    // The expectations show that "--model RF" with "--role base" maps to product code 0x0101 and
    // that the command-line versions and name reach the reply.
    EXPECT_EQ(info.productCode(), 0x0101);
    EXPECT_TRUE(info.isBaseUnit());
    EXPECT_EQ(info.appVersion(), 0x0210);
    EXPECT_EQ(info.hardwareName(), "Test RF");

    // The default sections of a base are there to be read.
    reply = t.exchange({CmdGetSectionHeader, 0, 0xB001, 4096, 0, 0});
    ASSERT_EQ(CheckReply(reply, CmdGetSectionHeader, p), ReplyCheck::Accepted);
    EXPECT_EQ(frameFields(reply).blockCount, 1);

    sim.closeStdin();
    EXPECT_EQ(sim.wait(), 0);
}

TEST(SvUnitSim, KeepsWrittenSectionsInItsStoreDirectoryAcrossRuns)
{
    auto dir = freshDir("sv-sim-store");
    std::uint16_t address = 0x9011;
    Bytes8 data(512);
    // The payload pattern i ^ 0x5A, then finalizeBlock adds the block framing for this address;
    // without it the unit refuses the write with StatusInvalidConfiguration.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i ^ 0x5A);
    finalizeBlock(data, address);
    {
        SimProcess sim({"--model", "D/E", "--store-dir", dir.string()});
        Terminal t(sim.path());
        ASSERT_TRUE(t.open());
        FakePrompter p;
        // One block of up to 8192 bytes is announced, so the single write below completes the
        // section.
        ASSERT_EQ(CheckReply(t.exchange({CmdOpenSection, 0, address, 8192, 0, 1}), CmdOpenSection, p),
                  ReplyCheck::Accepted);
        ASSERT_EQ(CheckReply(t.exchange({CmdWriteBlock, 0, address, 8192, 0, 1}, data), CmdWriteBlock, p),
                  ReplyCheck::Accepted);
        // The file is already in place once the write is accepted. Its name is the address in
        // upper-case hex, and readFile caps the read at 0x10000 bytes.
        EXPECT_EQ(readFile((dir / "section-9011.bin").string(), 0x10000), data);
        ::kill(sim.pid(), SIGTERM);
        EXPECT_EQ(sim.wait(), 0);
    }
    // The second run only reads, so the section can only come from the files the first run left in
    // the store directory.
    SimProcess again({"--model", "D/E", "--store-dir", dir.string()});
    Terminal t(again.path());
    ASSERT_TRUE(t.open());
    Bytes8 reply = t.exchange({CmdReadBlock, 0, address, 8192, 0, 1});
    FakePrompter p;
    ASSERT_EQ(CheckReply(reply, CmdReadBlock, p), ReplyCheck::Accepted);
    EXPECT_EQ(Bytes8(framePayload(reply).begin(), framePayload(reply).end()), data);
    std::filesystem::remove_all(dir);
}

TEST(SvUnitSim, PacedRepliesTakeAtLeastTheirLineTime)
{
    SimProcess sim({"--model", "RF", "--role", "base", "--pace"});
    Terminal t(sim.path());
    ASSERT_TRUE(t.open());
    auto start = Clock::now();
    // The section comes from the base's defaults, not from a store directory.
    Bytes8 reply = t.exchange({CmdReadBlock, 0, 0xB001, 8192, 0, 1}); // 398 bytes + 20
    auto elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    ASSERT_EQ(reply.size(), 418u);
    // Line time is bytes × 10 bits / 115200 baud, the rate the formula assumes when --baud is not
    // given: 418 × 10 / 115200 ≈ 0.0363 s. The 0.9 factor allows for timer jitter.
    EXPECT_GE(elapsed, 418 * 10 / 115200.0 * 0.9);
}

// Paced, every byte takes its 10 bits at the baud rate, both ways: a request
// reaches the unit only after its last byte, and neither direction runs
// measurably slower than the line.
TEST(SvUnitSim, PacedLineTakesTheLineTimeOfEveryByteBothWays)
{
    constexpr double Baud = 57600;
    const auto dir = freshDir("sv-sim-pace");
    const std::string map = (dir / "map.bin").string();
    // 8192 bytes of 0x5A have no block framing, which is why --no-section-check is passed below.
    ASSERT_TRUE(writeFile(map, Bytes8(8192, 0x5A)));
    SimProcess sim({"--model", "RF", "--role", "base", "--pace", "--baud", "57600", "--no-section-check", "--section",
                    "0xB001=" + map});
    Terminal t(sim.path());
    ASSERT_TRUE(t.open());
    // The open must be acknowledged with a bare 20-byte reply before the timed cases start.
    ASSERT_EQ(t.exchange({CmdOpenSection, 0, 0xB001, 8192, 0, 1}).size(), 20u);
    struct Case {
        const char* what;
        FrameFields request;
        std::size_t payload, reply;
    };
    // Both cases move the same bytes. Reading gives a 20-byte request and an 8212-byte reply (8192
    // of payload plus 20); writing gives 8212 bytes of request and a 20-byte reply. Either way the
    // line time is 8232 × 10 / 57600 ≈ 1.43 s.
    for (const Case& c : {Case{"a long reply", {CmdReadBlock, 0, 0xB001, 8192, 0, 1}, 0, 8212},
                          Case{"a long request", {CmdWriteBlock, 0, 0xB001, 8192, 0, 1}, 8192, 20}}) {
        SCOPED_TRACE(c.what);
        const auto start = Clock::now();
        const Bytes8 reply = t.exchange(c.request, Bytes8(c.payload, 0x33));
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        ASSERT_EQ(reply.size(), c.reply);
        const double line = static_cast<double>(20 + c.payload + c.reply) * 10 / Baud;
        // The lower bound holds for the write only if the unit waits for the request's last byte
        // before answering. The upper bound of 1.04 allows at most four percent overhead across
        // both directions.
        EXPECT_GE(elapsed / line, 0.999) << elapsed << " s for " << line << " s of line";
        EXPECT_LE(elapsed / line, 1.04) << elapsed << " s for " << line << " s of line";
    }
    std::filesystem::remove_all(dir);
}

TEST(SvUnitSim, FaultsFromTheCommandLine)
{
    // The first fault gives unit-info requests a status once (count=1); the second damages the
    // echoed command of header replies.
    SimProcess sim({"--model", "D/P", "--fault", "status=0xFFF3,cmd=unit-info,count=1", "--fault", "echo-command,cmd=header"});
    Terminal t(sim.path());
    ASSERT_TRUE(t.open());
    FakePrompter p;
    CheckReply(t.exchange({CmdGetUnitInfo, 0, 0, 0, 0, 0}), CmdGetUnitInfo, p);
    CheckReply(t.exchange({CmdGetSectionHeader, 0, 0x8011, 4096, 0, 0}), CmdGetSectionHeader, p);
    // The third request is accepted because count=1 has used up the status fault.
    EXPECT_EQ(CheckReply(t.exchange({CmdGetUnitInfo, 0, 0, 0, 0, 0}), CmdGetUnitInfo, p), ReplyCheck::Accepted);
    // Exactly two messages show that the accepted request added none.
    ASSERT_EQ(p.shown.size(), 2u);
    EXPECT_EQ(p.shown[0].text, "Packet Error!  Invalid Configuration!");
    EXPECT_EQ(p.shown[1].text, "Packet Error!  Invalid Response");

    // "loud" is no fault kind, so the program prints no terminal path and exits with status 2.
    SimProcess bad({"--fault", "loud"});
    EXPECT_TRUE(bad.path().empty());
    EXPECT_EQ(bad.wait(), 2);
}

TEST(SvUnitSim, MakeAppWritesTheApplicationFileLayout)
{
    auto dir = freshDir("sv-sim-app");
    // make-app builds a file and exits without serving a terminal, so wait() gives its exit code.
    SimProcess make({"make-app", "--dir", dir.string(), "--family", "se", "--version", "0x0203", "--size", "8192"});
    EXPECT_EQ(make.wait(), 0);
    auto file = readFile((dir / "sv_se.dnl").string(), 1 << 20);
    ASSERT_TRUE(file);
    // The layout is a 2-byte little-endian version, a 24-byte descriptor and then the image of
    // --size bytes: 26 + 8192 = 8218.
    ASSERT_EQ(file->size(), 26u + 8192u);
    EXPECT_EQ(le16(*file, 0), 0x0203);
    auto d = decodeDescriptor(CBytes(*file).subspan(2, 24));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->version, 0x0203);
    // The expectation shows "--family se" is written as family 0x02, and the descriptor's CRC
    // covers only the image behind byte 26.
    EXPECT_EQ(d->family, 0x02);
    EXPECT_EQ(d->imageSize, 8192u);
    EXPECT_EQ(d->imageCrc, crc32(CBytes(*file).subspan(26)));
    std::filesystem::remove_all(dir);
}

TEST(SvUnitSim, MakeBootWritesTheBootLoaderFileLayout)
{
    auto dir = freshDir("sv-sim-boot");
    SimProcess make({"make-boot", "--dir", dir.string(), "--size", "40000"});
    EXPECT_EQ(make.wait(), 0);
    auto file = readFile((dir / "Sv_boot.sdb").string(), 1 << 20);
    ASSERT_TRUE(file);
    // --size counts the whole file, header included, so the body is 40000 − BootHeaderSize bytes.
    ASSERT_EQ(file->size(), 40000u);
    auto h = decodeBootHeader(CBytes(*file).first(BootHeaderSize));
    ASSERT_TRUE(h);
    EXPECT_EQ(h->bodySize, 40000u - BootHeaderSize);
    EXPECT_EQ(h->bodyCrc, crc32(CBytes(*file).subspan(BootHeaderSize)));

    // The file is removed first so the existence check below proves the failed run wrote nothing,
    // not that an old file is absent.
    std::filesystem::remove(dir / "Sv_boot.sdb");
    SimProcess tooSmall({"make-boot", "--dir", dir.string(), "--size", "12"}); // a header without a body
    EXPECT_NE(tooSmall.wait(), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "Sv_boot.sdb"));
    std::filesystem::remove_all(dir);
}

TEST(SvUnitSim, EmptyUnitTakesTheProbeRawChunksAndUpdateFramesOnItsTerminal)
{
    // --boot starts the unit in its boot ROM with no application to answer frames.
    SimProcess sim({"--model", "D/E", "--boot", "--app-version", "0x0100"});
    Terminal t(sim.path());
    ASSERT_TRUE(t.open());
    // A short 300 ms time-out is enough to show that no reply comes, without waiting the full
    // WaitMs.
    EXPECT_TRUE(t.exchange({CmdGetUnitInfo, 0, 0, 0, 0, 0}, {}, 300).empty()); // an empty unit says nothing

    const Bytes8 probe = {'!', 'D', 'L', '\n'};
    ASSERT_TRUE(t.write(probe));
    EXPECT_EQ(t.read(2), (Bytes8{'G', '\n'}));
    // Two chunks back to back, as the editor writes them, and no reply to them.
    const Bytes8 loader = makeBootFile(BootChunkSize + 5000);
    ASSERT_TRUE(t.write(CBytes(loader).first(BootChunkSize)));
    ASSERT_TRUE(t.write(CBytes(loader).subspan(BootChunkSize)));

    // A 9000-byte image needs two blocks: 8192 bytes, then the remaining 808.
    const Bytes8 app = makeAppFile(0x0201, 0x02, 9000);
    FakePrompter p;
    // Bytes 2 to 25 of the application file are its descriptor; the image starts at byte 26.
    ASSERT_EQ(CheckReply(t.exchange({CmdStartAppUpdate, 0, 0, 8192, 0, 2}, CBytes(app).subspan(2, 24)),
                         CmdStartAppUpdate, p),
              ReplyCheck::Accepted)
        << p.last();
    EXPECT_EQ(CheckReply(t.exchange({CmdAppBlock, 0, 0, 8192, 0, 2}, CBytes(app).subspan(26, 8192)), CmdAppBlock, p),
              ReplyCheck::Accepted);
    EXPECT_EQ(CheckReply(t.exchange({CmdAppBlock, 0, 0, 8192, 1, 2}, CBytes(app).subspan(26 + 8192)), CmdAppBlock, p),
              ReplyCheck::Accepted);
    EXPECT_EQ(CheckReply(t.exchange({CmdEndAppUpdate, 0, 0, 0, 0, 0}), CmdEndAppUpdate, p), ReplyCheck::Accepted);
    UnitInfo info;
    ASSERT_EQ(CheckUnitReply(t.exchange({CmdGetUnitInfo, 0, 0, 0, 0, 0}), false, info, p), ReplyCheck::Accepted);
    // The unit is back in its application, reporting the version of the image it was sent.
    EXPECT_EQ(info.appVersion(), 0x0201);
    EXPECT_TRUE(p.shown.empty()) << p.last();
}


// --link serves the unit at a fixed path: a unit started again takes over the
// path one killed left behind, and a unit that ends takes its path with it.
TEST(SvUnitSim, LinkServesAtAFixedPathAcrossRestarts)
{
    namespace fs = std::filesystem;
    // A symlink path under the system temporary directory, named with the process id; any leftover
    // from an earlier run is removed first.
    const fs::path line = fs::temp_directory_path() / ("sv-sim-line-" + std::to_string(::getpid()));
    fs::remove(line);
    {
        SimProcess killed({"--model", "D/E", "--link", line.string()});
        // With --link, the printed terminal path is also reached through this symlink.
        ASSERT_EQ(fs::read_symlink(line), fs::path(killed.path()));
        ::kill(killed.pid(), SIGKILL);
        killed.wait();
    }
    ASSERT_TRUE(fs::is_symlink(line)); // left behind, pointing nowhere
    SimProcess again({"--model", "D/E", "--link", line.string()});
    ASSERT_EQ(fs::read_symlink(line), fs::path(again.path()));
    // Opening through the symlink reaches the new unit's terminal.
    Terminal t(line.string());
    ASSERT_TRUE(t.open());
    FakePrompter p;
    UnitInfo info;
    EXPECT_EQ(CheckUnitReply(t.exchange({CmdGetUnitInfo, 0, 0, 0, 0, 0}), false, info, p), ReplyCheck::Accepted);
    // A normal end, by closing stdin, must exit with 0 and remove the link.
    again.closeStdin();
    EXPECT_EQ(again.wait(), 0);
    EXPECT_FALSE(fs::is_symlink(line));
}

} // namespace
