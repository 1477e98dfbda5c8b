// Efficiency of transfers at 115200 baud against sv-unit-sim pacing its line
// exactly (10 bits a byte, both ways): the line time of every byte that went
// over the line, as the simulated unit counted them, divided by the time the
// whole svcfg command took. Runs svcfg as a user would.
//
//   build/bench/send_efficiency [standard] [rf-base] [firmware]   (default: all three)
//
//   standard  a send of the largest standard image (960 map entries, 62862 bytes)
//   rf-base   a send of an RF base image of 112042 bytes (64 units, full data map)
//   firmware  a send to a unit with older firmware: boot loader, a 1 MiB application
//             (128 blocks), then a small standard configuration
//
// "span" is the same line time over the time from the first byte to the last,
// without the start and the end of svcfg. SV_UNIT_SIM and SVCFG in the
// environment name other programs to measure (earlier builds, for a comparison).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "model/open_project.h"
#include "model/project_file.h"
#include "model/project_io.h"
#include "rf/rf_editing.h"
#include "rf/rf_project.h"

namespace fs = std::filesystem;

namespace {

constexpr double Baud = 115200.0;

struct Quiet : sv::Prompter {
    void message(std::string_view t, std::string_view, sv::Icon) override
    {
        std::fprintf(stderr, "%.*s\n", int(t.size()), t.data());
    }
    sv::Answer ask(std::string_view, std::string_view, sv::Buttons, sv::Icon) override { return sv::Answer::No; }
};

std::string quote(const fs::path& p) { return "'" + p.string() + "'"; }

std::string program(const char* variable, const char* built)
{
    const char* v = std::getenv(variable);
    return v && *v ? v : built;
}
const std::string simPath = program("SV_UNIT_SIM", SV_UNIT_SIM_PATH);
const std::string svcfgPath = program("SVCFG", SVCFG_PATH);

bool sim(const std::string& args) { return std::system((quote(simPath) + " " + args + " > /dev/null").c_str()) == 0; }

// The bytes of the sections the send writes: each section's own length word.
std::size_t sectionBytes(sv::CBytes image, std::span<const sv::ImageSection> sections)
{
    std::size_t n = 0;
    for (const auto& s : sections)
        n += sv::le16(image, s.offset);
    return n;
}

// The largest standard image: a Modbus Master with 4 devices of 60 modules of
// 4 items, derived by the editor into 960 entries when it opens the file.
std::size_t writeStandard(const fs::path& file)
{
    sv::StandardProject p;
    p.config.ResetPort(0, sv::ProtocolIndex::ModbusMaster);
    p.config.ResetPort(1, sv::ProtocolIndex::ModbusTcpServer);
    for (std::size_t d = 0; d < 4; ++d) {
        sv::MapDevice dev;
        dev.setName("Device");
        dev.setProtocol(sv::ProductCode::ModbusRtu);
        dev.setSlaveId(static_cast<std::uint8_t>(d + 1));
        for (std::size_t m = 0; m < 60; ++m) {
            sv::MapModule mod;
            mod.setItemCount(4);
            for (std::size_t i = 0; i < 4; ++i) {
                sv::MapItem it = mod.item(i);
                it.setType(i % 2 == 1, sv::ItemUnit::Words);
                it.setRegisterType(4);
                it.setFirst(static_cast<std::uint16_t>(1 + 4 * m + i));
                it.setCount(1);
            }
            dev.modules.push_back(mod);
        }
        p.config.deviceList.devices.push_back(dev);
    }
    Quiet quiet;
    if (sv::SaveStandardProject(file, p, quiet) != 0)
        return 0;
    // Opened as svcfg opens it, to know the image it sends.
    const auto bytes = sv::readProjectFile(file);
    if (!bytes)
        return 0;
    const auto header = sv::ReadProjectHeader(*bytes);
    if (!header)
        return 0;
    auto opened = sv::OpenStandardProject(*bytes, *header, quiet);
    if (!opened)
        return 0;
    opened->config.BuildImage();
    return sectionBytes(opened->config.image, sv::StandardSections);
}

// An RF network of 64 units whose data map is full.
std::size_t writeRfBase(const fs::path& file)
{
    sv::RfNetwork net;
    net.unitCount = sv::MaxRfUnits;
    for (std::size_t i = 0; i < sv::MaxRfUnits; ++i) {
        sv::RfUnit& u = net.units[i];
        sv::putLe16(u.header, sv::UnitHeaderOff::RadioKind, sv::ProductCode::Wit2410);
        u.setRadio(sv::RadioOff::Address, static_cast<std::uint8_t>(i + 1));
        sv::putLe16(u.station, sv::PortBlockOff::Protocol, sv::ProductCode::ModbusRtu);
    }
    if (sv::RfSections.size() != 4)
        return 0;
    sv::putLe16(net.dataMap, sv::DataMapOff::EntryCount, sv::MaxTransferEntries);
    Quiet quiet;
    if (sv::SaveRfProject(file, net, quiet) != 0)
        return 0;
    const auto bytes = sv::readProjectFile(file);
    if (!bytes)
        return 0;
    const auto header = sv::ReadProjectHeader(*bytes);
    if (!header)
        return 0;
    auto loaded = sv::LoadRfProject(*bytes, *header);
    if (!loaded)
        return 0;
    sv::RfEditor editor;
    editor.takeOpened(std::move(loaded->network));
    const auto send = editor.prepareSend(0);
    return send ? sectionBytes(send->image, sv::RfSections) : 0;
}

struct Case {
    const char* name;
    std::vector<std::string> simArgs;
    // Prepares the folder; returns the bytes the case is about (0: failed).
    std::function<std::size_t(const fs::path& dir)> prepare;
    const char* what;
};

struct LineReport {
    unsigned long long taken = 0, sent = 0;
    double span = 0;
};

LineReport readReport(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    LineReport r;
    while (std::getline(in, line)) {
        const auto at = line.find("line: ");
        if (at != std::string::npos)
            std::sscanf(line.c_str() + at, "line: taken %llu sent %llu span %lf", &r.taken, &r.sent, &r.span);
    }
    return r;
}

int run(const Case& c)
{
    char tmpl[] = "/tmp/sv-send-bench-XXXXXX";
    if (!mkdtemp(tmpl))
        return 1;
    const fs::path dir = tmpl;
    fs::create_directories(dir / "Download");
    const std::size_t payload = c.prepare(dir);
    if (payload == 0) {
        std::fprintf(stderr, "%s: could not prepare the project\n", c.name);
        fs::remove_all(dir);
        return 1;
    }

    int out[2];
    if (pipe(out) != 0)
        return 1;
    const fs::path simErr = dir / "sim.err";
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        const int err = open(simErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err, 2);
        std::vector<std::string> args = c.simArgs;
        for (const char* a : {"--pace", "--ignore-stdin", "--line-report"})
            args.push_back(a);
        std::vector<char*> argv{const_cast<char*>(simPath.c_str())};
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(simPath.c_str(), argv.data());
        _exit(127);
    }
    close(out[1]);
    std::string pty;
    char ch;
    while (read(out[0], &ch, 1) == 1 && ch != '\n')
        pty.push_back(ch);

    const std::string cmd = "cd " + quote(dir) + " && " + quote(svcfgPath) + " send p.prj --yes --port " + pty +
                            " --download-dir Download > out.txt 2> err.txt";
    const auto t0 = std::chrono::steady_clock::now();
    const int rc = std::system(cmd.c_str());
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    close(out[0]);
    const LineReport line = readReport(simErr);
    if (rc != 0) {
        std::ifstream err(dir / "err.txt");
        std::stringstream s;
        s << err.rdbuf();
        std::fprintf(stderr, "%s: send failed\n%s", c.name, s.str().c_str());
        fs::remove_all(dir);
        return 1;
    }
    fs::remove_all(dir);
    const unsigned long long bytes = line.taken + line.sent;
    const double lineTime = static_cast<double>(bytes) * 10.0 / Baud;
    std::printf("%-8s %s: %zu bytes\n"
                "         line %llu bytes (%llu to the unit, %llu back) = %.3f s; svcfg took %.3f s; "
                "efficiency %.1f %% (span %.3f s: %.1f %%)\n",
                c.name, c.what, payload, bytes, line.taken, line.sent, lineTime, elapsed, 100.0 * lineTime / elapsed,
                line.span, line.span > 0 ? 100.0 * lineTime / line.span : 0.0);
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<Case> cases{
        {"standard",
         {"--model", "D/E"},
         [](const fs::path& dir) {
             const std::size_t n = writeStandard(dir / "p.prj");
             return n != 0 && sim("make-app --dir " + quote(dir / "Download") + " --family se --version 0x0104 --size 4096")
                        ? n
                        : 0;
         },
         "standard image"},
        {"rf-base",
         {"--model", "RF", "--role", "base"},
         [](const fs::path& dir) {
             const std::size_t n = writeRfBase(dir / "p.prj");
             return n != 0 && sim("make-app --dir " + quote(dir / "Download") + " --family rf --version 0x0104 --size 4096")
                        ? n
                        : 0;
         },
         "RF base image"},
        {"firmware",
         {"--model", "D/E", "--app-version", "0x0104"},
         [](const fs::path& dir) -> std::size_t {
             constexpr std::size_t AppBytes = 1u << 20;
             sv::StandardProject p;
             Quiet quiet;
             if (sv::SaveStandardProject(dir / "p.prj", p, quiet) != 0)
                 return 0;
             const std::string d = quote(dir / "Download");
             if (!sim("make-app --dir " + d + " --family se --version 0x0200 --size " + std::to_string(AppBytes)) ||
                 !sim("make-boot --dir " + d))
                 return 0;
             return AppBytes;
         },
         "firmware update, application image"},
    };
    int failures = 0;
    for (const Case& c : cases) {
        bool wanted = argc < 2;
        for (int i = 1; i < argc; ++i)
            wanted = wanted || c.name == std::string(argv[i]);
        if (wanted)
            failures += run(c);
    }
    return failures == 0 ? 0 : 1;
}
