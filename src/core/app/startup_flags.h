#pragma once
// The command-line switches as the StartupFlags word: the high byte picks the
// model offered, the low byte the brand, both only while the settings are read.

#include <cstdint>
#include <string>
#include <vector>

namespace sv {

// Every argument, the program path included, is lower-cased and compared whole
// with "-all", "-std", "-rf", "-a", "-1", "-2"; the effects are OR-ed, so "-all"
// with "-std" gives the high byte of "-rf".
std::uint16_t ParseStartupFlags(const std::vector<std::string>& args);

} // namespace sv
