// Writes the editor's icon as the desktop's icon theme wants it:
//   draw_icon OUTDIR
// gives OUTDIR/NxN/apps/sondrevale-editor.png for N in 16 32 48 64 128 256, the
// layout of share/icons/hicolor. The pictures are the mark the editor draws for
// its windows (app/app_icon.h), so the installed icon and the windows agree.
// Runs on the offscreen platform; no display is needed.

#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QString>

#include <cstdio>

#include "app/app_icon.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_icon OUTDIR\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // An icon theme installed on this machine (an earlier package) must not
    // stand in for the drawn mark.
    QIcon::setThemeSearchPaths({});
    QIcon::setFallbackSearchPaths({});
    const QIcon icon = applicationIcon();

    const QString out = QString::fromLocal8Bit(argv[1]);
    for (int size : {16, 32, 48, 64, 128, 256}) {
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(out).arg(size);
        const QString file = QStringLiteral("%1/%2.png").arg(dir, QString::fromLatin1(AppIconName));
        const QPixmap pm = icon.pixmap(QSize(size, size), 1.0);
        if (pm.size() != QSize(size, size) || !QDir().mkpath(dir) || !pm.save(file, "PNG")) {
            std::fprintf(stderr, "draw_icon: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
