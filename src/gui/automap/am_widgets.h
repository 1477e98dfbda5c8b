#pragma once
// Small pieces the device and module dialogs of the data map share.

#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTreeWidget>

#include <algorithm>
#include <cstddef>
#include <string>

#include "app/qt_prompter.h"

namespace automap {

// A name as the 8-bit text of a record, cut at whole characters so that a
// character of several bytes is never split at the last byte that fits.
inline std::string nameBytes(QString text, std::size_t maxBytes)
{
    std::string s = toStdString(text);
    while (s.size() > maxBytes && !text.isEmpty()) {
        text.chop(1);
        s = toStdString(text);
    }
    return s;
}

// A name edit that takes `length` characters, or the whole of a longer stored name.
inline QLineEdit* nameEdit(QWidget* parent, const char* name, const std::string& value, int length)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    const QString text = toQString(value);
    e->setMaxLength(std::max(length, static_cast<int>(text.size())));
    e->setText(text);
    e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QString(length, QChar('M'))) * 3 / 4 + 16);
    return e;
}

inline QPushButton* sideButton(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

inline QTreeWidget* listView(QWidget* parent, const char* name, const QStringList& columns)
{
    auto* t = new QTreeWidget(parent);
    t->setObjectName(name);
    t->setRootIsDecorated(false);
    t->setUniformRowHeights(true);
    t->setAllColumnsShowFocus(true);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setHeaderLabels(columns);
    return t;
}

// The row selected in a list, or -1.
inline int selectedRow(const QTreeWidget* list)
{
    const QList<QTreeWidgetItem*> items = list->selectedItems();
    return items.isEmpty() ? -1 : list->indexOfTopLevelItem(items.first());
}

inline void selectRow(QTreeWidget* list, int row)
{
    list->clearSelection();
    if (QTreeWidgetItem* item = list->topLevelItem(row)) {
        item->setSelected(true);
        list->setCurrentItem(item);
        list->scrollToItem(item);
    }
}

} // namespace automap
