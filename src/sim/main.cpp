// sv-unit-sim: a simulated gateway unit on a pseudo-terminal. The first line
// on stdout is the path of the terminal's serial side; it serves until stdin
// closes, SIGTERM or SIGINT. "sv-unit-sim make-app" writes application files,
// "sv-unit-sim make-boot" a boot loader file (layout in boot_file.h).

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include "app_file.h"
#include "boot_file.h"
#include "model/protocols.h"
#include "pty_server.h"
#include "section_store.h"
#include "unit.h"

namespace {

using namespace sv;
using namespace sv::sim;

// Self-pipe for stopping: onSignal writes a byte to the write end and serve() polls the read end,
// so a signal ends serving through ordinary descriptor I/O. Both ends stay -1 until main creates
// the pipe.
int stopPipe[2] = {-1, -1};

extern "C" void onSignal(int)
{
    char c = 1;
    // write() is among the calls POSIX allows in a signal handler; the write end is non-blocking,
    // so a full pipe makes it fail rather than block, and one pending byte is enough to stop.
    [[maybe_unused]] ssize_t n = ::write(stopPipe[1], &c, 1);
}

// A CLI11 check for numbers in decimal or 0x-hexadecimal up to `max`.
CLI::Validator numberUpTo(std::uint32_t max)
{
    return CLI::Validator(
        [max](std::string& s) {
            // CLI11 takes an empty string as success and any other string as the error message
            // shown to the user.
            return parseNumber(s, max) ? std::string() : "not a number up to " + std::to_string(max) + ": " + s;
        },
        "NUMBER");
}

// Meant for strings already passed through numberUpTo or a similar check; an unparsable one
// becomes 0, which later code may read as a default, e.g. a baud of 0 becomes 115200.
std::uint32_t num(const std::string& s) { return parseNumber(s).value_or(0); }

// "N=CODE[:VERSION[:NAME]]", N 1..4.
bool applyProtocol(UnitConfig& c, const std::string& option, std::string& error)
{
    std::size_t eq = option.find('=');
    // Without '=', substr(0, npos) is the whole option, so the npos test below must reject it; an
    // index of 0 passes parseNumber but is refused as well.
    auto index = parseNumber(option.substr(0, eq), 4);
    if (eq == std::string::npos || !index || *index < 1) {
        error = "--protocol wants N=CODE[:VERSION[:NAME]] with N 1..4: " + option;
        return false;
    }
    std::string rest = option.substr(eq + 1);
    std::size_t c1 = rest.find(':');
    // Traced for "2=0x21:0x0200:Name": rest is "0x21:0x0200:Name", c1 = 4 and c2 = 11, giving code
    // 0x21, version 0x0200 and name "Name".
    std::size_t c2 = c1 == std::string::npos ? std::string::npos : rest.find(':', c1 + 1);
    auto code = parseNumber(rest.substr(0, c1), 0xFFFF);
    // A missing version defaults to 0x0100; with no second colon, c2 - c1 - 1 wraps to a huge
    // count, which substr clamps to the rest of the string.
    auto version = c1 == std::string::npos ? std::optional<std::uint32_t>(0x0100)
                                           : parseNumber(rest.substr(c1 + 1, c2 - c1 - 1), 0xFFFF);
    if (!code || !version) {
        error = "--protocol: bad code or version: " + option;
        return false;
    }
    ProtocolRecord& p = c.protocols[*index - 1];
    p.code = static_cast<std::uint16_t>(*code);
    p.version = static_cast<std::uint16_t>(*version);
    p.name = c2 == std::string::npos ? std::string(productCodeName(p.code)) : rest.substr(c2 + 1);
    // A not-configured record gets an empty name unless a name was written explicitly, overriding
    // whatever productCodeName returns for that code.
    if (p.code == ProtocolNotConfigured && c2 == std::string::npos)
        p.name.clear();
    return true;
}

int makeApp(const std::string& out, const std::string& dir, const std::string& family, const std::string& version,
            std::size_t size)
{
    // Any family but "se" becomes the rf code; the option's IsMember check admits only these two.
    std::uint8_t fam = family == "se" ? 0x02 : 0x01;
    std::string path = out.empty() ? (std::filesystem::path(dir) / appFileNameFor(fam)).string() : out;
    auto file = makeAppFile(static_cast<std::uint16_t>(num(version)), fam, size);
    // On success only the path goes to stdout, so a script can take it as the command's output.
    if (!writeFile(path, file)) {
        std::cerr << "sv-unit-sim: cannot write " << path << "\n";
        return 1;
    }
    std::cout << path << "\n";
    return 0;
}

int makeBoot(const std::string& out, const std::string& dir, std::size_t size)
{
    std::string path = out.empty() ? (std::filesystem::path(dir) / "Sv_boot.sdb").string() : out;
    // The --size checks keep the body between 1 and MaxBootBodySize bytes, the range
    // decodeBootHeader accepts; the default 40960 gives a 40948-byte body.
    if (!writeFile(path, makeBootFile(size))) {
        std::cerr << "sv-unit-sim: cannot write " << path << "\n";
        return 1;
    }
    std::cout << path << "\n";
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Simulated SondreVale unit on a pseudo-terminal"};
    // Zero or one subcommand: with none, the options below start the simulator; with make-app or
    // make-boot, only that subcommand's options take effect.
    app.require_subcommand(0, 1);

    // Numeric options are kept as strings so they can be written in decimal or 0x-hex and checked
    // by numberUpTo; num() converts them after parsing.
    std::string model = "D/E", role = "remote", hwVersion = "0x0100", appVersion = "0x0104";
    std::string hwName, appName, storeDir, readBlockSize = "0", infoLength = "244", baud = "115200";
    std::vector<std::string> protocols, preload, faults;
    bool noDefaults = false, noSectionCheck = false, boot = false, pace = false, ignoreStdin = false,
         verbose = false, lineReport = false;

    app.add_option("--model", model, "D/E, D/P, E/P, RF, RF-EP, RF-ED, CE, FF or a product code")
        ->capture_default_str();
    app.add_option("--role", role, "base or remote (RF units)")
        ->check(CLI::IsMember({"base", "remote"}))
        ->capture_default_str();
    app.add_option("--hw-version", hwVersion, "hardware version, high byte major")->check(numberUpTo(0xFFFF))
        ->capture_default_str();
    app.add_option("--app-version", appVersion, "application version, high byte major")
        ->check(numberUpTo(0xFFFF))
        ->capture_default_str();
    app.add_option("--hw-name", hwName, "hardware name (default by model)");
    app.add_option("--app-name", appName, "application name (default by model)");
    app.add_option("--protocol", protocols, "protocol record N=CODE[:VERSION[:NAME]], N 1..4; CODE 0xFFFF: not configured");
    app.add_option("--store-dir", storeDir, "write each received section to DIR/section-XXXX.bin; load those present");
    app.add_option("--section", preload, "preload a section: ADDR=FILE");
    app.add_flag("--no-default-sections", noDefaults, "an RF unit starts without its default sections");
    app.add_flag("--no-section-check", noSectionCheck, "store written sections without checking their framing");
    app.add_option("--read-block-size", readBlockSize, "block size for reads; 0: as requested, up to 8192")
        ->check(numberUpTo(8192))
        ->capture_default_str();
    app.add_option("--info-length", infoLength, "payload bytes of the unit information reply")
        ->check(numberUpTo(FrameMaxSize - FrameOverhead))
        ->capture_default_str();
    app.add_flag("--boot", boot,
                 "start as an empty unit: only the boot ROM, silent to every frame until a probe and a boot loader");
    app.add_option("--fault", faults,
                   "KIND[=VALUE][,cmd=C][,count=N][,after=N]; KIND: silent, status, bad-sync, bad-checksum, "
                   "echo-command, echo-address, echo-index, oversize, short, bad-probe (answers the probe \"G\" "
                   "and VALUE, or with VALUE's two bytes when it is above 0xFF); C: a command or probe");
    app.add_flag("--pace", pace, "take requests and send replies at the line's speed (10 bits per byte)");
    app.add_option("--baud", baud, "line speed for --pace")->check(numberUpTo(4000000))->capture_default_str();
    app.add_flag("--line-report", lineReport,
                 "on leaving, print on stderr the bytes taken and sent and the seconds from the first to the last");
    app.add_flag("--ignore-stdin", ignoreStdin, "keep serving when stdin closes");
    std::string linkPath;
    app.add_option("--link", linkPath,
                   "also serve at PATH: a symbolic link to the pseudo-terminal, replacing one left there "
                   "(a unit started again is found at the same path)");
    app.add_flag("-v,--verbose", verbose, "print each request on stderr");

    auto* mk = app.add_subcommand("make-app", "write an application file (2-byte version, 24-byte descriptor, image)");
    std::string mkOut, mkDir = ".", mkFamily = "rf", mkVersion = "0x0104", mkSize = "20000";
    mk->add_option("--out", mkOut, "file to write (default DIR/sv_se.dnl or DIR/sv_rf.dnl)");
    mk->add_option("--dir", mkDir, "directory for the default file name")->capture_default_str();
    mk->add_option("--family", mkFamily, "se (standard units) or rf")
        ->check(CLI::IsMember({"se", "rf"}))
        ->capture_default_str();
    mk->add_option("--version", mkVersion, "application version")->check(numberUpTo(0xFFFF))->capture_default_str();
    mk->add_option("--size", mkSize, "image bytes after the 26-byte head")
        ->check(numberUpTo(0x7FFFFFF))
        ->capture_default_str();

    auto* mb = app.add_subcommand("make-boot", "write a boot loader file Sv_boot.sdb (magic, length, CRC-32, body)");
    std::string mbOut, mbDir = ".", mbSize = "40960";
    mb->add_option("--out", mbOut, "file to write (default DIR/Sv_boot.sdb)");
    mb->add_option("--dir", mbDir, "directory for the default file name")->capture_default_str();
    mb->add_option("--size", mbSize, "file size in bytes, the 12-byte header included")
        ->check(numberUpTo(static_cast<std::uint32_t>(BootHeaderSize + MaxBootBodySize)))
        ->check(CLI::Validator(
            [](std::string& s) {
                return num(s) > BootHeaderSize ? std::string() : "at least " + std::to_string(BootHeaderSize + 1);
            },
            "SIZE"))
        ->capture_default_str();

    // On a parse error or --help, CLI11_PARSE returns from main with CLI11's exit code.
    CLI11_PARSE(app, argc, argv);

    // Subcommands only write a file and exit; the simulator options are parsed but ignored.
    if (mk->parsed())
        return makeApp(mkOut, mkDir, mkFamily, mkVersion, num(mkSize));
    if (mb->parsed())
        return makeBoot(mbOut, mbDir, num(mbSize));

    auto code = parseModel(model);
    if (!code) {
        std::cerr << "sv-unit-sim: unknown model " << model << "\n";
        // Bad arguments end with status 2; failures while writing files or serving end with 1.
        return 2;
    }
    // forModel supplies the model's defaults, and the options that follow override single fields.
    // Any role but "base" means remote, and IsMember admits only those two.
    UnitConfig config = UnitConfig::forModel(*code, role == "base" ? RoleBase : RoleRemote);
    config.hardwareVersion = static_cast<std::uint16_t>(num(hwVersion));
    config.appVersion = static_cast<std::uint16_t>(num(appVersion));
    if (!hwName.empty())
        config.hardwareName = hwName;
    if (!appName.empty())
        config.appName = appName;
    for (const auto& p : protocols) {
        std::string error;
        if (!applyProtocol(config, p, error)) {
            std::cerr << "sv-unit-sim: " << error << "\n";
            return 2;
        }
    }
    config.readBlockSize = num(readBlockSize);
    config.infoLength = num(infoLength);
    config.checkSections = !noSectionCheck;
    config.startInBootRom = boot;

    Unit unit(config);
    for (const auto& f : faults) {
        std::string error;
        auto fault = parseFault(f, &error);
        if (!fault) {
            std::cerr << "sv-unit-sim: --fault " << f << ": " << error << "\n";
            return 2;
        }
        unit.addFault(*fault);
    }
    // Sections are set in this order: model defaults, files from --store-dir, then --section
    // preloads, so for one address the last source applied is set last.
    if (!noDefaults)
        for (auto& [address, bytes] : defaultSections(config))
            unit.setSection(address, bytes);
    if (!storeDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(storeDir, ec);
        std::vector<std::string> errors;
        for (auto& [address, bytes] : loadSections(storeDir, errors))
            unit.setSection(address, std::move(bytes));
        for (const auto& e : errors)
            std::cerr << "sv-unit-sim: " << e << "\n";
        // storeDir is captured by value because the callback outlives this block; a failed save is
        // reported and serving goes on.
        unit.onSectionStored([storeDir](std::uint16_t address, CBytes bytes) {
            std::string error;
            if (!saveSection(storeDir, address, bytes, error))
                std::cerr << "sv-unit-sim: " << error << "\n";
        });
    }
    for (const auto& s : preload) {
        std::size_t eq = s.find('=');
        auto address = parseNumber(s.substr(0, eq), 0xFFFF);
        // Without '=' there is no file to read, and readFile is given MaxSectionSize as its limit;
        // either failure ends the program with status 2.
        auto data = eq == std::string::npos ? std::nullopt : readFile(s.substr(eq + 1), MaxSectionSize);
        if (!address || !data) {
            std::cerr << "sv-unit-sim: --section " << s << ": wants ADDR=FILE of at most 65535 bytes\n";
            return 2;
        }
        unit.setSection(static_cast<std::uint16_t>(*address), std::move(*data));
    }
    if (verbose)
        unit.onRequest([](const Request& r) {
            // Braced unsigned{} forbids narrowing, so it compiles only for fields no wider than
            // unsigned, and the values match %X and %u.
            std::fprintf(stderr, "sv-unit-sim: cmd 0x%02X addr 0x%04X size %u index %u count %u payload %zu\n",
                         unsigned{r.fields.command}, unsigned{r.fields.address}, unsigned{r.fields.blockSize},
                         unsigned{r.fields.blockIndex}, unsigned{r.fields.blockCount}, r.payloadSize);
        });

    // The pipe exists before the handlers are installed, so a signal always finds a valid write
    // end.
    if (::pipe(stopPipe) != 0) {
        std::perror("sv-unit-sim: pipe");
        return 1;
    }
    fcntl(stopPipe[1], F_SETFL, O_NONBLOCK);
    // sa_flags stays 0, without SA_RESTART, so a signal interrupts ppoll with EINTR; the loop then
    // polls again and sees the pipe byte.
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    // Ignored so that a write to a closed pipe, such as stdout or stderr read by a parent that has
    // gone, fails with EPIPE instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    try {
        // The constructor throws std::system_error if the pseudo-terminal cannot be set up; the
        // catch below turns that into status 1.
        PtyServer server;
        server.onProblem = [](const std::string& text) { std::cerr << "sv-unit-sim: " << text << "\n"; };
        if (!linkPath.empty()) {
            std::error_code ec;
            // Only a symbolic link is removed; a regular file at the path stays and makes
            // create_symlink fail, which is reported.
            if (std::filesystem::is_symlink(linkPath, ec))
                std::filesystem::remove(linkPath, ec);
            std::filesystem::create_symlink(server.slavePath(), linkPath, ec);
            if (ec) {
                std::cerr << "sv-unit-sim: --link " << linkPath << ": " << ec.message() << "\n";
                return 1;
            }
        }
        // The slave path is the first stdout line and is flushed at once, so a parent reading it
        // gets it before serve() blocks.
        std::printf("%s\n", server.slavePath().c_str());
        std::fflush(stdout);
        ServeOptions options;
        options.pace = pace;
        // --baud accepts 0, which is taken as 115200.
        options.baud = num(baud) == 0 ? 115200 : num(baud);
        // With --ignore-stdin, -1 tells serve not to watch stdin, so its end does not stop the
        // unit.
        int err = server.serve(unit, options, stopPipe[0], ignoreStdin ? -1 : STDIN_FILENO);
        // Gone with the unit, as a device node goes with its device.
        if (!linkPath.empty()) {
            std::error_code ec;
            // The link is removed only while it still points at this server's terminal, so a link
            // taken over by a unit started since is left alone.
            if (std::filesystem::read_symlink(linkPath, ec) == server.slavePath())
                std::filesystem::remove(linkPath, ec);
        }
        // Printed whenever serve returns, before its result is checked, so a failing run still
        // reports its counts.
        if (lineReport) {
            const LineCounts& c = server.counts();
            std::fprintf(stderr, "sv-unit-sim: line: taken %llu sent %llu span %.6f\n",
                         static_cast<unsigned long long>(c.taken), static_cast<unsigned long long>(c.sent), c.span());
        }
        if (err != 0) {
            std::cerr << "sv-unit-sim: " << std::system_category().message(err) << "\n";
            return 1;
        }
    } catch (const std::system_error& e) {
        std::cerr << "sv-unit-sim: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
