// svcfg: the editor's project files from the command line.

#include <exception>
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include "cli_prompter.h"
#include "commands.h"

int main(int argc, char** argv)
{
    CLI::App app{"svcfg - inspect and convert SondreVale project files.\n"
                 "Exit status: 0 success, 1 the file could not be read or written\n"
                 "(the reason is printed on stderr), 2 bad usage.",
                 "svcfg"};
    app.require_subcommand(0, 1);

    std::string kind;
    std::string file;
    std::string outFile;
    bool json = false;

    CLI::App* newCmd = app.add_subcommand("new", "Write a new empty standard project");
    newCmd->add_option("KIND", kind, "Model kind: D/E, D/P or E/P")
        ->required()
        ->check(CLI::IsMember({"D/E", "D/P", "E/P"}));
    newCmd->add_option("FILE", file, "Project file to write (replaced when it exists)")->required();

    CLI::App* showCmd = app.add_subcommand("show", "Decode a project file");
    showCmd->add_option("FILE", file, "Project file to read")->required();
    showCmd->add_flag("--json", json,
                      "Print the decoded file as JSON with a stable key order (for scripts and git textconv)");

    CLI::App* convertCmd =
        app.add_subcommand("convert", "Read a project file of version 103 or 104 and write it as version 104");
    convertCmd->add_option("IN", file, "Project file to read")->required();
    convertCmd->add_option("OUT", outFile, "Project file to write (may be IN)")->required();

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return e.get_exit_code() == 0 ? svcfg::ExitOk : svcfg::ExitUsage;
    }

    if (app.get_subcommands().empty()) {
        std::cerr << "A command is required: new, show or convert\nRun with --help for more information.\n";
        return svcfg::ExitUsage;
    }

    svcfg::CliPrompter prompter;
    try {
        if (*newCmd)
            return svcfg::runNew(kind, file, prompter);
        if (*showCmd)
            return svcfg::runShow(file, json ? svcfg::OutputForm::Json : svcfg::OutputForm::Text, std::cout,
                                  prompter);
        if (*convertCmd)
            return svcfg::runConvert(file, outFile, prompter);
    } catch (const std::exception& e) {
        std::cerr << "svcfg: " << e.what() << '\n';
        return svcfg::ExitFailed;
    }
    return svcfg::ExitUsage;
}
