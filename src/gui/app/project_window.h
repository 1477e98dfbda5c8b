#pragma once
// What the main window asks of every project window, whatever its kind: it
// never names an editor class. Windows are made by kind in project_windows.h.

#include <QList>
#include <QPair>
#include <QString>

#include <cstdint>
#include <vector>

#include "link/unit_info.h"
#include "model/bytes.h"
#include "model/project_file.h"

class QMenu;
class QWidget;

class ProjectWindow {
public:
    virtual ~ProjectWindow() = default;

    // The window itself, which goes into a sub-window and is destroyed when it closes.
    virtual QWidget* widget() = 0;

    // File/New: the window's empty project ("Untitled").
    virtual void startNewProject() = 0;
    // File/Open: loads a project file (all of its bytes) whose header the main
    // window has read; the caption already holds the file's path. 0 on success;
    // -1 after the failure was reported, and the main window closes the window.
    virtual int loadProject(const std::vector<std::uint8_t>& fileBytes, const sv::ProjectHeader& header) = 0;

    // The project's kind (sv::ProjectKind), whose name the frame's title shows; 0 unknown.
    virtual std::uint16_t projectKind() const { return 0; }

    // The full path of the project file, or "Untitled": an open file is found by it.
    virtual QString caption() const = 0;
    virtual void setCaption(const QString& caption) = 0;

    // Asks about unsaved work before the window closes. False keeps it open.
    virtual bool canClose() = 0;

    // The window's menus with their group indexes (File 0, Transfer 2, ...):
    // while it is active they replace the main window's menus of the same group.
    virtual QList<QPair<int, QMenu*>> mergeMenus() const = 0;

    // A configuration read from a unit (Get Configuration). An open window that
    // accepts it adds the unit to its project (an RF network takes a remote
    // unit); by default a window refuses.
    virtual bool acceptsUpload(const sv::UnitInfo& /*info*/) const { return false; }
    virtual int takeUpload(sv::CBytes /*rxImage*/, const sv::UnitInfo& /*info*/) { return -1; }
    // A window just made for a received configuration fills itself from it
    // (a base's whole network, or a first remote). 0 on success; -1 after the
    // failure was reported, or when the window takes none (the default): the
    // main window then closes it.
    virtual int startFromUpload(sv::CBytes /*rxImage*/, const sv::UnitInfo& /*info*/) { return -1; }
};
