#pragma once
// The Prompter of svcfg: messages go to stderr as their bare text, so scripts
// can compare them; questions are not asked, they get a fixed answer.

#include <iostream>
#include <string_view>

#include "common/prompter.h"

namespace svcfg {

class CliPrompter : public sv::Prompter {
public:
    void message(std::string_view text, std::string_view /*caption*/, sv::Icon /*icon*/) override
    {
        std::cerr << text << '\n' << std::flush;
    }

    // No terminal dialogue yet: anything that would ask is refused, which
    // keeps files as they are.
    sv::Answer ask(std::string_view text, std::string_view /*caption*/, sv::Buttons buttons,
                   sv::Icon /*icon*/) override
    {
        std::cerr << text << '\n' << std::flush;
        switch (buttons) {
        case sv::Buttons::Ok: return sv::Answer::Ok;
        case sv::Buttons::OkCancel: return sv::Answer::Cancel;
        case sv::Buttons::YesNo:
        case sv::Buttons::YesNoCancel: break;
        }
        return answer_;
    }

    void setAnswer(sv::Answer a) { answer_ = a; }

private:
    sv::Answer answer_ = sv::Answer::No;
};

} // namespace svcfg
