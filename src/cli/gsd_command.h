#pragma once
// svcfg gsd: what the reader makes of a Profibus GSD file, as text or JSON, and
// the lint report of every line it did not read.

#include <filesystem>
#include <ostream>
#include <vector>

#include "commands.h"
#include "common/prompter.h"

namespace svcfg {

// Text: the description on `out`, the reader's messages through the Prompter.
// JSON: always one object on `out` ({ok, messages, description when the second
// pass ran}), nothing through the Prompter. Exit 0 when the file was read, else 1.
int runGsd(const std::filesystem::path& file, OutputForm form, std::ostream& out, sv::Prompter& prompter);

// One line on `out` per line of the file not read, with its number and why;
// the reader's messages through the Prompter. Exit 0 when the file was read, else 1.
int runGsdLint(const std::filesystem::path& file, std::ostream& out, sv::Prompter& prompter);

// What a proxy port's GSD window gives after Add of the file's modules
// `indices` (0-based, file order) in turn, each with its default parameters:
// the proxy record's configuration and parameter bytes, the input and output
// lengths and the module list. A compact station starts with its module. An
// index the chooser does not offer at that point is refused (exit 1).
int runGsdSelect(const std::filesystem::path& file, const std::vector<int>& indices, OutputForm form,
                 std::ostream& out, sv::Prompter& prompter);

} // namespace svcfg
