// The editor's transfer path against the simulated unit on a pseudo-terminal:
// the link thread on the selected COM item, the progress window, the unit
// information window.

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QProcess>
#include <QSet>
#include <QSettings>
#include <QtTest>

#include <memory>

#include "app/main_form.h"
#include "app/progress_form.h"
#include "app/qt_transfer.h"
#include "fake_prompter.h"
#include "model/project_file.h"
#include "standard/edit_sv_config_form.h"

namespace {

// Starts a simulated unit; the serial device it prints first, empty when it did not start.
QString startUnit(QProcess& sim, const QStringList& args)
{
    sim.start(SV_UNIT_SIM_PATH, args);
    if (!sim.waitForStarted())
        return {};
    for (int i = 0; i < 50 && !sim.canReadLine(); ++i)
        sim.waitForReadyRead(100);
    return sim.canReadLine() ? QString::fromLocal8Bit(sim.readLine()).trimmed() : QString();
}

// A fresh folder whose Download holds an application v1.04 of `size` bytes;
// empty when it could not be made.
QString folderWithApp(const QString& name, int size)
{
    const QString base = qEnvironmentVariable("SV_TEST_TMP") + "/" + name;
    QDir(base).removeRecursively();
    if (!QDir().mkpath(base + "/Download") ||
        QProcess::execute(SV_UNIT_SIM_PATH, {"make-app", "--dir", base + "/Download", "--family", "se", "--version",
                                             "0x0104", "--size", QString::number(size)}) != 0)
        return {};
    return base;
}

// The main window with its link on `device`, its messages answered by `pr`.
std::unique_ptr<TMainForm> mainWindowOn(const QString& device, const QString& base, sv::test::FakePrompter& pr)
{
    qputenv("SV_COM1", device.toLocal8Bit());
    TMainForm::Options o;
    o.baseDir = base;
    o.probe = [](const QString&) { return 0; };
    auto f = std::make_unique<TMainForm>(o);
    pr.answers = {sv::Answer::Ok};
    f->setPrompter(&pr);
    return f;
}

// A new D/E project whose two ports map themselves (a slave pair); null when a port cannot be chosen.
TEditSVConfigForm* newSlavePairProject(TMainForm& f)
{
    auto* ed = qobject_cast<TEditSVConfigForm*>(f.newProject(sv::ProjectKind::StandardDE));
    if (!ed)
        return nullptr;
    for (auto [box, name] : {std::pair{"Protocol1Box", "DeviceNet Slave"}, std::pair{"Protocol2Box", "Modbus Slave"}}) {
        auto* b = ed->findChild<QComboBox*>(box);
        const int i = b ? b->findText(name) : -1;
        if (i < 0)
            return nullptr;
        b->setCurrentIndex(i);
        emit b->activated(i);
    }
    return ed;
}

} // namespace

class TransferGuiTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        QSettings s(QSettings::NativeFormat, QSettings::UserScope, "Morwen-Ax", "Editor");
        s.clear();
        s.setValue("SondreVale/PromptOnOpen", 0);
    }

    void unitInformationThroughTheLink()
    {
        QProcess sim;
        const QString pty = startUnit(sim, {"--model", "D/E", "--hw-name", "Test Gateway"});
        QVERIFY(!pty.isEmpty());
        sv::test::FakePrompter pr;
        const auto window = mainWindowOn(pty, qEnvironmentVariable("SV_TEST_TMP"), pr);
        TMainForm& f = *window;
        QTRY_COMPARE_WITH_TIMEOUT(f.statusText(1), QString("Ready"), 5000);

        // The modal windows are answered as they come up.
        QStringList rows;
        bool progressSeen = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w)
                return;
            if (qobject_cast<TProgressForm*>(w)) {
                progressSeen = true;
                return;
            }
            if (w->windowTitle() == "Unit Information") {
                // The progress window stays open beneath it until the operation ends.
                progressSeen = f.transfer()->progressForm() != nullptr;
                for (const char* name : {"HwNameEdit", "AppNameEdit", "Prot1NameEdit"})
                    if (auto* e = w->findChild<QLineEdit*>(name))
                        rows << e->text();
            }
            w->close();
        });
        watch.start(20);
        f.CheckApplicationClick();
        QTRY_VERIFY_WITH_TIMEOUT(!rows.isEmpty(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 5000);
        QVERIFY(progressSeen);
        QCOMPARE(rows.value(0), QString("Test Gateway   v1.00"));
        QCOMPARE(pr.shown.front().caption, std::string("Setup Check App"));
        watch.stop();
        f.setPrompter(nullptr);
        QVERIFY(f.close());
        sim.terminate();
        sim.waitForFinished(3000);
    }

    // A slave pair maps itself; Send writes its image into the unit.
    void sendFromTheEditor()
    {
        const QString base = folderWithApp("transfer_gui_send", 2000);
        QVERIFY(!base.isEmpty());
        QProcess sim;
        const QString pty = startUnit(sim, {"--model", "D/E", "--app-version", "0x0104", "--store-dir", base + "/unit"});
        QVERIFY(!pty.isEmpty());
        sv::test::FakePrompter pr;
        const auto window = mainWindowOn(pty, base, pr);
        TMainForm& f = *window;
        QTRY_COMPARE_WITH_TIMEOUT(f.statusText(1), QString("Ready"), 5000);

        auto* ed = newSlavePairProject(f);
        QVERIFY(ed);
        QVERIFY(ed->project().config.entryCount() > 0);
        auto* send = ed->findChild<QPushButton*>("SendButton");
        QVERIFY(send && send->isEnabled());
        send->click();
        QTRY_VERIFY_WITH_TIMEOUT(!pr.shown.empty() && pr.shown.back().text == "Configuration Complete!", 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 5000);

        // The unit holds the image's port blocks as the editor built them.
        QFile port1(base + "/unit/section-8011.bin");
        QVERIFY(port1.open(QIODevice::ReadOnly));
        const auto& image = ed->project().config.image;
        QCOMPARE(port1.readAll(), QByteArray(reinterpret_cast<const char*>(image.data()), 512));
        f.setPrompter(nullptr);
        sim.terminate();
        sim.waitForFinished(3000);
    }

    // The unit's line goes away during a send and comes back at the same path:
    // the editor says Offline and names the port, and the next Get Unit
    // Information works without a restart.
    void aLinkThatWentAwayRecovers()
    {
        const QString base = folderWithApp("transfer_gui_recover", 2000);
        QVERIFY(!base.isEmpty());
        const QString line = base + "/unit-line";
        // Both units on the same path, as a device that is unplugged and plugged in again.
        const QStringList unit{"--model", "D/E", "--app-version", "0x0104", "--hw-name", "Test Gateway", "--link", line};
        QProcess first;
        QVERIFY(!startUnit(first, unit + QStringList{"--fault", "silent,cmd=write"}).isEmpty()); // waits at the first block
        sv::test::FakePrompter pr;
        const auto window = mainWindowOn(line, base, pr);
        TMainForm& f = *window;
        QTRY_COMPARE_WITH_TIMEOUT(f.statusText(1), QString("Ready"), 5000);

        auto* ed = newSlavePairProject(f);
        QVERIFY(ed);
        auto* send = ed->findChild<QPushButton*>("SendButton");
        QVERIFY(send && send->isEnabled());
        bool waitingShown = false, abortFocused = false;
        QStringList rows;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] {
            QWidget* w = QApplication::activeModalWidget();
            if (auto* p = qobject_cast<TProgressForm*>(w)) {
                auto* wait = p->findChild<QLabel*>("WaitText");
                if (wait && wait->isVisibleTo(p) && !waitingShown) {
                    waitingShown = wait->text() == TProgressForm::WaitingText;
                    abortFocused = p->abortButton()->hasFocus() && p->abortButton()->isDefault();
                    first.kill(); // the line goes away while the unit is asked
                }
                return;
            }
            if (w && w->windowTitle() == "Unit Information") {
                if (auto* e = w->findChild<QLineEdit*>("HwNameEdit"))
                    rows << e->text();
                w->close();
            }
        });
        watch.start(20);
        send->click();
        QTRY_VERIFY_WITH_TIMEOUT(!pr.shown.empty() && pr.shown.back().text ==
                                                          "Serial Error! Unexpected Error In Serial Data!",
                                 30000);
        QVERIFY(waitingShown);
        QVERIFY(abortFocused);
        QTRY_COMPARE_WITH_TIMEOUT(f.statusText(1), QString("Offline"), 5000);
        QVERIFY(f.transfer()->linkDetail().startsWith("Port " + line + " went away"));
        first.waitForFinished(3000);

        QProcess second;
        QVERIFY(!startUnit(second, unit).isEmpty());
        pr.answers = {sv::Answer::Ok};
        f.CheckApplicationClick();
        QTRY_VERIFY_WITH_TIMEOUT(!rows.isEmpty(), 10000);
        QCOMPARE(rows.value(0), QString("Test Gateway   v1.00"));
        QTRY_COMPARE_WITH_TIMEOUT(f.statusText(1), QString("Ready"), 5000);
        QVERIFY(f.transfer()->linkDetail().isEmpty());
        watch.stop();
        f.setPrompter(nullptr);
        second.terminate();
        second.waitForFinished(3000);
    }

    // A send that updates the unit first shows the versions and the blocks
    // beside the progress window's status.
    void aFirmwareUpdateIsShownInTheProgressWindow()
    {
        const QString base = folderWithApp("transfer_gui_update", 20000);
        QVERIFY(!base.isEmpty());
        QCOMPARE(QProcess::execute(SV_UNIT_SIM_PATH, {"make-boot", "--dir", base + "/Download", "--size", "3000"}), 0);
        QProcess sim;
        // Paced, so that the window is there while the blocks go.
        const QString pty = startUnit(sim, {"--model", "D/E", "--app-version", "0x0103", "--pace"});
        QVERIFY(!pty.isEmpty());
        sv::test::FakePrompter pr;
        const auto window = mainWindowOn(pty, base, pr);
        TMainForm& f = *window;
        QTRY_COMPARE_WITH_TIMEOUT(f.statusText(1), QString("Ready"), 5000);
        auto* ed = newSlavePairProject(f);
        QVERIFY(ed);
        QSet<QString> updates, blocks;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] {
            if (auto* p = qobject_cast<TProgressForm*>(QApplication::activeModalWidget())) {
                if (auto* l = p->findChild<QLabel*>("UpdateText"); l && l->isVisibleTo(p))
                    updates << l->text();
                if (auto* l = p->findChild<QLabel*>("BlockText"); l && l->isVisibleTo(p))
                    blocks << p->statusText() + " | " + l->text();
            }
        });
        watch.start(5);
        ed->findChild<QPushButton*>("SendButton")->click();
        QTRY_VERIFY2_WITH_TIMEOUT(!pr.shown.empty() && pr.shown.back().text == "Configuration Complete!",
                                  qPrintable(QString::fromStdString(pr.shown.empty() ? "" : pr.shown.back().text)),
                                  20000);
        watch.stop();
        QCOMPARE(updates, QSet<QString>{"Updating the unit's application from v1.03 to v1.04"});
        QVERIFY2(blocks.contains("Updating Application | block 2 of 3"), qPrintable(QStringList(blocks.values()).join(", ")));
        f.setPrompter(nullptr);
        sim.terminate();
        sim.waitForFinished(3000);
    }
};

QTEST_MAIN(TransferGuiTest)
#include "transfer_gui_test.moc"
