#pragma once
// The project windows by project kind. Each editor folder puts the creators of
// its kinds into the table; the main window makes every window through it.

#include <cstdint>
#include <functional>
#include <map>

class EditorHost;
class ProjectWindow;

// Makes a window for `kind` that is not shown yet and destroys itself on close.
using ProjectWindowCreator = std::function<ProjectWindow*(std::uint16_t kind, EditorHost& host)>;
using ProjectWindowTable = std::map<std::uint16_t, ProjectWindowCreator>;

// The window for a kind, or nullptr for a kind without a window (yet).
ProjectWindow* createProjectWindow(std::uint16_t kind, EditorHost& host);
bool hasProjectWindow(std::uint16_t kind);

// Puts `creator` in place for `kind` (an empty one removes the kind) and gives
// back the creator it had. For tests and for windows that come later.
ProjectWindowCreator setProjectWindowCreator(std::uint16_t kind, ProjectWindowCreator creator);
