// Efficiency of a send at 115200 baud: the line time the image needs
// (bytes x 10 bits / 115200) divided by the time the whole send took, against
// sv-unit-sim pacing its output like a real UART. Runs svcfg as a user would.
//
//   build/bench/send_efficiency [entries]     (default 960: the full 62862-byte image)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "model/project_file.h"

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    const int entries = argc > 1 ? std::atoi(argv[1]) : 960;
    char tmpl[] = "/tmp/sv-send-bench-XXXXXX";
    if (!mkdtemp(tmpl))
        return 1;
    const fs::path dir = tmpl;
    fs::create_directories(dir / "Download");

    // A project whose image is as large as the entries make it.
    sv::StandardProject p;
    p.config.ResetPort(0, sv::ProtocolIndex::ModbusMaster);
    p.config.ResetPort(1, sv::ProtocolIndex::ModbusTcpServer);
    sv::putLe16(p.config.dataMap, sv::DataMapOff::EntryCount, static_cast<std::uint16_t>(entries));
    struct Quiet : sv::Prompter {
        void message(std::string_view t, std::string_view, sv::Icon) override { std::fprintf(stderr, "%.*s\n", int(t.size()), t.data()); }
        sv::Answer ask(std::string_view, std::string_view, sv::Buttons, sv::Icon) override { return sv::Answer::No; }
    } quiet;
    if (sv::SaveStandardProject(dir / "p.prj", p, quiet) != 0)
        return 1;
    const std::size_t imageBytes = p.config.imageLength();

    const std::string sim = SV_UNIT_SIM_PATH;
    if (std::system(("'" + sim + "' make-app --dir '" + (dir / "Download").string() +
                     "' --family se --version 0x0104 --size 4096 >/dev/null")
                        .c_str()) != 0)
        return 1;

    int out[2];
    if (pipe(out) != 0)
        return 1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        execl(sim.c_str(), sim.c_str(), "--model", "D/E", "--pace", "--ignore-stdin", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string pty;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n')
        pty.push_back(c);

    const std::string cmd = "'" SVCFG_PATH "' send '" + (dir / "p.prj").string() + "' --yes --port " + pty +
                            " --download-dir '" + (dir / "Download").string() + "' > /dev/null";
    const auto t0 = std::chrono::steady_clock::now();
    const int rc = std::system(cmd.c_str());
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    fs::remove_all(dir);
    if (rc != 0) {
        std::fprintf(stderr, "send failed\n");
        return 1;
    }
    const double lineTime = static_cast<double>(imageBytes) * 10.0 / 115200.0;
    std::printf("image %zu bytes, line time %.3f s, send took %.3f s, efficiency %.1f %%\n", imageBytes, lineTime,
                elapsed, 100.0 * lineTime / elapsed);
    return 0;
}
