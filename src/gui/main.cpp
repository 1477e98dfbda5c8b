#include <QApplication>

#include "app/main_form.h"
#include "model/project_file.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Editor");
    QApplication::setOrganizationName("Morwen-Ax");
    QApplication::setApplicationVersion(QString::fromUtf8(sv::productVersion().data(),
                                                          static_cast<qsizetype>(sv::productVersion().size())));
    TMainForm form;
    form.show();
    return app.exec();
}
