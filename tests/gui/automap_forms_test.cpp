// The data map's device and module dialogs driven offscreen: the device list
// with its device dialogs and their module dialogs opened modally through
// Add and Edit, the checks on Ok, the close questions, the register count
// dialog, and the standard editor's Set Up Data Map on both of its uses.

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QtTest>

#include <functional>
#include <memory>

#include "automap/am_device_config_form.h"
#include "automap/am_module_config_form.h"
#include "automap/automap_config_form.h"
#include "controls/numeric_edit.h"
#include "fake_host.h"
#include "fake_prompter.h"
#include "modal_helpers.h"
#include "model/project_file.h"
#include "model/protocols.h"
#include "standard/edit_sv_config_form.h"
#include "standard/mb_size_form.h"

using sv::test::FakeHost;
using sv::test::FakePrompter;
using sv::test::ModalWatchdog;
using sv::test::child;
using sv::test::saveShot;
using sv::test::whenModalIs;
using sv::test::Shown;

namespace {

constexpr std::uint16_t DE = sv::ProjectKind::StandardDE;
constexpr std::uint16_t EP = sv::ProjectKind::StandardEP;
constexpr std::uint16_t RF = sv::ProjectKind::RfNetwork;
constexpr int Input = 0, Output = 1;

// Steps that ran inside a modal dialog and found the wrong window (or none).
QStringList missedSteps;

// Replaces the edit's whole text with the decimal digits of v by selecting all and then typing key
// by key, so the edit handles them as a user's typing rather than a programmatic set; type(e, 250)
// sends the keys 2, 5 and 0 over the selection.
void type(TCardinalEdit* e, int v)
{
    e->selectAll();
    QTest::keyClicks(e, QString::number(v));
}

// Selecting first makes the typed text replace the old text instead of being inserted into it;
// typed keys are held to the edit's maxLength, so text longer than that is cut where a user's
// typing would be.
void setText(QLineEdit* e, const QString& text)
{
    e->selectAll();
    QTest::keyClicks(e, text);
}

// Clicks the item-th radio button that findChildren returns under the named group box; click()
// emits the same signals as a user's click, so the form updates its other widgets before the next
// step runs.
void clickItem(const QWidget& w, const char* group, int item)
{
    child<QGroupBox>(w, group)->findChildren<QRadioButton*>()[item]->click();
}

QString labelOf(const QWidget& w, const char* name) { return child<QLabel>(w, name)->text(); }

// Runs `step` on the modal dialog of type T once its loop is running.
template <typename T>
void onModal(std::function<void(T&)> step, const char* what)
{
    whenModalIs<T>(std::move(step), [what] { missedSteps << what; });
}

// Collects the texts a combo box offers, in order, so a test can compare the whole set of choices
// with one list.
QStringList comboTexts(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// Reads column c of every top-level row of the named tree widget, from top to bottom, which lets a
// test check both the contents and the sort order of the rows.
QStringList column(const QWidget& w, const char* list, int c)
{
    QStringList out;
    auto* tree = child<QTreeWidget>(w, list);
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        out << tree->topLevelItem(i)->text(c);
    return out;
}

// What a user enters in the Modbus module dialog. direction is the index of the direction radio
// button (Input or Output), and cos set to -1 skips the change of state edit, which the form hides
// in several cases.
struct ModbusSpec {
    QString name;
    int direction;
    sv::ModbusDataType type;
    int number, count;
    int cos = -1; // -1: leave it
};

// The direction is clicked before the type is chosen: switching to Output cuts the combo down to
// Coil and Holding Register and moves an input type onto Holding Register, so choosing the type
// first could be undone. The type is looked up by its item data, not by its text.
void fill(TAMModbusModuleConfigForm& f, const ModbusSpec& s)
{
    setText(child<QLineEdit>(f, "ModuleNameEdit"), s.name);
    clickItem(f, "DataDirGroup", s.direction);
    auto* types = child<QComboBox>(f, "RegTypeGroup");
    types->setCurrentIndex(types->findData(static_cast<int>(s.type)));
    type(child<TCardinalEdit>(f, "RegNumEdit"), s.number);
    type(child<TCardinalEdit>(f, "NumOfEdit"), s.count);
    if (s.cos >= 0)
        type(child<TCardinalEdit>(f, "CosEdit"), s.cos);
}

// In an open device dialog: Add Module through the module dialog, filled and accepted.
void addModbusModule(TAMDeviceConfigForm& device, const ModbusSpec& s)
{
    // s is captured by value because the lambda only runs later, inside the module dialog's loop,
    // which the click on Add Module below starts; the click returns once Ok has closed that
    // dialog.
    onModal<TAMModbusModuleConfigForm>(
        [s](TAMModbusModuleConfigForm& f) {
            fill(f, s);
            child<QPushButton>(f, "OkButton")->click();
        },
        "Modbus module dialog");
    child<QPushButton>(device, "AddModuleButton")->click();
}

// Add Device in the list dialog: the device dialog gets its modules, runs `more`,
// gets its slave id, then Ok.
void addModbusDevice(TAutoMapConfigForm& list, int slaveId, const QList<ModbusSpec>& modules,
                     std::function<void(TAMDeviceConfigForm&)> more = {})
{
    // Everything is captured by copy because the lambda runs inside the modal loop that the click
    // on Add Device starts. The slave id is typed after the modules and `more`, so a `more` step
    // still sees the dialog's starting slave id of 1.
    onModal<TAMDeviceConfigForm>(
        [=](TAMDeviceConfigForm& d) {
            for (const ModbusSpec& m : modules)
                addModbusModule(d, m);
            if (more)
                more(d);
            type(child<TCardinalEdit>(d, "SlaveIdEdit"), slaveId);
            child<QPushButton>(d, "OkButton")->click();
        },
        "device dialog");
    child<QPushButton>(list, "AddDeviceButton")->click();
}

// An input of ten holding registers starting at register 1, with no change of state typed; several
// tests use it as a device's first module.
const ModbusSpec Levels{"Levels", Input, sv::ModbusDataType::HoldingRegister, 1, 10};

// Builds a module through the same collect function the forms use, so fixtures have the layout a
// form stores; the fields follow the order that inputs() reports, with 0 in the fifth place and a
// change of state of 1.
sv::MapModule modbusModule(const std::string& name, bool output, sv::ModbusDataType t, int number, int count)
{
    sv::MapModule m;
    sv::CollectModbusModule(m, DE, {name, output, t, number, 0, count, 1});
    return m;
}

// A device named "Modbus Master" on port 0 with the given protocol code, holding `modules` input
// modules M0, M1, ... of four holding registers each. The slave id is narrowed to 8 bits, so a
// value above 255 would wrap (300 becomes 44).
sv::MapDevice modbusDevice(int slaveId, std::uint16_t code = sv::ProductCode::ModbusRtu, int modules = 1)
{
    sv::MapDevice d = sv::NewMapDevice({0, code, "Modbus Master"});
    d.setSlaveId(static_cast<std::uint8_t>(slaveId));
    for (int i = 0; i < modules; ++i)
        d.modules.push_back(modbusModule("M" + std::to_string(i), false, sv::ModbusDataType::HoldingRegister, 1, 4));
    return d;
}

// The setup handed to the list dialog, built from the project kind and a port summary; the name
// ends up in the heading ("Add modules to Modbus Master") and as the name of new devices.
sv::AutoMapSetup standardSetup(std::uint16_t kind = DE, std::uint16_t code = sv::ProductCode::ModbusRtu,
                               const char* name = "Modbus Master")
{
    return sv::StandardAutoMapSetup(kind, sv::PortSummary{0, 1, code, name});
}

// Shown values compare text, title and icon, so these must match the prompts the forms raise
// exactly.
const Shown saveQuestion{"Data has not been saved.\nSave it?", "Save data?", sv::Icon::Question};
const Shown deleteQuestion{"Are you sure you want to delete this entry?", "Delete Entry?", sv::Icon::Question};

// Every check error here uses the title "Error!" and no icon; only the text varies.
Shown error(const char* text) { return {text, "Error!", sv::Icon::None}; }

// A user's pick in a protocol box of the editor.
bool choose(TEditSVConfigForm& form, int port, const QString& name)
{
    // Port 1 and port 2 each have their own protocol box; any port other than 1 uses the second.
    auto* box = child<QComboBox>(form, port == 1 ? "Protocol1Box" : "Protocol2Box");
    const int i = box->findText(name);
    if (i < 0)
        return false;
    box->setCurrentIndex(i);
    // setCurrentIndex emits currentIndexChanged but not activated, the signal of a user's pick, so
    // it is emitted by hand. The final compare returns false if the editor's handler moved the box
    // off the chosen protocol.
    emit box->activated(i);
    return box->currentText() == name;
}

} // namespace

// QtTest runs each private slot as a test, calling init before it and cleanup after it; the *_data
// slots feed rows to the test of the same name, which runs once per row.
class AutoMapFormsTest : public QObject {
    Q_OBJECT

    ModalWatchdog watchdog_{3000};

private slots:
    void initTestCase()
    {
        // A failed step leaves a modal dialog open: close it so the test fails instead of hanging.
        watchdog_.start();
    }

    // missedSteps is shared by all tests, so init empties it and cleanup reports only the misses
    // of the test that just ran, joined with commas.
    void init() { missedSteps.clear(); }
    void cleanup() { QVERIFY2(missedSteps.isEmpty(), qPrintable(missedSteps.join(", "))); }

    // ------------------------------------------------------------ modules

    void modbusModuleFollowsDirectionAndType()
    {
        // The FakePrompter records every prompt in shown and takes its replies from answers in
        // order, so a test sets answers before the action that asks.
        FakePrompter prompts;
        TAMModbusModuleConfigForm form(DE, sv::NewMapModule(), prompts);
        form.show();
        QCOMPARE(form.windowTitle(), QString("Configure Modbus Module"));
        QCOMPARE(child<QLineEdit>(form, "ModuleNameEdit")->text(), QString("New Module"));
        // The module name takes at most 15 typed characters.
        QCOMPARE(child<QLineEdit>(form, "ModuleNameEdit")->maxLength(), 15);
        QVERIFY(child<QGroupBox>(form, "DataDirGroup")->findChildren<QRadioButton*>()[Input]->isChecked());
        auto* types = child<QComboBox>(form, "RegTypeGroup");
        QCOMPARE(comboTexts(types), (QStringList{"Coil", "Input Status", "Input Register", "Holding Register"}));
        QCOMPARE(types->currentText(), QString("Holding Register"));
        QCOMPARE(labelOf(form, "RegNumLabel"), QString("Register Number:"));
        QCOMPARE(labelOf(form, "NumOfLabel"), QString("Number Of Registers:"));
        QVERIFY(child<TCardinalEdit>(form, "BitNumEdit")->isHidden());
        QVERIFY(child<TCardinalEdit>(form, "CosEdit")->isHidden()); // input registers of a standard bridge
        // The count limit follows the type: 100 for holding registers, and 1600, sixteen times as
        // many, for input status.
        QCOMPARE(child<TCardinalEdit>(form, "NumOfEdit")->MaxValue(), 100);

        types->setCurrentIndex(types->findData(static_cast<int>(sv::ModbusDataType::InputStatus)));
        QCOMPARE(labelOf(form, "RegNumLabel"), QString("Input Number:"));
        QCOMPARE(labelOf(form, "NumOfLabel"), QString("Number Of Inputs:"));
        QCOMPARE(child<TCardinalEdit>(form, "NumOfEdit")->MaxValue(), 1600);

        // Output knows coils and holding registers only: input status turns into holding register.
        clickItem(form, "DataDirGroup", Output);
        QCOMPARE(comboTexts(types), (QStringList{"Coil", "Holding Register"}));
        // The current data is Holding Register, whether kept or mapped, since Input Status is not
        // offered for output.
        QCOMPARE(types->currentData().toInt(), int(sv::ModbusDataType::HoldingRegister));
        QVERIFY(child<TCardinalEdit>(form, "CosEdit")->isVisible());
        QCOMPARE(labelOf(form, "CosLabel"), QString("Change Of State Value:"));
        saveShot(form, "modbus_module");

        // An output coil also hides the change of state edit, so only output registers show it on
        // this kind.
        types->setCurrentIndex(types->findData(static_cast<int>(sv::ModbusDataType::Coil)));
        QCOMPARE(labelOf(form, "RegNumLabel"), QString("Coil Number:"));
        QCOMPARE(labelOf(form, "NumOfLabel"), QString("Number Of Coils:"));
        QVERIFY(child<TCardinalEdit>(form, "CosEdit")->isHidden());
        // Going back to Input keeps Coil, since Input offers all four types.
        clickItem(form, "DataDirGroup", Input);
        QCOMPARE(types->currentText(), QString("Coil"));

        // The RF network shows the change of state of input registers.
        TAMModbusModuleConfigForm rf(RF, sv::NewMapModule(), prompts);
        rf.show();
        QVERIFY(child<TCardinalEdit>(rf, "CosEdit")->isVisible());
        QVERIFY(prompts.shown.empty());

        // Closed otherwise than by Ok or Cancel, a changed module asks; an untouched one does not.
        rf.close();
        QVERIFY(prompts.shown.empty());
        // Answering No to the save question closes the dialog as Rejected and leaves module() as
        // it was opened, although the direction and type were changed.
        prompts.answers = {sv::Answer::No};
        form.close();
        QCOMPARE(prompts.shown, (std::vector<Shown>{saveQuestion}));
        QCOMPARE(form.result(), int(QDialog::Rejected));
        QVERIFY(form.module() == sv::NewMapModule());
    }

    void modbusModuleChecksOnOkAndStoresOneItem()
    {
        FakePrompter prompts;
        TAMModbusModuleConfigForm form(DE, sv::NewMapModule(), prompts);
        form.show();
        // First register 9990 with 20 registers ends at 9990 + 20 - 1 = 10009, above 9999, so Ok
        // is refused; 10 registers end at exactly 9999, which the next Ok accepts.
        fill(form, {"Setpoints", Output, sv::ModbusDataType::HoldingRegister, 9990, 20, 250});
        child<QPushButton>(form, "OkButton")->click();
        QCOMPARE(prompts.shown, (std::vector<Shown>{error("Last Register can not be greater than 9999!")}));
        QVERIFY(form.isVisible());
        // A refused Ok keeps the dialog open and does not write to module().
        QVERIFY(form.module() == sv::NewMapModule());

        type(child<TCardinalEdit>(form, "NumOfEdit"), 10);
        child<QPushButton>(form, "OkButton")->click();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        const sv::MapModule& m = form.module();
        QCOMPARE(m.name(), std::string("Setpoints"));
        QCOMPARE(m.marker(), sv::ModuleMarkerModbus);
        // The whole range is stored as one item, first 9990 and count 10, however many registers
        // it covers; type and registerType are compared as the bytes stored for an output holding
        // register.
        QCOMPARE(m.itemCount(), std::uint8_t(1));
        QCOMPARE(m.item(0).type(), std::uint8_t(0x05));
        QCOMPARE(m.item(0).registerType(), std::uint8_t(4));
        QCOMPARE(m.item(0).first(), std::uint16_t(9990));
        QCOMPARE(m.item(0).count(), std::uint16_t(10));
        QCOMPARE(m.item(0).changeOfState(), std::uint16_t(250));

        // Opened on the stored module, it shows it again.
        TAMModbusModuleConfigForm again(DE, m, prompts);
        // Reading the stored module back through inputs() gives the same fields, with true for
        // output.
        QCOMPARE(again.inputs(), (sv::ModbusModuleInputs{"Setpoints", true, sv::ModbusDataType::HoldingRegister,
                                                         9990, 0, 10, 250}));
    }

    void df1ModuleShowsItsFileType()
    {
        FakePrompter prompts;
        TAMDf1ModuleConfigForm form(DE, sv::NewMapModule(), prompts);
        form.show();
        QCOMPARE(form.windowTitle(), QString("Configure DF1 Module"));
        QCOMPARE(labelOf(form, "FileTypeLabel"), QString("Integer (Nf:e)"));
        // The file type is shown only as a label; its group is hidden, so a new module keeps
        // Integer.
        QVERIFY(child<QGroupBox>(form, "FileTypeGroup")->isHidden());
        QCOMPARE(labelOf(form, "RegNumLabel"), QString("Element Number:"));
        QCOMPARE(labelOf(form, "NumOfLabel"), QString("Number Of Elements:"));
        QVERIFY(child<TCardinalEdit>(form, "CosEdit")->isHidden());
        clickItem(form, "DataDirGroup", Output);
        QVERIFY(child<TCardinalEdit>(form, "CosEdit")->isVisible());
        saveShot(form, "df1_module");

        // Five digits get into the edit; 70000 is refused on Ok by the range check. prompts.last()
        // gives the text of the latest prompt.
        type(child<TCardinalEdit>(form, "FileNumEdit"), 70000);
        child<QPushButton>(form, "OkButton")->click();
        QCOMPARE(prompts.last(), std::string("File Number must be between 0 and 65535!"));
        // Correcting the file number and filling the rest lets the same dialog accept on the next
        // Ok.
        type(child<TCardinalEdit>(form, "FileNumEdit"), 7);
        type(child<TCardinalEdit>(form, "RegNumEdit"), 20);
        type(child<TCardinalEdit>(form, "NumOfEdit"), 5);
        type(child<TCardinalEdit>(form, "CosEdit"), 3);
        child<QPushButton>(form, "OkButton")->click();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(form.module().item(0).type(), std::uint8_t(0x05));
        QCOMPARE(form.module().item(0).fileNumber(), std::uint16_t(7));
        QCOMPARE(form.module().item(0).changeOfState(), std::uint16_t(3));

        // A module of a bit file keeps its type: bit labels and ranges, no change of state.
        sv::MapModule bits;
        // A Bit file with file number 3 and 16 bits; the module keeps that file type when opened
        // in the form.
        sv::CollectDf1Module(bits, DE, {"B3", true, sv::Df1FileType::Bit, 3, 0, 16, 1});
        TAMDf1ModuleConfigForm bitForm(DE, bits, prompts);
        bitForm.show();
        QCOMPARE(labelOf(bitForm, "FileTypeLabel"), QString("Bit (Bf/b)"));
        QCOMPARE(labelOf(bitForm, "RegNumLabel"), QString("Bit Number:"));
        QCOMPARE(labelOf(bitForm, "NumOfLabel"), QString("Number Of Bits:"));
        // Bit numbers go up to 4095 rather than the register range used for integer files.
        QCOMPARE(child<TCardinalEdit>(bitForm, "RegNumEdit")->MaxValue(), 4095);
        QVERIFY(child<TCardinalEdit>(bitForm, "CosEdit")->isHidden());
        // Ok without edits accepts; registerType 1 and type 0x01 are the bytes stored for this
        // input bit module.
        child<QPushButton>(bitForm, "OkButton")->click();
        QCOMPARE(bitForm.module().item(0).registerType(), std::uint8_t(1));
        QCOMPARE(bitForm.module().item(0).type(), std::uint8_t(0x01));
    }

    // ------------------------------------------------------------ devices

    void addDevicesThroughTheDialogs()
    {
        FakePrompter prompts;
        // The empty list is the caller's; the form edits its working copy and only deviceList()
        // after Ok reflects the result.
        TAutoMapConfigForm form(standardSetup(), {}, prompts);
        form.show();
        QCOMPARE(form.windowTitle(), QString("Select Data Nodes"));
        QCOMPARE(labelOf(form, "HeadingLabel"), QString("Add modules to Modbus Master"));
        auto* list = child<QTreeWidget>(form, "DataNodeList");
        QCOMPARE(list->headerItem()->text(0), QString("Radio Id"));
        QCOMPARE(list->headerItem()->text(1), QString("Slave Id"));
        QCOMPARE(list->headerItem()->text(2), QString("Device"));
        // The Radio Id column is hidden for this setup; slave id and device name stay visible.
        QVERIFY(list->isColumnHidden(0));
        QVERIFY(!child<QPushButton>(form, "EditDeviceButton")->isEnabled());
        QVERIFY(!child<QPushButton>(form, "DeleteDeviceButton")->isEnabled());

        // No module specs are passed, so every module comes from the `more` step, which first
        // checks the fresh dialog: default name, slave id 1, and edit/delete disabled while the
        // module list is empty.
        addModbusDevice(form, 5, {}, [](TAMDeviceConfigForm& d) {
            QCOMPARE(d.windowTitle(), QString("Add Modules to Device"));
            QCOMPARE(child<QLineEdit>(d, "DeviceNameEdit")->text(), QString("Modbus Master"));
            QCOMPARE(child<TCardinalEdit>(d, "SlaveIdEdit")->Value(), 1);
            QCOMPARE(child<QTreeWidget>(d, "ModuleList")->headerItem()->text(0), QString("Module Name"));
            QVERIFY(!child<QPushButton>(d, "EditModuleButton")->isEnabled());
            QVERIFY(!child<QPushButton>(d, "DeleteModuleButton")->isEnabled());
            addModbusModule(d, Levels);
            addModbusModule(d, {"Setpoints", Output, sv::ModbusDataType::HoldingRegister, 100, 4, 1});
        });
        // Slave id 3 comes before slave id 5, and the new device is selected.
        addModbusDevice(form, 3, {Levels}, [](TAMDeviceConfigForm& d) {
            addModbusModule(d, {"Alarms", Input, sv::ModbusDataType::Coil, 1, 64});
            // Levels was added by addModbusDevice before `more` ran, so Alarms comes second and,
            // as the newest module, is the selected one (index 1).
            QCOMPARE(column(d, "ModuleList", 0), (QStringList{"Levels", "Alarms"}));
            QCOMPARE(d.selectedModule(), 1);
            QVERIFY(child<QPushButton>(d, "EditModuleButton")->isEnabled());
            saveShot(d, "mb_device");
        });
        QCOMPARE(column(form, "DataNodeList", 1), (QStringList{"3", "5"}));
        QCOMPARE(column(form, "DataNodeList", 2), (QStringList{"Modbus Master", "Modbus Master"}));
        QCOMPARE(form.selectedRow(), 0);
        QVERIFY(child<QPushButton>(form, "EditDeviceButton")->isEnabled());
        saveShot(form, "automap_config");

        // Ok copies the working copy to deviceList(); because rows are sorted by slave id,
        // devices[1] is the one with slave id 5.
        child<QPushButton>(form, "OkButton")->click();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        const sv::DeviceList& out = form.deviceList();
        QCOMPARE(out.devices.size(), std::size_t(2));
        const sv::MapDevice& five = out.devices[1];
        QCOMPARE(five.slaveId(), std::uint8_t(5));
        QCOMPARE(five.port(), std::uint8_t(0));
        QCOMPARE(five.protocol(), sv::ProductCode::ModbusRtu);
        QCOMPARE(five.modules.size(), std::size_t(2));
        QCOMPARE(five.modules[1].name(), std::string("Setpoints"));
        QCOMPARE(five.modules[1].item(0).first(), std::uint16_t(100));
        // The device with slave id 3 holds Levels and Alarms.
        QCOMPARE(out.devices[0].modules.size(), std::size_t(2));
        QVERIFY(prompts.shown.empty());
    }

    void deviceWithoutModuleIsNotAdded()
    {
        FakePrompter prompts;
        TAutoMapConfigForm form(standardSetup(), {}, prompts);
        form.show();
        // Ok with an empty module list explains and keeps the dialog open.
        onModal<TAMDeviceConfigForm>(
            [&prompts](TAMDeviceConfigForm& d) {
                child<QPushButton>(d, "OkButton")->click();
                QVERIFY(d.isVisible());
                QCOMPARE(prompts.last(), std::string("A device needs at least one module."));
                child<QPushButton>(d, "CancelButton")->click();
            },
            "device dialog");
        child<QPushButton>(form, "AddDeviceButton")->click();
        // A module added and then cancelled: the whole new device is dropped, and Cancel raises no
        // prompt.
        onModal<TAMDeviceConfigForm>(
            [](TAMDeviceConfigForm& d) {
                addModbusModule(d, Levels);
                child<QPushButton>(d, "CancelButton")->click();
            },
            "device dialog");
        child<QPushButton>(form, "AddDeviceButton")->click();
        // Nothing from either attempt reaches the working copy or the list.
        QVERIFY(form.workingCopy().devices.empty());
        QCOMPARE(child<QTreeWidget>(form, "DataNodeList")->topLevelItemCount(), 0);
        // Ok on the empty device said why it stays open; Cancel says nothing.
        QCOMPARE(prompts.shown,
                 (std::vector<Shown>{{"A device needs at least one module.", "Information", sv::Icon::None}}));
    }

    // Modbus RTU and TCP accept 1 to 250 and DF1 accepts 0 to 255; each bad value lies one step
    // outside a bound (0, 251, 256), and each good value is the other bound (250, 1, 0), so both
    // ends are tried.
    void deviceSlaveIdIsCheckedOnOk_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("bad");
        QTest::addColumn<int>("good");
        QTest::addColumn<QString>("message");
        QTest::newRow("Modbus 0") << int(sv::ProductCode::ModbusRtu) << 0 << 250
                                  << "Slave Id must be between 1 and 250!";
        QTest::newRow("Modbus TCP 251") << int(sv::ProductCode::ModbusTcp) << 251 << 1
                                        << "Slave Id must be between 1 and 250!";
        QTest::newRow("DF1 256") << int(sv::ProductCode::Df1) << 256 << 0 << "Slave Id must be between 0 and 255!";
    }

    void deviceSlaveIdIsCheckedOnOk()
    {
        QFETCH(int, code);
        QFETCH(int, bad);
        QFETCH(int, good);
        QFETCH(QString, message);
        FakePrompter prompts;
        // The DF1 device form is used for the DF1 row because it carries its own slave id range;
        // the given device has slave id 7 and one module.
        const sv::MapDevice given = modbusDevice(7, static_cast<std::uint16_t>(code));
        std::unique_ptr<TAMDeviceConfigForm> form;
        if (code == sv::ProductCode::Df1)
            form = std::make_unique<TAMDf1DeviceConfigForm>(DE, given, prompts);
        else
            form = std::make_unique<TAMMbDeviceConfigForm>(DE, given, prompts);
        form->show();
        type(child<TCardinalEdit>(*form, "SlaveIdEdit"), bad);
        child<QPushButton>(*form, "OkButton")->click();
        QCOMPARE(prompts.shown, (std::vector<Shown>{error(qPrintable(message))}));
        QVERIFY(form->isVisible());
        // After the refused Ok the device still equals the one given.
        QVERIFY(form->device() == given);

        // The close question checks too before its Yes is honoured.
        prompts.answers = {sv::Answer::Yes};
        form->close();
        // Three prompts in all: the first error, the save question, and one more raised when the
        // Yes is checked, which leaves the dialog open.
        QCOMPARE(prompts.shown.size(), std::size_t(3));
        QCOMPARE(prompts.shown[1], saveQuestion);
        QVERIFY(form->isVisible());

        type(child<TCardinalEdit>(*form, "SlaveIdEdit"), good);
        child<QPushButton>(*form, "OkButton")->click();
        QCOMPARE(form->result(), int(QDialog::Accepted));
        QCOMPARE(int(form->device().slaveId()), good);
        // Changing the slave id leaves the modules as given.
        QVERIFY(form->device().modules == given.modules);
    }

    void modbusTcpDevicesHaveADeviceId()
    {
        FakePrompter prompts;
        sv::DeviceList l;
        l.devices = {modbusDevice(9, sv::ProductCode::ModbusTcp)};
        TAutoMapConfigForm form(standardSetup(EP, sv::ProductCode::ModbusTcp, "Modbus TCP Client"), l, prompts);
        form.show();
        // For Modbus TCP the list's second column is titled Device Id instead of Slave Id.
        QCOMPARE(child<QTreeWidget>(form, "DataNodeList")->headerItem()->text(1), QString("Device Id"));
        onModal<TAMMbDeviceConfigForm>(
            [](TAMMbDeviceConfigForm& d) {
                const QWidget* buddy = child<TCardinalEdit>(d, "SlaveIdEdit");
                bool found = false;
                // Any one label buddied to the slave id edit with the text "Device Id:" is enough;
                // the OR keeps a match once found.
                for (const QLabel* label : d.findChildren<QLabel*>())
                    found = found || (label->buddy() == buddy && label->text() == "Device Id:");
                QVERIFY(found);
                child<QPushButton>(d, "CancelButton")->click();
            },
            "device dialog");
        // A disabled button's click() does nothing, so this opens the dialog only because the form
        // starts with its one device selected.
        child<QPushButton>(form, "EditDeviceButton")->click();
    }

    void df1DeviceKeepsItsPlcTypeAndUsesDf1Modules()
    {
        FakePrompter prompts;
        TAutoMapConfigForm form(standardSetup(DE, sv::ProductCode::Df1, "DF1 Master"), {}, prompts);
        form.show();
        onModal<TAMDf1DeviceConfigForm>(
            [](TAMDf1DeviceConfigForm& d) {
                QCOMPARE(d.windowTitle(), QString("Add Modules to DF1 Device"));
                QCOMPARE(child<QGroupBox>(d, "PLCGroup")->title(), QString("PLC Type"));
                // The first PLC type is checked by default; clicking the second sets the PLC-5
                // flag that is checked in df1Word() after Ok.
                QVERIFY(child<QGroupBox>(d, "PLCGroup")->findChildren<QRadioButton*>()[0]->isChecked());
                clickItem(d, "PLCGroup", 1);
                onModal<TAMDf1ModuleConfigForm>(
                    [](TAMDf1ModuleConfigForm& m) {
                        type(child<TCardinalEdit>(m, "FileNumEdit"), 7);
                        type(child<TCardinalEdit>(m, "NumOfEdit"), 12);
                        child<QPushButton>(m, "OkButton")->click();
                    },
                    "DF1 module dialog");
                // Add Module in a DF1 device opens the DF1 module dialog, whose step was
                // registered just above.
                child<QPushButton>(d, "AddModuleButton")->click();
                // 0 is a valid slave id for DF1, while Modbus refuses it.
                type(child<TCardinalEdit>(d, "SlaveIdEdit"), 0);
                saveShot(d, "df1_device");
                child<QPushButton>(d, "OkButton")->click();
            },
            "DF1 device dialog");
        child<QPushButton>(form, "AddDeviceButton")->click();
        child<QPushButton>(form, "OkButton")->click();
        QCOMPARE(form.deviceList().devices.size(), std::size_t(1));
        const sv::MapDevice& d = form.deviceList().devices[0];
        QCOMPARE(d.name(), std::string("DF1 Master"));
        QCOMPARE(d.slaveId(), std::uint8_t(0));
        QCOMPARE(d.df1Word() & sv::Df1DevicePlc5, int(sv::Df1DevicePlc5));
        QCOMPARE(d.modules[0].item(0).fileNumber(), std::uint16_t(7));
        QCOMPARE(d.modules[0].item(0).count(), std::uint16_t(12));
    }

    void editDeviceCancelKeepsOkReplacesAndEmptyIsRefused()
    {
        FakePrompter prompts;
        sv::DeviceList given;
        given.devices = {modbusDevice(2), modbusDevice(4)};
        TAutoMapConfigForm form(standardSetup(), given, prompts);
        form.show();

        // Cancel leaves the device as it was, whatever the dialog did.
        onModal<TAMMbDeviceConfigForm>(
            [](TAMMbDeviceConfigForm& d) {
                addModbusModule(d, Levels);
                type(child<TCardinalEdit>(d, "SlaveIdEdit"), 99);
                child<QPushButton>(d, "CancelButton")->click();
            },
            "device dialog");
        // Row 0 is the device with slave id 2; the Cancel drops both the added module and slave id
        // 99.
        form.selectRow(0);
        child<QPushButton>(form, "EditDeviceButton")->click();
        QVERIFY(form.workingCopy() == given);

        // A new slave id moves the device; the selection goes with it.
        onModal<TAMMbDeviceConfigForm>(
            [](TAMMbDeviceConfigForm& d) {
                // Slave id 9 sorts after 4, so the edited device moves from row 0 to row 1.
                type(child<TCardinalEdit>(d, "SlaveIdEdit"), 9);
                onModal<TAMModbusModuleConfigForm>(
                    [](TAMModbusModuleConfigForm& m) {
                        setText(child<QLineEdit>(m, "ModuleNameEdit"), "Renamed");
                        child<QPushButton>(m, "OkButton")->click();
                    },
                    "module dialog");
                // Edit Module opens on the module that is selected, here the device's only one.
                child<QPushButton>(d, "EditModuleButton")->click();
                QCOMPARE(column(d, "ModuleList", 0), QStringList{"Renamed"});
                child<QPushButton>(d, "OkButton")->click();
            },
            "device dialog");
        child<QPushButton>(form, "EditDeviceButton")->click();
        QCOMPARE(column(form, "DataNodeList", 1), (QStringList{"4", "9"}));
        QCOMPARE(form.selectedRow(), 1);
        QCOMPARE(form.workingCopy().devices[1].modules[0].name(), std::string("Renamed"));

        // A device left without modules is refused on Ok; the dialog stays open
        // and Cancel keeps the device as it was. Delete Module asks first.
        prompts.answers = {sv::Answer::No, sv::Answer::Yes};
        onModal<TAMMbDeviceConfigForm>(
            [](TAMMbDeviceConfigForm& d) {
                child<QPushButton>(d, "DeleteModuleButton")->click();
                QCOMPARE(d.workingCopy().modules.size(), std::size_t(1));
                child<QPushButton>(d, "DeleteModuleButton")->click();
                QVERIFY(d.workingCopy().modules.empty());
                QVERIFY(!child<QPushButton>(d, "EditModuleButton")->isEnabled());
                QVERIFY(!child<QPushButton>(d, "DeleteModuleButton")->isEnabled());
                child<QPushButton>(d, "OkButton")->click();
                QVERIFY(d.isVisible());
                child<QPushButton>(d, "CancelButton")->click();
            },
            "device dialog");
        // After the move, row 0 holds slave id 4; the refused Ok and the Cancel leave both the
        // rows and this selection as they were.
        form.selectRow(0);
        child<QPushButton>(form, "EditDeviceButton")->click();
        const Shown noModule{"A device needs at least one module.", "Information", sv::Icon::None};
        QCOMPARE(prompts.shown, (std::vector<Shown>{deleteQuestion, deleteQuestion, noModule}));
        QCOMPARE(column(form, "DataNodeList", 1), (QStringList{"4", "9"}));
        QCOMPARE(form.selectedRow(), 0);
    }

    void deleteAsksAndCancelLeavesTheCallersList()
    {
        FakePrompter prompts;
        sv::DeviceList given;
        given.devices = {modbusDevice(1), modbusDevice(2), modbusDevice(3)};
        TAutoMapConfigForm form(standardSetup(), given, prompts);
        form.show();
        // Row 2 is the device with slave id 3; No keeps it, and the second delete with Yes removes
        // it.
        form.selectRow(2);
        prompts.answers = {sv::Answer::No, sv::Answer::Yes};
        child<QPushButton>(form, "DeleteDeviceButton")->click();
        QCOMPARE(form.workingCopy().devices.size(), std::size_t(3));
        child<QPushButton>(form, "DeleteDeviceButton")->click();
        QCOMPARE(prompts.shown, (std::vector<Shown>{deleteQuestion, deleteQuestion}));
        QCOMPARE(column(form, "DataNodeList", 1), (QStringList{"1", "2"}));
        QCOMPARE(form.selectedRow(), 1); // the row before the gap

        child<QPushButton>(form, "CancelButton")->click();
        QCOMPARE(form.result(), int(QDialog::Rejected));
        // Cancel discards the working copy, so deviceList() still equals the three devices given.
        QVERIFY(form.deviceList() == given);
        QCOMPARE(prompts.shown.size(), std::size_t(2)); // Cancel does not ask
    }

    void closingAsksWhenTheListChanged_data()
    {
        // Yes accepts and writes back the list with one device left, No rejects it and keeps both
        // devices, and Cancel leaves the dialog open; the -1 result is never compared because that
        // row stays open.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("open");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("devices");
        QTest::newRow("Yes writes back") << int(sv::Answer::Yes) << false << int(QDialog::Accepted) << 1;
        QTest::newRow("No discards") << int(sv::Answer::No) << false << int(QDialog::Rejected) << 2;
        QTest::newRow("Cancel stays") << int(sv::Answer::Cancel) << true << -1 << 2;
    }

    void closingAsksWhenTheListChanged()
    {
        QFETCH(int, answer);
        QFETCH(bool, open);
        QFETCH(int, result);
        QFETCH(int, devices);
        FakePrompter prompts;
        sv::DeviceList given;
        given.devices = {modbusDevice(1), modbusDevice(2)};
        TAutoMapConfigForm form(standardSetup(), given, prompts);
        form.show();
        form.close(); // unchanged: no question
        QVERIFY(prompts.shown.empty());
        QCOMPARE(form.result(), int(QDialog::Rejected));

        TAutoMapConfigForm edited(standardSetup(), given, prompts);
        edited.show();
        // The first answer goes to the delete question; the second, from the data row, goes to the
        // save question that Escape raises once the list has changed.
        prompts.answers = {sv::Answer::Yes, static_cast<sv::Answer>(answer)};
        child<QPushButton>(edited, "DeleteDeviceButton")->click();
        QTest::keyClick(&edited, Qt::Key_Escape);
        QCOMPARE(prompts.shown, (std::vector<Shown>{deleteQuestion, saveQuestion}));
        QCOMPARE(edited.isVisible(), open);
        if (!open)
            QCOMPARE(edited.result(), result);
        QCOMPARE(int(edited.deviceList().devices.size()), devices);
    }

    void buttonsFollowTheSelection()
    {
        FakePrompter prompts;
        sv::DeviceList l;
        sv::MapDevice proxy = modbusDevice(2, sv::ProductCode::ProfibusProxy);
        l.devices = {modbusDevice(1), proxy};
        TAutoMapConfigForm form(standardSetup(), l, prompts);
        form.show();
        auto* add = child<QPushButton>(form, "AddDeviceButton");
        auto* edit = child<QPushButton>(form, "EditDeviceButton");
        auto* del = child<QPushButton>(form, "DeleteDeviceButton");
        struct Row {
            int row;
            bool edit, del;
        };
        // Row 0 is an ordinary device, row 1 the Profibus proxy, where only Delete is enabled, and
        // -1 clears the selection; Add stays enabled throughout.
        for (const Row& r : {Row{0, true, true}, Row{1, false, true}, Row{-1, false, false}}) {
            form.selectRow(r.row);
            QCOMPARE(edit->isEnabled(), r.edit);
            QCOMPARE(del->isEnabled(), r.del);
            QVERIFY(add->isEnabled());
        }
        // Below the device limit Add has no tooltip; at 32 devices it is disabled and its tooltip
        // names the limit.
        QVERIFY(add->toolTip().isEmpty());
        // Edit on a Profibus proxy device does nothing, even when asked directly.
        form.selectRow(1);
        form.EditDeviceButtonClick();

        sv::DeviceList full;
        // 32 devices with slave ids 1 to 32.
        for (int i = 0; i < 32; ++i)
            full.devices.push_back(modbusDevice(i + 1));
        TAutoMapConfigForm fullForm(standardSetup(), full, prompts);
        QVERIFY(!child<QPushButton>(fullForm, "AddDeviceButton")->isEnabled());
        QVERIFY(child<QPushButton>(fullForm, "AddDeviceButton")->toolTip().contains("32 devices"));
        // The slot is called directly, bypassing the disabled button, to show that the handler
        // itself refuses as well.
        fullForm.AddDeviceButtonClick(); // would hang in a dialog if it opened one
        QCOMPARE(fullForm.workingCopy().devices.size(), std::size_t(32));

        // The same limit on modules: 64 modules disable Add Module, and calling the slot directly
        // adds nothing.
        TAMMbDeviceConfigForm fullDevice(DE, modbusDevice(1, sv::ProductCode::ModbusRtu, 64), prompts);
        QVERIFY(!child<QPushButton>(fullDevice, "AddModuleButton")->isEnabled());
        QVERIFY(child<QPushButton>(fullDevice, "AddModuleButton")->toolTip().contains("64 modules"));
        fullDevice.AddModuleButtonClick();
        QCOMPARE(fullDevice.workingCopy().modules.size(), std::size_t(64));
        // None of the refused edits or adds raised a prompt.
        QVERIFY(prompts.shown.empty());
    }

    // ---------------------------------------------------- register count

    void registerCountForm()
    {
        FakePrompter prompts;
        // The form opens on the count given, here 100.
        TAutoMapMBSizeForm form(100, prompts);
        form.show();
        QCOMPARE(form.windowTitle(), QString("Enter Input/Output Registers"));
        QStringList texts;
        for (const QLabel* l : form.findChildren<QLabel*>())
            texts << l->text();
        QVERIFY(texts.contains("Number of Modbus Registers for "));
        QVERIFY(texts.contains("Input and Output:"));
        auto* edit = child<TCardinalEdit>(form, "MBSizeEdit");
        QCOMPARE(edit->Value(), 100);
        // Three digits at most; the tooltip gives the range 0 to 400.
        QCOMPARE(edit->maxLength(), 3);
        QCOMPARE(edit->toolTip(), QString("Range (0 to 400)"));
        saveShot(form, "mb_size");

        // 401 fits in three digits but is above 400, so Ok is refused and count() stays 100.
        type(edit, 401);
        child<QPushButton>(form, "OkButton")->click();
        QCOMPARE(prompts.shown,
                 (std::vector<Shown>{error("Number of Modbus Registers must be between 0 and 400!")}));
        QCOMPARE(form.count(), std::uint16_t(100));
        // A changed but unsaved value closed with No is dropped: count() is only updated when the
        // form is accepted.
        type(edit, 250);
        prompts.answers = {sv::Answer::No};
        form.close();
        QCOMPARE(prompts.shown.back(), saveQuestion);
        QCOMPARE(form.result(), int(QDialog::Rejected));
        QCOMPARE(form.count(), std::uint16_t(100));

        TAutoMapMBSizeForm again(100, prompts);
        again.show();
        // 0, the lower bound, is accepted.
        type(child<TCardinalEdit>(again, "MBSizeEdit"), 0);
        child<QPushButton>(again, "OkButton")->click();
        QCOMPARE(again.result(), int(QDialog::Accepted));
        QCOMPARE(again.count(), std::uint16_t(0));
    }

    // ------------------------------------------------ the standard editor

    void setUpDataMapEditsTheMastersDevices()
    {
        FakeHost host;
        // The editor gets its prompter from the host; the later prompt checks read host.prompts.
        TEditSVConfigForm form(DE, host);
        form.show();
        // A new project comes first, then the two protocol picks, which together set the data map
        // purpose; with a master on port 1, Set Up Data Map opens the device list.
        form.NewProject();
        QVERIFY(choose(form, 1, "Modbus Master"));
        QVERIFY(choose(form, 2, "Modbus TCP Server"));
        QCOMPARE(form.dataMapPurpose(), 2);
        // cfg is a reference into the project, so it shows what each later dialog writes back.
        const sv::StandardConfig& cfg = form.project().config;

        onModal<TAutoMapConfigForm>(
            [](TAutoMapConfigForm& list) {
                QCOMPARE(list.windowTitle(), QString("Select Data Nodes"));
                QCOMPARE(labelOf(list, "HeadingLabel"), QString("Add modules to Modbus Master"));
                // Levels is one input range and Out one output range, each stored as a single
                // item, which gives the two map entries checked below.
                addModbusDevice(list, 5, {Levels, {"Out", Output, sv::ModbusDataType::HoldingRegister, 1, 4, 1}});
                child<QPushButton>(list, "OkButton")->click();
            },
            "device list");
        child<QPushButton>(form, "DataMapButton")->click();
        QCOMPARE(cfg.deviceList.devices.size(), std::size_t(1));
        const sv::MapDevice& d = cfg.deviceList.devices[0];
        QCOMPARE(d.slaveId(), std::uint8_t(5));
        QCOMPARE(d.port(), std::uint8_t(0));
        QCOMPARE(d.protocol(), sv::ProductCode::ModbusRtu);
        // The map is derived from the new list: one entry per item.
        QCOMPARE(cfg.entryCount(), std::uint16_t(2));

        // Cancel after deleting the device keeps the project's list and map.
        host.prompts.answers = {sv::Answer::Yes};
        onModal<TAutoMapConfigForm>(
            [](TAutoMapConfigForm& list) {
                child<QPushButton>(list, "DeleteDeviceButton")->click();
                QVERIFY(list.workingCopy().devices.empty());
                child<QPushButton>(list, "CancelButton")->click();
            },
            "device list");
        child<QPushButton>(form, "DataMapButton")->click();
        QCOMPARE(cfg.deviceList.devices.size(), std::size_t(1));
        QCOMPARE(cfg.entryCount(), std::uint16_t(2));
        QCOMPARE(host.prompts.shown, (std::vector<Shown>{deleteQuestion}));
    }

    void setUpDataMapSetsTheRegisterCountOfAModbusPair()
    {
        FakeHost host;
        TEditSVConfigForm form(DE, host);
        form.show();
        form.NewProject();
        // A Modbus slave on port 1 paired with a Modbus TCP server gives purpose 6, where Set Up
        // Data Map asks for a register count instead of opening the device list.
        QVERIFY(choose(form, 1, "Modbus Slave"));
        QVERIFY(choose(form, 2, "Modbus TCP Server"));
        QCOMPARE(form.dataMapPurpose(), 6);
        const sv::StandardConfig& cfg = form.project().config;
        // moduleSide picks which entry of modbusRegisters the count dialog edits; here it is 1.
        const int server = form.dataMapState().moduleSide;
        QCOMPARE(server, 1);

        onModal<TAutoMapMBSizeForm>(
            [](TAutoMapMBSizeForm& f) {
                // The dialog opens on the stored count, 100; Cancel keeps it.
                QCOMPARE(child<TCardinalEdit>(f, "MBSizeEdit")->Value(), 100);
                child<QPushButton>(f, "CancelButton")->click();
            },
            "register count");
        child<QPushButton>(form, "DataMapButton")->click();
        QCOMPARE(cfg.modbusRegisters[1], std::uint16_t(100));

        onModal<TAutoMapMBSizeForm>(
            [](TAutoMapMBSizeForm& f) {
                // 250 is within 0 to 400, so Ok stores it in the chosen entry.
                type(child<TCardinalEdit>(f, "MBSizeEdit"), 250);
                child<QPushButton>(f, "OkButton")->click();
            },
            "register count");
        child<QPushButton>(form, "DataMapButton")->click();
        QCOMPARE(cfg.modbusRegisters[1], std::uint16_t(250));
        // The server's generated device follows the count: two modules for 250 registers.
        QCOMPARE(cfg.deviceList.devices.size(), std::size_t(1));
        QCOMPARE(cfg.deviceList.devices[0].modules.size(), std::size_t(2));
        QVERIFY(cfg.entryCount() > 0);
        QVERIFY(host.prompts.shown.empty());
    }
};

// QTEST_MAIN supplies main(), creating the application and running the slots; the moc include is
// needed because a Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(AutoMapFormsTest)
#include "automap_forms_test.moc"
