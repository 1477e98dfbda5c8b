#include <QApplication>
#include <QTimer>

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

    // For reviews and documentation: SV_SCREENSHOT=file.png saves the main window
    // once it has settled, then quits.
    const QString shot = qEnvironmentVariable("SV_SCREENSHOT");
    if (!shot.isEmpty()) {
        QTimer::singleShot(1500, &form, [&form, shot] {
            form.grab().save(shot);
            QApplication::quit();
        });
    }
    return app.exec();
}
