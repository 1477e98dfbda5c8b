// Project windows by kind: the table the main window makes them through, and
// what the main window asks of any project window (open, menus, close
// question, the hand-over of a received configuration), seen through a
// stand-in window for a kind that has no editor of its own yet, and the RF
// network window as the main window opens and fills it.

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <memory>

#include "app/main_form.h"
#include "app/project_window.h"
#include "app/project_windows.h"
#include "app/qt_transfer.h"
#include "bridge/edit_profi_bridge_config_form.h"
#include "fake_prompter.h"
#include "model/project_file.h"
#include "project_bytes.h"
#include "rf/rf_editing.h"
#include "rf/edit_nw_config_form.h"
#include "rf/rf_project.h"
#include "rf_units.h"
#include "standard/edit_sv_config_form.h"

using sv::test::FakePrompter;

namespace {

// What every stand-in window was asked, in order.
struct Calls {
    QStringList log;
    bool closeAnswer = true;
    bool takesRemotes = true;
    int fillResult = 0;
};

class StandInWindow : public QWidget, public ProjectWindow {
public:
    StandInWindow(QString name, Calls& calls) : name_(std::move(name)), calls_(calls), menu_(new QMenu("&File", this))
    {
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle("Untitled");
    }
    QWidget* widget() override { return this; }
    void startNewProject() override { note("new"); }
    int loadProject(const std::vector<std::uint8_t>& bytes, const sv::ProjectHeader& header) override
    {
        note(QString("load %1 %2 bytes as %3").arg(header.kind, 0, 16).arg(bytes.size()).arg(caption_));
        return 0;
    }
    QString caption() const override { return caption_; }
    void setCaption(const QString& c) override
    {
        caption_ = c;
        setWindowTitle(c);
    }
    bool canClose() override
    {
        note("close?");
        return calls_.closeAnswer;
    }
    QList<QPair<int, QMenu*>> mergeMenus() const override { return {{0, menu_}}; }
    bool acceptsUpload(const sv::UnitInfo& info) const override { return calls_.takesRemotes && !info.isBaseUnit(); }
    int takeUpload(sv::CBytes rx, const sv::UnitInfo& info) override
    {
        note(QString("add remote %1 bytes, role %2").arg(rx.size()).arg(info.unitRole()));
        return 0;
    }
    int startFromUpload(sv::CBytes rx, const sv::UnitInfo& info) override
    {
        note(QString("from upload %1 bytes, role %2").arg(rx.size()).arg(info.unitRole()));
        return calls_.fillResult;
    }
    QMenu* menu() const { return menu_; }

private:
    void note(const QString& what) { calls_.log << name_ + ": " + what; }

    QString name_;
    QString caption_ = "Untitled";
    Calls& calls_;
    QMenu* menu_;
};

// Puts `creator` in the table for `kind` while it lives.
class KindSwap {
public:
    KindSwap(std::uint16_t kind, ProjectWindowCreator creator)
        : kind_(kind), old_(setProjectWindowCreator(kind, std::move(creator)))
    {
    }
    ~KindSwap() { setProjectWindowCreator(kind_, std::move(old_)); }

private:
    std::uint16_t kind_;
    ProjectWindowCreator old_;
};

// Stand-ins for `kind` while it lives, named w1, w2, ... in the order made.
class StandInKind {
public:
    StandInKind(std::uint16_t kind, Calls& calls)
        : swap_(kind, [&calls, this](std::uint16_t, EditorHost&) -> ProjectWindow* {
              return new StandInWindow(QString("w%1").arg(++made_), calls);
          })
    {
    }
    int made() const { return made_; }

private:
    int made_ = 0;
    KindSwap swap_;
};

TMainForm::Options options()
{
    TMainForm::Options o;
    o.baseDir = "/work/base";
    o.probe = [](const QString&) { return 0; };
    o.link = false;
    return o;
}

QString writeFile(const QString& name, const std::vector<std::uint8_t>& bytes)
{
    const QString dir = qEnvironmentVariable("SV_TEST_TMP") + "/project_windows";
    std::filesystem::create_directories(dir.toStdString());
    const QString path = dir + "/" + name;
    std::ofstream out(path.toStdString(), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

sv::UnitInfo unit(std::uint16_t role)
{
    sv::UnitInfo info;
    info.setProductCode(0x0101);
    info.setUnitRole(role);
    return info;
}

} // namespace

class ProjectWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        QSettings s(QSettings::NativeFormat, QSettings::UserScope, "Morwen-Ax", "Editor");
        s.clear();
        s.setValue("SondreVale/PromptOnOpen", 0); // Model stays 1: all five kinds
    }

    void tableHoldsTheEditorKinds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("window");
        QTest::addColumn<bool>("standard");
        QTest::newRow("D/E") << int(sv::ProjectKind::StandardDE) << true << true;
        QTest::newRow("D/P") << int(sv::ProjectKind::StandardDP) << true << true;
        QTest::newRow("E/P") << int(sv::ProjectKind::StandardEP) << true << true;
        QTest::newRow("RF network") << int(sv::ProjectKind::RfNetwork) << true << false;
        QTest::newRow("Profibus bridge") << int(sv::ProjectKind::ProfibusBridge) << true << false;
        QTest::newRow("unknown") << 0x4706 << false << false;
    }

    void tableHoldsTheEditorKinds()
    {
        QFETCH(int, kind);
        QFETCH(bool, window);
        QFETCH(bool, standard);
        const auto k = static_cast<std::uint16_t>(kind);
        QCOMPARE(hasProjectWindow(k), window);

        TMainForm f(options());
        std::unique_ptr<ProjectWindow> made(createProjectWindow(k, f));
        QCOMPARE(made != nullptr, window);
        QCOMPARE(f.newProject(k) != nullptr, window);
        QCOMPARE(f.mdiArea()->subWindowList().size(), window ? 1 : 0);
        if (!window)
            return;
        QCOMPARE(made->caption(), QString("Untitled"));
        if (!standard) {
            if (k == sv::ProjectKind::RfNetwork)
                QVERIFY(qobject_cast<TEditNWConfigForm*>(made->widget()));
            else
                QVERIFY(qobject_cast<TEditProfiBridgeConfigForm*>(made->widget()));
            return;
        }
        auto* form = qobject_cast<TEditSVConfigForm*>(made->widget());
        QVERIFY(form);
        QCOMPARE(form->kind(), k); // the kind reaches the window

        // File/Open of a file of the kind comes through the table and loads it.
        sv::StandardProject project;
        project.kind = k;
        project.config.description = "Boiler";
        const QString path = writeFile("standard.prj", sv::SerializeStandardProject(project));
        {
            KindSwap none(k, {});
            QCOMPARE(f.openProjectFile(path), -1);
            QCOMPARE(f.mdiArea()->subWindowList().size(), 1);
        }
        QCOMPARE(f.openProjectFile(path), 0);
        QCOMPARE(f.mdiArea()->subWindowList().size(), 2);
        auto* opened = qobject_cast<TEditSVConfigForm*>(f.mdiArea()->activeSubWindow()->widget());
        QVERIFY(opened);
        QCOMPARE(opened->caption(), path);
        QCOMPARE(opened->kind(), k);
        QCOMPARE(opened->project().config.description, std::string("Boiler"));
    }

    // File/Open of an RF file opens it in its window; a damaged one says why and leaves no window.
    void anRfFileOpensInItsWindow()
    {
        sv::RfEditor e;
        e.NewEdit();
        e.AddUnit(sv::test::unitInput({.address = 5, .description = "Pump"}));
        const std::vector<std::uint8_t> bytes = sv::SerializeRfProject(e.network);
        const QString path = writeFile("network.prj", bytes);
        std::vector<std::uint8_t> damaged = bytes;
        damaged[sv::ProjectHeaderSize + 300] ^= 1; // inside the station block
        const QString bad = writeFile("damaged.prj", damaged);

        TMainForm f(options());
        FakePrompter pr;
        f.setPrompter(&pr);
        QCOMPARE(f.openProjectFile(bad), -1);
        QCOMPARE(pr.shown.size(), std::size_t(1));
        QCOMPARE(pr.shown[0].text, std::string("Invalid Project File!"));
        QTRY_VERIFY(f.mdiArea()->subWindowList().isEmpty());

        QCOMPARE(f.openProjectFile(path), 0);
        auto* form = qobject_cast<TEditNWConfigForm*>(f.mdiArea()->activeSubWindow()->widget());
        QVERIFY(form);
        QCOMPARE(form->caption(), path);
        QCOMPARE(form->editor().network.unitCount, std::size_t(2));
        QCOMPARE(form->editor().network.units[1].description(), std::string("Pump"));
        QCOMPARE(sv::readProjectFile(path.toStdString()).value(), bytes);
        f.setPrompter(nullptr);
    }

    // A kind whose window is in the table is created, opened, merged and asked
    // on close through ProjectWindow alone.
    void mainWindowServesAnyKindInTheTable()
    {
        const QString path = writeFile("bridge.prj", sv::test::FileBytes().header(0x4702).zeros(20).b);
        {
            // No window for the kind: nothing opens and nothing is said, as before.
            KindSwap none(sv::ProjectKind::ProfibusBridge, {});
            TMainForm f(options());
            FakePrompter pr;
            f.setPrompter(&pr);
            QCOMPARE(f.openProjectFile(path), -1);
            QCOMPARE(f.newProject(sv::ProjectKind::ProfibusBridge), nullptr);
            QVERIFY(f.mdiArea()->subWindowList().isEmpty());
            QVERIFY(pr.shown.empty());
            f.setPrompter(nullptr);
        }
        Calls calls;
        StandInKind bridge(sv::ProjectKind::ProfibusBridge, calls);
        TMainForm f(options());
        QVERIFY(f.newProject(sv::ProjectKind::ProfibusBridge));
        QCOMPARE(f.openProjectFile(path), 0);
        QCOMPARE(f.openProjectFile(path), 0); // found by its caption: not loaded twice
        QCOMPARE(bridge.made(), 2);
        QCOMPARE(calls.log, (QStringList{"w1: new", "w2: load 4702 36 bytes as " + path}));

        // The active window's File menu stands in for the frame's.
        auto* active = dynamic_cast<StandInWindow*>(f.mdiArea()->activeSubWindow()->widget());
        QVERIFY(active);
        QCOMPARE(f.menuBar()->actions().value(0)->menu(), active->menu());
        QCOMPARE(f.menuBar()->actions().size(), 5);

        // Closing the main window asks every project window; a refusal keeps all open.
        calls.log.clear();
        calls.closeAnswer = false;
        QVERIFY(!f.close());
        QCOMPARE(calls.log, QStringList{"w1: close?"});
        QCOMPARE(f.mdiArea()->subWindowList().size(), 2);
        calls.closeAnswer = true;
        QVERIFY(f.close());
    }

    // Get Configuration's end, as the transfer engine hands it over.
    void receivedConfigurationGoesToAnRfWindow()
    {
        const std::vector<std::uint8_t> rx(300, 0x5A);
        TMainForm f(options());
        f.newProject(sv::ProjectKind::StandardDE); // refuses every upload
        QtTransfer& transfer = *f.transfer();

        {
            // No RF network window: the configuration goes nowhere.
            KindSwap none(sv::ProjectKind::RfNetwork, {});
            transfer.handOverConfiguration(rx, unit(1));
            transfer.handOverConfiguration(rx, unit(0));
            QCOMPARE(f.mdiArea()->subWindowList().size(), 1);
        }

        Calls calls;
        StandInKind rf(sv::ProjectKind::RfNetwork, calls);
        // A remote with no window to join starts a new network; a base always does.
        transfer.handOverConfiguration(rx, unit(0));
        transfer.handOverConfiguration(rx, unit(1));
        // Later remotes join the most recently created window that takes them.
        transfer.handOverConfiguration(rx, unit(2));
        QCOMPARE(calls.log, (QStringList{"w1: from upload 300 bytes, role 0", "w2: from upload 300 bytes, role 1",
                                         "w2: add remote 300 bytes, role 2"}));
        QCOMPARE(f.mdiArea()->subWindowList().size(), 3);

        // A window that cannot fill itself goes away again.
        calls.log.clear();
        calls.takesRemotes = false;
        calls.fillResult = -1;
        transfer.handOverConfiguration(rx, unit(0));
        QCOMPARE(calls.log, QStringList{"w3: from upload 300 bytes, role 0"});
        QTRY_COMPARE(f.mdiArea()->subWindowList().size(), 3);
    }

    // The RF network window takes what units send back: a base starts a
    // network, a remote without a window starts one and the next joins it, a
    // refused image leaves no window.
    void receivedConfigurationsBuildRfNetworks()
    {
        auto image = [](std::size_t unit) {
            sv::RfEditor e;
            e.NewEdit();
            e.AddUnit(sv::test::unitInput({.address = 6, .description = "Six"}));
            e.AddUnit(sv::test::unitInput({.address = 3, .description = "Three"}));
            const auto sent = e.prepareSend(unit)->image;
            return std::vector<std::uint8_t>(sent.begin(), sent.end());
        };
        auto descriptions = [](QMdiSubWindow* sub) {
            QStringList d;
            auto* form = qobject_cast<TEditNWConfigForm*>(sub ? sub->widget() : nullptr);
            for (std::size_t i = 0; form && i < form->editor().network.unitCount; ++i)
                d << QString::fromStdString(form->editor().network.units[i].description());
            return d;
        };
        TMainForm f(options());
        FakePrompter pr;
        f.setPrompter(&pr);
        QtTransfer& transfer = *f.transfer();

        transfer.handOverConfiguration(image(0), unit(sv::UnitRoleBase));
        QCOMPARE(descriptions(f.mdiArea()->activeSubWindow()), (QStringList{"", "Three", "Six"}));

        transfer.handOverConfiguration(image(2), unit(0)); // Six
        QCOMPARE(f.mdiArea()->subWindowList().size(), 1);
        QCOMPARE(pr.last(), std::string("Remote 6 already exists.\nDo you want to replace it?"));

        pr.answers = {sv::Answer::No}; // not saved: closing asks
        f.mdiArea()->closeAllSubWindows();
        QTRY_VERIFY(f.mdiArea()->subWindowList().isEmpty());
        transfer.handOverConfiguration(image(2), unit(0));
        transfer.handOverConfiguration(image(1), unit(0)); // Three joins
        QCOMPARE(f.mdiArea()->subWindowList().size(), 1);
        QCOMPARE(descriptions(f.mdiArea()->subWindowList().value(0)), (QStringList{"", "Three", "Six"}));

        transfer.handOverConfiguration(std::vector<std::uint8_t>(300, 0x5A), unit(sv::UnitRoleBase));
        QCOMPARE(pr.last(), std::string("Invalid Project File!"));
        QTRY_COMPARE(f.mdiArea()->subWindowList().size(), 1);
        f.setPrompter(nullptr);
    }
};

QTEST_MAIN(ProjectWindowsTest)
#include "project_windows_test.moc"
