#pragma once
// Small builders every window shares: hints (tool tip and status tip), named
// menu items, and groups of radio items.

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

// A titled group of radio items whose ids are their positions, filled column by column.
QGroupBox* makeRadioGroup(QWidget* parent, const char* name, const QString& title, QButtonGroup*& buttons,
                          const QStringList& items, int columns = 1);
