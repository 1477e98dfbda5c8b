#pragma once
// How the core tells the user something or asks a question. The editor shows
// modal message boxes, svcfg prints to stderr, tests record what was said.

#include <string_view>

namespace sv {

enum class Icon { None, Information, Warning, Error, Question };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Answer { Ok, Cancel, Yes, No };

struct Prompter {
    virtual ~Prompter() = default;
    virtual void message(std::string_view text, std::string_view caption, Icon icon) = 0;
    virtual Answer ask(std::string_view text, std::string_view caption, Buttons buttons, Icon icon) = 0;
};

// Shows nothing and answers No: for fuzzing and measuring, where nobody reads.
struct SilentPrompter : Prompter {
    void message(std::string_view, std::string_view, Icon) override {}
    Answer ask(std::string_view, std::string_view, Buttons, Icon) override { return Answer::No; }
};

// The message every file and transfer error uses.
inline void errorMessage(Prompter& p, std::string_view text) { p.message(text, "Error", Icon::Error); }

} // namespace sv
