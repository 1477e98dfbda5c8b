#include "model/open_project.h"

#include <optional>

#include "model/standard_rules.h"

namespace sv {

Result<StandardProject> OpenStandardProject(CBytes file, const ProjectHeader& header, Prompter& prompter)
{
    Result<StandardProject> project = LoadStandardProject(file, header);
    if (project)
        EvaluateDataMap(project->config, std::nullopt, &prompter);
    return project;
}

} // namespace sv
