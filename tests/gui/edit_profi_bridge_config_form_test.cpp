// The transparent Profibus bridge window: what a new bridge shows and refuses,
// the coupling of the two baud rates, save and reopen with the close question,
// the AC5124C radio, the two sends, and the main window making the window.

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

#include <memory>

#include "app/main_form.h"
#include "bridge/edit_profi_bridge_config_form.h"
#include "controls/numeric_edit.h"
#include "fake_host.h"
#include "model/image_sections.h"
#include "model/project_file.h"
#include "model/protocols.h"
#include "rf/profibus_bridge.h"

using sv::test::FakeHost;
using sv::test::Shown;

namespace {

struct Window {
    // The fake host the bridge window is built on; prompts, sends and the file-dialog script are
    // read from it.
    FakeHost host;
    std::unique_ptr<TEditProfiBridgeConfigForm> form;

    Window()
    {
        form = std::make_unique<TEditProfiBridgeConfigForm>(host);
        // Keeps Qt from deleting the widget on close, so the unique_ptr remains its only owner.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    TCardinalEdit* edit(const char* name) const { return form->findChild<TCardinalEdit*>(name); }
    QGroupBox* box(const char* name) const { return form->findChild<QGroupBox*>(name); }
    // The button group is looked up inside the group box of that name.
    QButtonGroup* group(const char* name) const { return box(name)->findChild<QButtonGroup*>(); }
    // The checked item's text, empty with none checked.
    QString checked(const char* name) const
    {
        const QAbstractButton* b = group(name)->checkedButton();
        return b ? b->text() : QString();
    }
    // Clicks the button with that id, firing the same handlers a user click does.
    void choose(const char* name, int item) const { group(name)->button(item)->click(); }
    QPushButton* button(const char* name) const { return form->findChild<QPushButton*>(name); }
    QAction* action(const char* name) const { return form->findChild<QAction*>(name); }
};

QString tmpDir(const QString& name)
{
    // Each test gets its own emptied folder under SV_TEST_TMP.
    const QString dir = qEnvironmentVariable("SV_TEST_TMP") + "/edit_profi_bridge/" + name;
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    return dir;
}

void writeFile(const QString& path, const std::vector<std::uint8_t>& bytes)
{
    QFile f(path);
    // On failure QVERIFY returns from this helper only, and the calling test then fails on the
    // missing file.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

int openInto(TEditProfiBridgeConfigForm& form, const QString& path)
{
    const auto bytes = sv::readProjectFile(path.toStdString());
    const auto header = sv::ReadProjectHeader(*bytes);
    // The caption is set first, since the close question names the file from it.
    form.setCaption(path);
    return form.OpenEdit(*bytes, *header);
}

// A bridge file as the core writes it, for a radio kind the window cannot make itself.
QString bridgeFile(const QString& dir, std::uint16_t radioKind, const sv::BridgeSettings& s)
{
    // A fresh bridge of the given radio kind, serialised with the given settings and written over
    // any bridge.prj already there.
    sv::ProfiBridge b;
    b.Clear(radioKind);
    const QString path = dir + "/bridge.prj";
    writeFile(path, sv::SerializeBridgeProject(b, s));
    return path;
}

TMainForm::Options mainOptions()
{
    TMainForm::Options o;
    // The main window is built on a fixed base folder, a probe that always answers 0, and no link.
    o.baseDir = "/work/base";
    o.probe = [](const QString&) { return 0; };
    o.link = false;
    return o;
}

} // namespace

class EditProfiBridgeConfigFormTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Clears stored settings and sets PromptOnOpen to 0 before each test.
        QSettings s(QSettings::NativeFormat, QSettings::UserScope, "Morwen-Ax", "Editor");
        s.clear();
        s.setValue("SondreVale/PromptOnOpen", 0);
    }

    void aNewBridgeShowsItsDefaultsAndWantsAProxyRate()
    {
        Window w;
        w.form->NewEdit();
        QCOMPARE(w.form->caption(), QString("Untitled"));
        QCOMPARE(w.form->windowTitle(), QString("Untitled"));
        QCOMPARE(w.edit("HopEdit")->text(), QString("0"));
        QCOMPARE(w.edit("RangeOptEdit")->text(), QString("0"));
        QCOMPARE(w.edit("AddressEdit")->text(), QString("2"));
        QCOMPARE(w.edit("AddressEdit")->toolTip(), QString("Range 2 to 126"));
        QCOMPARE(w.checked("FreqBandGroup"), QString("USA"));
        QCOMPARE(w.checked("SlaveBaudRateGroup"), QString("AutoBaud"));
        // No proxy rate is checked on a new bridge; that is what the send and the save below
        // refuse.
        QCOMPARE(w.checked("ProxyBaudRateGroup"), QString());
        QCOMPARE(w.group("SlaveBaudRateGroup")->button(1)->text(), QString("12000000 "));
        QCOMPARE(w.group("ProxyBaudRateGroup")->buttons().size(), 11);
        QCOMPARE(w.box("ProxyBaudRateGroup")->toolTip(), QString("Set Baud Rate to Profibus Slave"));
        QVERIFY(!w.box("FreqBandGroup")->isHidden());
        QVERIFY(w.box("PowerGroup")->isHidden());
        // The Verify action is hidden on a new bridge.
        QVERIFY(!w.action("Verify1")->isVisible());

        // The send is refused before anything reaches the host, with a single information message.
        w.button("SendBaseButton")->click();
        QVERIFY(w.host.sent.empty());
        QCOMPARE(w.host.prompts.shown,
                 (std::vector<Shown>{
                     {"Please select a baud rate to the Profibus Slave", "Information", sv::Icon::Information}}));
        // Save is refused the same way and asks for no file name.
        QCOMPARE(w.form->Save1Click(), -1);
        // The refusal comes before any file dialog opens.
        QCOMPARE(w.host.dialogs.calls, 0);
    }

    // The slave group's items: 0 "AutoBaud", 1 "12000000 " ... 11 "9600";
    // the proxy group's: 0 "12000000 " ... 10 "9600". Negative: a proxy item.
    void baudRateCoupling_data()
    {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<QString>("proxy");
        // Slave item k moves the proxy to item k-1, the same rate: slave 4 gives proxy 3,
        // "1500000".
        QTest::newRow("slave rate selects the proxy rate") << QList<int>{4} << "1500000";
        QTest::newRow("12000000") << QList<int>{1} << "12000000 ";
        QTest::newRow("coupling stays on") << QList<int>{4, 11} << "9600";
        QTest::newRow("AutoBaud leaves the proxy rate") << QList<int>{4, 0} << "1500000";
        // Slave 4 sets proxy "1500000"; the user then picks proxy item 6, "93750", and the later
        // slave clicks 11 and 2 no longer move it.
        QTest::newRow("the user's proxy rate ends it") << QList<int>{4, -(6 + 1), 11, 2} << "93750";
        // Picking proxy item 0 first ends the coupling, so the slave click on 9600 leaves it.
        QTest::newRow("even before any slave rate") << QList<int>{-(0 + 1), 11} << "12000000 ";
    }

    void baudRateCoupling()
    {
        QFETCH(QList<int>, clicks);
        QFETCH(QString, proxy);
        Window w;
        w.form->NewEdit();
        for (const int c : clicks) {
            // A value c of 0 or more is slave item c; a negative one is proxy item -c-1, so -7 is
            // proxy item 6.
            if (c >= 0)
                w.choose("SlaveBaudRateGroup", c);
            else
                w.choose("ProxyBaudRateGroup", -c - 1);
        }
        QCOMPARE(w.checked("ProxyBaudRateGroup"), proxy);
    }

    void savedBridgeReopensAndAsksOnlyAfterAnEdit()
    {
        const QString dir = tmpDir("saveas");
        const QString path = dir + "/bridge.prj";
        {
            Window w;
            w.host.projects = dir;
            w.form->NewEdit();
            w.edit("HopEdit")->setValue(17);
            w.edit("RangeOptEdit")->setValue(200);
            w.choose("FreqBandGroup", 3);
            w.edit("AddressEdit")->setValue(45);
            w.choose("SlaveBaudRateGroup", 7); // 93750, the proxy follows
            w.host.dialogs.next = path.toStdString();
            QCOMPARE(w.form->Save1Click(), 0); // untitled: Save As
            QCOMPARE(w.host.dialogs.lastName, std::string("Untitled"));
            // The Save As dialog is given the name "Untitled", the project filter and the host's
            // projects folder.
            QCOMPARE(w.host.dialogs.lastFilter, std::string("Project File (*.prj)|*.prj"));
            QCOMPARE(w.host.dialogs.lastFolder, std::filesystem::path(dir.toStdString()));
            QCOMPARE(w.form->caption(), path);
            QCOMPARE(w.form->windowTitle(), path);
            QCOMPARE(QFileInfo(path).size(), qint64(16 + 256 + 512 + 828 + 526));
            // Just saved, so closing asks nothing.
            QVERIFY(w.form->canClose());
            QVERIFY(w.host.prompts.shown.empty());
        }

        Window w;
        QCOMPARE(openInto(*w.form, path), 0);
        QCOMPARE(w.edit("HopEdit")->text(), QString("17"));
        QCOMPARE(w.edit("RangeOptEdit")->text(), QString("200"));
        // Frequency band item 3 reads back as "Japan".
        QCOMPARE(w.checked("FreqBandGroup"), QString("Japan"));
        QCOMPARE(w.edit("AddressEdit")->text(), QString("45"));
        QCOMPARE(w.checked("SlaveBaudRateGroup"), QString("93750"));
        // The proxy followed slave item 7 and was saved with that rate.
        QCOMPARE(w.checked("ProxyBaudRateGroup"), QString("93750"));
        QVERIFY(w.form->canClose());
        QVERIFY(w.host.prompts.shown.empty());

        // A loaded proxy rate is the user's: the slave group no longer moves it.
        w.choose("SlaveBaudRateGroup", 3);
        QCOMPARE(w.checked("ProxyBaudRateGroup"), QString("93750"));
        // Cancel on the question keeps the window open.
        w.host.prompts.answers = {sv::Answer::Cancel};
        QVERIFY(!w.form->canClose());
        QCOMPARE(w.host.prompts.shown.back(),
                 (Shown{"Project bridge.prj has not been Saved.\nSave it?", "Save Project?", sv::Icon::Question}));

        // Yes with a refused check keeps the window open and writes nothing.
        const auto before = sv::readProjectFile(path.toStdString()).value();
        // Address 1 is below the allowed 2 to 126, so the check run by Yes fails and the window
        // stays.
        w.edit("AddressEdit")->setValue(1);
        w.host.prompts.answers = {sv::Answer::Yes};
        QVERIFY(!w.form->canClose());
        QCOMPARE(w.host.prompts.last(), std::string("Profibus Slave Address must be between 2 and 126!"));
        // The file is byte for byte what it was before.
        QCOMPARE(sv::readProjectFile(path.toStdString()).value(), before);

        // Yes saves under the caption and closes; the file then reopens as shown.
        w.edit("AddressEdit")->setValue(99);
        // The caption names a file, so Yes saves there without a dialog and the window may close.
        w.host.prompts.answers = {sv::Answer::Yes};
        QVERIFY(w.form->canClose());
        Window again;
        QCOMPARE(openInto(*again.form, path), 0);
        QCOMPARE(again.edit("AddressEdit")->text(), QString("99"));
        // Slave item 3 reads back as "3000000".
        QCOMPARE(again.checked("SlaveBaudRateGroup"), QString("3000000"));
    }

    // Yes on a new bridge goes to Save As; once the checks passed, a cancelled
    // Save As still closes the window.
    void yesClosesEvenWhenSaveAsIsCancelled()
    {
        Window w;
        w.form->NewEdit();
        // A proxy rate is chosen so the checks before saving pass.
        w.choose("ProxyBaudRateGroup", 5);
        w.host.prompts.answers = {sv::Answer::Yes};
        // No file name is queued, so the Save As dialog acts as cancelled.
        w.host.dialogs.next.reset();
        QVERIFY(w.form->canClose());
        QCOMPARE(w.host.prompts.shown.size(), std::size_t(1));
        QCOMPARE(w.host.prompts.last(), std::string("Project Untitled has not been Saved.\nSave it?"));
        QCOMPARE(w.host.dialogs.calls, 1);
        QCOMPARE(w.form->caption(), QString("Untitled"));
    }

    void openRefusalsCloseWithoutAQuestion_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("said");
        // A header version above the known one and the oldest one are each refused with their own
        // message.
        QTest::newRow("newer") << 105 << "Unknown Project File!";
        QTest::newRow("oldest") << 100 << "Unable to load Old Project File!";
    }

    void openRefusalsCloseWithoutAQuestion()
    {
        QFETCH(int, version);
        QFETCH(QString, said);
        const QString dir = tmpDir("refused");
        sv::ProfiBridge b;
        b.Clear(sv::ProductCode::Wit2410);
        // A proxy rate is set so the header version is the only thing wrong with the file.
        std::vector<std::uint8_t> bytes = sv::SerializeBridgeProject(b, {.proxyBaudItem = 3});
        sv::ProjectHeader h = sv::ProjectHeader::fromBytes(bytes);
        // The header is rewritten with the test's version and copied back over the file's first
        // bytes.
        h.version = static_cast<std::uint16_t>(version);
        const auto head = h.toBytes();
        std::copy(head.begin(), head.end(), bytes.begin());
        writeFile(dir + "/old.prj", bytes);

        Window w;
        QCOMPARE(openInto(*w.form, dir + "/old.prj"), -1);
        // Exactly one error message, titled "Error".
        QCOMPARE(w.host.prompts.shown, (std::vector<Shown>{{said.toStdString(), "Error", sv::Icon::Error}}));
        // The refused open leaves nothing to save, so closing asks nothing.
        QVERIFY(w.form->canClose());
        QCOMPARE(w.host.prompts.shown.size(), std::size_t(1));
    }

    void anAc5124cBridgeShowsOnlyTheHoppingPattern()
    {
        // Hop 9, address 30, slave item 5 and proxy item 4; the two rates are the same, as the
        // coupling would make them.
        const QString path = bridgeFile(tmpDir("ac5124c"), sv::ProductCode::Ac5124c,
                                        {.hop = 9, .address = 30, .slaveBaudItem = 5, .proxyBaudItem = 4});
        Window w;
        QCOMPARE(openInto(*w.form, path), 0);
        QCOMPARE(w.form->bridge().radioKind(), sv::ProductCode::Ac5124c);
        QVERIFY(!w.edit("HopEdit")->isHidden());
        QCOMPARE(w.edit("HopEdit")->text(), QString("9"));
        // The range option field and any label tied to it as buddy are hidden for this radio kind.
        QVERIFY(w.edit("RangeOptEdit")->isHidden());
        for (const QLabel* l : w.form->findChildren<QLabel*>())
            if (l->buddy() == w.edit("RangeOptEdit"))
                QVERIFY(l->isHidden());
        QVERIFY(w.box("FreqBandGroup")->isHidden());
        QVERIFY(w.box("PowerGroup")->isHidden());
        QCOMPARE(w.checked("SlaveBaudRateGroup"), QString("500000"));
        QCOMPARE(w.checked("ProxyBaudRateGroup"), QString("500000"));

        // A WIT2410 bridge opened after it shows them again.
        const QString wit = bridgeFile(tmpDir("wit"), sv::ProductCode::Wit2410, {.proxyBaudItem = 4});
        // Opening a second file in the same window shows the hidden controls again.
        QCOMPARE(openInto(*w.form, wit), 0);
        QVERIFY(!w.edit("RangeOptEdit")->isHidden());
        QVERIFY(!w.box("FreqBandGroup")->isHidden());
    }

    void sendsReachTheHost_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("operation");
        QTest::addColumn<qsizetype>("size");
        // Image sizes for each kind, so the expected sent length follows the operation.
        const auto base = static_cast<qsizetype>(sv::imageSize(sv::ImageKind::RfBase));
        const auto remote = static_cast<qsizetype>(sv::imageSize(sv::ImageKind::RfRemote));
        QTest::newRow("base button") << "SendBaseButton" << int(sv::OpSendBase) << base;
        QTest::newRow("remote button") << "SendRemoteButton" << int(sv::OpSendRemote) << remote;
        QTest::newRow("base menu") << "SendBase1" << int(sv::OpSendBase) << base;
        QTest::newRow("remote menu") << "SendRemote1" << int(sv::OpSendRemote) << remote;
    }

    void sendsReachTheHost()
    {
        QFETCH(QString, control);
        QFETCH(int, operation);
        QFETCH(qsizetype, size);
        Window w;
        w.form->NewEdit();
        // Slave item 2 also sets the proxy rate, so the send is not refused.
        w.choose("SlaveBaudRateGroup", 2);
        // The Latin-1 bytes outlive the lookups below that use constData().
        const QByteArray name = control.toLatin1();
        // Names are tried as buttons first; a name with no button is taken as a menu action.
        if (QPushButton* b = w.button(name.constData()))
            b->click();
        else
            w.action(name.constData())->trigger();
        QVERIFY(w.host.prompts.shown.empty());
        QCOMPARE(int(w.host.sentKind), operation);
        QCOMPARE(qsizetype(w.host.sent.size()), size);
        // What was sent is the send buffer's start, which Compare takes as it stands.
        QVERIFY(std::equal(w.host.sent.begin(), w.host.sent.end(), w.form->bridge().network.sendBuffer.begin()));
        // Verify hands the host the whole send buffer, not only the part that was sent.
        w.form->Verify1Click();
        QVERIFY(w.host.compared == w.form->bridge().network.sendBuffer);
    }

    void theMainWindowMakesTheBridgeWindow()
    {
        TMainForm f(mainOptions());
        sv::test::FakePrompter pr;
        f.setPrompter(&pr);
        // The main window makes the bridge window for this project kind.
        auto* made = qobject_cast<TEditProfiBridgeConfigForm*>(f.newProject(sv::ProjectKind::ProfibusBridge));
        QVERIFY(made);
        QCOMPARE(made->caption(), QString("Untitled"));
        // Its menus stand in for the frame's while it is active.
        const QList<QPair<int, QMenu*>> menus = made->mergeMenus();
        // The frame's first menu is the window's first merged menu.
        QCOMPARE(f.menuBar()->actions().value(0)->menu(), menus.value(0).second);
        QStringList transfer;
        // Hidden actions are skipped, leaving the three visible transfer items.
        for (const QAction* a : menus.value(1).second->actions())
            if (a->isVisible())
                transfer << a->text();
        QCOMPARE(transfer, (QStringList{"&Send Configuration to &Base (from Profibus Master)",
                                        "&Send Configuration to &Remote (to Profibus Slave)",
                                        "Get Unit &Information"}));

        // A bridge file with address 77 and proxy item 1, opened through the main window.
        const QString path = bridgeFile(tmpDir("main"), sv::ProductCode::Wit2410, {.address = 77, .proxyBaudItem = 1});
        QCOMPARE(f.openProjectFile(path), 0);
        auto* opened = qobject_cast<TEditProfiBridgeConfigForm*>(f.mdiArea()->activeSubWindow()->widget());
        QVERIFY(opened);
        QCOMPARE(opened->caption(), path);
        QCOMPARE(opened->settings().address, 77);
        pr.answers = {sv::Answer::No}; // the new one is not saved
        f.mdiArea()->closeAllSubWindows();
        QTRY_VERIFY(f.mdiArea()->subWindowList().isEmpty());
        // Only the untitled window asks: the file just opened is unchanged.
        QCOMPARE(pr.shown.size(), std::size_t(1));
        // pr was declared after f and is destroyed first, so f drops its pointer here.
        f.setPrompter(nullptr);
    }
};

QTEST_MAIN(EditProfiBridgeConfigFormTest)
#include "edit_profi_bridge_config_form_test.moc"
