// The frame and its project windows at the keyboard and between runs: the File
// keys (the frame's and the platform's) in every project window, Ctrl+S saving,
// the title naming the active project's model, the recent projects, the Window
// list, the frame's place, access keys, the device dialog's Ok without modules
// beside the module list's details, and the tab order of the Modbus dialog.

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest>

#include <filesystem>
#include <memory>

#include "app/dir_form.h"
#include "app/info_form.h"
#include "app/main_form.h"
#include "app/project_window.h"
#include "automap/am_device_config_form.h"
#include "controls/access_keys.h"
#include "fake_dialogs.h"
#include "fake_prompter.h"
#include "modal_helpers.h"
#include "model/project_file.h"
#include "standard/df1_cfg_form.h"
#include "standard/modbus_cfg_form.h"

using sv::test::FakeDialogs;
using sv::test::FakePrompter;

namespace {

// Opens the native per-user settings store that the frame reads at start and writes at close, so a
// test can seed it or inspect it.
QSettings store() { return QSettings(QSettings::NativeFormat, QSettings::UserScope, "Morwen-Ax", "Editor"); }

// Frame options shared by these tests: a fixed base folder, the link turned off, and a probe that
// returns 0 for /dev/ttyS0 and 2 for every other device.
TMainForm::Options options()
{
    TMainForm::Options o;
    o.baseDir = "/work/base";
    o.probe = [](const QString& device) { return device == "/dev/ttyS0" ? 0 : 2; };
    o.link = false;
    return o;
}

// Temp folder under SV_TEST_TMP, or under the system temp path when that variable is unset. The
// result of mkpath is ignored, so a folder that cannot be made only shows up later as a failed
// save or open.
QString tmpDir()
{
    const QString dir = qEnvironmentVariable("SV_TEST_TMP", QDir::tempPath()) + "/keyboard_windows";
    QDir().mkpath(dir);
    return dir;
}

// Looks only at the menu's direct actions, matched by object name, not by text. Submenus are not
// searched, and nullptr means the item is absent.
QAction* named(QMenu* menu, const char* name)
{
    for (QAction* a : menu->actions())
        if (a->objectName() == name)
            return a;
    return nullptr;
}

// First binding of a standard key on this platform. value(0) gives an empty sequence where the
// platform binds none, so callers must check isEmpty.
QKeySequence standardKey(QKeySequence::StandardKey k) { return QKeySequence::keyBindings(k).value(0); }

// The platform's Save As key, or the common one where the platform has none.
QKeySequence saveAsKey()
{
    const QKeySequence k = standardKey(QKeySequence::SaveAs);
    return k.isEmpty() ? QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S) : k;
}

// The frame shown and active, with scripted prompts and file dialogs.
struct Frame {
    // The fakes are wired in before show, so no real prompt or file dialog can appear. The New
    // dialog stub only counts its calls and returns no kind.
    Frame() : form(options())
    {
        form.setPrompter(&prompts);
        form.setFileDialogs(&dialogs);
        form.setNewDialog([this](int) {
            ++newDialogs;
            return std::optional<std::uint16_t>();
        });
        form.show();
        form.activateWindow();
    }
    // Menu of the first menu-bar entry. It changes while a project window is active, so call it
    // again after opening or closing one instead of keeping the pointer.
    QMenu* fileMenu() const { return form.menuBar()->actions().value(0)->menu(); }
    QString title() const { return form.windowTitle(); }

    FakePrompter prompts;
    FakeDialogs dialogs;
    int newDialogs = 0;
    // Declared last, so it is built after, and destroyed before, the fakes and the counter that it
    // holds pointers to. Moving it above them would leave the form pointing at destroyed objects
    // while its own destructor runs.
    TMainForm form;
};

} // namespace

class KeyboardWindowsTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test. It empties the store, then seeds PromptOnOpen and Model. sync writes
    // them before a frame built in the test reads the store.
    void init()
    {
        QSettings s = store();
        s.clear();
        s.setValue("SondreVale/PromptOnOpen", 0); // no New prompt at start
        s.setValue("SondreVale/Model", 1);
        s.sync();
    }

    // One row per project kind. dataMap says whether that kind's File menu is expected to hold
    // Print Data Map.
    void fileKeysWorkInEveryProjectWindow_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("dataMap");
        QTest::newRow("standard") << int(sv::ProjectKind::StandardDE) << true;
        QTest::newRow("RF network") << int(sv::ProjectKind::RfNetwork) << true;
        QTest::newRow("bridge") << int(sv::ProjectKind::ProfibusBridge) << false;
    }

    void fileKeysWorkInEveryProjectWindow()
    {
        QFETCH(int, kind);
        QFETCH(bool, dataMap);
        // Each row gets a fresh frame, which must be the active window before any key press is
        // sent to it.
        Frame f;
        QVERIFY(QTest::qWaitForWindowActive(&f.form));
        QMenu* frameFile = f.fileMenu();
        QVERIFY(f.form.newProject(static_cast<std::uint16_t>(kind)));
        QMenu* file = f.fileMenu();
        QVERIFY(file != frameFile); // the window's File menu stands in the frame's place

        struct Key {
            const char* item;
            QKeySequence key;
        };
        // The frame's own keys first, then the platform's standard keys; Close last.
        const Key keys[] = {
            {"New1", QKeySequence(Qt::CTRL | Qt::Key_F3)}, {"New1", standardKey(QKeySequence::New)},
            {"Open1", QKeySequence(Qt::Key_F3)},          {"Open1", standardKey(QKeySequence::Open)},
            {"Save1", standardKey(QKeySequence::Save)},   {"SaveAs1", saveAsKey()},
        };
        // For each entry the item must list the key among its shortcuts, and one key press must
        // trigger it exactly once. If a second action held the same key, Qt would treat the
        // shortcut as ambiguous and the count would stay 0.
        for (const Key& k : keys) {
            QAction* a = named(file, k.item);
            QVERIFY2(a, k.item);
            QVERIFY2(!k.key.isEmpty() && a->shortcuts().contains(k.key),
                     qPrintable(QString("%1 %2").arg(k.item, k.key.toString())));
            QSignalSpy fired(a, &QAction::triggered);
            QTest::keySequence(&f.form, k.key);
            QVERIFY2(fired.count() == 1, qPrintable(QString("%1 by %2").arg(k.item, k.key.toString())));
        }
        // The table holds two New keys, so the stubbed New dialog is called exactly twice.
        QCOMPARE(f.newDialogs, 2);
        // Every Close key of the platform is File/Close's and closes the window.
        for (const QKeySequence& key : QKeySequence::keyBindings(QKeySequence::Close)) {
            // The previous Close key closed the window, so a new one is opened and every platform
            // binding is tried against an open project.
            if (f.form.mdiArea()->subWindowList().isEmpty())
                QVERIFY(f.form.newProject(static_cast<std::uint16_t>(kind)));
            // The item is looked up again each time, because the File menu belongs to the window
            // that was just opened.
            QAction* close = named(f.fileMenu(), "Close1");
            QSignalSpy fired(close, &QAction::triggered);
            f.prompts.answers = {sv::Answer::No}; // a new project asks to be saved first
            QTest::keySequence(&f.form, key);
            // Retried because the close may finish later, through the event loop, after the prompt
            // has been answered.
            QTRY_VERIFY2(f.form.mdiArea()->subWindowList().isEmpty(), qPrintable(key.toString()));
            QCOMPARE(fired.count(), 1);
        }
        // The Close loop leaves no window, so a fresh one is opened for the print check.
        QVERIFY(f.form.newProject(static_cast<std::uint16_t>(kind)));
        QMenu* file2 = f.fileMenu();
        // The print item of the system stays hidden; Print is Print Data Map's key.
        QAction* print = named(file2, "PrintDataMap1");
        // By the data rows, the standard and RF windows must have the item and the bridge window
        // must not.
        QCOMPARE(print != nullptr, dataMap);
        if (print)
            QVERIFY(print->shortcuts().contains(standardKey(QKeySequence::Print)));
    }

    // With no project window, the frame's own File menu answers both New keys and the Open key.
    // The open key reaches the fake file dialog exactly once.
    void frameKeysWithoutAProject()
    {
        Frame f;
        QVERIFY(QTest::qWaitForWindowActive(&f.form));
        QTest::keySequence(&f.form, standardKey(QKeySequence::New));
        QTest::keySequence(&f.form, QKeySequence(Qt::CTRL | Qt::Key_F3));
        QCOMPARE(f.newDialogs, 2);
        QTest::keySequence(&f.form, standardKey(QKeySequence::Open));
        QCOMPARE(f.dialogs.calls, 1);
    }

    void ctrlSSavesTheTitleNamesTheModelAndTheProjectIsRecent()
    {
        // The file is removed first, so the existence check after Ctrl+S proves that this run
        // wrote it.
        const QString path = tmpDir() + "/plant.prj";
        QFile::remove(path);
        {
            Frame f;
            QVERIFY(QTest::qWaitForWindowActive(&f.form));
            QCOMPARE(f.title(), QString("SondreVale Editor"));
            f.form.newProject(sv::ProjectKind::StandardDE);
            QCOMPARE(f.title(), QString::fromUtf8("SondreVale D/E — Untitled"));

            // The fake file dialog answers the next request with this path, so saving the untitled
            // project lands there.
            f.dialogs.next = path.toStdString();
            QTest::keySequence(&f.form, standardKey(QKeySequence::Save));
            QVERIFY(QFileInfo::exists(path));
            QCOMPARE(f.title(), QString::fromUtf8("SondreVale D/E — plant.prj"));
            // The saved project becomes the only recent entry. The action's data holds its
            // absolute path.
            QCOMPARE(f.form.recentActions().size(), 1);
            QCOMPARE(f.form.recentActions()[0]->data().toString(), QFileInfo(path).absoluteFilePath());
            // The recent projects are in the project window's File menu too.
            bool recentInFile = false;
            // A submenu counts as the recent list when its object name is RecentMenu.
            for (QAction* a : f.fileMenu()->actions())
                recentInFile = recentInFile || (a->menu() && a->menu()->objectName() == "RecentMenu");
            QVERIFY(recentInFile);

            // A second window: the Window menu lists both, the active one checked, and switches.
            f.form.newProject(sv::ProjectKind::RfNetwork);
            QCOMPARE(f.title(), QString::fromUtf8("SondreVale RF — Untitled"));
            // Entries are numbered from &1 in the order the windows were opened. The saved window
            // shows its full path and the new one shows Untitled. The newest window is active, so
            // only its entry is checked.
            QList<QAction*> list = f.form.windowListActions();
            QCOMPARE(list.size(), 2);
            QCOMPARE(list[0]->text(), "&1 " + path);
            QCOMPARE(list[1]->text(), QString("&2 Untitled"));
            QVERIFY(!list[0]->isChecked() && list[1]->isChecked());
            // Triggering an entry activates that window, and the frame's title follows it.
            list[0]->trigger();
            QCOMPARE(f.title(), QString::fromUtf8("SondreVale D/E — plant.prj"));

            // Each window that asks to be saved before closing gets a No.
            f.prompts.answers = {sv::Answer::No, sv::Answer::No};
            f.form.mdiArea()->closeAllSubWindows();
            QTRY_VERIFY(f.form.mdiArea()->subWindowList().isEmpty());
            QCOMPARE(f.title(), QString("SondreVale Editor"));
            // close returns true only when the frame accepts the close.
            QVERIFY(f.form.close()); // writes the settings
        }
        // The next run offers it in File and reopens it from there.
        Frame again;
        QCOMPARE(again.form.recentActions().size(), 1);
        // The entry's text is numbered and holds the file name only. The full path stays in the
        // action's data.
        QCOMPARE(again.form.recentActions()[0]->text(), QString("&1 plant.prj"));
        again.form.recentActions()[0]->trigger();
        QCOMPARE(again.form.mdiArea()->subWindowList().size(), 1);
        QCOMPARE(again.title(), QString::fromUtf8("SondreVale D/E — plant.prj"));
        // Screenshots of the File menu and of the fourth menu-bar entry. Each menu is popped up,
        // awaited until visible, saved, then hidden, so the next popup does not stack on top of
        // it.
        for (auto [menu, shot] : {std::pair{again.fileMenu(), "file_menu_keys"},
                                  std::pair{again.form.menuBar()->actions().value(3)->menu(), "window_menu"}}) {
            menu->popup(again.form.mapToGlobal(QPoint(0, 0)));
            QTRY_VERIFY(menu->isVisible());
            sv::test::saveShot(*menu, shot);
            menu->hide();
        }
    }

    void aRecentProjectThatIsGoneLeavesTheList()
    {
        const QString gone = tmpDir() + "/gone.prj";
        // Made sure to be missing, so opening it from the list has to fail.
        QFile::remove(gone);
        {
            // Scoped so that this QSettings object is destroyed, and its changes are written,
            // before the frame reads the store.
            QSettings s = store();
            s.setValue("SondreVale/Recent1", gone);
            s.setValue("SondreVale/Recent2", tmpDir() + "/other.prj");
        }
        Frame f;
        QCOMPARE(f.form.recentActions().size(), 2);
        // The missing first entry is reported with the open-failure prompt and dropped from the
        // list. other.prj moves up and is renumbered &1.
        f.form.recentActions()[0]->trigger();
        QCOMPARE(f.prompts.last(), std::string("Unable to open project file"));
        QCOMPARE(f.form.recentActions().size(), 1);
        QCOMPARE(f.form.recentActions()[0]->text(), QString("&1 other.prj"));
    }

    void aFileNamedOnTheCommandLineOpensInsteadOfTheNewPrompt()
    {
        const QString path = tmpDir() + "/start.prj";
        {
            // Writes a real standard project to start from. SaveStandardProject returns 0 on
            // success, which is checked.
            sv::StandardProject p;
            p.kind = sv::ProjectKind::StandardDE;
            FakePrompter pr;
            QCOMPARE(sv::SaveStandardProject(path.toStdString(), p, pr), 0);
        }
        // PromptOnOpen set to 1 would normally bring up the New prompt at start. The test shows
        // that the file named at start takes its place.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Morwen-Ax", "Editor")
            .setValue("SondreVale/PromptOnOpen", 1);
        TMainForm::Options o = options();
        o.openAtStart = {path};
        // A bare form instead of Frame. The New stub is attached after construction but before
        // show.
        TMainForm f(o);
        int newDialogs = 0;
        f.setNewDialog([&](int) {
            ++newDialogs;
            return std::optional<std::uint16_t>();
        });
        f.show();
        QTRY_COMPARE(f.mdiArea()->subWindowList().size(), 1);
        // Waits a little longer after the window appears, so a New prompt queued behind the open
        // would still be counted.
        QTest::qWait(200);
        QCOMPARE(newDialogs, 0);
        // The project window's caption is the path exactly as it was passed in.
        QCOMPARE(dynamic_cast<ProjectWindow*>(f.mdiArea()->subWindowList()[0]->widget())->caption(), path);
        // The project window carries the application's icon.
        QCOMPARE(f.mdiArea()->subWindowList()[0]->windowIcon().cacheKey(), f.windowIcon().cacheKey());
        QVERIFY(!f.windowIcon().isNull());
    }

    void placeIsRememberedAndAlwaysFitsTheScreen()
    {
        const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
        {
            QSettings s = store();
            // Seeds a place that cannot fit: 50 px from the right edge, 400 px above the top,
            // three screens wide and 10 px taller than the available area.
            s.setValue("SondreVale/WindowX", avail.right() - 50);
            s.setValue("SondreVale/WindowY", -400);
            s.setValue("SondreVale/WindowWidth", avail.width() * 3);
            s.setValue("SondreVale/WindowHeight", avail.height() + 10);
        }
        {
            TMainForm f(options());
            f.show();
            // frameGeometry includes the window frame, so the whole window, title bar included,
            // must lie inside the available area.
            const QRect g = f.frameGeometry();
            QVERIFY2(avail.contains(g),
                     qPrintable(QString("%1,%2 %3x%4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height())));
            // Worked example: on a 1920x1040 area at (0,0) this place is (20,30), 960x520.
            const QRect place(avail.x() + 20, avail.y() + 30, avail.width() / 2, avail.height() / 2);
            f.setGeometry(place);
            // Retried because the window system may apply the new geometry later.
            QTRY_COMPARE(f.geometry(), place);
            QVERIFY(f.close());
        }
        // The width written at close is the one just set, 960 in the example above.
        QCOMPARE(store().value("SondreVale/WindowWidth").toInt(), avail.width() / 2);
        TMainForm again(options());
        // The next frame takes the stored place during construction, before it is shown.
        QCOMPARE(again.geometry(), QRect(avail.x() + 20, avail.y() + 30, avail.width() / 2, avail.height() / 2));
    }

    void accessKeysAreAddedBesideTheTextAndKeptWhereGiven()
    {
        QWidget w;
        auto* ok = new QPushButton("Ok", &w);
        auto* other = new QPushButton("Other", &w);      // O is taken: the next free letter
        auto* cancel = new QPushButton("&Cancel", &w);   // given: kept
        auto* save = new QPushButton("Save && Close", &w); // a literal '&' is no key
        auto* empty = new QPushButton(&w);
        // Adds keys to every button child of w, choosing from each text's letters in turn.
        addAccessKeys(&w);
        QCOMPARE(ok->text(), QString("&Ok"));
        QCOMPARE(other->text(), QString("O&ther"));
        QCOMPARE(cancel->text(), QString("&Cancel"));
        // "&&" is a literal ampersand, so this text counts as having no key. It gets &S on its
        // first letter.
        QCOMPARE(save->text(), QString("&Save && Close"));
        // A button with no text stays empty and gets no key.
        QCOMPARE(empty->text(), QString());
        addAccessKeys(&w); // once is enough: nothing moves
        QCOMPARE(other->text(), QString("O&ther"));

        QMenu menu;
        menu.addAction("Display Data Map");
        menu.addAction("&Exit");
        menu.addAction("Edit");
        // The same rule applies to menu items. A key given as "&Exit" reserves E for the other
        // items.
        addAccessKeys(&menu);
        QCOMPARE(menu.actions()[0]->text(), QString("&Display Data Map"));
        // E is taken by &Exit and D by Display, so Edit gets the next free letter, i.
        QCOMPARE(menu.actions()[2]->text(), QString("Ed&it")); // E and D are taken
    }

    void readOnlyFieldsDoNotTakeTheFirstFocus()
    {
        TInfoForm info;
        info.show();
        info.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&info));
        QTRY_VERIFY(info.focusWidget());
        // The info form gives first focus to its Ok button instead of a read-only field.
        QCOMPARE(info.focusWidget()->objectName(), QString("OkButton"));

        FakePrompter prompts;
        // Built from three folders, a base folder and the fake prompter. First focus must land on
        // anything but a line edit.
        TDirForm1 dirs({"/p", "/g", "/e"}, "/base", prompts);
        dirs.show();
        dirs.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dirs));
        QTRY_VERIFY(dirs.focusWidget());
        QVERIFY2(!qobject_cast<QLineEdit*>(dirs.focusWidget()), qPrintable(dirs.focusWidget()->objectName()));
    }

    void everyButtonAndMenuItemOfAProjectWindowHasAnAccessKey_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("standard") << int(sv::ProjectKind::StandardDE);
        QTest::newRow("RF network") << int(sv::ProjectKind::RfNetwork);
        QTest::newRow("bridge") << int(sv::ProjectKind::ProfibusBridge);
    }

    void everyButtonAndMenuItemOfAProjectWindowHasAnAccessKey()
    {
        QFETCH(int, kind);
        Frame f;
        QWidget* w = f.form.newProject(static_cast<std::uint16_t>(kind));
        QVERIFY(w);
        // A text counts as keyed when an '&' remains after literal "&&" pairs are removed. For
        // example, "Save && Close" has no key and "&Save && Close" has one.
        auto keyed = [](const QString& text) { return QString(text).remove("&&").contains('&'); };
        // Retried until the first button is keyed, since keys may be added after the window
        // appears.
        QTRY_VERIFY(keyed(w->findChildren<QAbstractButton*>().value(0)->text()));
        // Radio items are reached by the arrow keys inside their group (a list of
        // baud rates has more items than digits), so only buttons and boxes count.
        for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
            if (!qobject_cast<QRadioButton*>(b))
                QVERIFY2(b->text().isEmpty() || keyed(b->text()), qPrintable(b->text()));
        // Every menu in the bar is checked, which includes the project window's own menus while it
        // is active. Each menu is popped up first, so texts set when it is shown are the ones
        // checked.
        for (QAction* bar : f.form.menuBar()->actions()) {
            QMenu* menu = bar->menu();
            menu->popup(QPoint(0, 0));
            QTRY_VERIFY(menu->isVisible());
            for (QAction* a : menu->actions())
                QVERIFY2(a->isSeparator() || keyed(a->text()), qPrintable(a->text()));
            menu->hide();
        }
    }

    void deviceOkWithoutModulesExplainsAndStaysOpen()
    {
        FakePrompter prompts;
        // The device is made with no modules, so Ok must refuse it.
        const sv::MapDevice empty = sv::NewMapDevice({0, sv::ProductCode::ModbusRtu, "Modbus Master"});
        TAMMbDeviceConfigForm form(sv::ProjectKind::StandardDE, empty, prompts);
        form.show();
        // Ok keeps the dialog visible with result 0 and shows the message.
        form.findChild<QPushButton*>("OkButton")->click();
        QVERIFY(form.isVisible());
        QCOMPARE(form.result(), 0);
        QCOMPARE(prompts.last(), std::string("A device needs at least one module."));
    }

    void moduleListShowsDirectionAndRangeBesideTheName()
    {
        FakePrompter prompts;
        sv::MapDevice d = sv::NewMapDevice({0, sv::ProductCode::ModbusRtu, "Modbus Master"});
        sv::MapModule in, out;
        // By the expected rows, false reads as Input and true as Output. A range runs from the
        // start through start plus count minus one, so 1 with 10 gives 1-10 and 17 with 8 gives
        // 17-24.
        sv::CollectModbusModule(in, sv::ProjectKind::StandardDE,
                                {"Levels", false, sv::ModbusDataType::HoldingRegister, 1, 0, 10, 1});
        sv::CollectModbusModule(out, sv::ProjectKind::StandardDE,
                                {"Valves", true, sv::ModbusDataType::Coil, 17, 0, 8, 1});
        d.modules = {in, out};
        TAMMbDeviceConfigForm form(sv::ProjectKind::StandardDE, d, prompts);
        auto* list = form.findChild<QTreeWidget*>("ModuleList");
        QCOMPARE(list->headerItem()->text(0), QString("Module Name"));
        QStringList rows;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            rows << QString("%1 | %2 | %3")
                        .arg(list->topLevelItem(i)->text(0), list->topLevelItem(i)->text(1),
                             list->topLevelItem(i)->text(2));
        QCOMPARE(rows, (QStringList{"Levels | Input | Holding Register 1-10", "Valves | Output | Coil 17-24"}));
        form.show();
        sv::test::saveShot(form, "am_device_modules");
    }

    // Tab walks a port dialog as it is laid out: the radio groups left to right
    // (each entered at its checked item, top before bottom in a column), the
    // edits, the control module's fields, Ok and Cancel.
    void portDialogsTabInVisualOrderOntoTheCheckedItems_data()
    {
        // groups lists the radio groups and edits, by object name, in their expected tab order.
        // The control fields and the buttons are added at run time.
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QStringList>("groups");
        QTest::newRow("Modbus") << QString("modbus")
                                << QStringList{"BaudRateGroup", "ModbusTypeGroup", "DataBitsGroup", "ParityGroup",
                                               "TurnAroundEdit", "TimeOutEdit"};
        QTest::newRow("DF1") << QString("df1")
                             << QStringList{"BaudRateGroup", "ParityGroup", "ChecksumGroup", "PortTypeGroup",
                                            "SVIdEdit", "TurnAroundEdit", "TimeOutEdit"};
    }

    void portDialogsTabInVisualOrderOntoTheCheckedItems()
    {
        QFETCH(QString, dialog);
        QFETCH(QStringList, groups);
        FakePrompter prompts;
        sv::StandardConfig cfg;
        std::unique_ptr<QDialog> form;
        // Each dialog opens on port 0 after it is reset to that protocol's defaults.
        if (dialog == "modbus") {
            cfg.ResetPort(0, sv::ProtocolIndex::ModbusMaster);
            form = std::make_unique<TModbusCfgForm>(sv::ReadModbusPort(cfg.ports[0]), sv::ProjectKind::StandardDE,
                                                    false, prompts);
        } else {
            cfg.ResetPort(0, sv::ProtocolIndex::Df1Master);
            form = std::make_unique<TAbDf1CfgForm>(sv::ProjectKind::StandardDE, false, sv::ReadDf1Port(cfg.ports[0]),
                                                   prompts);
        }
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));

        // Start on the checked baud rate and walk the chain once around.
        QAbstractButton* start = nullptr;
        // The walk starts from the checked item of the baud rate group.
        for (QRadioButton* r : form->findChild<QWidget*>("BaudRateGroup")->findChildren<QRadioButton*>())
            if (r->isChecked())
                start = r;
        QVERIFY(start);
        start->setFocus();
        QStringList visited;
        // 40 steps bounds the walk, so a chain that never returns to the start ends instead of
        // looping. The loop stops as soon as focus is back on the start.
        for (int i = 0; i < 40; ++i) {
            QWidget* w = QApplication::focusWidget();
            QVERIFY(w);
            if (i > 0 && w == start)
                break;
            QString name = w->objectName();
            // A radio item stands for its group, which is named by the item's parent widget.
            if (auto* r = qobject_cast<QRadioButton*>(w)) {
                QVERIFY2(r->isChecked(), qPrintable(r->text())); // a group is entered at its checked item
                name = r->parentWidget()->objectName();
            }
            // Consecutive stops with the same name are recorded once, so each group or widget
            // appears once in the visited list.
            if (visited.isEmpty() || visited.back() != name)
                visited << name;
            QTest::keyClick(w, Qt::Key_Tab);
        }
        QStringList expected = groups;
        // These are expected only when the dialog shows them, and in this order, after the groups
        // and edits.
        for (const char* name : {"SlaveRouteButton", "ControlBox", "ControlSlaveIdEdit", "ControlInputRegEdit",
                                 "ControlOutputRegEdit"})
            if (QWidget* w = form->findChild<QWidget*>(name); w && w->isVisible())
                expected << name;
        expected << "OkButton" << "CancelButton";
        // The whole visited order, from the baud rate group round to Cancel, must match.
        QCOMPARE(visited, expected);
    }
};

QTEST_MAIN(KeyboardWindowsTest)
#include "keyboard_windows_test.moc"
