#include "app/main_form.h"

#include <QMdiArea>
#include <QStatusBar>

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent), mdi_(new QMdiArea(this))
{
    setWindowTitle("Editor");
    setCentralWidget(mdi_);
    statusBar();
    resize(900, 640);
}
