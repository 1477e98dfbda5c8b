// The GSD windows of a Profibus proxy port driven offscreen: choosing and
// reading the GSD file, the incompatibility question, the module list with
// Add, Insert and Delete through the chooser, what Ok gives the proxy dialog,
// the close question; the parameter window with its views, the numeric and
// the text-list editors.

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <functional>
#include <memory>

#include "fake_dialogs.h"
#include "fake_prompter.h"
#include "modal_helpers.h"
#include "model/bytes.h"
#include "profibus/get_gsd_file_form.h"
#include "profibus/gsd_module_config_form.h"
#include "profibus/prbus_prm_data_form.h"
#include "profibus/prbus_prm_data_string_edit_form.h"
#include "profibus/prbus_prm_data_value_edit_form.h"
#include "profibus/profi_module_form.h"

using sv::test::FakeDialogs;
using sv::test::FakePrompter;
using sv::test::ModalWatchdog;
using sv::test::Shown;
using sv::test::child;
using sv::test::saveShot;
using sv::test::whenModalIs;

namespace {

// Three modules (8 input bytes, 8 output bytes with one parameter byte, 2
// input words), common parameter bytes 00 04 0A with a bit area (bits 2-4,
// texts Off/On/Auto) at offset 1 and an Unsigned8 0..100 at offset 2; the
// output module's byte is a Signed8 -10..10.
constexpr char ModularGsd[] = R"(#Profibus_DP
GSD_Revision=1
Model_Name="Test Valve Island"
Ident_Number=0x1234
Protocol_Ident=0
Station_Type=0
9.6_supp=1
19.2_supp=1
Modular_Station=1
Max_Module=4
Max_Input_Len=16
Max_Output_Len=16
Max_Data_Len=32
PrmText=1
Text(0)="Off"
Text(1)="On"
Text(2)="Auto"
EndPrmText
ExtUserPrmData=1 "Mode"
BitArea(2-4) 1 0-2
Prm_Text_Ref=1
EndExtUserPrmData
ExtUserPrmData=2 "Filter"
Unsigned8 10 0-100
EndExtUserPrmData
ExtUserPrmData=3 "Offset"
Signed8 0 -10-10
EndExtUserPrmData
User_Prm_Data_Len=3
User_Prm_Data=0x00,0x04,0x0A
Ext_User_Prm_Data_Const(0)=0x00,0x04,0x0A
Ext_User_Prm_Data_Ref(1)=1
Ext_User_Prm_Data_Ref(2)=2
Module="8 DI" 0x17
EndModule
Module="8 DO" 0x27
Ext_Module_Prm_Data_Len=1
Ext_User_Prm_Data_Const(0)=0x05
Ext_User_Prm_Data_Ref(0)=3
EndModule
Module="2 AI" 0x51
EndModule
)";

// No modular station flag and one module of 4 input and 4 output bytes.
constexpr char CompactGsd[] = R"(#Profibus_DP
GSD_Revision=1
Model_Name="Test Compact IO"
Ident_Number=0x4321
Protocol_Ident=0
Station_Type=0
9.6_supp=1
Module="4 In 4 Out" 0x13,0x23
EndModule
)";

// A slave with two DPV1 lines: two messages.
constexpr char Dpv1Gsd[] = R"(#Profibus_DP
Model_Name="Test DPV1"
Ident_Number=0x0001
Protocol_Ident=0
Station_Type=0
DPV1_Slave=1
DPV1_Data_Types=1
Module="1 DI" 0x10
EndModule
)";

// Collects the text of column c from every top-level row, top to bottom; an empty list means the
// list has no rows.
QStringList column(const QTreeWidget* list, int c)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(c);
    return out;
}

// Yields every column's text of row r, or an empty list when r is out of range, since topLevelItem
// returns null there and the loop is skipped.
QStringList row(const QTreeWidget* list, int r)
{
    QStringList out;
    if (QTreeWidgetItem* item = list->topLevelItem(r))
        for (int c = 0; c < list->columnCount(); ++c)
            out << item->text(c);
    return out;
}

// Reads the column titles from the header item, one per column, so a test can compare the whole
// header at once.
QStringList headers(const QTreeWidget* list)
{
    QStringList out;
    for (int c = 0; c < list->columnCount(); ++c)
        out << list->headerItem()->text(c);
    return out;
}

// Gives -1 when nothing is selected; with several selected rows only the first in the selection
// list counts.
int selectedRow(const QTreeWidget* list)
{
    const QList<QTreeWidgetItem*> items = list->selectedItems();
    return items.isEmpty() ? -1 : list->indexOfTopLevelItem(items.first());
}

// r must be an existing row. Clearing first leaves exactly one selected row, and the current item
// is moved as well, so code that reads either the selection or the current item sees row r.
void selectRow(QTreeWidget* list, int r)
{
    list->clearSelection();
    list->topLevelItem(r)->setSelected(true);
    list->setCurrentItem(list->topLevelItem(r));
}

// Selecting all before typing makes the keystrokes replace the old content instead of appending to
// it, and the text arrives as key events in the same way a user's typing would.
void setText(QLineEdit* e, const QString& text)
{
    e->selectAll();
    QTest::keyClicks(e, text);
}

// These three lookups go through child by object name, so a renamed widget in a form makes the
// lookup in child fail rather than quietly reading some other widget.
QString text(const QWidget& w, const char* label) { return child<QLabel>(w, label)->text(); }
QTreeWidget* moduleList(const QWidget& w) { return child<QTreeWidget>(w, "ModuleList"); }
QPushButton* button(const QWidget& w, const char* name) { return child<QPushButton>(w, name); }

// Steps that ran inside a modal window and found the wrong window (or none).
QStringList missedSteps;

// Wraps whenModalIs so that a step which meets the wrong window, or none, is recorded under
// `what`; cleanup then fails the test if anything was recorded.
template <typename T>
void onModal(std::function<void(T&)> step, const char* what)
{
    whenModalIs<T>(std::move(step), [what] { missedSteps << what; });
}

// Answers the chooser opened by `press` with the module named `name`.
void choose(const std::function<void()>& press, const QString& name)
{
    // The step has to be registered before `press` runs, because the chooser runs modally inside
    // `press` and the call only returns once it is closed. When several rows carry the name, the
    // last one ends up selected; when none does, Ok is clicked with nothing selected.
    onModal<TGSDModuleConfigForm>(
        [name](TGSDModuleConfigForm& chooser) {
            auto* list = moduleList(chooser);
            for (int r = 0; r < list->topLevelItemCount(); ++r)
                if (list->topLevelItem(r)->text(0) == name)
                    selectRow(list, r);
            button(chooser, "OkButton")->click();
        },
        "chooser");
    press();
}

// The records of a new proxy port at slave address 5.
struct PortCopies {
    sv::PortDescriptor descriptor{};
    sv::MapDevice device;
    sv::ProxyRecord record{};
    // The address goes into the record before any form is built, which is why the GSD window shows
    // 5 in its address label and why Ok gives 5 back unchanged.
    PortCopies() { record[sv::ProxyOff::Address] = 5; }
};

} // namespace

// Each test builds its forms on the same fake prompter and fake file dialog. init resets both
// fakes and the list of missed modal steps, and cleanup checks that list, so one test's queued
// answers or messages never carry over into the next.
class GsdFormsTest : public QObject {
    Q_OBJECT

    ModalWatchdog watchdog_{5000};
    // Holds the questions and messages the forms showed (`shown`) and the answers they will be
    // given, used in order (`answers`).
    FakePrompter prompts_;
    // `next` is the file the open dialog returns, `calls` counts how often the dialog ran, and the
    // last filter and folder it was given are kept for checking.
    FakeDialogs dialogs_;
    // Holds the three GSD files written in initTestCase and serves as the GSD folder handed to
    // each form.
    QTemporaryDir dir_;

    QString gsdDir() const { return dir_.path(); }
    // Builds the full path of a file in the temporary folder; the file does not have to exist, as
    // missing.gsd and gone.gsd show.
    std::filesystem::path file(const char* name) const { return std::filesystem::path(dir_.filePath(name).toStdString()); }

    // The GSD file is read, or the open dialog is run, inside the constructor itself, so Tag() can
    // be checked right after construction without showing the window; the tests expect Tag() 1
    // when a file was read and 0 otherwise.
    std::unique_ptr<TGetGSDFileForm> open(const PortCopies& port)
    {
        return std::make_unique<TGetGSDFileForm>(prompts_, dialogs_, gsdDir(), port.descriptor, port.device,
                                                 port.record);
    }

    // The modular file chosen in the open dialog, the window shown.
    std::unique_ptr<TGetGSDFileForm> openModular(const PortCopies& port = {})
    {
        // The dialog only uses `next` when the port has no remembered file or that file has gone;
        // a port from selectedPort remembers modular.gsd, and its file is read without the dialog
        // running. The window is shown only when reading succeeded.
        dialogs_.next = file("modular.gsd");
        auto form = open(port);
        if (form->Tag() == 1)
            form->show();
        return form;
    }

    // 8 DI, 8 DO and 2 AI selected and confirmed: the port as the proxy dialog keeps it.
    PortCopies selectedPort()
    {
        // Each module is added through the chooser in turn, so the list ends up in this order.
        // OkButtonClick is called directly, and the three records are copied out of the selection
        // so that later forms can be opened on them.
        auto form = openModular();
        for (const char* name : {"8 DI", "8 DO", "2 AI"})
            choose([&] { button(*form, "AddSButton")->click(); }, name);
        form->OkButtonClick();
        PortCopies port;
        port.descriptor = form->selection().descriptor();
        port.device = form->selection().device();
        port.record = form->selection().record();
        return port;
    }

private slots:
    // Each QFile is closed when it goes out of scope at the end of its loop pass, so all three
    // files are complete on disk before the first test runs. write(const char*) stops at the
    // terminating NUL of each raw string.
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        for (auto [name, content] : {std::pair{"modular.gsd", ModularGsd}, std::pair{"compact.gsd", CompactGsd},
                                     std::pair{"dpv1.gsd", Dpv1Gsd}}) {
            QFile f(dir_.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
    }
    // Replacing FakeDialogs with a fresh object also sets `calls` back to zero, which the
    // dialogCalls column and the calls + 2 check both rely on.
    void init()
    {
        prompts_.shown.clear();
        prompts_.answers.clear();
        dialogs_ = FakeDialogs{};
        missedSteps.clear();
        watchdog_.start();
    }
    // Stopping the watchdog before the comparison means a failed comparison can no longer be cut
    // short by the watchdog firing.
    void cleanup()
    {
        watchdog_.stop();
        QCOMPARE(missedSteps, QStringList{});
    }

    // ------------------------------------------------------ choosing the file

    void theRememberedFileIsReadWithoutADialog_data()
    {
        // stored is the file name remembered in the descriptor, empty for none; dialogReturns says
        // whether the fake dialog hands back modular.gsd or is cancelled; storedAfter is the name
        // the selection remembers afterwards.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("dialogReturns");
        QTest::addColumn<int>("dialogCalls");
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("storedAfter");
        // A remembered file that is still present is read with no dialog at all, so dialogCalls is
        // 0; the other three rows all need the dialog, and only the cancelled one ends with Tag 0.
        QTest::newRow("remembered and present") << "modular.gsd" << false << 0 << 1 << "modular.gsd";
        QTest::newRow("remembered but gone, chosen") << "gone.gsd" << true << 1 << 1 << "modular.gsd";
        QTest::newRow("nothing remembered, chosen") << "" << true << 1 << 1 << "modular.gsd";
        QTest::newRow("nothing remembered, cancelled") << "" << false << 1 << 0 << "";
    }
    void theRememberedFileIsReadWithoutADialog()
    {
        QFETCH(QString, stored);
        QFETCH(bool, dialogReturns);
        PortCopies port;
        // An empty name is not stored at all, which leaves the descriptor as if no file had ever
        // been chosen.
        if (!stored.isEmpty())
            sv::StoreGsdName(port.descriptor, stored.toStdString());
        if (dialogReturns)
            dialogs_.next = file("modular.gsd");
        auto form = open(port);
        QTEST(dialogs_.calls, "dialogCalls");
        QTEST(form->Tag(), "tag");
        // None of the four cases shows any message, not even the cancelled one.
        QCOMPARE(prompts_.shown, std::vector<Shown>{});
        // Filter and folder only mean something when the dialog actually ran; the folder has to be
        // the same temporary folder the form was given.
        if (dialogs_.calls > 0) {
            QCOMPARE(dialogs_.lastFilter, std::string("GSD Files|*.gsd|All GSD Files|*.gs*|All Files|*.*"));
            QCOMPARE(QString::fromStdString(dialogs_.lastFolder.string()), gsdDir());
        }
        // A cancelled open never has a selection, so storedAfter is only checked when the file was
        // read.
        if (form->Tag() == 1)
            QTEST(QString::fromStdString(sv::StoredGsdName(form->selection().descriptor())), "storedAfter");
    }

    void aFileThatDoesNotReadShowsEachMessageAndEnds()
    {
        // The DPV1 file contains two DPV1 lines, and the same message is shown once for each of
        // them before the window gives up with Tag 0.
        dialogs_.next = file("dpv1.gsd");
        auto form = open(PortCopies{});
        QCOMPARE(form->Tag(), 0);
        const Shown dpv1{"Unable to process DPV1 Parameters", "Error", sv::Icon::Error};
        QCOMPARE(prompts_.shown, (std::vector<Shown>{dpv1, dpv1}));

        prompts_.shown.clear();
        // A name that does not exist is returned by the dialog, and reading it fails with a single
        // message.
        dialogs_.next = file("missing.gsd");
        QCOMPARE(open(PortCopies{})->Tag(), 0);
        QCOMPARE(prompts_.shown, (std::vector<Shown>{{"Error Opening File", "Error", sv::Icon::Error}}));
    }

    void anotherDevicesFileAsksBeforeClearingTheSelection()
    {
        // `calls` is taken after selectedPort, whose own dialog run would otherwise spoil the
        // count checked below.
        const PortCopies port = selectedPort();
        const int calls = dialogs_.calls;
        const Shown question{
            "The file is incompatible with the current selections.\nDo you want to clear the current settings and "
            "continue?",
            "File Error", sv::Icon::Question};

        // The remembered name is replaced with a missing file so the dialog runs and returns the
        // compact file, whose device differs from the selected one; No ends the form with Tag 0.
        prompts_.answers = {sv::Answer::No};
        dialogs_.next = file("compact.gsd");
        PortCopies other = port;
        sv::StoreGsdName(other.descriptor, "gone.gsd");
        QCOMPARE(open(other)->Tag(), 0);
        QCOMPARE(prompts_.shown, std::vector<Shown>{question});

        // Yes: the compact station's own module replaces the selection.
        prompts_.shown.clear();
        prompts_.answers = {sv::Answer::Yes};
        dialogs_.next = file("compact.gsd");
        auto form = open(other);
        QCOMPARE(form->Tag(), 1);
        QCOMPARE(prompts_.shown, std::vector<Shown>{question});
        // The three modular modules are gone and only the compact station's one module is listed.
        QCOMPARE(column(moduleList(*form), 0), QStringList{"4 In 4 Out"});

        // The same file again: no question, the selection as it was.
        prompts_.shown.clear();
        // The original port still remembers modular.gsd, which is present, so no dialog runs here;
        // the count grew only by the two opens above.
        auto again = open(port);
        QCOMPARE(again->Tag(), 1);
        QCOMPARE(dialogs_.calls, calls + 2);
        QCOMPARE(prompts_.shown, std::vector<Shown>{});
        QCOMPARE(column(moduleList(*again), 0), (QStringList{"8 DI", "8 DO", "2 AI"}));
    }

    // ----------------------------------------------------------- the window

    void aCompactStationOpensWithItsModule()
    {
        // A compact file needs no chooser: its module is listed as soon as the file is read, and
        // it comes up selected.
        dialogs_.next = file("compact.gsd");
        auto form = open(PortCopies{});
        QCOMPARE(form->Tag(), 1);
        form->show();
        QCOMPARE(form->windowTitle(), QString("Set up GSD File"));
        QCOMPARE(text(*form, "DeviceLabel"), QString("Test Compact IO"));
        QCOMPARE(text(*form, "AddressLabel"), QString("5"));
        auto* list = moduleList(*form);
        QCOMPARE(headers(list), (QStringList{"Module", "I.Size", "I. Addr", "O.Size", "O. Addr"}));
        // Input and output addresses both start at 0, shown as I0 and Q0.
        QCOMPARE(row(list, 0), (QStringList{"4 In 4 Out", "4 Bytes", "I0", "4 Bytes", "Q0"}));
        QCOMPARE(selectedRow(list), 0);
        const QStringList maxima{text(*form, "MaxDataLenLabel"), text(*form, "MaxInputLenLabel"),
                                 text(*form, "MaxOutputLenLabel"), text(*form, "MaxModulesLabel")};
        // The compact file has no Max lines, and the expected maxima are the same as the current
        // totals: 4 + 4 = 8 bytes of data and one module.
        QCOMPARE(maxima, (QStringList{"8 Bytes", "4 Bytes", "4 Bytes", "1"}));
        const QStringList current{text(*form, "DataLenLabel"), text(*form, "InputLenLabel"),
                                  text(*form, "OutputLenLabel"), text(*form, "ModulesLabel")};
        QCOMPARE(current, (QStringList{"8 Bytes", "4 Bytes", "4 Bytes", "1"}));
        // With the maximum already reached, Add and Insert are disabled; only Delete is left
        // enabled.
        QVERIFY(!button(*form, "AddSButton")->isEnabled());
        QVERIFY(!button(*form, "InsertSButton")->isEnabled());
        QVERIFY(button(*form, "DeleteSButton")->isEnabled());
        QVERIFY(button(*form, "OkButton")->isDefault());
        const QStringList hints{button(*form, "AddSButton")->toolTip(), button(*form, "InsertSButton")->toolTip(),
                                button(*form, "DeleteSButton")->toolTip(),
                                button(*form, "ParameterSButton")->toolTip()};
        QCOMPARE(hints, (QStringList{"Add Module to Last", "Insert Module on highlighted line",
                                     "Delete highlighted module", "Edit Parameter Data"}));
        saveShot(*form, "gsd_compact");

        // Reopened after Ok: still exactly its one module.
        form->OkButtonClick();
        PortCopies port;
        port.descriptor = form->selection().descriptor();
        port.device = form->selection().device();
        port.record = form->selection().record();
        auto again = open(port);
        QCOMPARE(column(moduleList(*again), 0), QStringList{"4 In 4 Out"});
    }

    void addInsertAndDeleteThroughTheChooser()
    {
        // A modular station starts with an empty list, so Delete has nothing to act on and is
        // disabled.
        auto form = openModular();
        auto* list = moduleList(*form);
        QCOMPARE(list->topLevelItemCount(), 0);
        QVERIFY(!button(*form, "DeleteSButton")->isEnabled());

        // The chooser: its columns, every module that fits, and Ok without a row doing nothing.
        onModal<TGSDModuleConfigForm>(
            [](TGSDModuleConfigForm& chooser) {
                // The chooser lists every module of the file; the empty In/Out column and the word
                // units come from the modules' identifiers.
                QCOMPARE(chooser.windowTitle(), QString("Select GSD Module"));
                auto* offered = moduleList(chooser);
                QCOMPARE(headers(offered), (QStringList{"Module", "Inputs", "Outputs", "In/Out", "Identifier"}));
                QCOMPARE(row(offered, 0), (QStringList{"8 DI", "8 Bytes", "0 Bytes", "", "0x17"}));
                QCOMPARE(row(offered, 2), (QStringList{"2 AI", "2 Words", "0 Bytes", "", "0x51"}));
                saveShot(chooser, "gsd_chooser");
                // Ok with no row selected must leave the chooser open; the double click on 8 DO is
                // what actually closes it and picks that module.
                button(chooser, "OkButton")->click();
                QVERIFY(chooser.isVisible());
                selectRow(offered, 1);
                emit offered->itemDoubleClicked(offered->topLevelItem(1), 0);
            },
            "first chooser");
        button(*form, "AddSButton")->click();
        QCOMPARE(column(list, 0), QStringList{"8 DO"});

        // Insert puts the chosen module above the highlighted row, so 8 DI lands in front of 8 DO.
        choose([&] { button(*form, "AddSButton")->click(); }, "2 AI");
        selectRow(list, 0);
        choose([&] { button(*form, "InsertSButton")->click(); }, "8 DI");
        QCOMPARE(column(list, 0), (QStringList{"8 DI", "8 DO", "2 AI"}));
        // Addresses are counted per direction in list order: 8 DI takes I0 to I7, so 2 AI starts
        // at I8, and only 8 DO has an output address.
        QCOMPARE(column(list, 2), (QStringList{"I0", "", "I8"}));
        QCOMPARE(column(list, 4), (QStringList{"", "Q0", ""}));
        QCOMPARE(column(list, 1), (QStringList{"8 Bytes", "", "2 Words"}));
        // After the insert the selection stays on the last row, 2 AI.
        QCOMPARE(selectedRow(list), 2);
        // The total is 8 + 8 + 2 words of 2 bytes, which gives 20 bytes.
        QCOMPARE(text(*form, "DataLenLabel"), QString("20 Bytes"));

        // Cancel in the chooser adds nothing.
        onModal<TGSDModuleConfigForm>([](TGSDModuleConfigForm& c) { button(c, "CancelButton")->click(); }, "cancel");
        button(*form, "AddSButton")->click();
        QCOMPARE(list->topLevelItemCount(), 3);

        // Delete asks; No keeps the module, Yes renumbers the others from I0 and Q0.
        const Shown question{"Are you sure you want to delete this entry?", "Delete Entry?", sv::Icon::Question};
        // The two answers are used in order: No for the first Delete and Yes for the second, so
        // the question appears twice.
        prompts_.answers = {sv::Answer::No, sv::Answer::Yes};
        selectRow(list, 0);
        button(*form, "DeleteSButton")->click();
        QCOMPARE(list->topLevelItemCount(), 3);
        selectRow(list, 0);
        button(*form, "DeleteSButton")->click();
        QCOMPARE(prompts_.shown, (std::vector<Shown>{question, question}));
        // With 8 DI gone, 2 AI moves up to I0; the selection ends on what is now the last row.
        QCOMPARE(row(list, 0), (QStringList{"8 DO", "", "", "8 Bytes", "Q0"}));
        QCOMPARE(row(list, 1), (QStringList{"2 AI", "2 Words", "I0", "", ""}));
        QCOMPARE(selectedRow(list), 1);
        saveShot(*form, "gsd_modular");
    }

    void okGivesTheProxyDialogItsRecords()
    {
        const PortCopies port = selectedPort();
        QCOMPARE(QString::fromStdString(port.device.name()), QString("Test Valve Island"));
        QCOMPARE(port.device.modules.size(), std::size_t{3});
        // The test expects marker() of the third module to be 2, matching its position in the list
        // counted from 0.
        QCOMPARE(port.device.modules[2].marker(), std::uint16_t{2});
        QCOMPARE(QString::fromStdString(sv::StoredGsdName(port.descriptor)), QString("modular.gsd"));
        QCOMPARE(sv::le16(port.descriptor, sv::DescriptorOff::BaudSupport), std::uint16_t{0x0003});
        QCOMPARE(sv::le16(port.record, sv::ProxyOff::Ident), std::uint16_t{0x1234});
        QCOMPARE(port.record[sv::ProxyOff::Address], std::uint8_t{5});
        // Common bytes, then the 8 DO's byte; the identifiers in list order.
        QCOMPARE(port.record[sv::ProxyOff::ParamLength], std::uint8_t{4});
        const std::array<std::uint8_t, 4> params{0x00, 0x04, 0x0A, 0x05};
        QVERIFY(std::equal(params.begin(), params.end(), port.record.begin() + sv::ProxyOff::Params));
        QCOMPARE(port.record[sv::ProxyOff::ConfigLength], std::uint8_t{3});
        const std::array<std::uint8_t, 3> config{0x17, 0x27, 0x51};
        QVERIFY(std::equal(config.begin(), config.end(), port.record.begin() + sv::ProxyOff::Config));
    }

    void closingAsksOnlyWhenSomethingChanged()
    {
        const PortCopies port = selectedPort();
        const Shown question{"Data has not been saved.\nSave it?", "Save data?", sv::Icon::Question};

        // Reopened and closed as it was: no question.
        auto same = open(port);
        same->show();
        QVERIFY(same->close());
        QCOMPARE(prompts_.shown, std::vector<Shown>{});

        auto form = open(port);
        form->show();
        // This Yes answers the delete question; clearing `shown` afterwards leaves only the save
        // questions to be counted.
        prompts_.answers = {sv::Answer::Yes};
        selectRow(moduleList(*form), 0);
        form->DeleteSButtonClick();
        prompts_.shown.clear();

        // Cancel on the save question refuses the close and the window stays open.
        prompts_.answers = {sv::Answer::Cancel};
        QVERIFY(!form->close());
        QVERIFY(form->isVisible());

        prompts_.answers = {sv::Answer::No};
        QVERIFY(form->close());
        // No closes the window and discards the change, giving Rejected.
        QCOMPARE(form->result(), int(QDialog::Rejected));
        QCOMPARE(prompts_.shown, (std::vector<Shown>{question, question}));

        // Yes acts as Ok.
        form = open(port);
        form->show();
        // The first Yes deletes the module and the second saves on close, which is why the
        // selection then holds only two modules.
        prompts_.answers = {sv::Answer::Yes, sv::Answer::Yes};
        selectRow(moduleList(*form), 0);
        form->DeleteSButtonClick();
        QVERIFY(form->close());
        QCOMPARE(form->result(), int(QDialog::Accepted));
        QCOMPARE(form->selection().device().modules.size(), std::size_t{2});

        // Cancel ends without asking.
        prompts_.shown.clear();
        form = open(port);
        form->show();
        prompts_.answers = {sv::Answer::Yes};
        selectRow(moduleList(*form), 0);
        form->DeleteSButtonClick();
        // The Cancel button closes without the save question, even though the list was changed.
        button(*form, "CancelButton")->click();
        QVERIFY(!form->isVisible());
        QCOMPARE(form->result(), int(QDialog::Rejected));
        QCOMPARE(prompts_.shown.size(), std::size_t{1}); // the delete question only
    }

    // ----------------------------------------------------- the parameter data

    void theRawViewListsEveryByteOfTheBlocks()
    {
        const PortCopies port = selectedPort();
        auto gsd = open(port);
        // The parameter window works from the selection's GSD data, device and parameter blocks
        // and from the same prompter.
        TPrBusPrmDataForm form(gsd->selection().gsd(), gsd->selection().device(), gsd->selection().blocks(),
                               prompts_);
        form.show();
        QCOMPARE(form.windowTitle(), QString("Parameter Data"));
        QCOMPARE(text(form, "DescLabel"), QString("All Parameter Data in hex description"));
        auto* list = child<QTreeWidget>(form, "ParameterList");
        QCOMPARE(headers(list), (QStringList{"Byte", "Description", "Value"}));
        // The raw view numbers the bytes from 0 but describes them from 1; the fourth byte is the
        // 8 DO module's 0x05.
        QCOMPARE(column(list, 0), (QStringList{"0", "1", "2", "3"}));
        QCOMPARE(column(list, 1), (QStringList{"Parameter Data Byte 1", "Parameter Data Byte 2",
                                               "Parameter Data Byte 3", "Parameter Data Byte 4"}));
        QCOMPARE(column(list, 2), (QStringList{"0x00", "0x04", "0x0A", "0x05"}));

        button(form, "CommonSButton")->click();
        QCOMPARE(text(form, "DescLabel"), QString("Common Parameter Data"));
        // The Mode text comes from bits 2-4 of 0x04, which hold 1, and text 1 is On; Filter shows
        // byte 0x0A as 10.
        QCOMPARE(row(list, 0), (QStringList{"1", "Mode", "On"}));
        QCOMPARE(row(list, 1), (QStringList{"2", "Filter", "10"}));

        onModal<TProfiModuleForm>(
            [](TProfiModuleForm& picker) {
                QCOMPARE(picker.windowTitle(), QString("Select Module"));
                auto* names = child<QListWidget>(picker, "ModuleList");
                QCOMPARE(names->count(), 3);
                QCOMPARE(names->item(1)->text(), QString("8 DO"));
                // The module view needs a module, so the picker is answered with 8 DO, the second
                // name in its list.
                names->setCurrentRow(1);
                button(picker, "OkButton")->click();
            },
            "module picker");
        button(form, "ModuleSButton")->click();
        QCOMPARE(text(form, "DescLabel"), QString("Index Parameter Data"));
        QCOMPARE(column(list, 0), QStringList{"0"});
        // Offsets in the module view count from the module's own first byte, so the 8 DO byte is
        // shown at 0 with its value 5.
        QCOMPARE(row(list, 0), (QStringList{"0", "Offset", "5"}));
        saveShot(form, "gsd_parameter_data");
    }

    void theModuleViewNeedsAModule()
    {
        // A file that is read but has no modules selected yet leaves the Module button disabled.
        dialogs_.next = file("modular.gsd");
        auto gsd = open(PortCopies{});
        TPrBusPrmDataForm form(gsd->selection().gsd(), gsd->selection().device(), gsd->selection().blocks(),
                               prompts_);
        QVERIFY(!button(form, "ModuleSButton")->isEnabled());
    }

    void anEditWritesIntoTheBlockAndKeepsTheRow()
    {
        // The port from selectedPort remembers modular.gsd, so no dialog runs and the window opens
        // with the three modules already in place.
        auto gsd = openModular(selectedPort());
        // Through the GSD window: the edited copy comes back on Ok.
        onModal<TPrBusPrmDataForm>(
            [](TPrBusPrmDataForm& form) {
                auto* list = child<QTreeWidget>(form, "ParameterList");
                selectRow(list, 2);
                // The inner step is registered inside the outer one, before the double click that
                // opens the editor within the parameter window.
                onModal<TPrBusPrmDataValueEditForm>(
                    [](TPrBusPrmDataValueEditForm& editor) {
                        QCOMPARE(editor.windowTitle(), QString("Parameter Data Byte 3"));
                        QCOMPARE(text(editor, "DataTypeLbl"), QString("Unsigned8"));
                        QCOMPARE(child<QLineEdit>(editor, "ValueEdit")->text(), QString("0a"));
                        // The editor shows the byte as two lower-case hex digits; a trailing h on
                        // the typed text is taken as hex, so 1Fh gives 0x1F.
                        setText(child<QLineEdit>(editor, "ValueEdit"), "1Fh");
                        button(editor, "OkButton")->click();
                    },
                    "byte editor");
                emit list->itemDoubleClicked(list->topLevelItem(2), 0);
                QCOMPARE(row(list, 2), (QStringList{"2", "Parameter Data Byte 3", "0x1F"}));
                // After the edit the row is redrawn in place and stays selected.
                QCOMPARE(selectedRow(list), 2);

                // The text list: Auto replaces bits 2-4 only.
                button(form, "CommonSButton")->click();
                selectRow(list, 0);
                // Auto is text 2; 2 shifted into bits 2-4 is 0x08, and with the byte's other bits
                // clear the byte goes from 0x04 to 0x08.
                onModal<TPrBusPrmDataStringEditForm>(
                    [](TPrBusPrmDataStringEditForm& editor) {
                        QCOMPARE(editor.windowTitle(), QString("Mode"));
                        auto* texts = child<QListWidget>(editor, "PrmTxtList");
                        QCOMPARE(texts->toolTip(), QString("Select Value"));
                        QCOMPARE(texts->count(), 3);
                        QCOMPARE(texts->currentItem()->text(), QString("On"));
                        saveShot(editor, "gsd_text_list");
                        texts->setCurrentRow(2);
                        emit texts->itemDoubleClicked(texts->item(2));
                    },
                    "text list");
                // The double-click handler is called directly here, instead of emitting the list's
                // signal as the byte edit above did.
                form.ParameterListDblClick();
                QCOMPARE(row(list, 0), (QStringList{"1", "Mode", "Auto"}));
                QCOMPARE(selectedRow(list), 0);
                button(form, "OkButton")->click();
            },
            "parameter window");
        // The parameter window's Ok hands the edited blocks back to the GSD window, and they reach
        // the record only on the GSD window's own Ok.
        button(*gsd, "ParameterSButton")->click();
        QCOMPARE(gsd->selection().blocks()[0][2], std::uint8_t{0x08});
        QCOMPARE(gsd->selection().blocks()[0][3], std::uint8_t{0x1F});
        gsd->OkButtonClick();
        QCOMPARE(gsd->selection().record()[sv::ProxyOff::Params + 1], std::uint8_t{0x08});
        QCOMPARE(gsd->selection().record()[sv::ProxyOff::Params + 2], std::uint8_t{0x1F});
    }

    void theParameterWindowAsksOnClosingWithChanges()
    {
        const PortCopies port = selectedPort();
        auto gsd = open(port);
        // `same` is given the blocks unchanged and must close without asking.
        sv::ParameterBlocks changed = gsd->selection().blocks();
        TPrBusPrmDataForm same(gsd->selection().gsd(), gsd->selection().device(), changed, prompts_);
        same.show();
        QVERIFY(same.close());
        QCOMPARE(prompts_.shown, std::vector<Shown>{});

        TPrBusPrmDataForm form(gsd->selection().gsd(), gsd->selection().device(), changed, prompts_);
        form.show();
        auto* list = child<QTreeWidget>(form, "ParameterList");
        // Row 3 is the fourth byte, the 8 DO module's byte; the test later finds the new value in
        // block 2 at index 1.
        selectRow(list, 3);
        onModal<TPrBusPrmDataValueEditForm>(
            [](TPrBusPrmDataValueEditForm& editor) {
                setText(child<QLineEdit>(editor, "ValueEdit"), "7");
                button(editor, "OkButton")->click();
            },
            "byte editor");
        form.ParameterListDblClick();
        // Cancel refuses the first close; Yes on the second accepts the window with the edited
        // value, and the save question is shown each time.
        prompts_.answers = {sv::Answer::Cancel, sv::Answer::Yes};
        QVERIFY(!form.close());
        QVERIFY(form.close());
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(form.blocks()[2][1], std::uint8_t{0x07});
        QCOMPARE(prompts_.shown, (std::vector<Shown>(2, {"Data has not been saved.\nSave it?", "Save data?",
                                                         sv::Icon::Question})));
    }

    // ------------------------------------------------------ the numeric editor

    void theNumericEditorTogglesBetweenHexAndDecimal()
    {
        sv::GsdPrmDef def;
        def.name = "Offset";
        def.type = sv::GsdType::Signed8;
        def.minValue = -10;
        def.maxValue = 10;
        std::int32_t value = 3;
        TPrBusPrmDataValueEditForm form(def, value, prompts_);
        form.show();
        QCOMPARE(child<QLineEdit>(form, "ValueEdit")->toolTip(), QString("Enter Data Value"));
        // Collects the value, its base, the toggle button, and the minimum and maximum, all of
        // which change together on each toggle.
        auto state = [&form] {
            return QStringList{child<QLineEdit>(form, "ValueEdit")->text(), text(form, "DecHexLbl"),
                               button(form, "HDButton")->text(), text(form, "MinValueLbl"),
                               text(form, "MaxValueLbl")};
        };
        QCOMPARE(text(form, "DataTypeLbl"), QString("Signed8"));
        QCOMPARE(text(form, "OffsetLbl"), QString());
        // Hex is the starting base, and the button names the other base. The minimum -10 is shown
        // as its 32-bit form fffffff6.
        QCOMPARE(state(), (QStringList{"03", "hex", "Dec", "(fffffff6) hex", "(0a) hex"}));
        saveShot(form, "gsd_value_editor");
        // In hex mode 0x05 is read as 5, so after switching to decimal it shows as 5 and the
        // limits are shown in decimal too.
        setText(child<QLineEdit>(form, "ValueEdit"), "0x05");
        button(form, "HDButton")->click();
        QCOMPARE(state(), (QStringList{"5", "dec", "Hex", "(-10) dec", "(10) dec"}));
        setText(child<QLineEdit>(form, "ValueEdit"), "1G");
        button(form, "HDButton")->click();
        QCOMPARE(state(), (QStringList{"???", "dec", "Hex", "(-10) dec", "(10) dec"}));
    }

    void theNumericEditorRefusesWhatItCannotTake_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("decimal");
        QTest::addColumn<QString>("entered");
        QTest::addColumn<QString>("message");
        // Each row names the base the text is entered in and the one error text expected.
        QTest::newRow("signed below") << int(sv::GsdType::Signed8) << true << "-11"
                                      << "Value must be between -10 and 10";
        QTest::newRow("no number") << int(sv::GsdType::Signed8) << false << "1G" << "Invalid Value";
        QTest::newRow("bit above") << int(sv::GsdType::Bit) << true << "2" << "Value must be between 0 and 1";
    }
    void theNumericEditorRefusesWhatItCannotTake()
    {
        QFETCH(int, type);
        QFETCH(bool, decimal);
        sv::GsdPrmDef def;
        def.name = "Value";
        // For the Bit row, bit 7 with range 0..1; the two signed rows get -10..10 and also carry
        // the bit fields, which they do not use.
        def.type = static_cast<std::uint8_t>(type);
        def.firstBit = def.lastBit = 7;
        def.minValue = type == sv::GsdType::Bit ? 0 : -10;
        def.maxValue = type == sv::GsdType::Bit ? 1 : 10;
        std::int32_t value = 0;
        TPrBusPrmDataValueEditForm form(def, value, prompts_);
        form.show();
        if (decimal)
            button(form, "HDButton")->click();
        QFETCH(QString, entered);
        setText(child<QLineEdit>(form, "ValueEdit"), entered);
        // A refused value keeps the editor open, shows one Error message, and leaves the caller's
        // value at 0.
        button(form, "OkButton")->click();
        QVERIFY(form.isVisible());
        QFETCH(QString, message);
        QCOMPARE(prompts_.shown.size(), std::size_t{1});
        QCOMPARE(QString::fromStdString(prompts_.shown[0].text), message);
        QCOMPARE(QString::fromStdString(prompts_.shown[0].caption), QString("Error"));
        QCOMPARE(value, 0);
    }

    void aBitIsSetInTheByteAsItWas()
    {
        sv::GsdPrmDef def;
        def.name = "Enable";
        def.type = sv::GsdType::Bit;
        // Only bit 7 belongs to this parameter, so the editor reads and writes that bit alone.
        def.firstBit = def.lastBit = 7;
        def.maxValue = 1;
        std::int32_t value = 0x01;
        TPrBusPrmDataValueEditForm form(def, value, prompts_);
        form.show();
        // Bit 7 of 0x01 is clear, so the editor starts at 00.
        QCOMPARE(child<QLineEdit>(form, "ValueEdit")->text(), QString("00"));
        setText(child<QLineEdit>(form, "ValueEdit"), "1");
        button(form, "OkButton")->click();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        // Setting bit 7 keeps the unrelated bit 0: 0x01 | 0x80 = 0x81.
        QCOMPARE(value, 0x81);
    }
};

// The class is declared in this .cpp file, so its moc output has to be included here for Q_OBJECT
// to link.
QTEST_MAIN(GsdFormsTest)
#include "gsd_forms_test.moc"
