// svcfg: the editor's project files from the command line.

#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <QCoreApplication>
#include <QGuiApplication>

#include "cli_prompter.h"
#include "commands.h"
#include "diff_command.h"
#include "gsd_command.h"
#include "print_command.h"
#include "rf_commands.h"
#include "transfer_commands.h"

// Parses the command line into locals shared by the subcommands. It then creates the Qt
// application object that the chosen command needs and hands control to the run function of the
// one subcommand given. That function's return value becomes the exit status.
int main(int argc, char** argv)
{
    CLI::App app{"svcfg - inspect and convert SondreVale project files, and talk to a unit.\n"
                 "Exit status: 0 success, 1 a file could not be read or written or the unit\n"
                 "operation failed (the reason is printed on stderr), 2 bad usage, 130 a unit\n"
                 "command stopped by Ctrl-C (\"Aborted.\" on stderr, the link left idle).",
                 "svcfg"};
    // CLI11 accepts zero or one subcommand here. Zero is not a parse error, so it is rejected
    // further down with svcfg's own message listing the commands.
    app.require_subcommand(0, 1);

    // Options of different subcommands bind to these same variables, because only one subcommand
    // is ever parsed. For example, diff's B and the OUT argument of convert both land in outFile.
    std::string kind;
    std::string file;
    std::string outFile;
    bool json = false;

    CLI::App* newCmd =
        app.add_subcommand("new", "Write a new empty standard project, RF network or transparent Profibus bridge");
    // KIND must be one of five names; the RF and bridge names come from the shared kind-name
    // constants, so the parser and runNew agree on them.
    newCmd->add_option("KIND", kind, "Project kind: D/E, D/P, E/P, rf or bridge")
        ->required()
        ->check(CLI::IsMember(std::vector<std::string>{"D/E", "D/P", "E/P", std::string(svcfg::RfKindName),
                                                        std::string(svcfg::BridgeKindName)}));
    newCmd->add_option("FILE", file, "Project file to write (replaced when it exists)")->required();
    // Kept optional so that an absent --proxy-baud is passed to runNew as no value rather than as
    // zero.
    std::optional<std::uint32_t> proxyBaud;
    newCmd->add_option("--proxy-baud", proxyBaud,
                       "bridge: the baud rate to the Profibus slave in bit/s (a bridge is not saved without one)");

    CLI::App* showCmd = app.add_subcommand("show", "Decode a project file");
    showCmd->add_option("FILE", file, "Project file to read")->required();
    showCmd->add_flag("--json", json,
                      "Print the decoded file as JSON with a stable key order (for scripts and git textconv)");

    CLI::App* diffCmd = app.add_subcommand(
        "diff", "List what differs between two projects of one kind, field by field\n"
                "(exit 0 equal, 1 different, 2 projects of different kinds)");
    diffCmd->add_option("A", file, "First project file")->required();
    diffCmd->add_option("B", outFile, "Second project file")->required();
    diffCmd->add_flag("--json", json, "Print the differences as a JSON array of {path, a, b}");

    CLI::App* convertCmd =
        app.add_subcommand("convert", "Read a project file (standard: version 103 or 104; RF: up to 104) and write it as version 104");
    convertCmd->add_option("IN", file, "Project file to read")->required();
    convertCmd->add_option("OUT", outFile, "Project file to write (may be IN)")->required();

    CLI::App* printCmd =
        app.add_subcommand("listing", "The data map listing of a standard or RF project, as opened by the editor");
    printCmd->add_option("FILE", file, "Project file")->required();
    printCmd->add_option("--pdf", outFile, "Write the printed form to this PDF file (replaced when it exists)");
    // The listing command has its own Dazarud flag; the unit commands set link.type through their
    // own --dazarud callback instead.
    bool dazarud = false;
    printCmd->add_flag("--dazarud", dazarud, "Use the \"Dazarud\" texts");

    CLI::App* regenerateCmd = app.add_subcommand(
        "regenerate", "Regenerate an RF network's data map from its device lists and save the project");
    regenerateCmd->add_option("IN", file, "RF project file to read")->required();
    regenerateCmd->add_option("OUT", outFile, "Project file to write (may be IN)")->required();

    CLI::App* gsdCmd = app.add_subcommand("gsd", "Read a Profibus GSD file as a proxy port does");
    gsdCmd->add_option("FILE", file, "GSD file to read")->required();
    bool lint = false;
    // The option pointer is kept so that --lint can name it in excludes.
    CLI::Option* gsdJson = gsdCmd->add_flag("--json", json, "Print the result as JSON (also when reading fails)");
    // --lint excludes --json, so giving both is a parse error and exits with status 2.
    CLI::Option* gsdLint =
        gsdCmd->add_flag("--lint", lint, "List every line the reader did not read, with its number and why")
            ->excludes(gsdJson);
    // The delimiter lets one argument carry several indexes, e.g. "--select 0,3,3" gives {0, 3,
    // 3}, order and repeats kept; --select excludes --lint.
    std::vector<int> select;
    gsdCmd
        ->add_option("--select", select,
                     "Add these modules (0-based indexes in the file, in this order) as a proxy port's GSD window "
                     "does, and print the proxy's configuration and parameter bytes and its module list")
        ->delimiter(',')
        ->excludes(gsdLint);

    svcfg::LinkOptions link;
    bool yes = false;
    // Adds the same link options to each unit command. All of them write into the single link and
    // yes variables captured by reference, so the values are in place once parsing finishes.
    auto linkOptions = [&](CLI::App* cmd) {
        cmd->add_option("--port", link.port, "Serial device path or COM1..COM8")->required();
        cmd->add_option("--download-dir", link.downloadDir,
                        "Folder of the firmware files (sv_se.dnl, sv_rf.dnl, Sv_boot.sdb); default ./Download");
        // The callback sets link.type to 2 when the flag is present; without it link.type keeps
        // its initial value.
        cmd->add_flag("--dazarud", [&](std::int64_t) { link.type = 2; }, "Use the \"Dazarud\" texts");
        cmd->add_flag("-y,--yes", yes, "Answer Ok/Yes to every question (else asked on the terminal, or No)");
        // Accepts 0 to 86400 seconds. capture_default_str shows the initial value of
        // link.timeoutSeconds as the default in --help.
        cmd->add_option("--timeout", link.timeoutSeconds,
                        "Abort when the unit has not answered for this many seconds (0: wait for ever)")
            ->check(CLI::Range(0, 86400))
            ->capture_default_str();
    };
    CLI::App* infoCmd = app.add_subcommand("info", "Show the unit information of the attached unit");
    linkOptions(infoCmd);
    // Three states: absent gives nullopt, "--remote" alone gives an empty string, and "--remote
    // 12" gives "12". expected(0, 1) is what allows the value to be left out.
    std::optional<std::string> remoteArg;
    auto remoteOption = [&](CLI::App* cmd) {
        cmd->add_option("--remote", remoteArg,
                        "RF network: the radio address of the remote whose configuration is meant (default: the "
                        "base); Profibus bridge: --remote alone means its remote")
            ->expected(0, 1);
    };
    CLI::App* sendCmd = app.add_subcommand(
        "send", "Send a project's configuration to the unit: a standard project, an RF network's base or one remote");
    sendCmd->add_option("FILE", file, "Project file")->required();
    remoteOption(sendCmd);
    linkOptions(sendCmd);
    CLI::App* compareCmd =
        app.add_subcommand("compare", "Read the configuration back from the unit and compare it with a project");
    compareCmd->add_option("FILE", file, "Project file")->required();
    remoteOption(compareCmd);
    linkOptions(compareCmd);
    CLI::App* getCmd = app.add_subcommand(
        "get", "Get the configuration of an RF unit as an RF network project (a base's network, or a remote's)");
    getCmd->add_option("-o,--output", outFile, "File to write")->required();
    bool raw = false;
    getCmd->add_flag("--raw", raw, "Write the receive image as it came, not a project");
    linkOptions(getCmd);
    CLI::App* flashCmd = app.add_subcommand(
        "flash", "Load the application firmware (and first the boot loader) into a unit that does not answer");
    std::string appFile;
    flashCmd->add_option("--app", appFile, "Application file (default: sv_se.dnl in the download folder)");
    linkOptions(flashCmd);

    // Help and version requests also arrive as a ParseError with exit code 0. app.exit prints the
    // text, and only a nonzero code becomes ExitUsage.
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return e.get_exit_code() == 0 ? svcfg::ExitOk : svcfg::ExitUsage;
    }

    // Reached when no subcommand was given. The listed names must stay in step with the
    // add_subcommand calls above.
    if (app.get_subcommands().empty()) {
        std::cerr << "A command is required: new, show, diff, convert, regenerate, listing, gsd, info, send, compare, "
                     "get or flash\n"
                     "Run with --help for more information.\n";
        return svcfg::ExitUsage;
    }

    // -y is applied to the prompter before any command runs, so every question a command asks is
    // answered Ok/Yes.
    svcfg::CliPrompter prompter;
    prompter.setYes(yes);
    // Qt is given only the program name, so it never interprets svcfg's own arguments. The
    // application keeps a reference to this count, which lives until main returns.
    int qtArgc = 1;
    std::unique_ptr<QCoreApplication> qt;
    // A subcommand pointer converts to true only when that subcommand was parsed.
    if (*printCmd) {
        // Fonts and the PDF writer want a GUI application; a PDF needs no screen.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // stderr holds only svcfg's own messages, which scripts compare; Qt's
        // notes (a missing runtime folder and the like) are left out.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            // Only critical and fatal Qt messages reach stderr; warnings and debug notes are
            // dropped.
            if (type == QtCriticalMsg || type == QtFatalMsg)
                std::cerr << text.toLocal8Bit().constData() << '\n';
        });
        // The listing command gets a QGuiApplication because runListing needs one for fonts and
        // the PDF writer.
        qt = std::make_unique<QGuiApplication>(qtArgc, argv);
    } else {
        qt = std::make_unique<QCoreApplication>(qtArgc, argv); // the serial port wants an application object
    }
    // --remote alone (a bridge's remote) is -1; an address is a number 0..255.
    std::optional<int> remote;
    // The remote address is resolved after parsing. An empty value means TheRemote (-1), and any
    // other text must pass parseRadioAddress, else usage exit 2 with the text quoted.
    if (remoteArg) {
        if (remoteArg->empty()) {
            remote = svcfg::TheRemote;
        } else {
            const auto parsed = svcfg::parseRadioAddress(*remoteArg);
            if (!parsed) {
                std::cerr << "--remote: " << *remoteArg << " is not a radio address (0 to 255)\n";
                return svcfg::ExitUsage;
            }
            remote = *parsed;
        }
    }
    // Exceptions thrown by any command are caught below and turned into exit 1.
    try {
        if (*infoCmd)
            return svcfg::runInfo(link, prompter);
        if (*sendCmd)
            return svcfg::runSend(file, remote, link, prompter);
        if (*compareCmd)
            return svcfg::runCompare(file, remote, link, prompter);
        if (*getCmd)
            return svcfg::runGet(outFile, raw, link, prompter);
        if (*flashCmd)
            return svcfg::runFlash(appFile, link, prompter);
        if (*newCmd)
            return svcfg::runNew(kind, file, prompter, proxyBaud);
        if (*showCmd)
            return svcfg::runShow(file, json ? svcfg::OutputForm::Json : svcfg::OutputForm::Text, std::cout,
                                  prompter);
        if (*diffCmd)
            return svcfg::runDiff(file, outFile, json ? svcfg::OutputForm::Json : svcfg::OutputForm::Text, std::cout,
                                  prompter);
        if (*convertCmd)
            return svcfg::runConvert(file, outFile, prompter);
        if (*printCmd)
            return svcfg::runListing(file, outFile, dazarud, prompter);
        if (*regenerateCmd)
            return svcfg::runRegenerate(file, outFile, prompter);
        // count("--select") tells a given --select apart from its empty default vector, so this
        // case must be tested before plain gsd.
        if (*gsdCmd && gsdCmd->count("--select") > 0)
            return svcfg::runGsdSelect(file, select, json ? svcfg::OutputForm::Json : svcfg::OutputForm::Text,
                                       std::cout, prompter);
        if (*gsdCmd)
            return lint ? svcfg::runGsdLint(file, std::cout, prompter)
                        : svcfg::runGsd(file, json ? svcfg::OutputForm::Json : svcfg::OutputForm::Text, std::cout,
                                        prompter);
    } catch (const std::exception& e) {
        // The message gets the "svcfg: " prefix on stderr.
        std::cerr << "svcfg: " << e.what() << '\n';
        return svcfg::ExitFailed;
    }
    // Fallback when a subcommand was parsed but no branch above returned.
    return svcfg::ExitUsage;
}
