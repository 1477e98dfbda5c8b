// The directory dialog and the folder picker, driven offscreen: hidden rows,
// what Browse, Default, OK and Cancel return, and the new-directory step.

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <utility>

#include "app/dir_form.h"
#include "app/dir_sel_form.h"
#include "app/settings.h"
#include "fake_prompter.h"

namespace {

// Paths are shown and stored with the platform's separators, so every expected path goes through
// this first.
QString native(const QString& p) { return QDir::toNativeSeparators(p); }
// Converts through the local 8-bit encoding, matching how the AppSettings path strings are
// compared throughout.
std::string str(const QString& s) { return s.toLocal8Bit().toStdString(); }

// Writes a screenshot into SV_TEST_TMP, or the system temp directory when that is unset. A failed
// save fails the calling test.
void saveShot(QWidget& w, const QString& name)
{
    QString dir = qEnvironmentVariable("SV_TEST_TMP", QDir::tempPath());
    QVERIFY(w.grab().save(dir + '/' + name + ".png"));
}

// Looks up a descendant by object name. When the child is absent it logs the name and returns
// null.
template <typename T>
T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(name);
    if (!c)
        qWarning("no child %s", name);
    return c;
}

// Runs `step` once the next modal window is up, inside its event loop.
void whenModal(std::function<void(QWidget*)> step)
{
    // A zero-length single-shot timer fires from the next event loop pass; once exec has started,
    // that loop is the modal window's own. A failing QVERIFY returns from this lambda only.
    QTimer::singleShot(0, [step] {
        QWidget* w = QApplication::activeModalWidget();
        QVERIFY(w);
        step(w);
    });
}

} // namespace

class DirFormsTest : public QObject {
    Q_OBJECT

    QTemporaryDir tmp_;
    QString root_;       // canonical path of the temporary tree
    QString startDir_;   // the current directory of the test run
    // Set up once in initTestCase and restarted for each test in init.
    QTimer watchdog_;
    // One fake prompter shared by every form; init clears what it recorded, so each test sees only
    // its own messages.
    sv::test::FakePrompter prompts_;

    // Settings for a given model number, with the three paths pointing at directories created
    // under the temporary tree.
    sv::AppSettings settings(int model)
    {
        sv::AppSettings s;
        s.Model = static_cast<std::int16_t>(model);
        s.ProjPath = str(native(root_ + "/proj"));
        s.GSDPath = str(native(root_ + "/gsd"));
        s.EDSPath = str(native(root_ + "/eds"));
        return s;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(tmp_.isValid());
        // Resolves links in the temporary path, so the later comparisons with QDir::currentPath
        // hold.
        root_ = QDir(tmp_.path()).canonicalPath();
        // proj, gsd and eds back the settings paths. "chosen" is the browse target, "existing" the
        // name clash. beta and Alpha show the picker's listing order.
        for (const char* d : {"proj", "gsd", "eds", "chosen", "existing", "beta", "Alpha"})
            QVERIFY(QDir(root_).mkdir(d));
        // Saved because several tests and pickers move the current directory; cleanup puts it
        // back.
        startDir_ = QDir::currentPath();
        // A failed check inside a modal loop leaves the window open: close it.
        watchdog_.setInterval(5000);
        connect(&watchdog_, &QTimer::timeout, [] {
            // Loops until no modal window is left, so nested dialogs such as the picker over the
            // directory form are closed too.
            while (QWidget* w = QApplication::activeModalWidget()) {
                qWarning("watchdog closes %s", qPrintable(w->windowTitle()));
                w->close();
            }
        });
    }
    void init()
    {
        prompts_.shown.clear();
        watchdog_.start();
    }
    void cleanup()
    {
        watchdog_.stop();
        QDir::setCurrent(startDir_);
    }

    void rowsAndHeightFollowTheModel_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<bool>("gsdRow");
        QTest::addColumn<bool>("edsRow");
        // Per the row names, model 1 shows every row, model 3 lacks the GSD row and model 5 lacks
        // the EDS row.
        QTest::newRow("all kinds") << 1 << true << true;
        QTest::newRow("D/E: no GSD row") << 3 << false << true;
        QTest::newRow("E/P: no EDS row") << 5 << true << false;
    }
    void rowsAndHeightFollowTheModel()
    {
        QFETCH(int, model);
        QFETCH(bool, gsdRow);
        QFETCH(bool, edsRow);
        // The full form serves as the height and position reference for the form under test.
        TDirForm1 full(sv::PrepareDirTexts(settings(1)), root_, prompts_);
        TDirForm1 form(sv::PrepareDirTexts(settings(model)), root_, prompts_);
        full.show();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        QCOMPARE(form.windowTitle(), QString("Current Directories"));
        QVERIFY(!(form.windowFlags() & Qt::WindowSystemMenuHint));
        QVERIFY(!(form.windowFlags() & Qt::WindowCloseButtonHint));
        // Each hidden row takes RowHeight off the height. For example, model 3 hides one row, so
        // its form is full.height() - RowHeight.
        const int hidden = (gsdRow ? 0 : 1) + (edsRow ? 0 : 1);
        QCOMPARE(form.height(), full.height() - hidden * TDirForm1::RowHeight);
        // Minimum and maximum equal the height, so the dialog cannot be resized vertically.
        QCOMPARE(form.minimumHeight(), form.height());
        QCOMPARE(form.maximumHeight(), form.height());

        QVERIFY(child<QLineEdit>(&form, "GsdDirEdit1")->isVisible() == gsdRow);
        QVERIFY(child<QPushButton>(&form, "GsdBrowseButton")->isVisible() == gsdRow);
        QVERIFY(child<QLineEdit>(&form, "EdsDirEdit1")->isVisible() == edsRow);
        QVERIFY(child<QPushButton>(&form, "EdsBrowseButton")->isVisible() == edsRow);
        QCOMPARE(child<QLineEdit>(&form, "ProjDirEdit1")->text(), native(root_ + "/proj"));
        if (gsdRow)
            QCOMPARE(child<QLineEdit>(&form, "GsdDirEdit1")->text(), native(root_ + "/gsd"));
        if (!gsdRow) {
            // The EDS row moves up into the GSD row's place.
            auto y = [](QWidget* w, QWidget* top) { return w->mapTo(top, QPoint(0, 0)).y(); };
            QCOMPARE(y(child<QLineEdit>(&form, "EdsDirEdit1"), &form),
                     y(child<QLineEdit>(&full, "GsdDirEdit1"), &full));
        }
        for (const char* b : {"ProjBrowseButton", "GsdBrowseButton", "EdsBrowseButton"})
            QCOMPARE(child<QPushButton>(&form, b)->text(), QString("&Browse"));
        // Every text fits: nothing clipped at the right edge.
        for (QWidget* w : form.findChildren<QWidget*>())
            if (w->isVisible())
                QVERIFY2(w->geometry().right() < w->parentWidget()->width(), qPrintable(w->objectName()));
        // Model 1 keeps the plain screenshot name; others get the model number appended.
        saveShot(form, model == 1 ? "dir_form" : QString("dir_form_model%1").arg(model));
    }

    void browseReturnsOnlyItsRowAndTypedTextIsDropped()
    {
        sv::AppSettings s = settings(1);
        const QString chosen = native(root_ + "/chosen");
        QString pickerCaption, pickerStart;
        auto picker = [&](QWidget*, const QString& caption) {
            pickerCaption = caption;
            pickerStart = QDir::currentPath();
            QDir::setCurrent(chosen);
            return true;
        };
        whenModal([&](QWidget* w) {
            // Text typed or set directly in the Proj and GSD boxes must not come back in the
            // settings.
            QTest::keyClicks(child<QLineEdit>(w, "ProjDirEdit1"), "-typed");
            child<QLineEdit>(w, "GsdDirEdit1")->setText("/typed/gsd");
            QTest::mouseClick(child<QPushButton>(w, "EdsBrowseButton"), Qt::LeftButton);
            QCOMPARE(child<QLineEdit>(w, "EdsDirEdit1")->text(), chosen);
            QCOMPARE(QDir::currentPath(), startDir_); // restored after the picker
            QTest::mouseClick(child<QPushButton>(w, "OKButton"), Qt::LeftButton);
        });
        // Returns true on OK and updates s in place, setting only the changed flag of the row that
        // was browsed.
        QVERIFY(SetDirectoryOptions(nullptr, s, root_, prompts_, picker));
        QCOMPARE(pickerCaption, QString("Select EDS Directory"));
        // Compared without native(), because QDir::currentPath reports '/' separators.
        QCOMPARE(pickerStart, root_ + "/eds"); // the picker starts in the row's directory
        QCOMPARE(s.EDSPath, str(chosen));
        QVERIFY(s.EDSPathChanged);
        QCOMPARE(s.ProjPath, str(native(root_ + "/proj")));
        QCOMPARE(s.GSDPath, str(native(root_ + "/gsd")));
        QVERIFY(!s.ProjPathChanged && !s.GSDPathChanged);
        QVERIFY(prompts_.shown.empty());
    }

    void pathBoxesAreReadOnlyAndTheFolderDialogSetsItsRow()
    {
        const sv::AppSettings s = settings(1);
        TDirForm1 form(sv::PrepareDirTexts(s), root_, prompts_);
        QStringList asked;
        QString answer = native(root_ + "/chosen");
        // This picker returns the chosen path as a string. std::exchange hands out the answer and
        // leaves an empty string, so the second call reads as Cancel.
        form.setFolderPicker([&](QWidget*, const QString& caption, const QString& start) {
            asked << caption + " from " + start;
            return std::exchange(answer, QString()); // the second time: Cancel
        });
        for (const char* name : {"ProjDirEdit1", "GsdDirEdit1", "EdsDirEdit1"}) {
            auto* edit = child<QLineEdit>(&form, name);
            QVERIFY(edit->isReadOnly());
            QVERIFY(!(edit->focusPolicy() & Qt::TabFocus)); // Tab goes to the buttons
        }
        QTest::mouseClick(child<QPushButton>(&form, "GsdFolderButton"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(&form, "ProjFolderButton"), Qt::LeftButton);
        QCOMPARE(asked, (QStringList{"Select GSD Directory from " + native(root_ + "/gsd"),
                                     "Select Project Directory from " + native(root_ + "/proj")}));
        QCOMPARE(child<QLineEdit>(&form, "GsdDirEdit1")->text(), native(root_ + "/chosen"));
        // The empty answer leaves the project row as it was.
        QCOMPARE(child<QLineEdit>(&form, "ProjDirEdit1")->text(), native(root_ + "/proj"));
        // Calls the OK handler directly. The result carries only the GSD bit and the chosen GSD
        // text.
        form.OKButtonClick();
        QCOMPARE(form.result().bits, unsigned(sv::DirGsdBit));
        QCOMPARE(form.result().texts.gsd, str(native(root_ + "/chosen")));
    }

    void browseCancelledOrDialogCancelledChangesNothing()
    {
        sv::AppSettings s = settings(1);
        // Moves the current directory and then reports Cancel. The row must stay unchanged and the
        // directory must be restored.
        auto wanderAndCancel = [&](QWidget*, const QString&) {
            QDir::setCurrent(root_ + "/chosen");
            return false;
        };
        whenModal([&](QWidget* w) {
            QTest::mouseClick(child<QPushButton>(w, "ProjBrowseButton"), Qt::LeftButton);
            QCOMPARE(child<QLineEdit>(w, "ProjDirEdit1")->text(), native(root_ + "/proj"));
            QCOMPARE(QDir::currentPath(), startDir_);
            QTest::mouseClick(child<QPushButton>(w, "OKButton"), Qt::LeftButton);
        });
        QVERIFY(SetDirectoryOptions(nullptr, s, root_, prompts_, wanderAndCancel));
        QVERIFY(!s.anyChanged());

        // Accepts whenever "chosen" exists, since setCurrent returns whether the move succeeded.
        auto pick = [&](QWidget*, const QString&) { return QDir::setCurrent(root_ + "/chosen"); };
        whenModal([&](QWidget* w) {
            QTest::mouseClick(child<QPushButton>(w, "GsdBrowseButton"), Qt::LeftButton);
            QTest::mouseClick(child<QPushButton>(w, "CancelButton"), Qt::LeftButton);
        });
        // Cancel on the whole dialog returns false and discards the GSD row that was just browsed.
        QVERIFY(!SetDirectoryOptions(nullptr, s, root_, prompts_, pick));
        QVERIFY(!s.anyChanged());
        QCOMPARE(s.GSDPath, str(native(root_ + "/gsd")));
    }

    void defaultMarksAllThreeEvenAHiddenRow()
    {
        // Model 3 hides the GSD row, yet Default still resets and marks all three paths.
        sv::AppSettings s = settings(3);
        whenModal([&](QWidget* w) {
            QTest::mouseClick(child<QPushButton>(w, "DefaultButton"), Qt::LeftButton);
            QCOMPARE(child<QLineEdit>(w, "ProjDirEdit1")->text(), native(root_ + "/Projects"));
            QTest::mouseClick(child<QPushButton>(w, "OKButton"), Qt::LeftButton);
        });
        QVERIFY(SetDirectoryOptions(nullptr, s, root_, prompts_));
        // Default paths are built under the root passed to the form, with their own
        // capitalisation.
        QCOMPARE(s.ProjPath, str(native(root_ + "/Projects")));
        QCOMPARE(s.GSDPath, str(native(root_ + "/Gsd")));
        QCOMPARE(s.EDSPath, str(native(root_ + "/Eds")));
        QVERIFY(s.ProjPathChanged && s.GSDPathChanged && s.EDSPathChanged);
    }

    void browseRunsTheRealPicker()
    {
        // The default picker: starts in the GSD directory, the user enters a
        // sibling through "..", accepts with Ok.
        sv::AppSettings s = settings(1);
        // Nested steps: the outer one runs in the directory form's loop. The inner one is
        // registered there before Browse is clicked, so it runs inside the picker's loop.
        whenModal([&](QWidget* w) {
            whenModal([&](QWidget* picker) {
                QVERIFY(QTest::qWaitForWindowExposed(picker));
                QCOMPARE(picker->windowTitle(), QString("Select GSD Directory"));
                QCOMPARE(child<QLabel>(picker, "DirLabel")->toolTip(), native(root_ + "/gsd"));
                auto* list = child<QListWidget>(picker, "DirectoryListBox");
                list->setFocus();
                // Row 0 is "..", which leads to the parent of the GSD directory, i.e. root_.
                list->setCurrentRow(0);
                QCOMPARE(list->currentItem()->text(), QString(".."));
                // Return moves into the selected directory at once and leaves the picker open.
                QTest::keyClick(list, Qt::Key_Return);
                QVERIFY(picker->isVisible()); // Enter enters, it does not accept
                QCOMPARE(QDir::currentPath(), root_);
                auto found = list->findItems("chosen", Qt::MatchExactly);
                QCOMPARE(found.size(), 1);
                // A real double click: press and release, then the double-click event.
                const QPoint at = list->visualItemRect(found.first()).center();
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
                QCOMPARE(QDir::currentPath(), root_); // a single click only selects
                QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
                QCOMPARE(QDir::currentPath(), root_ + "/chosen");
                // Accepting takes the picker's current directory, root_/chosen, as the GSD path.
                QTest::mouseClick(child<QPushButton>(picker, "OkButton"), Qt::LeftButton);
            });
            QTest::mouseClick(child<QPushButton>(w, "GsdBrowseButton"), Qt::LeftButton);
            QTest::mouseClick(child<QPushButton>(w, "OKButton"), Qt::LeftButton);
        });
        QVERIFY(SetDirectoryOptions(nullptr, s, root_, prompts_));
        QCOMPARE(s.GSDPath, str(native(root_ + "/chosen")));
        QVERIFY(s.GSDPathChanged && !s.ProjPathChanged && !s.EDSPathChanged);
        // After the picker closes, the current directory is back where the test started.
        QCOMPARE(QDir::currentPath(), startDir_);
    }

    void pickerListsDirectoriesWithItsHints()
    {
        // The picker lists the current directory, so it is set to the temporary tree first.
        QDir::setCurrent(root_);
        TDirSelForm form("Select Project Directory", prompts_);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.windowTitle(), QString("Select Project Directory"));
        auto* list = child<QListWidget>(&form, "DirectoryListBox");
        QStringList names;
        for (int i = 0; i < list->count(); ++i)
            names << list->item(i)->text();
        // ".." comes first, followed by the directories created in initTestCase, ordered by name.
        QCOMPARE(names, (QStringList{"..", "Alpha", "beta", "chosen", "eds", "existing", "gsd", "proj"}));
        QCOMPARE(child<QComboBox>(&form, "DriveComboBox")->toolTip(), QString("Select Drive"));
        QVERIFY(child<QComboBox>(&form, "DriveComboBox")->currentIndex() >= 0);
        QCOMPARE(list->toolTip(), QString("Select Directory"));
        QCOMPARE(child<QToolButton>(&form, "NewDirButton")->toolTip(), QString("New Directory"));
        QCOMPARE(child<QPushButton>(&form, "OkButton")->toolTip(), QString("Accept current Project Directory"));
        QCOMPARE(child<QPushButton>(&form, "CancelButton")->text(), QString("Cancel"));
        saveShot(form, "dir_sel_form");

        // The drive box goes to the drive's root.
        auto* drives = child<QComboBox>(&form, "DriveComboBox");
        // Calls the change handler directly. The current directory becomes the absolute form of
        // the item's stored path.
        form.DriveComboBoxChange(drives->currentIndex());
        QCOMPARE(QDir::currentPath(), QDir(drives->currentData().toString()).absolutePath());
    }

    void newDirectoryExistingCreatedOrCancelled()
    {
        QDir::setCurrent(root_);
        TDirSelForm form("Select Project Directory", prompts_);
        std::optional<QString> answer = "existing";
        // The asker returns `answer` by reference capture, so each reassignment below changes the
        // next reply.
        form.setNameAsker([&](QWidget*) { return answer; });
        auto* button = child<QToolButton>(&form, "NewDirButton");

        QTest::mouseClick(button, Qt::LeftButton);
        // An existing name brings a message with no title and no icon, and the current directory
        // does not move.
        QCOMPARE(prompts_.shown, (std::vector<sv::test::Shown>{{"Directory already exists.", "", sv::Icon::None}}));
        QCOMPARE(QDir::currentPath(), root_);

        // A new name creates the directory and moves into it, with no further message.
        answer = "Fresh";
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(prompts_.shown.size(), std::size_t(1));
        QVERIFY(QDir(root_ + "/Fresh").exists());
        QCOMPARE(QDir::currentPath(), root_ + "/Fresh");
        QCOMPARE(child<QLabel>(&form, "DirLabel")->toolTip(), native(root_ + "/Fresh"));
        auto* list = child<QListWidget>(&form, "DirectoryListBox");
        QCOMPARE(list->count(), 1); // only ".." below the new directory

        // A name whose parent directories do not exist cannot be created; the error is shown and
        // the current directory stays in Fresh.
        answer = "no/such/parent";
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(prompts_.shown.back(), (sv::test::Shown{"Unable to create new directory.", "Error", sv::Icon::Error}));
        QCOMPARE(QDir::currentPath(), root_ + "/Fresh");

        // An empty optional means the name box was cancelled: no message and no change.
        answer = std::nullopt;
        prompts_.shown.clear();
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(prompts_.shown.empty());
        QCOMPARE(QDir::currentPath(), root_ + "/Fresh");
    }

    void newDirectoryAsksForANameInAnInputBox()
    {
        // AskNewDirectoryName uses a QInputDialog that starts empty, with the title "New
        // Directory" and the label "Name".
        whenModal([](QWidget* w) {
            auto* input = qobject_cast<QInputDialog*>(w);
            QVERIFY(input);
            QCOMPARE(input->windowTitle(), QString("New Directory"));
            QCOMPARE(input->labelText(), QString("Name"));
            QCOMPARE(input->textValue(), QString());
            input->setTextValue("Typed");
            input->accept();
        });
        QCOMPARE(AskNewDirectoryName(nullptr), std::optional<QString>("Typed"));
        // Rejecting the input box gives an empty optional.
        whenModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
        QCOMPARE(AskNewDirectoryName(nullptr), std::nullopt);
    }
};

// QTEST_MAIN creates the application for the slots. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(DirFormsTest)
#include "dir_forms_test.moc"
