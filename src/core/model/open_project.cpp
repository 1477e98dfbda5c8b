#include "model/open_project.h"

#include "model/standard_rules.h"

namespace sv {

int OpenStandardProject(CBytes file, const ProjectHeader& header, StandardProject& project, Prompter& prompter)
{
    if (LoadStandardProject(file, header, project, prompter) != 0)
        return -1;
    EvaluateDataMap(project.config, std::nullopt, &prompter);
    return 0;
}

} // namespace sv
