// The RF network's "Select Data Nodes": a data node chosen in "Select Data
// Node" for every new device, the device dialog of its protocol or the
// Profibus proxy's own device, and the RF window's Set Up Data Map on it.

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include <functional>

#include "automap/am_device_config_form.h"
#include "automap/am_module_config_form.h"
#include "automap/automap_config_form.h"
#include "fake_host.h"
#include "fake_prompter.h"
#include "modal_helpers.h"
#include "model/protocols.h"
#include "rf/am_device_select_form.h"
#include "rf/edit_nw_config_form.h"
#include "rf_builder.h"
#include "rf_units.h"

using sv::test::FakeHost;
using sv::test::FakePrompter;
using sv::test::ModalWatchdog;
using sv::test::RfBuilder;
using sv::test::Shown;
using sv::test::child;
using sv::test::saveShot;
using sv::test::whenModalIs;

namespace {

namespace Code = sv::ProductCode;

// Drives the RF data-map dialogs offscreen: TAutoMapConfigForm bound to a built RF network, the
// TAMDeviceSelectForm it opens from Add Device, the TAMDeviceConfigForm and
// TAMModbusModuleConfigForm reached from there, and the Set Up Data Map of TEditNWConfigForm.
// Dialogs opened by a click are handled by steps armed through onModal before that click, and a
// nested dialog's step is armed inside the outer step before the button that opens it. The
// fallback of each step appends its label to missedSteps, which init clears and cleanup requires
// to be empty, so a step that never ran fails the test by name. FakePrompter records each message
// shown and answers questions from its queued answers.
QStringList missedSteps;

// Arms `step` for the next modal of type T; the fallback passed to whenModalIs only records
// `what`, so the failure is reported by cleanup with that label rather than inside the step.
template <typename T>
void onModal(std::function<void(T&)> step, const char* what)
{
    whenModalIs<T>(std::move(step), [what] { missedSteps << what; });
}

// Reads column `c` of every top-level row of the tree named `list`, in display order, so
// comparisons also check the sort order of the rows.
QStringList column(const QWidget& w, const char* list, int c)
{
    QStringList out;
    auto* tree = child<QTreeWidget>(w, list);
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        out << tree->topLevelItem(i)->text(c);
    return out;
}

// Lists the combo box texts in index order; the indices are the same ones addDevice passes to
// setCurrentIndex.
QStringList entries(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// A control node on radio 2 and data nodes of every kind beside units that are none.
RfBuilder network()
{
    RfBuilder b;
    b.unit(1, Code::ModbusRtu, "Base", 1);
    b.control(b.unit(2, Code::ModbusRtu, "Control", 1));
    b.unit(3, Code::ModbusRtu, "Slave", 1);
    b.unit(5, Code::ModbusRtu, "Pump Station", 0);
    b.unit(6, Code::ModbusTcp, "TCP Client", 1);
    b.unit(8, Code::ModbusTcp, "TCP Server", 0);
    // The proxy's station bytes are what the proxy test expects back: the address byte 12 as the
    // device's slave id, the 16-bit tag as the module marker, and the count 2 with its two config
    // bytes as the module's two items.
    const std::size_t proxy = b.unit(9, Code::ProfibusProxy, "Proxy");
    sv::StationBlock& s = b.net.units[proxy].station;
    s[sv::StationOff::ProxyAddress] = 12;
    sv::putLe16(s, sv::StationOff::ProxyModuleTag, 0x4711);
    s[sv::StationOff::ProxyConfigCount] = 2;
    s[sv::StationOff::ProxyConfig] = 0x13;
    s[sv::StationOff::ProxyConfig + 1] = 0x23;
    return b;
}
// The expected entries are "(5) Pump Station", "(6) TCP Client" and "(9) Proxy", so index 0 is
// unit 5 and index 2 is the proxy unit 9.
constexpr int PumpStation = 0, Proxy = 2; // entries of "Select Data Node"

// Add Device: `entry` chosen in "Select Data Node", then `inDevice` on the device
// dialog when the data node has one.
void addDevice(TAutoMapConfigForm& form, int entry, std::function<void(TAMDeviceConfigForm&)> inDevice = {})
{
    // The select step is armed before AddDeviceButton is clicked because that click opens the
    // select dialog, and nothing after it runs until the dialog closes.
    onModal<TAMDeviceSelectForm>(
        [=](TAMDeviceSelectForm& s) {
            child<QComboBox>(s, "DataNodeBox")->setCurrentIndex(entry);
            // The device dialog opens from the select dialog's Ok, so its step has to be armed
            // here, before the Ok click; with no `inDevice`, as for the proxy, no device step is
            // armed at all.
            if (inDevice)
                onModal<TAMDeviceConfigForm>(inDevice, "device dialog");
            child<QPushButton>(s, "OkButton")->click();
        },
        "select data node");
    child<QPushButton>(form, "AddDeviceButton")->click();
}

// In a device dialog: slave id, `modules` new modules as they start, then Ok.
std::function<void(TAMDeviceConfigForm&)> slave(int id, int modules = 1)
{
    // Each module dialog is armed just before its own AddModule click, so `modules` dialogs are
    // opened and confirmed one after another; slave(1, 2) leaves the device with two modules.
    return [=](TAMDeviceConfigForm& d) {
        for (int i = 0; i < modules; ++i) {
            onModal<TAMModbusModuleConfigForm>(
                [](TAMModbusModuleConfigForm& m) { child<QPushButton>(m, "OkButton")->click(); }, "module dialog");
            child<QPushButton>(d, "AddModuleButton")->click();
        }
        // selectAll makes the typed id replace whatever the field held instead of adding digits to
        // it.
        auto* edit = child<QLineEdit>(d, "SlaveIdEdit");
        edit->selectAll();
        QTest::keyClicks(edit, QString::number(id));
        child<QPushButton>(d, "OkButton")->click();
    };
}

} // namespace

class RfAutoMapTest : public QObject {
    Q_OBJECT

    ModalWatchdog watchdog_{3000};

private slots:
    // The watchdog is started once for the whole test case, so it covers the modal loops of every
    // test function.
    void initTestCase() { watchdog_.start(); }
    void init() { missedSteps.clear(); }
    // The labels of every step that was not run are joined into the failure message.
    void cleanup() { QVERIFY2(missedSteps.isEmpty(), qPrintable(missedSteps.join(", "))); }

    void devicesOfADataNodeSortBySlaveId()
    {
        FakePrompter prompts;
        const RfBuilder b = network();
        // The network's control node is unit 2, which the heading names as "Radio 2, Control".
        TAutoMapConfigForm form(sv::RfAutoMapSetup(b.net, 1), {}, prompts);
        bindRfDataNodes(form, b.net, prompts);
        form.show();
        QCOMPARE(child<QLabel>(form, "HeadingLabel")->text(), QString("Control Node: Radio 2, Control"));
        auto* list = child<QTreeWidget>(form, "DataNodeList");
        QVERIFY(!list->isColumnHidden(0));
        QCOMPARE(list->headerItem()->text(1), QString("Slave Id"));

        // Cancel in "Select Data Node" opens no device dialog; the later count of 0 rows also
        // covers this path.
        onModal<TAMDeviceSelectForm>(
            [](TAMDeviceSelectForm& s) {
                QCOMPARE(s.windowTitle(), QString("Select Data Node"));
                QCOMPARE(entries(child<QComboBox>(s, "DataNodeBox")),
                         (QStringList{"(5) Pump Station", "(6) TCP Client", "(9) Proxy"}));
                QCOMPARE(child<QLabel>(s, "DataNodeLabel")->text(), QString("Select Data Node:"));
                QVERIFY(child<QLabel>(s, "NoDataNodesLabel")->isHidden());
                saveShot(s, "am_device_select");
                child<QPushButton>(s, "CancelButton")->click();
            },
            "select data node");
        child<QPushButton>(form, "AddDeviceButton")->click();

        // Ok on a device without modules says why and keeps the dialog open; Cancel adds nothing.
        addDevice(form, PumpStation, [](TAMDeviceConfigForm& d) {
            child<QPushButton>(d, "OkButton")->click();
            QVERIFY(d.isVisible());
            child<QPushButton>(d, "CancelButton")->click();
        });
        // The module rule is reported through the prompter as exactly one information message.
        QCOMPARE(prompts.shown,
                 (std::vector<Shown>{{"A device needs at least one module.", "Information", sv::Icon::None}}));
        QCOMPARE(list->topLevelItemCount(), 0);

        // Slave id 3 is added before slave id 1, yet the list shows 1 then 3, so rows sort by
        // slave id rather than by insertion.
        addDevice(form, PumpStation, slave(3));
        addDevice(form, PumpStation, slave(1, 2));
        QCOMPARE(column(form, "DataNodeList", 0), (QStringList{"5", "5"}));
        QCOMPARE(column(form, "DataNodeList", 1), (QStringList{"1", "3"}));
        QCOMPARE(column(form, "DataNodeList", 2), (QStringList{"Pump Station", "Pump Station"}));
        // Row 0 holds the device added last, slave id 1, which is selected.
        QCOMPARE(form.selectedRow(), 0);
        saveShot(form, "am_rf_automap_config");

        // deviceList is read after Ok; its order follows the list, so devices[0] is slave id 1
        // with its two modules and devices[1] is slave id 3.
        child<QPushButton>(form, "OkButton")->click();
        const sv::DeviceList& out = form.deviceList();
        QCOMPARE(out.devices.size(), std::size_t(2));
        QCOMPARE(out.devices[0].port(), std::uint8_t(5));
        QCOMPARE(out.devices[0].protocol(), Code::ModbusRtu);
        QCOMPARE(out.devices[0].modules.size(), std::size_t(2));
        QCOMPARE(out.devices[1].slaveId(), std::uint8_t(3));
        // The single prompt is still the earlier module message; the two adds and Ok showed none.
        QCOMPARE(prompts.shown.size(), std::size_t(1));
    }

    void proxyDeviceIsBuiltFromItsIdentifierBytes()
    {
        FakePrompter prompts;
        const RfBuilder b = network();
        TAutoMapConfigForm form(sv::RfAutoMapSetup(b.net, 1), {}, prompts);
        bindRfDataNodes(form, b.net, prompts);
        form.show();
        // No device step is armed, and cleanup would report any missed one, so the proxy device is
        // built from the station bytes alone.
        addDevice(form, Proxy); // no device dialog
        QCOMPARE(form.workingCopy().devices.size(), std::size_t(1));
        const sv::MapDevice& d = form.workingCopy().devices[0];
        QCOMPARE(d.name(), std::string("Proxy"));
        QCOMPARE(d.port(), std::uint8_t(9));
        QCOMPARE(d.protocol(), Code::ProfibusProxy);
        QCOMPARE(d.slaveId(), std::uint8_t(12));
        QCOMPARE(d.modules.size(), std::size_t(1));
        const sv::MapModule& m = d.modules[0];
        QCOMPARE(m.name(), std::string("Profi Module"));
        QCOMPARE(m.marker(), std::uint16_t(0x4711));
        QCOMPARE(m.itemCount(), std::uint8_t(2));
        QCOMPARE(m.item(0).type(), std::uint8_t(4));
        QCOMPARE(m.item(0).count(), std::uint16_t(2));
        QCOMPARE(m.item(1).type(), std::uint8_t(5));
        QCOMPARE(m.item(1).count(), std::uint16_t(2));
        // Its modules come from the proxy unit, not from a dialog.
        QVERIFY(!child<QPushButton>(form, "EditDeviceButton")->isEnabled());
        QVERIFY(prompts.shown.empty());
    }

    void withoutDataNodesOkEndsLikeCancel()
    {
        FakePrompter prompts;
        RfBuilder b;
        b.unit(1, Code::ModbusRtu, "Base", 1);
        b.control(b.unit(2, Code::ModbusRtu, "Control", 1));
        // The select dialog is built directly on a network whose only units are the base and the
        // control node.
        TAMDeviceSelectForm select(b.net, prompts);
        select.show();
        QVERIFY(child<QComboBox>(select, "DataNodeBox")->isHidden());
        QVERIFY(child<QLabel>(select, "DataNodeLabel")->isHidden());
        QCOMPARE(child<QLabel>(select, "NoDataNodesLabel")->text(), QString("There are no data nodes defined."));
        QCOMPARE(child<QLabel>(select, "AddDataNodeLabel")->text(),
                 QString("Please add a Data Node if you wish to use Data Mapping"));
        QVERIFY(child<QLabel>(select, "AddDataNodeLabel")->isVisible());
        saveShot(select, "am_device_select_none");
        child<QPushButton>(select, "OkButton")->click();
        // Ok with no data nodes ends as Rejected and leaves nothing chosen, just like Cancel.
        QCOMPARE(select.result(), int(QDialog::Rejected));
        QVERIFY(!select.chosen());

        // In the list, Add then opens no device dialog and adds nothing.
        TAutoMapConfigForm form(sv::RfAutoMapSetup(b.net, 1), {}, prompts);
        bindRfDataNodes(form, b.net, prompts);
        form.show();
        // Only the select step is armed: if a device dialog followed, no step would handle it, and
        // the working copy is expected to stay empty.
        onModal<TAMDeviceSelectForm>(
            [](TAMDeviceSelectForm& s) { child<QPushButton>(s, "OkButton")->click(); }, "select data node");
        child<QPushButton>(form, "AddDeviceButton")->click();
        QVERIFY(form.workingCopy().devices.empty());
        QVERIFY(prompts.shown.empty());
    }

    // The RF window's Set Up Data Map: Cancel keeps the control node's list even
    // after a delete in the dialog; Ok takes the dialog's list.
    void setUpDataMapKeepsTheListOnCancel()
    {
        FakeHost host;
        TEditNWConfigForm window(host);
        // Turning off delete-on-close keeps the window object alive when it closes, so the stack
        // object is not deleted.
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        std::deque<sv::RfUnitInput> units{sv::test::unitInput({.address = 2, .controlNode = true}),
                                          sv::test::unitInput({.address = 5})};
        // Each unit dialog the window opens takes the next queued input: first the control node at
        // address 2, then the unit at address 5.
        window.unitDialog = [&](const sv::RfUnitInput&) -> std::optional<sv::RfUnitInput> {
            sv::RfUnitInput in = units.front();
            units.pop_front();
            return in;
        };
        window.show();
        // NewEdit starts a network, and the two adds use the two queued inputs in order.
        window.NewEdit();
        window.AddSButtonClick();
        window.AddSButtonClick();
        // The test expects index 1 of the editor's units to be the control node; the reference is
        // kept so the list can be checked after each dialog.
        sv::RfUnit& control = window.editor().network.units[1];
        QVERIFY(control.isControlNode());
        // The control node gets a device list with one device, port 5, slave id 3.
        control.devices.emplace().devices = {sv::test::device(5, Code::ModbusRtu, 3)};

        struct Case {
            QString button;
            std::size_t devices;
        };
        // Cancel runs first so the device is still there to delete in the Ok case; reversing the
        // cases would delete from an already empty list.
        for (const Case& c : {Case{"CancelButton", 1}, Case{"OkButton", 0}}) {
            // The Yes answer is queued for the question that the delete raises in the dialog.
            host.prompts.answers = {sv::Answer::Yes};
            onModal<TAutoMapConfigForm>(
                [c](TAutoMapConfigForm& f) {
                    child<QPushButton>(f, "DeleteDeviceButton")->click();
                    QVERIFY(f.workingCopy().devices.empty());
                    child<QPushButton>(f, qPrintable(c.button))->click();
                },
                "select data nodes");
            // The control node's row is selected before Set Up Data Map, which opens the dialog
            // for that row.
            window.selectRow(1);
            window.DMapSButtonClick();
            // After Cancel the list keeps its one device even though the dialog deleted it; after
            // Ok it takes the dialog's empty list.
            QCOMPARE(control.devices->devices.size(), c.devices);
        }
    }
};

QTEST_MAIN(RfAutoMapTest)
#include "rf_automap_test.moc"
