#pragma once
// How the core tells the user something or asks a question. The editor shows
// modal message boxes, svcfg prints to stderr, tests record what was said.

#include <string_view>

#include "common/result.h"

namespace sv {

enum class Icon { None, Information, Warning, Error, Question };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Answer { Ok, Cancel, Yes, No };

struct Prompter {
    virtual ~Prompter() = default;
    virtual void message(std::string_view text, std::string_view caption, Icon icon) = 0;
    virtual Answer ask(std::string_view text, std::string_view caption, Buttons buttons, Icon icon) = 0;
    // A message with what we know beside it (the file, the reason). Where there
    // is no room for the detail, the message alone.
    virtual void detailedMessage(std::string_view text, std::string_view /*detail*/, std::string_view caption,
                                 Icon icon)
    {
        message(text, caption, icon);
    }
};

// Shows nothing and answers No: for fuzzing and measuring, where nobody reads.
struct SilentPrompter : Prompter {
    void message(std::string_view, std::string_view, Icon) override {}
    Answer ask(std::string_view, std::string_view, Buttons, Icon) override { return Answer::No; }
};

// The message every file and transfer error uses.
inline void errorMessage(Prompter& p, std::string_view text) { p.message(text, "Error", Icon::Error); }
inline void errorMessage(Prompter& p, std::string_view text, std::string_view detail)
{
    if (detail.empty())
        errorMessage(p, text);
    else
        p.detailedMessage(text, detail, "Error", Icon::Error);
}
// A reader's error about `file`: its text, and the file with the reason as the detail.
inline void errorMessage(Prompter& p, const LoadError& e, std::string_view file)
{
    const LoadError shown = inFile(e, file);
    errorMessage(p, shown.text, shown.detail);
}

} // namespace sv
