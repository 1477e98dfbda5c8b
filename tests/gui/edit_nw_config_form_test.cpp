// The RF network window: its list and buttons over the network, the uploads it
// takes, the close question, save and reopen, and a send to a simulated base.

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTreeWidget>
#include <QtTest>

#include <deque>
#include <filesystem>
#include <memory>

#include "app/main_form.h"
#include "automap/automap_config_form.h"
#include "common/format.h"
#include "fake_host.h"
#include "model/image_sections.h"
#include "model/project_file.h"
#include "rf/edit_nw_config_form.h"
#include "rf/rf_project.h"
#include "rf/view_rf_datamap_form.h"
#include "rf_units.h"

using sv::test::FakeHost;
using sv::test::unitInput;
using sv::test::UnitSpec;

namespace {

// A window on a fake host whose unit dialog answers from a script (empty: Cancel).
struct Window {
    // The fake host the form is built on; tests read its prompts, sent and compared buffers, user
    // level and file-dialog script to see what the form did.
    FakeHost host;
    std::unique_ptr<TEditNWConfigForm> form;
    // Scripted results for the unit dialog, used front first; each call pops one, and an empty
    // queue makes the call answer like Cancel.
    std::deque<sv::RfUnitInput> dialogAnswers;
    // Counts every unit dialog call, cancelled ones included, so a test can tell an Add that never
    // opened the dialog from one that was cancelled.
    int dialogCalls = 0;
    // Counts data map dialog calls made through the stub, which always answers like Cancel.
    int dataMapCalls = 0;
    // The form's own data map dialog, saved before the stub replaces it so one test can put it
    // back and see the real window open.
    std::function<std::optional<sv::DeviceList>(std::size_t, const sv::DeviceList&)> realDataMapDialog;

    Window()
    {
        // The host is declared before the form, so it is constructed first and destroyed last; the
        // form never outlives the host it was built on.
        form = std::make_unique<TEditNWConfigForm>(host);
        // With delete-on-close off, a close through canClose or close() leaves the unique_ptr as
        // the only owner; otherwise Qt would delete the widget and the unique_ptr would delete it
        // a second time.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        // This must run before the assignment below overwrites the member.
        realDataMapDialog = form->dataMapDialog;
        // The stub ignores the unit shown to it and returns the next scripted answer as if the
        // user had pressed OK.
        form->unitDialog = [this](const sv::RfUnitInput&) -> std::optional<sv::RfUnitInput> {
            ++dialogCalls;
            if (dialogAnswers.empty())
                return std::nullopt;
            sv::RfUnitInput in = dialogAnswers.front();
            dialogAnswers.pop_front();
            return in;
        };
        // Stubbed so the data map button can be clicked without a modal window blocking the test.
        form->dataMapDialog = [this](std::size_t, const sv::DeviceList&) -> std::optional<sv::DeviceList> {
            ++dataMapCalls;
            return std::nullopt;
        };
    }
    // Widgets are found by object name, so a renamed control makes these helpers return null.
    QTreeWidget* list() const { return form->findChild<QTreeWidget*>("RFUnitList"); }
    QPushButton* button(const char* name) const { return form->findChild<QPushButton*>(name); }
    // Row 0 is the base in every network these tests build, so remotes start at row 1.
    QString cell(int row, int column) const { return list()->topLevelItem(row)->text(column); }
    // Adds a remote through the Add button and the scripted dialog.
    void add(const UnitSpec& spec)
    {
        // The answer is queued before the click because the click runs the dialog at once and pops
        // it; if Add refuses to open the dialog, the answer stays queued.
        dialogAnswers.push_back(unitInput(spec));
        button("AddSButton")->click();
    }
};

// The unit header and station a remote sends back, as its image holds them.
struct RemoteBlocks {
    // Raw bytes, each exactly as long as its section's room in the image.
    std::vector<std::uint8_t> header, station;
};

RemoteBlocks remoteBlocks(const UnitSpec& spec)
{
    // A fresh editor holds only the base, so after AddUnit the remote is row 1 whenever its
    // address sorts after the base's.
    sv::RfEditor e;
    e.NewEdit();
    e.AddUnit(unitInput(spec));
    // The image prepared for sending row 1 is where the remote's blocks are read from.
    const auto image = e.prepareSend(1)->image;
    // Section 0 gives the unit header's offset and room, section 1 the station's; each slice below
    // copies exactly room bytes from its offset.
    const auto& h = sv::RfSections[0];
    const auto& s = sv::RfSections[1];
    return {{image.begin() + h.offset, image.begin() + h.offset + h.room},
            {image.begin() + s.offset, image.begin() + s.offset + s.room}};
}

QString tmpDir(const QString& name)
{
    // Each test gets its own folder under SV_TEST_TMP, emptied first so files from an earlier run
    // cannot be opened by mistake.
    const QString dir = qEnvironmentVariable("SV_TEST_TMP") + "/edit_nw/" + name;
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    return dir;
}

int openInto(TEditNWConfigForm& form, const QString& path)
{
    // Reads the whole file and its header the same way for every open.
    const auto bytes = sv::readProjectFile(path.toStdString());
    const auto header = sv::ReadProjectHeader(*bytes);
    // The caption is set before OpenEdit; the close question later names the file from it, as in
    // "Project net.prj has not been Saved.".
    form.setCaption(path);
    // Returns OpenEdit's result: 0 when the file loads, -1 when it is refused.
    return form.OpenEdit(*bytes, *header);
}

} // namespace

class EditNWConfigFormTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function: stored settings are cleared and PromptOnOpen set to 0, so
    // neither an earlier test nor an earlier run changes what the window does.
    void init()
    {
        QSettings s(QSettings::NativeFormat, QSettings::UserScope, "Morwen-Ax", "Editor");
        s.clear();
        s.setValue("SondreVale/PromptOnOpen", 0);
    }

    void aNewNetworkShowsItsBase()
    {
        Window w;
        w.form->NewEdit();
        QCOMPARE(w.form->caption(), QString("Untitled"));
        QCOMPARE(w.form->findChild<QLabel*>("HeadingLabel")->text(), QString("SondreVale RF Network Configuration"));
        QCOMPARE(w.list()->headerItem()->text(0), QString("Radio Id"));
        QCOMPARE(w.list()->headerItem()->text(1), QString("Description"));
        // A new network holds only the base, shown as "1  (Base)" and already selected.
        QCOMPARE(w.list()->topLevelItemCount(), 1);
        QCOMPARE(w.cell(0, 0), QString("1  (Base)"));
        QCOMPARE(w.form->selectedRow(), std::optional<std::size_t>(0));
        QVERIFY(w.button("AddSButton")->isEnabled());
        // The base is no control node, so the data map button starts disabled.
        QVERIFY(!w.button("DMapSButton")->isEnabled());

        // Remotes take their sorted place and come selected.
        w.add({.address = 9, .description = "Nine"});
        // Added 9 then 4: the list sorts by address, so 4 lands at row 1 and 9 moves to row 2, and
        // the new unit is the one selected.
        w.add({.address = 4, .description = "Four"});
        QCOMPARE(w.list()->topLevelItemCount(), 3);
        // The address is followed by a space; a control node at the Basic level shows "*" there
        // instead.
        QCOMPARE(w.cell(1, 0), QString("4 "));
        QCOMPARE(w.cell(1, 1), QString("Four"));
        QCOMPARE(w.cell(2, 1), QString("Nine"));
        QCOMPARE(w.form->selectedRow(), std::optional<std::size_t>(1));

        // A cancelled dialog changes nothing.
        w.button("EditSButton")->click();
        // Three calls: the two adds and this edit, whose empty queue cancels it.
        QCOMPARE(w.dialogCalls, 3);
        QCOMPARE(w.cell(1, 1), QString("Four"));

        // The send of a remote hands over its own image.
        w.button("SendSButton")->click();
        // Row 1, a remote, is sent as a remote whose buffer has the remote image's size.
        QCOMPARE(w.host.sentKind, sv::OpSendRemote);
        QCOMPARE(w.host.sent.size(), sv::imageSize(sv::ImageKind::RfRemote));
        // Compare takes the send buffer as it stands.
        w.form->selectRow(0);
        w.form->CompareConfigurationClick();
        QCOMPARE(w.host.sentKind, sv::OpSendBase);
        QVERIFY(w.host.compared == w.form->editor().network.sendBuffer);
    }

    // Row 2 holds address 7; editing it to 3 must move it above 4 to row 1, and the selection must
    // follow it there.
    void editMovesTheUnitToItsSortedPlace()
    {
        Window w;
        w.form->NewEdit();
        w.add({.address = 4, .description = "Four"});
        w.add({.address = 7, .description = "Seven"});
        w.form->selectRow(2);
        w.dialogAnswers.push_back(unitInput({.address = 3, .description = "Three"}));
        w.button("EditSButton")->click();
        QCOMPARE(w.cell(1, 0), QString("3 "));
        QCOMPARE(w.cell(1, 1), QString("Three"));
        QCOMPARE(w.cell(2, 1), QString("Four"));
        QCOMPARE(w.form->selectedRow(), std::optional<std::size_t>(1));
    }

    void deleteAsksAndSparesTheBase_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("units");
        QTest::addColumn<QString>("said");
        QTest::addColumn<int>("selected"); // -1: none
        // Columns: selected row, the prompt's answer, units left, the prompt text and the row
        // selected afterwards. The base is refused whatever the answer, and all three units stay.
        QTest::newRow("base") << 0 << int(sv::Answer::Yes) << 3 << "Base Radio may not be deleted." << 0;
        QTest::newRow("remote, No") << 1 << int(sv::Answer::No) << 3 << "Are you sure you want to delete this entry?"
                                    << 1;
        // Yes removes Four from row 1; Nine moves up into row 1, which stays selected.
        QTest::newRow("remote, Yes") << 1 << int(sv::Answer::Yes) << 2
                                     << "Are you sure you want to delete this entry?" << 1;
        // Deleting the last row leaves no row to select, so the selection becomes empty.
        QTest::newRow("last row") << 2 << int(sv::Answer::Yes) << 2 << "Are you sure you want to delete this entry?"
                                  << -1;
    }

    void deleteAsksAndSparesTheBase()
    {
        QFETCH(int, row);
        QFETCH(int, answer);
        QFETCH(int, units);
        QFETCH(QString, said);
        QFETCH(int, selected);
        Window w;
        w.form->NewEdit();
        w.add({.address = 4, .description = "Four"});
        w.add({.address = 9, .description = "Nine"});
        w.form->selectRow(static_cast<std::size_t>(row));
        // Only the first prompt gets this answer; it decides the delete question.
        w.host.prompts.answers = {static_cast<sv::Answer>(answer)};
        w.button("DeleteSButton")->click();
        QCOMPARE(w.host.prompts.last(), said.toStdString());
        QCOMPARE(w.form->editor().network.unitCount, std::size_t(units));
        QCOMPARE(w.list()->topLevelItemCount(), units);
        // A negative table value stands for no selection.
        QCOMPARE(w.form->selectedRow(),
                 selected < 0 ? std::nullopt : std::optional<std::size_t>(static_cast<std::size_t>(selected)));
    }

    // The network is filled to the limit through the editor itself, bypassing the dialog; Add must
    // then refuse before opening the dialog, so the queued answer is never used.
    void addDoesNothingWithSixtyFourUnits()
    {
        Window w;
        w.form->NewEdit();
        // Addresses start at 2 because the base already holds 1.
        for (int a = 2; w.form->editor().network.unitCount < sv::MaxRfUnits; ++a)
            w.form->editor().AddUnit(unitInput({.address = static_cast<std::uint8_t>(a)}));
        w.dialogAnswers.push_back(unitInput({.address = 200}));
        w.button("AddSButton")->click();
        QCOMPARE(w.dialogCalls, 0);
        QCOMPARE(w.form->editor().network.unitCount, sv::MaxRfUnits);
    }

    // The "*" and the data map setup belong to the Basic level; at the other
    // levels the button stays off, as clicking it would do nothing.
    void controlNodeMarkerByUserLevel_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("setUp");
        QTest::addColumn<bool>("enabledOnOthers");
        // Basic marks the control node with "*" and opens the data map setup; Advanced marks
        // nothing, runs nothing and keeps the button off for other units; Expert marks nothing but
        // turns the button on for other units.
        QTest::newRow("Basic") << 0 << "5*" << true << false;
        QTest::newRow("Advanced") << 1 << "5 " << false << false;
        QTest::newRow("Expert") << 2 << "5 " << false << true;
    }

    void controlNodeMarkerByUserLevel()
    {
        QFETCH(int, level);
        QFETCH(QString, label);
        QFETCH(bool, setUp);
        QFETCH(bool, enabledOnOthers);
        Window w;
        // The level is set before NewEdit so the list is drawn at that level from the start.
        w.host.level = level;
        w.form->NewEdit();
        w.add({.address = 5, .controlNode = true, .description = "Master"});
        w.add({.address = 6, .modbusSlave = true, .description = "Slave"});
        QCOMPARE(w.cell(1, 0), label);
        QCOMPARE(w.cell(2, 0), QString("6 "));

        // Enabled on a control node at every level, but it runs only at Basic.
        w.form->selectRow(1);
        QVERIFY(w.button("DMapSButton")->isEnabled());
        w.button("DMapSButton")->click();
        // The click reaches the dialog only at the Basic level.
        QCOMPARE(w.dataMapCalls, setUp ? 1 : 0);
        w.form->selectRow(2); // not a control node: enabled only at Expert
        QCOMPARE(w.button("DMapSButton")->isEnabled(), enabledOnOthers);
    }

    // Set Up Data Map opens "Select Data Nodes" on the control node's list.
    void dataMapSetupAndListingOpenTheirWindows()
    {
        Window w;
        // The real dialog is put back here, so the click opens a real modal window.
        w.form->dataMapDialog = w.realDataMapDialog;
        w.form->NewEdit();
        w.add({.address = 5, .controlNode = true, .description = "Control"});
        QString heading;
        // The single shot runs once the modal window's event loop starts; it reads the heading and
        // cancels, otherwise the click would never return. If no such window is active, the
        // heading stays empty and the comparison fails.
        QTimer::singleShot(0, [&] {
            auto* f = qobject_cast<TAutoMapConfigForm*>(QApplication::activeModalWidget());
            if (f == nullptr)
                return;
            heading = f->findChild<QLabel*>("HeadingLabel")->text();
            f->CancelButtonClick();
        });
        w.button("DMapSButton")->click();
        // The heading is built from the control node's address and description.
        QCOMPARE(heading, QString("Control Node: Radio 5, Control"));
        QVERIFY(w.host.prompts.shown.empty());
        // Display Data Map opens the listing window, modal, and says nothing.
        bool listed = false;
        QTimer::singleShot(0, [&] {
            auto* v = qobject_cast<TViewRFDataMapForm*>(QApplication::activeModalWidget());
            if (v == nullptr)
                return;
            // The listing must open in display mode; closing it lets DisplayDataMapClick return.
            listed = v->mode() == TViewRFDataMapForm::Mode::Display;
            v->close();
        });
        w.form->DisplayDataMapClick();
        QVERIFY(listed);
        QVERIFY(w.host.prompts.shown.empty());
    }

    void uploadedRemotes()
    {
        Window w;
        // A 100-byte buffer that is no configuration is refused with -1 and the invalid-file
        // message.
        QCOMPARE(w.form->NewUpload(std::vector<std::uint8_t>(100, 0x5A)), -1);
        QCOMPARE(w.host.prompts.last(), std::string("Invalid Project File!"));
        QVERIFY(w.form->canClose()); // a refused configuration leaves nothing to save
        const RemoteBlocks first = remoteBlocks({.address = 6, .description = "Six"});
        // The remote's blocks start a network that holds the base plus this remote.
        QCOMPARE(w.form->NewRemoteUpload(first.header, first.station), 0);
        QCOMPARE(w.list()->topLevelItemCount(), 2);
        QCOMPARE(w.cell(1, 1), QString("Six"));

        // A new address joins in its sorted place.
        const RemoteBlocks three = remoteBlocks({.address = 3, .description = "Three"});
        // Address 3 sorts before 6, so it takes row 1 and becomes selected.
        QCOMPARE(w.form->AddUploadedRemote(three.header, three.station), 0);
        QCOMPARE(w.cell(1, 1), QString("Three"));
        QCOMPARE(w.form->selectedRow(), std::optional<std::size_t>(1));

        // An address only the base has: nothing changes, even after Yes.
        const std::uint8_t baseAddress = w.form->editor().network.base().radioAddress();
        const RemoteBlocks clash = remoteBlocks({.address = baseAddress, .description = "Clash"});
        w.host.prompts.answers = {sv::Answer::Yes};
        QCOMPARE(w.form->AddUploadedRemote(clash.header, clash.station), -1);
        QCOMPARE(w.host.prompts.last(), sv::format("Remote %d already exists.\nDo you want to replace it?",
                                                   baseAddress));
        // Still the base, 3 and 6.
        QCOMPARE(w.form->editor().network.unitCount, std::size_t(3));
        QCOMPARE(w.list()->topLevelItemCount(), 3);

        // A remote's address: Yes replaces it.
        const RemoteBlocks again = remoteBlocks({.address = 6, .description = "Six again"});
        w.host.prompts.answers = {sv::Answer::Yes};
        // Replacing keeps the count at 3 and puts the new description in 6's row.
        QCOMPARE(w.form->AddUploadedRemote(again.header, again.station), 0);
        QCOMPARE(w.cell(2, 1), QString("Six again"));
        QCOMPARE(w.form->editor().network.unitCount, std::size_t(3));
    }

    // Closing asks when the network is not as last saved or opened.
    void closeQuestion_data()
    {
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<bool>("asks");
        // A new network is treated as unsaved even untouched; an opened file asks only after a
        // change.
        QTest::newRow("new, unchanged") << false << false << true;
        QTest::newRow("opened, unchanged") << true << false << false;
        QTest::newRow("opened, remote added") << true << true << true;
    }

    void closeQuestion()
    {
        QFETCH(bool, opened);
        QFETCH(bool, changed);
        QFETCH(bool, asks);
        const QString path = tmpDir("close") + "/net.prj";
        {
            // A separate editor with its own prompter writes the file, so the window's prompts
            // start empty.
            sv::RfEditor e;
            e.NewEdit();
            e.AddUnit(unitInput({.address = 4}));
            sv::test::FakePrompter pr;
            QCOMPARE(e.save(path.toStdString(), pr), 0);
        }
        Window w;
        if (opened)
            QCOMPARE(openInto(*w.form, path), 0);
        else
            w.form->NewEdit();
        if (changed)
            w.add({.address = 8});
        // Cancel on the question keeps the window, so canClose returns false exactly when it
        // asked.
        w.host.prompts.answers = {sv::Answer::Cancel};
        QCOMPARE(w.form->canClose(), !asks);
        if (!asks) {
            QVERIFY(w.host.prompts.shown.empty());
            return;
        }
        // The question names the file from the caption, or "Untitled" for a new network.
        const std::string name = opened ? "net.prj" : "Untitled";
        QCOMPARE(w.host.prompts.shown.back(),
                 (sv::test::Shown{"Project " + name + " has not been Saved.\nSave it?", "Save Project?",
                                  sv::Icon::Question}));
        // No closes without saving.
        w.host.prompts.answers = {sv::Answer::No};
        QVERIFY(w.form->canClose());
    }

    void openFailureIsShownAndNeedsNoQuestion()
    {
        sv::RfEditor e;
        e.NewEdit();
        // A new network serialised the way it is saved, so only the flipped bit below makes it
        // invalid.
        std::vector<std::uint8_t> bytes = sv::SerializeRfProject(e.network);
        bytes[sv::ProjectHeaderSize + 300] ^= 1; // inside the station block
        const QString path = tmpDir("damaged") + "/damaged.prj";
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        f.close();
        Window w;
        // The refused open gives -1 and exactly one error message.
        QCOMPARE(openInto(*w.form, path), -1);
        QCOMPARE(w.host.prompts.shown.size(), std::size_t(1));
        QCOMPARE(w.host.prompts.last(), std::string("Invalid Project File!"));
        // Nothing was loaded, so closing asks nothing and the message count stays at one.
        QVERIFY(w.form->canClose());
        QCOMPARE(w.host.prompts.shown.size(), std::size_t(1));
    }

    void saveAsThenReopen()
    {
        const QString dir = tmpDir("saveas");
        Window w;
        // The folder the Save As dialog is offered.
        w.host.projects = dir;
        w.form->NewEdit();
        w.add({.address = 12, .controlNode = true, .description = "Twelve"});
        // The file name the fake Save As dialog returns.
        w.host.dialogs.next = (dir + "/plant.prj").toStdString();
        QCOMPARE(w.form->SaveAs1Click(), 0);
        QCOMPARE(w.form->caption(), dir + "/plant.prj");
        QCOMPARE(w.form->windowTitle(), dir + "/plant.prj");
        // The dialog was offered "Untitled" as the starting name.
        QCOMPARE(w.host.dialogs.lastName, std::string("Untitled"));
        QVERIFY(w.form->canClose()); // saved: no question
        QVERIFY(w.host.prompts.shown.empty());

        Window again;
        QCOMPARE(openInto(*again.form, dir + "/plant.prj"), 0);
        QCOMPARE(again.list()->topLevelItemCount(), 2);
        // The control node marker survives the save and reopen.
        QCOMPARE(again.cell(1, 0), QString("12*"));
        QCOMPARE(again.cell(1, 1), QString("Twelve"));

        // Save As onto an existing file goes only after Yes.
        again.host.dialogs.next = (dir + "/plant.prj").toStdString();
        again.host.prompts.answers = {sv::Answer::No};
        // The file now exists; No to overwriting it leaves the save undone, returns -1 and says
        // so.
        QCOMPARE(again.form->SaveAs1Click(), -1);
        QCOMPARE(again.host.prompts.last(), std::string("Project File was not saved"));
    }

    // Built in the window, saved, reopened through the main window and sent to a simulated base.
    void aNetworkGoesToItsBase()
    {
        const QString base = tmpDir("send");
        QVERIFY(QDir().mkpath(base + "/Download"));
        // The simulator tool runs to completion first, writing an application image into Download;
        // a nonzero exit fails the test before any window is built.
        QCOMPARE(QProcess::execute(SV_UNIT_SIM_PATH, {"make-app", "--dir", base + "/Download", "--family", "rf",
                                                      "--version", "0x0104", "--size", "2000"}),
                 0);
        QProcess sim;
        // The simulator then runs as a base unit, storing each section it receives as a file under
        // unit.
        sim.start(SV_UNIT_SIM_PATH,
                  {"--model", "RF", "--role", "base", "--app-version", "0x0104", "--store-dir", base + "/unit"});
        QVERIFY(sim.waitForStarted());
        // Its first output line, trimmed, goes into SV_COM1 before the main window is built.
        QTRY_VERIFY_WITH_TIMEOUT(sim.canReadLine(), 5000);
        qputenv("SV_COM1", sim.readLine().trimmed());

        TMainForm::Options o;
        o.baseDir = base;
        // The probe always reports 0.
        o.probe = [](const QString&) { return 0; };
        TMainForm f(o);
        sv::test::FakePrompter pr;
        sv::test::FakeDialogs dialogs;
        f.setPrompter(&pr);
        f.setFileDialogs(&dialogs);
        // Waits up to five seconds for status column 1 to read "Ready" before any send.
        QTRY_COMPARE_WITH_TIMEOUT(f.statusText(1), QString("Ready"), 5000);

        auto* ed = qobject_cast<TEditNWConfigForm*>(f.newProject(sv::ProjectKind::RfNetwork));
        QVERIFY(ed);
        // Used in order: the base's edit, then the adds of 9 and 4.
        std::deque<sv::RfUnitInput> answers{
            unitInput({.address = 1, .modbusSlave = true, .description = "Base"}),
            unitInput({.address = 9, .description = "Nine"}), unitInput({.address = 4, .description = "Four"})};
        ed->unitDialog = [&](const sv::RfUnitInput&) {
            sv::RfUnitInput in = answers.front();
            answers.pop_front();
            return std::optional<sv::RfUnitInput>(in);
        };
        answers.front().header = ed->editor().unitInput(0).header; // the base keeps its radio
        ed->selectRow(0);
        // Edit runs first on the selected base, then the two adds; the list sorts them to Base,
        // Four, Nine.
        ed->EditSButtonClick();
        ed->AddSButtonClick();
        ed->AddSButtonClick();
        QCOMPARE(ed->editor().network.unitCount, std::size_t(3));

        const QString path = base + "/net.prj";
        dialogs.next = path.toStdString();
        // The network is untitled, so Save goes to the dialog and takes its next file name.
        QCOMPARE(ed->Save1Click(), 0);
        // Sub-windows may close later, so the check waits for the list to empty.
        f.mdiArea()->closeAllSubWindows();
        QTRY_VERIFY(f.mdiArea()->subWindowList().isEmpty());
        QVERIFY(pr.shown.empty()); // saved: closed without a question

        // Reopens through the main window; the new window is the active sub-window.
        QCOMPARE(f.openProjectFile(path), 0);
        auto* opened = qobject_cast<TEditNWConfigForm*>(f.mdiArea()->activeSubWindow()->widget());
        QVERIFY(opened);
        QCOMPARE(opened->caption(), path);
        QStringList rows;
        for (std::size_t i = 0; i < opened->editor().network.unitCount; ++i)
            rows << QString::fromStdString(opened->editor().network.units[i].description());
        QCOMPARE(rows, (QStringList{"Base", "Four", "Nine"}));

        // The single Ok answers the completion message.
        pr.answers = {sv::Answer::Ok};
        opened->selectRow(0);
        opened->findChild<QPushButton*>("SendSButton")->click();
        // The send talks to the simulator and may take up to 15 seconds to report "Configuration
        // Complete!".
        QTRY_VERIFY_WITH_TIMEOUT(!pr.shown.empty() && pr.shown.back().text == "Configuration Complete!", 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 5000);

        // The base holds the blocks of the project file, as they were saved.
        const auto file = sv::readProjectFile(path.toStdString()).value();
        // Each block after the header begins with its own little-endian 16-bit length, counting
        // the whole block: with the first at the header's end and length L, the file's bytes from
        // there for L bytes must equal section-8001.bin, then the next block starts L bytes
        // further on.
        std::size_t at = sv::ProjectHeaderSize;
        for (const char* name : {"8001", "9001", "A001", "B001"}) {
            const std::size_t length = sv::le16(file, at);
            QFile section(base + "/unit/section-" + name + ".bin");
            QVERIFY2(section.open(QIODevice::ReadOnly), name);
            QCOMPARE(section.readAll(), QByteArray(reinterpret_cast<const char*>(file.data() + at),
                                                   static_cast<qsizetype>(length)));
            at += length;
        }
        QVERIFY(opened->canClose()); // a send changes nothing to save
        // f was declared before pr and dialogs, so they are destroyed first; unsetting them keeps
        // f from holding pointers to them.
        f.setPrompter(nullptr);
        f.setFileDialogs(nullptr);
        // The simulator is stopped and given up to three seconds to exit.
        sim.terminate();
        sim.waitForFinished(3000);
    }
};

QTEST_MAIN(EditNWConfigFormTest)
#include "edit_nw_config_form_test.moc"
