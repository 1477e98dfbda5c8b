#include "controls/access_keys.h"

#include <QAbstractButton>
#include <QAction>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSet>

#include <functional>

namespace {

// The key of a text: the character after a single '&', or a null QChar.
QChar keyOf(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] == '&') {
            ++i; // "&&" is a literal '&'
            continue;
        }
        return text[i + 1].toLower();
    }
    return {};
}

// The text with a key added, or the text unchanged when every letter is taken.
QString withKey(const QString& text, QSet<QChar>& taken)
{
    if (text.isEmpty() || !keyOf(text).isNull())
        return text;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == '&') {
            ++i; // skip the literal's second '&'
            continue;
        }
        if (!c.isLetterOrNumber() || taken.contains(c.toLower()))
            continue;
        taken.insert(c.toLower());
        QString keyed = text;
        keyed.insert(i, '&');
        return keyed;
    }
    return text;
}

// Something with a text that can carry a key.
struct Item {
    std::function<QString()> get;
    std::function<void(const QString&)> set;
};

void assign(const QList<Item>& items)
{
    QSet<QChar> taken;
    for (const Item& i : items)
        if (const QChar k = keyOf(i.get()); !k.isNull())
            taken.insert(k);
    for (const Item& i : items) {
        const QString text = i.get();
        const QString keyed = withKey(text, taken);
        if (keyed != text)
            i.set(keyed);
    }
}

// A project window inside `root` (the frame) is a scope of its own.
bool inOtherScope(const QWidget* w, const QWidget* root)
{
    for (const QWidget* p = w; p && p != root; p = p->parentWidget())
        if (qobject_cast<const QMdiSubWindow*>(p))
            return true;
    return false;
}

} // namespace

void addAccessKeys(QWidget* root)
{
    QList<Item> items;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        // A window of its own (a dialog parented here) gets its keys when it is shown.
        if (w->isWindow() || qobject_cast<QMenu*>(w) || inOtherScope(w, root))
            continue;
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            if (b->text().isEmpty())
                continue;
            items.append({[b] { return b->text(); }, [b](const QString& t) { b->setText(t); }});
        } else if (auto* g = qobject_cast<QGroupBox*>(w); g && g->isCheckable()) {
            items.append({[g] { return g->title(); }, [g](const QString& t) { g->setTitle(t); }});
        } else if (auto* l = qobject_cast<QLabel*>(w); l && l->buddy() && l->textFormat() != Qt::RichText &&
                                                     !Qt::mightBeRichText(l->text())) {
            items.append({[l] { return l->text(); }, [l](const QString& t) { l->setText(t); }});
        }
    }
    assign(items);
}

void addAccessKeys(QMenu* menu)
{
    QList<Item> items;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator() || a->text().isEmpty())
            continue;
        items.append({[a] { return a->text(); }, [a](const QString& t) { a->setText(t); }});
    }
    assign(items);
}

bool AccessKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        if (auto* menu = qobject_cast<QMenu*>(watched))
            addAccessKeys(menu);
        else if (auto* w = static_cast<QWidget*>(watched); w->isWindow() || qobject_cast<QMdiSubWindow*>(w))
            addAccessKeys(w);
    }
    return QObject::eventFilter(watched, event);
}
