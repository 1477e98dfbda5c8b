/*
 * Implements project Save and Save As on top of the file dialog, prompter and writer passed in.
 * Save goes to Save As only for an untitled caption.
 */
#include "model/save_as.h"

namespace sv {

int SaveProjectAs(std::string& caption, const std::filesystem::path& projectFolder, FileDialogs& dialogs,
                  Prompter& prompter, const ProjectWriter& write)
{
    auto chosen = dialogs.saveFile(ProjectFileFilter, projectFolder, caption);
    if (!chosen)
        return -1;
    std::error_code ec;
    // Uses the error_code overload, which does not throw; if the path cannot be checked, it is
    // treated as not existing and no overwrite question is asked.
    if (std::filesystem::exists(*chosen, ec)) {
        if (prompter.ask("Project File already exists.  Overwrite?", "Confirm", Buttons::YesNo, Icon::Question) !=
            Answer::Yes) {
            prompter.message("Project File was not saved", "Information", Icon::Information);
            return -1;
        }
    }
    // The caption is set before writing, so it holds the chosen path even when the write fails.
    caption = chosen->string();
    return write(*chosen);
}

int SaveProject(std::string& caption, const std::filesystem::path& projectFolder, FileDialogs& dialogs,
                Prompter& prompter, const ProjectWriter& write)
{
    if (caption == UntitledCaption)
        return SaveProjectAs(caption, projectFolder, dialogs, prompter, write);
    return write(caption);
}

} // namespace sv
