#pragma once

#include <QMainWindow>

class QMdiArea;

// The main window: an MDI frame that holds one window per open project.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    QMdiArea* mdiArea() const { return mdi_; }

private:
    QMdiArea* mdi_;
};
