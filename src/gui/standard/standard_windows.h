#pragma once
// The standard bridge kinds (D/E, D/P, E/P) in the table of project windows.

#include "app/project_windows.h"

void addStandardWindows(ProjectWindowTable& table);
