/*
 * Drives the configuration window through its widgets and merged menus against a FakeHost that
 * records prompts, file-dialog requests and calls meant for the main window. ProbeForm overrides
 * the dialog and transfer hooks, so a test sees which hook a click reached without anything
 * opening. The helpers find children by object name, find actions across the merged menus and
 * stand in for a user's pick in a protocol box. Each test builds its own host and form and usually
 * calls NewProject before touching the boxes, then checks list contents, button states, prompts
 * and saved bytes. A watchdog started once closes any modal widget, so a stray dialog fails a test
 * instead of stalling the run.
 */
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "fake_host.h"
#include "model/project_file.h"
#include "datamap/slave_devices.h"
#include "standard/edit_sv_config_form.h"

using sv::test::FakeHost;
using sv::test::Shown;

namespace {

// Records what the window hands to the dialogs and the transfer engine.
class ProbeForm : public TEditSVConfigForm {
public:
    using TEditSVConfigForm::TEditSVConfigForm;
    // Hook names in the order they were reached; tests compare the whole list or only its last
    // entry.
    QStringList calls;

protected:
    // The port arrives zero-based and is logged one-based, so the second port's configure button
    // logs "configure 2".
    void ConfigurePort(int port) override { calls << QString("configure %1").arg(port + 1); }
    void OpenDeviceDialog() override { calls << "devices"; }
    void OpenRegisterCountDialog() override { calls << "registers"; }
    // Display and print share one hook, and the flag decides which word is logged.
    void ShowDataMapListing(bool print) override { calls << (print ? "print" : "display"); }
    // Only logs, so no transfer is attempted while testing.
    void SendImage() override { calls << "send"; }
    void CompareImage() override { calls << "compare"; }
};

// Returns the texts in list order, placeholder entries included; an empty box gives an empty list.
QStringList items(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

template <typename T>
T* child(const QWidget& w, const char* name)
{
    // findChild searches all descendants by objectName and returns null if no child of type T has
    // that name.
    return w.findChild<T*>(name);
}

QAction* action(const TEditSVConfigForm& form, const char* name)
{
    // mergeMenus yields pairs of a group number and a menu; the first action whose objectName
    // matches wins, and only each menu's own actions are checked, not those inside submenus.
    for (const auto& [group, menu] : form.mergeMenus())
        for (QAction* a : menu->actions())
            if (a->objectName() == name)
                return a;
    return nullptr;
}

// A user's pick in a protocol box.
bool choose(TEditSVConfigForm& form, int port, const QString& name)
{
    // Any port number other than 1 selects the second box.
    auto* box = child<QComboBox>(form, port == 1 ? "Protocol1Box" : "Protocol2Box");
    const int i = box->findText(name);
    // A name the box does not currently list gives false without touching the selection.
    if (i < 0)
        return false;
    box->setCurrentIndex(i);
    // setCurrentIndex alone does not emit activated, which Qt raises only on user interaction;
    // emitting it by hand runs whatever the form connected to the user's pick.
    emit box->activated(i);
    // Checked after the handlers run, because they may rebuild the list and move the selection;
    // false means the pick did not stick.
    return box->currentText() == name;
}

void setEntryCount(TEditSVConfigForm& form, std::uint16_t n)
{
    // Writes the count as a little-endian 16-bit value straight into the project's data map bytes,
    // so a map can be made non-empty without any dialog.
    sv::putLe16(form.project().config.dataMap, sv::DataMapOff::EntryCount, n);
}

// Windows closed with delete-on-close go through deleteLater, which only runs on a pass of the
// event loop; flushing those events lets a QPointer show the deletion at once.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// The question expected when closing an unsaved untitled project, compared by value with the
// host's record of prompts.
const Shown closeQuestion{"Project Untitled has not been Saved.\nSave it?", "Save Project?", sv::Icon::Question};

} // namespace

// QTest runs each private slot as a test, in order; a slot ending in _data supplies the rows for
// the slot of the same name.
class EditSVConfigFormTest : public QObject {
    Q_OBJECT

    QTimer watchdog_;

private slots:
    // Runs once, before the first test.
    void initTestCase()
    {
        // Nothing here should open a modal window; close any that does so a test fails instead of hanging.
        connect(&watchdog_, &QTimer::timeout, [] {
            if (QWidget* w = QApplication::activeModalWidget())
                w->close();
        });
        // Polls every 500 ms.
        watchdog_.start(500);
    }

    // Before NewProject the boxes are empty; afterwards both hold the full list for the project
    // kind with the first entry selected.
    void startsEmptyThenNewProjectFillsTheLists()
    {
        FakeHost host;
        ProbeForm form(sv::ProjectKind::StandardDE, host);
        form.show();
        auto* box1 = child<QComboBox>(form, "Protocol1Box");
        auto* box2 = child<QComboBox>(form, "Protocol2Box");
        // An index of -1 means no current item, so the box paints its placeholder text.
        QCOMPARE(box1->currentIndex(), -1);
        QCOMPARE(box1->placeholderText(), QString("<None Selected>"));
        QVERIFY(!box1->isEditable());

        form.NewProject();
        QCOMPARE(form.caption(), QString("Untitled"));
        QCOMPARE(form.windowTitle(), QString("Untitled"));
        const QStringList de{"<Select Protocol>", "Allen-Bradley DF1 Master", "DeviceNet Slave", "Modbus Master",
                             "Modbus Slave",      "Modbus TCP Client",        "Modbus TCP Server"};
        QCOMPARE(items(box1), de);
        QCOMPARE(items(box2), de);
        QCOMPARE(box1->currentText(), QString("<Select Protocol>"));
        // Item data holds the protocol's enum value rather than its row, so rows can be removed
        // without losing which protocol an entry is.
        QCOMPARE(box1->itemData(2).toInt(), int(sv::ProtocolIndex::DeviceNetSlave));
        // The saved description is later read back from a 32-byte field.
        QCOMPARE(child<QLineEdit>(form, "DescEdit")->maxLength(), 31);

        // With no protocols chosen, the map button is hidden, every transfer and listing control
        // is disabled and both purposes are zero.
        QVERIFY(child<QPushButton>(form, "DataMapButton")->isHidden());
        QVERIFY(!child<QPushButton>(form, "SendButton")->isEnabled());
        QVERIFY(!child<QPushButton>(form, "DispDataMapButton")->isEnabled());
        QVERIFY(!child<QPushButton>(form, "Prot1CfgButton")->isEnabled());
        QVERIFY(!action(form, "DisplayDataMap1")->isEnabled());
        QVERIFY(!action(form, "PrintDataMap1")->isEnabled());
        QCOMPARE(form.sendPurpose(), 0);
        QCOMPARE(form.dataMapPurpose(), 0);
    }

    // Each project kind has its own protocol list, and narrowing follows the other port's pick.
    void otherKindsOfferTheirOwnLists()
    {
        FakeHost host;
        ProbeForm dp(sv::ProjectKind::StandardDP, host);
        dp.NewProject();
        QCOMPARE(items(child<QComboBox>(dp, "Protocol1Box")),
                 (QStringList{"<Select Protocol>", "Allen-Bradley DF1 Master", "DeviceNet Slave", "Modbus Master",
                              "Modbus Slave", "Profibus Slave", "Profibus Proxy"}));
        ProbeForm ep(sv::ProjectKind::StandardEP, host);
        ep.NewProject();
        // In the EP kind this pick on port 2 leaves port 1 with only two protocols besides the
        // placeholder.
        QVERIFY(choose(ep, 2, "Profibus Proxy"));
        QCOMPARE(items(child<QComboBox>(ep, "Protocol1Box")),
                 (QStringList{"<Select Protocol>", "Modbus Slave", "Modbus TCP Server"}));
    }

    // Each pick narrows the other box to the protocols that pair with it; sending needs both ports
    // set.
    void choosingProtocolsNarrowsTheOtherListAndSetsTheButtons()
    {
        FakeHost host;
        ProbeForm form(sv::ProjectKind::StandardDE, host);
        form.NewProject();
        form.show();
        auto* send = child<QPushButton>(form, "SendButton");
        auto* dataMap = child<QPushButton>(form, "DataMapButton");
        auto* display = child<QPushButton>(form, "DispDataMapButton");

        // With only port 1 set, only its configure button turns on; send stays off on both the
        // button and the menu action.
        QVERIFY(choose(form, 1, "Modbus Master"));
        QCOMPARE(items(child<QComboBox>(form, "Protocol2Box")),
                 (QStringList{"<Select Protocol>", "DeviceNet Slave", "Modbus TCP Server"}));
        QVERIFY(child<QPushButton>(form, "Prot1CfgButton")->isEnabled());
        QVERIFY(!child<QPushButton>(form, "Prot2CfgButton")->isEnabled());
        QVERIFY(!send->isEnabled());
        QVERIFY(!action(form, "SendConfiguration1")->isEnabled());

        // Both ports set: send, display and print turn on and the map button appears for this
        // pair.
        QVERIFY(choose(form, 2, "Modbus TCP Server"));
        QCOMPARE(items(child<QComboBox>(form, "Protocol1Box")),
                 (QStringList{"<Select Protocol>", "Allen-Bradley DF1 Master", "DeviceNet Slave", "Modbus Master",
                              "Modbus Slave"}));
        QVERIFY(send->isEnabled());
        QVERIFY(display->isEnabled());
        QVERIFY(action(form, "PrintDataMap1")->isEnabled());
        QVERIFY(dataMap->isVisible());
        QCOMPARE(form.dataMapPurpose(), 2);
        QCOMPARE(form.dataMapState().moduleSide, 0);
        QCOMPARE(form.portSummaries()[0].name, std::string("Modbus Master"));
        QCOMPARE(form.portSummaries()[1].name, std::string("Modbus TCP Server"));
        // Beside the Data Map button.
        form.layout()->activate();
        // activate() lays out at once rather than on a later event pass, so the geometries can be
        // compared here; display sits to the right of the map button.
        QVERIFY(display->geometry().left() > dataMap->geometry().right());

        // Which dialog the map button opens depends on the pair: devices here, the register count
        // once Modbus TCP Server is on port 1.
        dataMap->click();
        QCOMPARE(form.calls, QStringList{"devices"});
        child<QPushButton>(form, "Prot2CfgButton")->click();
        QCOMPARE(form.calls.last(), QString("configure 2"));

        // Back to "<Select Protocol>" on port 2: nothing to send, the map button goes.
        QVERIFY(choose(form, 2, "<Select Protocol>"));
        // Returning a port to the placeholder undoes what the pair had turned on.
        QVERIFY(!send->isEnabled());
        QVERIFY(dataMap->isHidden());
        QVERIFY(!display->isEnabled());

        // A slave pair maps a generated device: no Data Map button, display centred.
        QVERIFY(choose(form, 1, "DeviceNet Slave"));
        // Two slave protocols: send is possible, but there is no map button and the send purpose
        // stays zero.
        QVERIFY(choose(form, 2, "Modbus Slave"));
        QVERIFY(send->isEnabled());
        QVERIFY(dataMap->isHidden());
        QCOMPARE(form.sendPurpose(), 0);
        form.layout()->activate();
        // A two-pixel allowance covers rounding when the layout centres the display button alone.
        QVERIFY(qAbs(display->geometry().center().x() - form.rect().center().x()) <= 2);

        // Port 2 keeps Modbus Slave, so this forms the register-count pair.
        QVERIFY(choose(form, 1, "Modbus TCP Server"));
        QVERIFY(dataMap->isVisible());
        QCOMPARE(form.dataMapPurpose(), 6);
        dataMap->click();
        QCOMPARE(form.calls.last(), QString("registers"));
    }

    // Each row holds a pair and the text expected for an empty map; the same text is used by the
    // send, display and print errors, each with its own title.
    void emptyDataMapShowsTheErrorOfThePurpose_data()
    {
        QTest::addColumn<QString>("p1");
        QTest::addColumn<QString>("p2");
        QTest::addColumn<QString>("text");
        QTest::newRow("DF1 master") << "Allen-Bradley DF1 Master" << "Modbus TCP Server"
                                    << "No Data Map!\nPlease use the Data Map Button to set up\na data module for the "
                                       "selected protocols.";
        QTest::newRow("Modbus master") << "Modbus Master" << "DeviceNet Slave"
                                       << "No Data Map!\nPlease use the Data Map Button to set up\nup modules for "
                                          "the Modbus Master.";
        QTest::newRow("TCP client") << "Modbus Slave" << "Modbus TCP Client"
                                    << "No Data Map!\nPlease use the Data Map Button to set\nmodules for the Modbus "
                                       "TCP Client.";
        QTest::newRow("register count") << "Modbus TCP Server" << "Modbus Slave"
                                        << "No Data Map!\nPlease use the Data Map Button to set the\nnumber of "
                                           "Registers to transfer between\nthe Modbus Slave and Modbus TCP Server.";
    }

    void emptyDataMapShowsTheErrorOfThePurpose()
    {
        QFETCH(QString, p1);
        QFETCH(QString, p2);
        QFETCH(QString, text);
        FakeHost host;
        ProbeForm form(sv::ProjectKind::StandardDE, host);
        form.NewProject();
        QVERIFY(choose(form, 1, p1));
        QVERIFY(choose(form, 2, p2));
        // Only this pair starts with a non-empty map, so it alone needs the count cleared.
        if (QTest::currentDataTag() == QByteArray("register count")) {
            // A new pair exchanges 100 registers; with none there is nothing to map.
            auto& cfg = form.project().config;
            // The map is derived after the count changes, so it is rebuilt from the new count of
            // zero.
            sv::SetPairRegisterCount(cfg, form.dataMapState(), 0);
            sv::DeriveDataMap(cfg, form.dataMapState());
        }

        // Each of the three entry points must show its error and reach no hook, hence the empty
        // log.
        child<QPushButton>(form, "SendButton")->click();
        child<QPushButton>(form, "DispDataMapButton")->click();
        action(form, "PrintDataMap1")->trigger();
        const std::string t = text.toStdString();
        QCOMPARE(host.prompts.shown, (std::vector<Shown>{{t, "Error Sending Configuration to Sondrevale", sv::Icon::Error},
                                                         {t, "Error Displaying Data Map", sv::Icon::Error},
                                                         {t, "Error Printing Data Map", sv::Icon::Error}}));
        QVERIFY(form.calls.isEmpty());
    }

    // One map entry is enough for send, display and print to reach their hooks with no prompt.
    void withEntriesSendBuildsTheImageAndDisplayOpens()
    {
        FakeHost host;
        ProbeForm form(sv::ProjectKind::StandardDE, host);
        form.NewProject();
        QVERIFY(choose(form, 1, "Modbus Master"));
        QVERIFY(choose(form, 2, "Modbus TCP Server"));
        setEntryCount(form, 1);
        // Typed through key events, so handlers tied to user edits run as they would for a real
        // user.
        QTest::keyClicks(child<QLineEdit>(form, "DescEdit"), "Line 2");

        action(form, "SendConfiguration1")->trigger();
        child<QPushButton>(form, "DispDataMapButton")->click();
        action(form, "PrintDataMap1")->trigger();
        QCOMPARE(form.calls, (QStringList{"send", "display", "print"}));
        QVERIFY(host.prompts.shown.empty());
        const auto& cfg = form.project().config;
        // After the send, the image's data map block carries the entry count and port block 0 the
        // typed description.
        QCOMPARE(sv::le16(cfg.imageDataMapBlock(), sv::DataMapOff::EntryCount), std::uint16_t(1));
        QCOMPARE(sv::getText(cfg.imagePortBlock(0), sv::PortBlockOff::Description, 32), std::string("Line 2"));
    }

    // Picking the same protocol again keeps the port bytes and devices; only changing port 1 to a
    // different protocol clears the device list.
    void sameProtocolKeepsSettingsAndDevices()
    {
        FakeHost host;
        ProbeForm form(sv::ProjectKind::StandardDE, host);
        form.NewProject();
        QVERIFY(choose(form, 1, "Modbus Master"));
        QVERIFY(choose(form, 2, "Modbus TCP Server"));
        auto& cfg = form.project().config;
        // 19200 is written into the Modbus baud rate field only as a change that a byte comparison
        // can detect.
        sv::putLe32(cfg.ports[0], sv::PortBlockOff::Record + sv::ModbusOff::BaudRate, 19200);
        cfg.deviceList.devices.resize(2);
        // Copied before the repeat pick so later comparisons show nothing was reset.
        const auto ports = cfg.ports;

        QVERIFY(choose(form, 1, "Modbus Master"));
        QCOMPARE(cfg.ports, ports);
        QCOMPARE(cfg.deviceList.devices.size(), std::size_t(2));
        // The slave side changing keeps the master's devices too.
        QVERIFY(choose(form, 2, "DeviceNet Slave"));
        QCOMPARE(cfg.deviceList.devices.size(), std::size_t(2));
        QCOMPARE(cfg.ports[0], ports[0]);

        // A different master on port 1 empties the device list and sets the send purpose to 1.
        QVERIFY(choose(form, 1, "Allen-Bradley DF1 Master"));
        QVERIFY(cfg.deviceList.devices.empty());
        QCOMPARE(form.sendPurpose(), 1);
    }

    // Saves through the Save As action, then loads the written file into a second form of a
    // different kind.
    void saveAsThenOpenShowsTheSameProject()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("plant.prj");
        FakeHost host;
        // The host's projects folder is expected as the save dialog's starting folder.
        host.projects = dir.path();
        ProbeForm form(sv::ProjectKind::StandardEP, host);
        form.NewProject();
        QTest::keyClicks(child<QLineEdit>(form, "DescEdit"), "Pump station 4");
        QVERIFY(choose(form, 1, "Modbus Slave"));
        QVERIFY(choose(form, 2, "Profibus Slave"));

        // The path the fake save dialog returns next; resetting it makes the dialog act as
        // cancelled.
        host.dialogs.next = path.toStdString();
        action(form, "SaveAs1")->trigger();
        QCOMPARE(host.dialogs.lastFolder, std::filesystem::path(dir.path().toStdString()));
        QCOMPARE(host.dialogs.lastName, std::string("Untitled"));
        // After saving, the caption and window title become the full path.
        QCOMPARE(form.caption(), path);
        QCOMPARE(form.windowTitle(), path);
        QVERIFY(host.prompts.shown.empty());

        // The file is read back and its header parsed, so the kind stored is checked apart from
        // any form.
        auto file = sv::readProjectFile(path.toStdString());
        QVERIFY(file.has_value());
        std::vector<std::uint8_t> bytes = *file;
        auto header = sv::ReadProjectHeader(bytes);
        QVERIFY(header.has_value());
        QCOMPARE(header->kind, sv::ProjectKind::StandardEP);

        ProbeForm reopened(sv::ProjectKind::StandardDE, host);
        // A return of 0 marks success; the form takes its kind from the header and not from its
        // constructor.
        QCOMPARE(reopened.OpenProject(path, bytes, *header), 0);
        QCOMPARE(reopened.kind(), sv::ProjectKind::StandardEP);
        QCOMPARE(reopened.caption(), path);
        QCOMPARE(child<QLineEdit>(reopened, "DescEdit")->text(), QString("Pump station 4"));
        QCOMPARE(child<QComboBox>(reopened, "Protocol1Box")->currentText(), QString("Modbus Slave"));
        QCOMPARE(child<QComboBox>(reopened, "Protocol2Box")->currentText(), QString("Profibus Slave"));
        // Port 2's list is narrowed by the loaded port 1 protocol, as after a user's pick.
        QCOMPARE(items(child<QComboBox>(reopened, "Protocol2Box")),
                 (QStringList{"<Select Protocol>", "Modbus TCP Client", "Modbus TCP Server", "Profibus Slave",
                              "Profibus Proxy"}));
        QVERIFY(child<QPushButton>(reopened, "SendButton")->isEnabled());
        // Loaded and untouched: closing asks nothing.
        QVERIFY(reopened.canClose());
        QVERIFY(host.prompts.shown.empty());

        // "Save Configuration" of a titled project writes under its caption without a dialog.
        const int dialogCalls = host.dialogs.calls;
        // Typing changes the project; the save button must then write to the caption's path
        // without asking the dialog, so its call count stays the same.
        QTest::keyClicks(child<QLineEdit>(reopened, "DescEdit"), "b");
        child<QPushButton>(reopened, "SaveConfigButton")->click();
        QCOMPARE(host.dialogs.calls, dialogCalls);
        file = sv::readProjectFile(path.toStdString());
        QVERIFY(file.has_value());
        bytes = *file;
        // The description is read 16 bytes into the file, 32 bytes wide, and must carry the
        // appended character.
        QCOMPARE(sv::getText(sv::CBytes(bytes).subspan(16), sv::PortBlockOff::Description, 32),
                 std::string("Pump station 4b"));
    }

    // A valid header followed by zeros is rejected with -1 and a single error prompt.
    void damagedFileReportsAndReturnsMinusOne()
    {
        FakeHost host;
        ProbeForm form(sv::ProjectKind::StandardDE, host);
        const auto header = sv::makeProjectHeader(sv::ProjectKind::StandardDE);
        const auto head = header.toBytes();
        std::vector<std::uint8_t> bytes(head.begin(), head.end());
        // resize fills the added bytes with zero.
        bytes.resize(100, 0);
        QCOMPARE(form.OpenProject("/tmp/broken.prj", bytes, header), -1);
        QCOMPARE(host.prompts.shown, (std::vector<Shown>{{"Invalid Project File!", "Error", sv::Icon::Error}}));
        // The caller closes it; no offer to save over the broken file.
        QVERIFY(form.canClose());
        QCOMPARE(host.prompts.shown.size(), std::size_t(1));
    }

    // Close is refused on Cancel and on Yes followed by a cancelled save dialog, and is allowed on
    // No; each attempt asks once.
    void closingAnUntouchedNewProjectAsks()
    {
        FakeHost host;
        // Made on the heap and tracked by QPointer because a completed close deletes the window;
        // the pointer becomes null on destruction.
        QPointer<ProbeForm> form = new ProbeForm(sv::ProjectKind::StandardDE, host);
        form->NewProject();
        form->show();

        host.prompts.answers = {sv::Answer::Cancel};
        // close() returns false when the close event is ignored.
        QVERIFY(!form->close());
        flushDeletes();
        QVERIFY(form && form->isVisible());
        QCOMPARE(host.prompts.shown, std::vector<Shown>{closeQuestion});

        // Yes saves first; a cancelled save dialog keeps the window.
        host.prompts.answers = {sv::Answer::Yes};
        // An empty next answer makes the save dialog act as cancelled.
        host.dialogs.next.reset();
        QVERIFY(!form->close());
        QCOMPARE(host.dialogs.calls, 1);

        host.prompts.answers = {sv::Answer::No};
        QVERIFY(form->close());
        flushDeletes();
        QVERIFY(form.isNull());
        // One question per close attempt: three in all.
        QCOMPARE(host.prompts.shown.size(), std::size_t(3));
    }

    // Yes with a path queued saves the project to that path and then lets the window close.
    void yesSavesAndCloses()
    {
        QTemporaryDir dir;
        FakeHost host;
        QPointer<ProbeForm> form = new ProbeForm(sv::ProjectKind::StandardDE, host);
        form->NewProject();
        QVERIFY(choose(*form, 1, "DeviceNet Slave"));
        host.prompts.answers = {sv::Answer::Yes};
        host.dialogs.next = dir.filePath("a.prj").toStdString();
        QVERIFY(form->close());
        flushDeletes();
        QVERIFY(form.isNull());
        QVERIFY(QFile::exists(dir.filePath("a.prj")));
    }

    // The MDI close path asks once on Cancel and keeps the sub-window; the main window's own check
    // plus closing all children asks only once more.
    void mdiCloseItemAsksOnceAndDestroysTheSubWindow()
    {
        FakeHost host;
        QMdiArea area;
        area.show();
        auto* form = new ProbeForm(sv::ProjectKind::StandardDE, host);
        form->NewProject();
        // The form is wrapped in a sub-window, which is tracked for deletion.
        QPointer<QMdiSubWindow> sub = TEditSVConfigForm::addToMdiArea(&area, form);
        sub->show();

        host.prompts.answers = {sv::Answer::Cancel};
        // The form's own Close action asks, and Cancel leaves the sub-window in the area.
        action(*form, "Close1")->trigger();
        flushDeletes();
        QVERIFY(!sub.isNull());
        QCOMPARE(area.subWindowList().size(), 1);

        // The main window asks first, then closes its children: no second question.
        host.prompts.answers = {sv::Answer::No};
        // The question is answered here; closing the sub-windows afterwards must not repeat it, so
        // exactly two questions are recorded.
        QVERIFY(form->canClose());
        area.closeAllSubWindows();
        flushDeletes();
        QVERIFY(sub.isNull());
        QCOMPARE(host.prompts.shown, (std::vector<Shown>{closeQuestion, closeQuestion}));
    }

    // The type column feeds host.type; the brand column is the word expected in the transfer texts
    // for it.
    void menusAndBrandTexts_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("brand");
        QTest::newRow("SondreVale") << 0 << "SondreVale";
        QTest::newRow("Dazarud") << 2 << "Dazarud";
    }

    void menusAndBrandTexts()
    {
        QFETCH(int, type);
        QFETCH(QString, brand);
        FakeHost host;
        host.type = type;
        ProbeForm form(sv::ProjectKind::StandardDE, host);
        form.NewProject();

        const auto menus = form.mergeMenus();
        // Two groups are merged: File in group 0 and Transfer in group 2.
        QCOMPARE(menus.size(), 2);
        QCOMPARE(menus[0].first, 0);
        QCOMPARE(menus[0].second->title(), QString("&File"));
        QCOMPARE(menus[1].first, 2);
        QCOMPARE(menus[1].second->title(), QString("&Transfer"));
        // Separators are skipped; the other actions are split by visibility, since hidden ones
        // still exist in the menu.
        auto texts = [](QMenu* m, bool visible) {
            QStringList out;
            for (QAction* a : m->actions())
                if (!a->isSeparator() && a->isVisible() == visible)
                    out << a->text();
            return out;
        };
        QCOMPARE(texts(menus[0].second, true), (QStringList{"&New", "&Open", "&Close", "&Save", "Save &As",
                                                            "&Display Data Map", "Print Data &Map", "&Exit"}));
        QCOMPARE(texts(menus[0].second, false), (QStringList{"Print Set&up", "&Print"}));
        QCOMPARE(texts(menus[1].second, true), (QStringList{"&Send Configuration", "Get Unit &Information"}));
        QCOMPARE(texts(menus[1].second, false), (QStringList{"&Get Configuration", "&Compare Configuration"}));

        // Button, tooltips and status tips all take the brand chosen by the host type.
        auto* send = child<QPushButton>(form, "SendButton");
        QCOMPARE(send->text(), "Send Configuration to " + brand);
        QCOMPARE(send->toolTip(), "Send Configuration to " + brand);
        QCOMPARE(action(form, "SendConfiguration1")->statusTip(), "Send Configuration to the attached " + brand);
        QCOMPARE(action(form, "GetConfiguration1")->statusTip(), "Get Configuration from the attached " + brand);
        QCOMPARE(action(form, "CompareConfiguration1")->statusTip(),
                 "Compare current Configuration with the attached " + brand);
        QCOMPARE(action(form, "GetUnitInformation1")->toolTip(), "Get Information from attached " + brand);
        QCOMPARE(child<QLineEdit>(form, "DescEdit")->statusTip(), QString("Enter Project Description"));
        QCOMPARE(child<QPushButton>(form, "Prot2CfgButton")->statusTip(), QString("Configure Protocol 2"));

        // The main window's actions are reached through the host.
        action(form, "New1")->trigger();
        // New, Open, Exit, Get Configuration and Unit Information reach the host's counters;
        // Compare is handled by the form, so it is the only hook logged.
        action(form, "Open1")->trigger();
        action(form, "Exit1")->trigger();
        action(form, "GetConfiguration1")->trigger();
        action(form, "GetUnitInformation1")->trigger();
        action(form, "CompareConfiguration1")->trigger();
        QCOMPARE((QList<int>{host.newCalls, host.openCalls, host.exitCalls, host.getConfigCalls, host.unitInfoCalls}),
                 (QList<int>{1, 1, 1, 1, 1}));
        QCOMPARE(form.calls, QStringList{"compare"});
    }

    // Shows the form at its size hint with real content, checks that nothing is cut short and
    // saves two images.
    void screenshot()
    {
        FakeHost host;
        ProbeForm form(sv::ProjectKind::StandardDE, host);
        form.NewProject();
        QTest::keyClicks(child<QLineEdit>(form, "DescEdit"), "Pump station 4 - line B");
        QVERIFY(choose(form, 1, "Modbus Master"));
        QVERIFY(choose(form, 2, "Modbus TCP Server"));
        // Sized before showing, so the first exposed frame already uses the hint.
        form.resize(form.sizeHint());
        form.show();
        // Widths are only real once the window has been exposed and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Every label and button shows its whole text.
        for (QLabel* l : form.findChildren<QLabel*>())
            QVERIFY2(l->width() >= l->sizeHint().width(), qPrintable(l->text()));
        for (QPushButton* b : form.findChildren<QPushButton*>())
            QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(b->text()));
        // SV_TEST_TMP chooses where the images go; without it the system temp folder is used.
        const QString dir = qEnvironmentVariable("SV_TEST_TMP", QDir::tempPath());
        QDir().mkpath(dir);
        QVERIFY(form.grab().save(dir + "/edit_sv.png"));
        // A slave pair: the display button alone, centred.
        QVERIFY(choose(form, 1, "DeviceNet Slave"));
        // The new pick changes which buttons show, so the layout is redone before grabbing.
        form.layout()->activate();
        QVERIFY(form.grab().save(dir + "/edit_sv_slave_pair.png"));
    }
};

// Builds the QApplication the widgets need and runs every slot; the moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(EditSVConfigFormTest)
#include "edit_sv_config_form_test.moc"
