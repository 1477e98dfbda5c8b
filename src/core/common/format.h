#pragma once
// printf-style formatting of the system's message texts, so that the format
// strings stay exactly as the users know them ("Slave Id must be between %d and %d!").

#include <cstdio>
#include <string>

namespace sv {

template <typename... Args>
std::string format(const char* fmt, Args... args)
{
    if constexpr (sizeof...(Args) == 0) {
        return fmt;
    } else {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
        int n = std::snprintf(nullptr, 0, fmt, args...);
        if (n <= 0)
            return {};
        std::string s(static_cast<std::size_t>(n) + 1, '\0');
        std::snprintf(s.data(), s.size(), fmt, args...);
#pragma GCC diagnostic pop
        s.resize(static_cast<std::size_t>(n));
        return s;
    }
}

} // namespace sv
