#pragma once
// The transparent Profibus bridge kind in the table of project windows.

#include "app/project_windows.h"

void addBridgeWindows(ProjectWindowTable& table);
