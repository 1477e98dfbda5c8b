#pragma once
// "&Save" and "Save &As" of a project window, for every project kind.

#include <filesystem>
#include <functional>
#include <string>

#include "common/file_dialogs.h"
#include "common/prompter.h"

namespace sv {

inline constexpr const char* UntitledCaption = "Untitled";
inline constexpr const char* ProjectFileFilter = "Project File (*.prj)|*.prj";

// Writes the project under a path; 0 on success, -1 after reporting.
using ProjectWriter = std::function<int(const std::filesystem::path&)>;

// Save As: asks for a name in `projectFolder`; an existing file is overwritten
// only on Yes. On success the caption becomes the chosen path. 0 when saved.
int SaveProjectAs(std::string& caption, const std::filesystem::path& projectFolder, FileDialogs& dialogs,
                  Prompter& prompter, const ProjectWriter& write);

// Save: Save As for an untitled project, otherwise a save under the caption.
int SaveProject(std::string& caption, const std::filesystem::path& projectFolder, FileDialogs& dialogs,
                Prompter& prompter, const ProjectWriter& write);

} // namespace sv
