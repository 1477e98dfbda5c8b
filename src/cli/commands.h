#pragma once
// The svcfg commands. Each returns the process exit code; failures have been
// reported through the Prompter by then.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "common/prompter.h"
#include "model/project_header.h"

namespace svcfg {

inline constexpr int ExitOk = 0;
inline constexpr int ExitFailed = 1;
inline constexpr int ExitUsage = 2;

enum class OutputForm { Text, Json };

// The kind name `new` takes for an RF network, beside the standard model names.
inline constexpr std::string_view RfKindName = "rf";
inline constexpr std::string_view BridgeKindName = "bridge";

// A project file read and its header checked; the reason is told (with the
// file and the detail) when it cannot be.
struct OpenedProject {
    std::vector<std::uint8_t> bytes;
    sv::ProjectHeader header;
    std::string file; // as named on the command line, in front of an error's detail
};
std::optional<OpenedProject> openProject(const std::filesystem::path& path, sv::Prompter& prompter);

// `new` and `convert` write like "Save &As": an existing file is replaced only
// when the Prompter answers Yes to the overwrite question.
// A bridge needs `proxyBaud` (bit/s): a new bridge cannot be saved before a
// rate to the Profibus slave is chosen, and says so as the window does.
int runNew(std::string_view kindName, const std::filesystem::path& file, sv::Prompter& prompter,
           std::optional<std::uint32_t> proxyBaud = std::nullopt);
int runShow(const std::filesystem::path& file, OutputForm form, std::ostream& out, sv::Prompter& prompter);
int runConvert(const std::filesystem::path& in, const std::filesystem::path& out, sv::Prompter& prompter);

} // namespace svcfg
