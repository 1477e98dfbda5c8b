#include "controls/widget_builders.h"

#include <QAction>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QMenu>
#include <QRadioButton>

void setHint(QWidget* w, const QString& hint)
{
    w->setToolTip(hint);
    w->setStatusTip(hint);
}

void setHint(QAction* a, const QString& hint)
{
    a->setToolTip(hint);
    a->setStatusTip(hint);
}

QAction* menuItem(QMenu* menu, const QString& name, const QString& text, const QString& hint)
{
    QAction* a = menu->addAction(text);
    a->setObjectName(name);
    if (!hint.isEmpty())
        setHint(a, hint);
    return a;
}

QGroupBox* makeRadioGroup(QWidget* parent, const char* name, const QString& title, QButtonGroup*& buttons,
                          const QStringList& items, int columns)
{
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(name);
    buttons = new QButtonGroup(box);
    auto* grid = new QGridLayout(box);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(2);
    const int rows = (static_cast<int>(items.size()) + columns - 1) / columns;
    int id = 0;
    for (const QString& text : items) {
        auto* radio = new QRadioButton(text, box);
        buttons->addButton(radio, id);
        grid->addWidget(radio, id % rows, id / rows);
        ++id;
    }
    return box;
}
