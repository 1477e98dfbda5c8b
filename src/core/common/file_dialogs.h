#pragma once
// Open and save dialogs as the core sees them, so a test can choose a path or cancel.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sv {

struct FileDialogs {
    virtual ~FileDialogs() = default;
    // `filter` in the form "Project File (*.prj)|*.prj". nullopt = Cancel.
    virtual std::optional<std::filesystem::path> saveFile(std::string_view filter, const std::filesystem::path& folder,
                                                          const std::string& initialName) = 0;
    virtual std::optional<std::filesystem::path> openFile(std::string_view filter,
                                                          const std::filesystem::path& folder) = 0;
};

} // namespace sv
