/*
 * Keeps one map from project kind to window creator, filled once from the standard, RF and bridge
 * editor folders, and makes windows, tests for creators or replaces creators by kind.
 */
#include "app/project_windows.h"

#include <utility>

#include "bridge/bridge_windows.h"
#include "rf/rf_windows.h"
#include "standard/standard_windows.h"

namespace {

ProjectWindowTable& table()
{
    // Filled on first use, so that no editor depends on static start-up order.
    static ProjectWindowTable windows = [] {
        ProjectWindowTable t;
        addStandardWindows(t);
        addRfWindows(t);
        addBridgeWindows(t);
        return t;
    }();
    return windows;
}

} // namespace

ProjectWindow* createProjectWindow(std::uint16_t kind, EditorHost& host)
{
    const auto it = table().find(kind);
    // A kind that is not in the map, and a kind whose creator is empty, both give nullptr.
    return it != table().end() && it->second ? it->second(kind, host) : nullptr;
}

bool hasProjectWindow(std::uint16_t kind)
{
    const auto it = table().find(kind);
    return it != table().end() && it->second;
}

ProjectWindowCreator setProjectWindowCreator(std::uint16_t kind, ProjectWindowCreator creator)
{
    ProjectWindowTable& t = table();
    ProjectWindowCreator old;
    if (auto it = t.find(kind); it != t.end()) {
        old = std::move(it->second);
        // std::map::emplace leaves an existing key untouched, so the old entry is erased first,
        // and an empty creator then just removes the kind.
        t.erase(it);
    }
    if (creator)
        t.emplace(kind, std::move(creator));
    return old;
}
