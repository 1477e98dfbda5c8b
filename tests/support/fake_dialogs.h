/*
 * Stands in for FileDialogs in tests. Both saveFile and openFile increment calls, store their
 * arguments in the last fields and return whatever next holds. A test sets next beforehand, with
 * nullopt acting as Cancel, and reads the fields afterwards.
 */
#pragma once
// File dialogs that return a scripted path (or Cancel) and record what they were asked.

#include <optional>
#include <string>

#include "common/file_dialogs.h"

namespace sv::test {

class FakeDialogs : public FileDialogs {
public:
    std::optional<std::filesystem::path> next;
    std::string lastFilter;
    std::filesystem::path lastFolder;
    std::string lastName;
    int calls = 0;

    std::optional<std::filesystem::path> saveFile(std::string_view filter, const std::filesystem::path& folder,
                                                  const std::string& initialName) override
    {
        ++calls;
        lastFilter = filter;
        lastFolder = folder;
        lastName = initialName;
        return next;
    }
    std::optional<std::filesystem::path> openFile(std::string_view filter, const std::filesystem::path& folder) override
    {
        ++calls;
        lastFilter = filter;
        // openFile takes no initial name, so lastName keeps the value from the most recent
        // saveFile.
        lastFolder = folder;
        return next;
    }
};

} // namespace sv::test
