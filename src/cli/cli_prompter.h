#pragma once
// The Prompter of svcfg: messages go to stderr as their bare text, so scripts
// can compare them; a detail follows on the next line. Questions are answered by --yes, else on the terminal, else No.

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#if defined(_WIN32)
#include <io.h>
#define SV_ISATTY _isatty
#define SV_FILENO _fileno
#else
#include <unistd.h>
#define SV_ISATTY isatty
#define SV_FILENO fileno
#endif

#include "common/prompter.h"

namespace svcfg {

class CliPrompter : public sv::Prompter {
public:
    void message(std::string_view text, std::string_view /*caption*/, sv::Icon /*icon*/) override
    {
        std::cerr << text << '\n' << std::flush;
    }

    void detailedMessage(std::string_view text, std::string_view detail, std::string_view /*caption*/,
                         sv::Icon /*icon*/) override
    {
        std::cerr << text << '\n' << detail << '\n' << std::flush;
    }

    sv::Answer ask(std::string_view text, std::string_view /*caption*/, sv::Buttons buttons,
                   sv::Icon /*icon*/) override
    {
        std::cerr << text << '\n' << std::flush;
        if (buttons == sv::Buttons::Ok)
            return sv::Answer::Ok;
        const bool okKind = buttons == sv::Buttons::OkCancel;
        bool yes = yes_;
        if (!yes && SV_ISATTY(SV_FILENO(stdin))) {
            std::cerr << (okKind ? "[Ok/Cancel] " : "[yes/no] ") << std::flush;
            std::string line;
            std::getline(std::cin, line);
            yes = !line.empty() && (line[0] == 'y' || line[0] == 'Y' || line[0] == 'o' || line[0] == 'O');
        }
        if (okKind)
            return yes ? sv::Answer::Ok : sv::Answer::Cancel;
        return yes ? sv::Answer::Yes : sv::Answer::No;
    }

    void setYes(bool yes) { yes_ = yes; }

private:
    bool yes_ = false;
};

} // namespace svcfg
