// The frame on a screen scaled by 2: a place stored on a larger screen (or
// the default size) shrinks and moves into the available room, counted in
// device-independent pixels.

#include <QApplication>
#include <QScreen>
#include <QSettings>
#include <QtTest>

#include "app/main_form.h"

namespace {

// Every call opens the same per-user store in the platform's native format, so the clear in init
// and the writes in the test reach the same keys.
QSettings store() { return QSettings(QSettings::NativeFormat, QSettings::UserScope, "Morwen-Ax", "Editor"); }

// Returns a fixed option set. The probe ignores the string it is given and answers 2 for every
// call.
TMainForm::Options options()
{
    TMainForm::Options o;
    o.baseDir = "/work/base";
    o.probe = [](const QString&) { return 2; };
    o.link = false;
    return o;
}

} // namespace

class MainWindowScaleTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each data row. Clearing first means a place stored by one row cannot reach the
    // next row, and the default-size row starts with no stored values.
    void init()
    {
        QSettings s = store();
        s.clear();
        s.setValue("SondreVale/PromptOnOpen", 0);
    }

    void fitsTheScaledScreen_data()
    {
        QTest::addColumn<QRect>("stored");
        // QRect() is invalid, so this row writes nothing and the form opens at its default size.
        QTest::newRow("first start, default size") << QRect();
        QTest::newRow("from a large screen") << QRect(1200, 900, 1600, 1000);
        QTest::newRow("left and above") << QRect(-700, -300, 500, 200);
    }

    void fitsTheScaledScreen()
    {
        QFETCH(QRect, stored);
        // Fails at once if the QT_SCALE_FACTOR set in main did not take effect, because every row
        // assumes a ratio of 2.
        QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
        if (stored.isValid()) {
            QSettings s = store();
            s.setValue("SondreVale/WindowX", stored.x());
            s.setValue("SondreVale/WindowY", stored.y());
            s.setValue("SondreVale/WindowWidth", stored.width());
            s.setValue("SondreVale/WindowHeight", stored.height());
        }
        TMainForm f(options());
        f.show();
        // availableGeometry is in device-independent pixels and leaves out areas the desktop
        // reserves, so the frame is compared with the room a window may really use.
        const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
        // frameGeometry includes the window frame. The short wait lets the shown window settle
        // before it is read.
        QTest::qWait(50);
        const QRect g = f.frameGeometry();
        // contains() needs the whole frame inside the room. On failure, the message prints the
        // frame and then the room as x,y wxh.
        QVERIFY2(room.contains(g), qPrintable(QString("%1,%2 %3x%4 in %5,%6 %7x%8")
                                                  .arg(g.x())
                                                  .arg(g.y())
                                                  .arg(g.width())
                                                  .arg(g.height())
                                                  .arg(room.x())
                                                  .arg(room.y())
                                                  .arg(room.width())
                                                  .arg(room.height())));
    }
};

// Uses its own main instead of QTEST_MAIN so that the scale variable is set before the application
// object exists.
int main(int argc, char** argv)
{
    // Qt reads QT_SCALE_FACTOR when the application starts, so this line must come before the
    // QApplication constructor.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    MainWindowScaleTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "main_window_scale_test.moc"
