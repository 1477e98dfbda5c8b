#pragma once
// Small builders every window shares: hints (tool tip and status tip), named
// menu items, groups of radio items, and the File menu of the project windows.

#include <QKeySequence>
#include <QList>
#include <QString>
#include <QStringList>

class QAction;
class QButtonGroup;
class QGroupBox;
class QMenu;
class QWidget;

// A hint is shown as the tool tip and in the status line.
void setHint(QWidget* w, const QString& hint);
void setHint(QAction* a, const QString& hint);

// An item of `menu` with its object name and, when given, its hint.
QAction* menuItem(QMenu* menu, const QString& name, const QString& text, const QString& hint = {});

// Tab reaches a group of radio items at its checked item (the first while none
// is checked); the arrow keys move within the group. makeRadioGroup does this
// for its groups; call it again after adding items to a group yourself.
void tabLandsOnChecked(QButtonGroup* group);

// Sets the tab order to follow `chain`, for dialogs whose controls are made in
// another order than they stand. A group box, or any other container that
// takes no focus itself, stands for the controls in it (in their own order),
// so a radio group is entered at its checked item.
void setTabChain(const QList<QWidget*>& chain);

// A titled group of radio items whose ids are their positions, filled column by column.
QGroupBox* makeRadioGroup(QWidget* parent, const char* name, const QString& title, QButtonGroup*& buttons,
                          const QStringList& items, int columns = 1);

// The frame's own key of an item (may be empty) followed by the platform's
// standard keys for it, so both work.
QList<QKeySequence> keysWith(const QKeySequence& own, QKeySequence::StandardKey standard);

// The File menu a project window puts in the frame's place while it is active:
// New, Open, Close, Save, Save As, the print and data map items when the window
// has a data map, and Exit. New and Open keep the frame's keys (Ctrl+F3, F3);
// New, Open, Close, Save and Save As answer the platform's standard keys as
// well, and Print Data Map that of Print (the system's Print item stays
// hidden). The window connects the items.
struct ProjectFileMenu {
    QMenu* menu = nullptr;
    QAction* newFile = nullptr;
    QAction* open = nullptr;
    QAction* close = nullptr;
    QAction* save = nullptr;
    QAction* saveAs = nullptr;
    QAction* displayDataMap = nullptr; // nullptr without a data map
    QAction* printDataMap = nullptr;   // nullptr without a data map
    QAction* exit = nullptr;
};
struct ProjectFileMenuStyle {
    bool hints = true;   // the hints in the status line
    bool dataMap = true; // Print Set-up, Print, Display Data Map, Print Data Map
};
ProjectFileMenu makeProjectFileMenu(QWidget* owner, ProjectFileMenuStyle style);
