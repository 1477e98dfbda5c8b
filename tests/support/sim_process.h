#pragma once
// The sv-unit-sim program run as a process of its own, its serial side on a
// pseudo-terminal: what the command-line tests talk to. SV_UNIT_SIM_PATH names
// the program.

#include <csignal>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace sv::test {

// One simulated unit for the duration of a test. It keeps serving when the
// test's stdin closes (there is nobody at it).
class SimUnit {
public:
    explicit SimUnit(std::vector<std::string> args)
    {
        args.push_back("--ignore-stdin");
        int out[2];
        if (pipe(out) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            close(out[0]);
            std::vector<char*> argv{const_cast<char*>(SV_UNIT_SIM_PATH)};
            for (auto& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(SV_UNIT_SIM_PATH, argv.data());
            _exit(127);
        }
        close(out[1]);
        // The first line is the path of the unit's serial side.
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n')
            pty_.push_back(c);
        fd_ = out[0];
    }
    ~SimUnit()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0)
            close(fd_);
    }
    SimUnit(const SimUnit&) = delete;
    SimUnit& operator=(const SimUnit&) = delete;

    // Empty when the program did not start.
    const std::string& pty() const { return pty_; }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
    std::string pty_;
};

} // namespace sv::test
