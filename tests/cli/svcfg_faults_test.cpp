// svcfg when the unit refuses with a status that has no message, and when the
// user presses Ctrl-C, against the sv-unit-sim program on a pseudo-terminal.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "sim_process.h"
#include "svcfg_run.h"

namespace fs = std::filesystem;

using sv::test::SimUnit;

namespace {

using Result = sv::test::SvcfgResult;
using sv::test::slurp;

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A work folder with a standard project and, in Download, an application of
// version 2.00 (older simulated units get an update) and a boot loader.
class SvcfgFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "svcfg-faults-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        fs::create_directories(dir / "Download");
        ASSERT_EQ(run("'" SV_UNIT_SIM_PATH "' make-app --dir Download --family se --version 0x0200 --size 3000"), 0);
        ASSERT_EQ(run("'" SV_UNIT_SIM_PATH "' make-boot --dir Download --size 3000"), 0);
        ASSERT_EQ(run("'" SVCFG_PATH "' new D/E p.prj"), 0);
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    int run(const std::string& cmd) { return std::system(("cd '" + dir.string() + "' && " + cmd + " > /dev/null").c_str()); }
    Result svcfg(const std::string& args) { return sv::test::runSvcfgIn(dir, args); }

    // Starts svcfg, presses Ctrl-C once `progress` shows on its stdout, and
    // waits for it to end.
    Result interruptAt(const std::vector<std::string>& args, const std::string& progress)
    {
        const pid_t pid = fork();
        if (pid == 0) {
            if (chdir(dir.c_str()) != 0)
                _exit(127);
            const int out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int in = open("/dev/null", O_RDONLY);
            dup2(out, 1);
            dup2(err, 2);
            dup2(in, 0);
            std::vector<char*> argv{const_cast<char*>(SVCFG_PATH)};
            for (const auto& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(SVCFG_PATH, argv.data());
            _exit(127);
        }
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (slurp(dir / "out.txt").find(progress) == std::string::npos &&
               std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        kill(pid, SIGINT);
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > giveUp) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(dir / "out.txt"), slurp(dir / "err.txt")};
    }
    fs::path dir;
};

} // namespace

TEST_F(SvcfgFaults, AStatusWithoutAMessageIsNamedOnStderr)
{
    struct Case {
        const char* command;
        const char* fault;
        const char* lastLine; // of stderr
    } cases[] = {
        {"info", "status=0x0001,cmd=unit-info", "Unit reported status 0x0001.\n"},
        {"send p.prj", "status=0x0001,cmd=open", "Unit reported status 0x0001.\n"},
        // The unit kept back what the next step needs.
        {"info", "status=0xFFF4,cmd=unit-info", "Unit reported status 0xFFF4.\n"},
        {"compare p.prj", "status=0xFFF4,cmd=header", "Unit reported status 0xFFF4.\n"},
        // A status with a message of its own is shown as it is.
        {"send p.prj", "status=0xFFF6,cmd=write", "\nPacket Error!  Block Sequence Error!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.fault);
        SimUnit unit({"--model", "D/E", "--app-version", "0x0200", "--fault", c.fault});
        ASSERT_FALSE(unit.pty().empty());
        const Result r = svcfg(std::string(c.command) + " --yes --port " + unit.pty());
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(endsWith(r.err, c.lastLine)) << r.err;
        EXPECT_EQ(r.err.find("Unit reported status"), r.err.rfind("Unit reported status")) << r.err;
    }
}

TEST_F(SvcfgFaults, CtrlCAbortsTheOperationAndExits130)
{
    struct Case {
        const char* name;
        std::vector<std::string> unit;
        std::vector<std::string> args; // before --yes --port
        const char* progress;           // Ctrl-C once this shows
    } cases[] = {
        // A request outstanding: a unit that never answers.
        {"asking", {"--fault", "silent"}, {"info"}, "Reading Project Information..."},
        // Between two probes: the boot ROM answers junk, the next probe waits.
        {"between probes", {"--app-version", "0x0104", "--fault", "bad-probe=0x580A"}, {"send", "p.prj"},
         "Start Update"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> unitArgs{"--model", "D/E"};
        unitArgs.insert(unitArgs.end(), c.unit.begin(), c.unit.end());
        SimUnit unit(unitArgs);
        ASSERT_FALSE(unit.pty().empty());
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--yes", "--port", unit.pty()});
        const Result r = interruptAt(args, c.progress);
        EXPECT_EQ(r.code, 130) << r.out << r.err;
        EXPECT_TRUE(endsWith(r.err, "\nAborted.\n")) << r.err;
    }
}
