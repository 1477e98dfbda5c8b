#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/app_icon.h"
#include "app/main_form.h"
#include "app/startup_flags.h"
#include "model/project_file.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Editor");
    QApplication::setOrganizationName("Morwen-Ax");
    QApplication::setApplicationVersion(QString::fromUtf8(sv::productVersion().data(),
                                                          static_cast<qsizetype>(sv::productVersion().size())));
    QApplication::setWindowIcon(applicationIcon());

    // For reviews and documentation: SV_SCREENSHOT=file.png saves the screen, with
    // any window that is open (the splash too), once it has settled (after SV_SCREENSHOT_DELAY ms,
    // default 1500), then quits.
    const QString shot = qEnvironmentVariable("SV_SCREENSHOT");
    if (!shot.isEmpty()) {
        const int delay = qEnvironmentVariableIsSet("SV_SCREENSHOT_DELAY")
                              ? qEnvironmentVariableIntValue("SV_SCREENSHOT_DELAY")
                              : 1500;
        QTimer::singleShot(delay, &app, [shot] {
            QScreen* screen = QGuiApplication::primaryScreen();
            if (screen)
                screen->grabWindow(0).save(shot);
            QApplication::quit();
            // A modal box that opened meanwhile, or the splash before the main
            // loop runs, can outlive quit(): the picture is saved, so end anyway.
            QTimer::singleShot(1000, [] { std::_Exit(0); });
        });
    }

    std::vector<std::string> args(argv, argv + argc);
    TMainForm::Options options;
    options.startupFlags = sv::ParseStartupFlags(args);
    // Anything that is no switch names a project file to open (a double click on a .prj).
    for (std::size_t i = 1; i < args.size(); ++i)
        if (!args[i].empty() && args[i][0] != '-')
            options.openAtStart << QString::fromLocal8Bit(args[i].c_str());
    // The About window shows as a splash before the frame; SV_NO_SPLASH=1 skips it.
    options.splash = qEnvironmentVariableIntValue("SV_NO_SPLASH") == 0;
    TMainForm form(options);
    form.show();

    return app.exec();
}
