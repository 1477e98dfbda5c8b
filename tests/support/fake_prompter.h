/*
 * Stands in for Prompter. message, detailedMessage and ask each append a Shown record, and ask
 * also pops the next scripted Answer from answers. Tests queue answers before triggering the
 * window, then compare shown or use last and lastDetail.
 */
#pragma once
// A Prompter that records every message and answers questions from a script.

#include <deque>
#include <string>
#include <vector>

#include "common/prompter.h"

namespace sv::test {

struct Shown {
    std::string text;
    std::string caption;
    Icon icon;
    std::string detail{}; // beside the text (detailedMessage); tests that care look at it by name
    // Equality ignores detail, so expected lists can be written without it and detail is checked
    // on its own.
    bool operator==(const Shown& o) const { return text == o.text && caption == o.caption && icon == o.icon; }
};

class FakePrompter : public Prompter {
public:
    std::vector<Shown> shown;
    std::deque<Answer> answers;

    void message(std::string_view text, std::string_view caption, Icon icon) override
    {
        shown.push_back({std::string(text), std::string(caption), icon});
    }
    void detailedMessage(std::string_view text, std::string_view detail, std::string_view caption,
                         Icon icon) override
    {
        shown.push_back({std::string(text), std::string(caption), icon, std::string(detail)});
    }
    // The Buttons argument is ignored, so the scripted answer is returned even if it is not one of
    // the offered buttons.
    Answer ask(std::string_view text, std::string_view caption, Buttons, Icon icon) override
    {
        shown.push_back({std::string(text), std::string(caption), icon});
        // An exhausted script answers Cancel, so an unexpected extra question takes the cancel
        // path instead of failing here.
        if (answers.empty())
            return Answer::Cancel;
        Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    // Both return an empty string when nothing has been shown yet.
    std::string last() const { return shown.empty() ? std::string() : shown.back().text; }
    std::string lastDetail() const { return shown.empty() ? std::string() : shown.back().detail; }
};

} // namespace sv::test
