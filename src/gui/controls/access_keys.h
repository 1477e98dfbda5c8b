#pragma once
// Access keys where the system's texts have none. '&' goes before the first
// letter or digit of the text that no other item of the same window (or menu)
// uses yet, so the visible text stays as it is; texts that carry a key keep it.

#include <QObject>

class QMenu;
class QWidget;

// Buttons, check boxes, radio items, checkable group titles and labels with a
// buddy below `root`.
void addAccessKeys(QWidget* root);
// The items of a menu (each menu is its own scope).
void addAccessKeys(QMenu* menu);

// Installed on the application: gives every window, project window and menu
// its keys each time it is shown, so dialogs made anywhere get them.
class AccessKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
