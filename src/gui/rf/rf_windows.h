#pragma once
// The RF network kind in the table of project windows.

#include "app/project_windows.h"

void addRfWindows(ProjectWindowTable& table);
