/*
 * Shared widget helpers: hints go to both tool tip and status tip, menuItem adds a named action,
 * and makeRadioGroup lays out radio buttons in columns and calls tabLandsOnChecked so Tab enters
 * the group at one button. setTabChain turns a list of controls and containers into a flat Qt tab
 * order. keysWith merges a window's own shortcut with the platform's standard ones, and
 * makeProjectFileMenu builds the File menu from menuItem and keysWith.
 */
#include "controls/widget_builders.h"

#include <QAbstractButton>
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

void tabLandsOnChecked(QButtonGroup* group)
{
    auto apply = [group] {
        const QList<QAbstractButton*> buttons = group->buttons();
        QAbstractButton* target = group->checkedButton();
        // With no checked button the first button gets the Tab stop; an empty group leaves target
        // null and the loop does nothing.
        if (!target && !buttons.isEmpty())
            target = buttons.front();
        for (QAbstractButton* b : buttons)
            b->setFocusPolicy(b == target ? Qt::StrongFocus : Qt::ClickFocus);
    };
    apply();
    // Only the toggled-on signal recomputes, because unchecking one button comes with checking
    // another in an exclusive group; the connection's context is the group, so it ends with the
    // group.
    QObject::connect(group, &QButtonGroup::buttonToggled, group, [apply](QAbstractButton*, bool on) {
        if (on)
            apply();
    });
}

void setTabChain(const QList<QWidget*>& chain)
{
    QList<QWidget*> flat;
    for (QWidget* w : chain) {
        if (!w)
            continue;
        if (qobject_cast<QGroupBox*>(w) || w->focusPolicy() == Qt::NoFocus) {
            // findChildren lists all descendants, nested ones too; e.g. {edit, box with three
            // radios, ok} becomes edit, the three radios, ok.
            for (QWidget* c : w->findChildren<QWidget*>())
                if (c->focusPolicy() != Qt::NoFocus)
                    flat << c;
        } else {
            flat << w;
        }
    }
    // Each entry is chained after the previous one; with fewer than two entries no order is set.
    for (qsizetype i = 1; i < flat.size(); ++i)
        QWidget::setTabOrder(flat[i - 1], flat[i]);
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
    // Rows rounded up, e.g. 5 items in 2 columns gives 3 rows; id 3 then goes to row 0, column 1.
    // With no items the loop never runs, so rows 0 is never divided by.
    const int rows = (static_cast<int>(items.size()) + columns - 1) / columns;
    int id = 0;
    for (const QString& text : items) {
        auto* radio = new QRadioButton(text, box);
        buttons->addButton(radio, id);
        grid->addWidget(radio, id % rows, id / rows);
        ++id;
    }
    tabLandsOnChecked(buttons);
    return box;
}

QList<QKeySequence> keysWith(const QKeySequence& own, QKeySequence::StandardKey standard)
{
    QList<QKeySequence> keys;
    if (!own.isEmpty())
        keys << own;
    // The frame's key comes first and a standard key equal to it is not added twice, e.g. Ctrl+F3
    // and, where New is Ctrl+N, Ctrl+N.
    for (const QKeySequence& k : QKeySequence::keyBindings(standard))
        if (!keys.contains(k))
            keys << k;
    return keys;
}

ProjectFileMenu makeProjectFileMenu(QWidget* owner, ProjectFileMenuStyle style)
{
    ProjectFileMenu m;
    m.menu = new QMenu("&File", owner);
    m.menu->setObjectName("File1");
    auto item = [&](const char* name, const QString& text, const char* hint, QList<QKeySequence> keys) {
        // A null hint becomes an empty QString, which menuItem skips.
        QAction* a = menuItem(m.menu, name, text, style.hints ? QString(hint) : QString());
        a->setShortcuts(keys);
        return a;
    };
    const QKeySequence ctrlF3(Qt::CTRL | Qt::Key_F3);
    m.newFile = item("New1", "&New", "Create a new file", keysWith(ctrlF3, QKeySequence::New));
    m.open = item("Open1", "&Open", "Open an existing file", keysWith(QKeySequence(Qt::Key_F3), QKeySequence::Open));
    m.close = item("Close1", "&Close", "Close current file", keysWith({}, QKeySequence::Close));
    m.menu->addSeparator();
    m.save = item("Save1", "&Save", "Save current file", keysWith({}, QKeySequence::Save));
    // Some platforms have no Save As key; theirs users get the common one.
    QList<QKeySequence> saveAsKeys = keysWith({}, QKeySequence::SaveAs);
    if (saveAsKeys.isEmpty())
        saveAsKeys << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S);
    m.saveAs = item("SaveAs1", "Save &As", "Save current file under a new name.", saveAsKeys);
    m.menu->addSeparator();
    if (style.dataMap) {
        // These items exist with their object names but stay hidden.
        menuItem(m.menu, "PrintSetup1", "Print Set&up")->setVisible(false);
        menuItem(m.menu, "Print1", "&Print")->setVisible(false);
        m.displayDataMap = item("DisplayDataMap1", "&Display Data Map", nullptr, {});
        m.printDataMap = item("PrintDataMap1", "Print Data &Map", nullptr, keysWith({}, QKeySequence::Print));
        m.menu->addSeparator();
    }
    m.exit = item("Exit1", "&Exit", "Exit this application", {});
    return m;
}
