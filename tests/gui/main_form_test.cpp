// The main window: settings at start and close, COM items, brand texts, menus,
// File/New and File/Open dispatch.

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QSettings>
#include <QStatusTipEvent>
#include <QtTest>

#include <filesystem>
#include <fstream>

#include "app/main_form.h"
#include "fake_dialogs.h"
#include "fake_prompter.h"
#include "model/project_file.h"
#include "rf/edit_nw_config_form.h"
#include "standard/edit_sv_config_form.h"

using sv::test::FakeDialogs;
using sv::test::FakePrompter;

namespace {

// The same native per-user store that the frame uses for its settings.
QSettings store() { return QSettings(QSettings::NativeFormat, QSettings::UserScope, "Morwen-Ax", "Editor"); }

// Every port but COM1 missing, unless a test says otherwise.
int onlyCom1(const QString& device) { return device == "/dev/ttyS0" ? 0 : 2; }

// Frame options with a chosen probe and chosen startup flags, a fixed base folder, and the link
// turned off.
TMainForm::Options options(std::function<int(const QString&)> probe = onlyCom1, std::uint16_t flags = 0)
{
    TMainForm::Options o;
    o.startupFlags = flags;
    o.baseDir = "/work/base";
    o.probe = std::move(probe);
    o.link = false;
    return o;
}

// Depth-first search by shown text, including the '&', through submenus. The first match wins.
QAction* findAction(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions()) {
        if (a->text() == text)
            return a;
        if (a->menu())
            if (QAction* inner = findAction(a->menu(), text))
                return inner;
    }
    return nullptr;
}

// Searches only the frame's own menus, so the items of a project window's menus are never found.
QAction* frameAction(const TMainForm& f, const QString& text)
{
    for (QMenu* m : f.frameMenus())
        if (QAction* a = findAction(m, text))
            return a;
    return nullptr;
}

} // namespace

class MainFormTest : public QObject {
    Q_OBJECT
private slots:
    // Empties the store and unsets SV_COM3, so every test starts as a first run with the default
    // device names.
    void init()
    {
        QSettings s = store();
        s.clear();
        s.sync();
        qunsetenv("SV_COM3");
    }

    void firstStartUsesDefaultsAndWritesThemAtClose()
    {
        {
            TMainForm f(options());
            QCOMPARE(f.windowTitle(), QString("SondreVale Editor"));
            // Status panel 0 names the port, COM1 for the default port 0.
            QCOMPARE(f.statusText(0), QString("COM1"));
            QCOMPARE(f.projectDir(), QString("/work/base/Projects"));
            QCOMPARE(f.gsdDir(), QString("/work/base/Gsd"));
            QCOMPARE(f.downloadDir(), QString("/work/base/Download"));
            QCOMPARE(f.model(), 1);
            QVERIFY(f.close());
        }
        QSettings s = store();
        s.beginGroup("SondreVale");
        // After close the store holds these keys. EDSPath is not written when none was stored.
        for (const char* key : {"Type", "Model", "Port", "ProjPath", "GSDPath"})
            QVERIFY2(s.contains(key), key);
        QVERIFY(!s.contains("EDSPath"));
        QCOMPARE(s.value("ProjPath").toString(), QString("/work/base/Projects"));
        QCOMPARE(s.value("Port").toInt(), 0);
    }

    void storedDotProjectPathIsReplacedAndWrittenBack()
    {
        {
            QSettings s = store();
            s.setValue("SondreVale/Type", 2);
            s.setValue("SondreVale/Model", 3);
            s.setValue("SondreVale/Port", 6); // hidden by the probe: back to COM1
            // A stored "." is replaced by base/Projects, and the replacement is written back at
            // close.
            s.setValue("SondreVale/ProjPath", ".");
            s.setValue("SondreVale/GSDPath", "/g");
            s.setValue("SondreVale/EDSPath", "/e");
            s.setValue("SondreVale/PromptOnOpen", 0);
        }
        {
            TMainForm f(options());
            // With Type 2 stored, the title carries the other brand name.
            QCOMPARE(f.windowTitle(), QString("Dazarud Editor"));
            QCOMPARE(f.projectDir(), QString("/work/base/Projects"));
            QCOMPARE(f.statusText(0), QString("COM1"));
            QVERIFY(f.close());
        }
        QSettings s = store();
        QCOMPARE(s.value("SondreVale/ProjPath").toString(), QString("/work/base/Projects"));
        QCOMPARE(s.value("SondreVale/Port").toInt(), 0);
        // A real GSD path is kept as it was stored.
        QCOMPARE(s.value("SondreVale/GSDPath").toString(), QString("/g"));
    }

    void probeHidesComItems()
    {
        // COM3 and COM6 refuse access; COM2 and COM7 do not exist.
        auto probe = [](const QString& d) {
            if (d == "/dev/ttyS2" || d == "/dev/ttyUSB1")
                return 5;
            if (d == "/dev/ttyS1" || d == "/dev/ttyUSB2")
                return 2;
            return 0;
        };
        TMainForm f(options(probe));
        // Each index is checked against this table, and the item's name is shown on failure.
        const bool visible[8] = {true, false, true, true, true, false, false, true};
        for (int i = 0; i < 8; ++i)
            QVERIFY2(f.comAction(i)->isVisible() == visible[i], sv::comName(i));
    }

    void environmentMapsAComItemToADevice()
    {
        // SV_COM3 replaces the third item's device. probed records every probe in order, so entry
        // 2 is that device and entry 4 is /dev/ttyUSB0.
        qputenv("SV_COM3", "/dev/pts/77");
        QStringList probed;
        TMainForm f(options([&](const QString& d) {
            probed << d;
            return 0;
        }));
        QCOMPARE(probed.value(2), QString("/dev/pts/77"));
        QCOMPARE(probed.value(4), QString("/dev/ttyUSB0"));
    }

    // The checked item again opens the port afresh: a device that went away and came back.
    void choosingAPortRestartsTheLinkAlsoWhenItIsChecked()
    {
        TMainForm f(options([](const QString&) { return 0; }));
        // Counted from whatever the constructor did, so only the starts caused by the clicks below
        // are measured.
        const int starts = f.linkStarts();
        f.comAction(0)->trigger();
        QCOMPARE(f.linkStarts(), starts + 1);
        QCOMPARE(f.settings().Port, 0);
        f.comAction(3)->trigger();
        QCOMPARE(f.linkStarts(), starts + 2);
        QCOMPARE(f.statusText(0), QString("COM4"));
        QVERIFY(f.comAction(3)->isChecked());
        QVERIFY(!f.comAction(0)->isChecked());
        QCOMPARE(f.settings().Port, 3);
        // Default Options returns to COM1 and restarts the link every time, including when the
        // port is already COM1.
        f.DefaultOptionsClick();
        QCOMPARE(f.statusText(0), QString("COM1"));
        QCOMPARE(f.linkStarts(), starts + 3);
        f.DefaultOptionsClick();
        QCOMPARE(f.linkStarts(), starts + 4);
    }

    void menusCarryCaptionsHintsAndShortcuts()
    {
        TMainForm f(options());
        struct Item {
            const char* caption;
            const char* hint;
            QKeySequence key;
            bool visible;
        } items[] = {
            {"&New", "Create a new file", QKeySequence(Qt::CTRL | Qt::Key_F3), true},
            {"&Open...", "Open an existing file", QKeySequence(Qt::Key_F3), true},
            {"E&xit", "Exit this application", {}, true},
            {"&Get Configuration", "Get Configuration from the attached SondreVale", {}, false},
            {"Get Unit &Information", "Get Information from attached SondreVale", {}, true},
            {"Flash New Firmware", "", {}, false},
            {"Set Directory &Options", "Select the Project Directory", {}, true},
            {"&Default Options", "Reset Setup Options to Default Values", {}, true},
            {"&Tile", "Tile all windows", {}, true},
            {"&Cascade", "Cascade all windows", {}, true},
            {"&Arrange All", "Arrange minimized windows", {}, true},
            {"&About...", "Show program information", {}, true},
            {"COM2", "Select Serial Port COM2", {}, false},
            {"&Advanced", "", {}, false},
        };
        // Each item is found by its exact caption. Its hint, its single shortcut and its
        // visibility must all match the table.
        for (const Item& i : items) {
            QAction* a = frameAction(f, i.caption);
            QVERIFY2(a, i.caption);
            QCOMPARE(a->statusTip(), QString(i.hint));
            QCOMPARE(a->shortcut(), i.key);
            QVERIFY2(a->isVisible() == i.visible, i.caption);
        }
        QStringList bar;
        for (QAction* a : f.menuBar()->actions())
            bar << a->text();
        // The frame's bar holds these five menus in this order.
        QCOMPARE(bar, QStringList({"&File", "&Transfer", "&Options", "&Window", "&Help"}));
        QVERIFY(!frameAction(f, "User &Level")->isVisible());
        QVERIFY(frameAction(f, "Prompt for New Project when Starting")->isChecked());
    }

    // A status tip event sent to the frame is shown in panel 2.
    void hintUnderThePointerGoesToPanel2()
    {
        TMainForm f(options());
        QStatusTipEvent tip("Create a new file");
        QApplication::sendEvent(&f, &tip);
        QCOMPARE(f.statusText(2), QString("Create a new file"));
    }

    // With Model 3 stored, File/New skips the dialog and opens a standard D/E editor directly. The
    // stub's StandardEP answer is never used.
    void fileNewByModel()
    {
        {
            QSettings s = store();
            s.setValue("SondreVale/Model", 3);
        }
        TMainForm f(options());
        int dialogs = 0;
        f.setNewDialog([&](int) {
            ++dialogs;
            return std::optional<std::uint16_t>(sv::ProjectKind::StandardEP);
        });
        f.FileNewClick();
        QCOMPARE(dialogs, 0);
        QCOMPARE(f.mdiArea()->subWindowList().size(), 1);
        auto* ed = qobject_cast<TEditSVConfigForm*>(f.mdiArea()->subWindowList()[0]->widget());
        QVERIFY(ed);
        QCOMPARE(ed->kind(), sv::ProjectKind::StandardDE);
        QCOMPARE(ed->windowTitle(), QString("Untitled"));

        // The editor's File and Transfer menus stand in for the frame's while it is active.
        QStringList bar;
        for (QAction* a : f.menuBar()->actions())
            bar << a->text();
        // The bar still has five entries. The first is replaced by the editor's menu and the third
        // is still the frame's.
        QCOMPARE(bar.size(), 5);
        QVERIFY(f.menuBar()->actions()[0]->menu() != f.frameMenus()[0]);
        QCOMPARE(f.menuBar()->actions()[2]->menu(), f.frameMenus()[2]);
    }

    void fileNewThroughTheDialog()
    {
        TMainForm f(options()); // Model 1 on a first start
        // The dialog is given the stored model and answers StandardDP only for model 1.
        f.setNewDialog([](int model) {
            return model == 1 ? std::optional<std::uint16_t>(sv::ProjectKind::StandardDP) : std::nullopt;
        });
        f.FileNewClick();
        QCOMPARE(f.mdiArea()->subWindowList().size(), 1);
        f.setNewDialog([](int) { return std::optional<std::uint16_t>(sv::ProjectKind::RfNetwork); });
        f.FileNewClick(); // a new RF network in its window
        QCOMPARE(f.mdiArea()->subWindowList().size(), 2);
        auto* rf = qobject_cast<TEditNWConfigForm*>(f.mdiArea()->activeSubWindow()->widget());
        QVERIFY(rf);
        QCOMPARE(rf->caption(), QString("Untitled"));
        // A new RF network starts with one unit.
        QCOMPARE(rf->editor().network.unitCount, std::size_t(1));
    }

    void fileOpenDispatch()
    {
        const QString dir = qEnvironmentVariable("SV_TEST_TMP") + "/main_form_open";
        std::filesystem::create_directories(dir.toStdString());
        const QString good = dir + "/good.prj";
        {
            sv::StandardProject p;
            p.kind = sv::ProjectKind::StandardDP;
            p.config.description = "Boiler";
            FakePrompter pr;
            QCOMPARE(sv::SaveStandardProject(good.toStdString(), p, pr), 0);
        }
        // A file too short to be a project, used to trigger the invalid-file prompt.
        std::ofstream((dir + "/short.prj").toStdString()) << "too short";

        {
            QSettings s = store();
            s.setValue("SondreVale/Model", 0); // RF only: standard files open nothing
        }
        {
            TMainForm f(options());
            FakePrompter pr;
            f.setPrompter(&pr);
            // A refused open returns -1 without showing any prompt and opens no window.
            QCOMPARE(f.openProjectFile(good), -1);
            QVERIFY(pr.shown.empty());
            QCOMPARE(f.mdiArea()->subWindowList().size(), 0);
        }
        {
            QSettings s = store();
            s.setValue("SondreVale/Model", 1);
        }
        TMainForm f(options());
        FakePrompter pr;
        f.setPrompter(&pr);
        QCOMPARE(f.openProjectFile(dir + "/missing.prj"), -1);
        QCOMPARE(pr.last(), std::string("Unable to open project file"));
        QCOMPARE(f.openProjectFile(dir + "/short.prj"), -1);
        QCOMPARE(pr.last(), std::string("Invalid Project File!"));
        // Exactly two prompts, one for each failed open.
        QCOMPARE(pr.shown.size(), std::size_t(2));

        QCOMPARE(f.openProjectFile(good), 0);
        QCOMPARE(f.openProjectFile(good), 0); // already open: shown, not loaded twice
        QCOMPARE(f.mdiArea()->subWindowList().size(), 1);
        auto* ed = qobject_cast<TEditSVConfigForm*>(f.mdiArea()->subWindowList()[0]->widget());
        // The editor's title is the file's path as given.
        QCOMPARE(ed->windowTitle(), good);
        QCOMPARE(ed->kind(), sv::ProjectKind::StandardDP);

        // Through the open dialog, starting in the project folder.
        FakeDialogs dialogs;
        f.setFileDialogs(&dialogs);
        f.FileOpenClick();
        // The filter is passed as description, bar, pattern.
        QCOMPARE(dialogs.lastFilter, std::string("Project File (*.prj)|*.prj"));
        QCOMPARE(QString::fromStdString(dialogs.lastFolder.string()), f.projectDir());
        // f was declared before dialogs and pr, so those fakes are destroyed first. Clearing the
        // pointers keeps f from holding them while its destructor runs.
        f.setFileDialogs(nullptr);
        f.setPrompter(nullptr);
    }

    void switchesOverrideStoredValues()
    {
        {
            QSettings s = store();
            s.setValue("SondreVale/Type", 0);
            s.setValue("SondreVale/Model", 4);
        }
        // The parsed switches win over the stored Model 4 and give model 0.
        TMainForm f(options(onlyCom1, sv::ParseStartupFlags({"editor", "-ALL", "-std"})));
        QCOMPARE(f.model(), 0);
    }

    // Quitting with project windows still open: the frame goes away before its
    // sub-windows, and no menu merge may reach the half-destroyed frame.
    void destroyedWithOpenProjectWindows()
    {
        // Built on the heap so that delete runs the frame's destructor while both project windows
        // are still open inside it. The test passes if nothing crashes.
        auto* f = new TMainForm(options());
        f->show();
        QVERIFY(f->newProject(sv::ProjectKind::RfNetwork));
        QVERIFY(f->newProject(sv::ProjectKind::StandardDE));
        // Runs the events queued by opening the windows before the frame is deleted.
        QCoreApplication::processEvents();
        delete f;
    }
};

QTEST_MAIN(MainFormTest)
#include "main_form_test.moc"
