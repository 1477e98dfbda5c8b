// Errors that explain: a reader's detail is the message box's informative text,
// and opening a file that ends inside its device list warns before anything else.

#include <QMdiArea>
#include <QMessageBox>
#include <QtTest>

#include <filesystem>

#include "app/main_form.h"
#include "app/qt_prompter.h"
#include "fake_prompter.h"
#include "modal_helpers.h"
#include "model/project_file.h"

using sv::test::FakePrompter;

namespace {

// Fields read from the one message box that `show` opened; `shown` stays false when no modal box
// appeared, so a test can tell a missing box from a box with empty text.
struct BoxSeen {
    QString title, text, informative;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool shown = false;
};

// Runs `show` and records the message box it opens (saved as `shot`), then closes it.
BoxSeen seeBox(const std::function<void()>& show, const QString& shot = {})
{
    BoxSeen seen;
    // The handler is registered before `show` runs because `show` blocks until the modal box
    // closes; the handler copies the box's fields, saves an image only when a shot name is given,
    // then accepts the box so `show` returns. The second callback does nothing.
    sv::test::whenModalIs<QMessageBox>(
        [&](QMessageBox& box) {
            seen = {box.windowTitle(), box.text(), box.informativeText(), box.icon(), true};
            if (!shot.isEmpty())
                sv::test::saveShot(box, shot);
            box.accept();
        },
        [] {});
    // Started just before `show`, so its 2000 limit covers the whole blocking call.
    sv::test::ModalWatchdog watchdog(2000);
    watchdog.start();
    show();
    return seen;
}

TMainForm::Options options()
{
    TMainForm::Options o;
    o.baseDir = "/work/base";
    // Every probe answers 2, whatever the path.
    o.probe = [](const QString&) { return 2; };
    o.link = false;
    return o;
}

} // namespace

class QtPrompterTest : public QObject {
    Q_OBJECT
private slots:
    void theDetailIsTheInformativeText()
    {
        QtPrompter prompter(nullptr);
        const sv::LoadError e =
            sv::loadError("Invalid Project File!", "port block 2 has length 600, expected 512 (at byte 0x0210)");
        // Given a path, the box keeps the short message as its text and puts "path: detail" in the
        // informative text, under the title "Error" with the critical icon.
        const BoxSeen seen = seeBox([&] { sv::errorMessage(prompter, e, "/plant/plant.prj"); }, "error_with_detail");
        QVERIFY(seen.shown);
        QCOMPARE(seen.title, QString("Error"));
        QCOMPARE(seen.icon, QMessageBox::Critical);
        QCOMPARE(seen.text, QString("Invalid Project File!"));
        QCOMPARE(seen.informative,
                 QString("/plant/plant.prj: port block 2 has length 600, expected 512 (at byte 0x0210)"));

        // A message without a detail has no informative text.
        const BoxSeen plain = seeBox([&] { sv::errorMessage(prompter, "Unable to save Project File!"); });
        // Called without a detail, the informative text must be empty rather than a bare path or
        // separator.
        QVERIFY(plain.shown);
        QCOMPARE(plain.text, QString("Unable to save Project File!"));
        QCOMPARE(plain.informative, QString());
    }

    void openingTellsTheFileAndWhatItLost()
    {
        const std::filesystem::path dir =
            std::filesystem::path(qEnvironmentVariable("SV_TEST_TMP").toStdString()) / "qt_prompter_open";
        std::filesystem::create_directories(dir);
        sv::StandardProject p;
        for (int i = 0; i < 3; ++i) {
            sv::MapDevice d;
            d.setName("Device " + std::to_string(i));
            p.config.deviceList.devices.push_back(d);
        }
        std::vector<std::uint8_t> bytes = sv::SerializeStandardProject(p);
        // Cutting to 16 + 1024 + 398 + 7 + 44 + 10 = 1499 bytes ends the file inside the second of
        // three devices; the expected warning counts 2 unread devices, the cut one and the third.
        bytes.resize(16 + 1024 + 398 + 7 + 44 + 10); // inside the second device
        const QString cut = QString::fromStdString((dir / "cut.prj").string());
        QCOMPARE(sv::writeFileReplacing(cut.toStdString(), bytes), sv::WriteFailure::None);

        TMainForm f(options());
        FakePrompter pr;
        f.setPrompter(&pr);
        // The truncated list only warns: the open still returns 0 and makes one window, and the
        // warning is the first prompt shown.
        QCOMPARE(f.openProjectFile(cut), 0);
        QCOMPARE(f.mdiArea()->subWindowList().size(), 1);
        QVERIFY(!pr.shown.empty());
        QCOMPARE(pr.shown[0], (sv::test::Shown{"The project file ends inside its device list: 2 devices could not be "
                                               "read.",
                                               "Warning", sv::Icon::Warning}));

        // A refused file names itself and the reason beside the system's message.
        const QString missing = QString::fromStdString((dir / "missing.prj").string());
        // A missing file returns -1 and shows no window; its detail is the path followed by ": no
        // such file".
        QCOMPARE(f.openProjectFile(missing), -1);
        QCOMPARE(pr.last(), std::string("Unable to open project file"));
        QCOMPARE(pr.lastDetail(), missing.toStdString() + ": no such file");
    }
};

QTEST_MAIN(QtPrompterTest)
#include "qt_prompter_test.moc"
