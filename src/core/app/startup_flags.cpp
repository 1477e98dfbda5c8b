/*
 * Turns the command-line arguments into one 16-bit word. Each argument is lower-cased and must
 * equal a switch text in full, and the bits of the first matching switch are OR-ed in.
 */
#include "app/startup_flags.h"

#include <algorithm>

namespace sv {

namespace {

struct Switch {
    const char* text;
    std::uint16_t bits;
};

constexpr Switch Switches[] = {
    {"-all", 0x100}, {"-std", 0x200}, {"-rf", 0x300}, {"-a", 0x1}, {"-1", 0x1}, {"-2", 0x1},
};

// Only ASCII A to Z are folded. Every other byte, including bytes above 127, passes through
// unchanged.
std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return s;
}

} // namespace

std::uint16_t ParseStartupFlags(const std::vector<std::string>& args)
{
    std::uint16_t flags = 0;
    for (const std::string& arg : args) {
        const std::string a = lower(arg);
        for (const Switch& s : Switches) {
            if (a == s.text) {
                flags |= s.bits;
                break;
            }
        }
    }
    return flags;
}

} // namespace sv
