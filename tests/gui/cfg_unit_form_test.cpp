// "Configure Radio Unit" driven offscreen: what it shows, a protocol chosen
// and confirmed gives that protocol's defaults, a port dialog's OK lands in
// the unit (the Profibus ports with their module list), Cancel anywhere gives
// nothing back, and the close question.

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <functional>
#include <memory>

#include "fake_host.h"
#include "modal_helpers.h"
#include "model/project_header.h"
#include "rf/cfg_unit_form.h"
#include "rf/unit_rules.h"
#include "rf_units.h"
#include "profibus/profibus_proxy_cfg_form.h"
#include "profibus/profibus_slave_cfg_form.h"
#include "standard/devicenet_slave_cfg_form.h"
#include "standard/modbus_cfg_form.h"
#include "standard/modbus_tcp_cfg_form.h"

using sv::test::FakeHost;
using sv::test::ModalWatchdog;
using sv::test::Shown;
using sv::test::child;
using sv::test::saveShot;
using sv::test::whenModalIs;

namespace {

// Project kind that every form in this file is built with; the port dialog steps check that the
// same value reaches the dialog through kind().
constexpr std::uint16_t Network = sv::ProjectKind::RfNetwork;

// Typed wrapper over whenModalIs. The step gets the modal window as T, and the second callable
// only raises a QWARN with the given text, for when the expected modal window is not up.
template <typename T>
void whenModal(std::function<void(T&)> step)
{
    whenModalIs<T>(std::move(step), [] { QWARN("the expected modal window is not up"); });
}

// Picks a protocol by its visible text, as a user would. If the text is missing, QVERIFY fails the
// test and returns from this helper only, so the caller goes on with the old selection.
void choose(TCfgUnitForm& form, const QString& name)
{
    auto* box = child<QComboBox>(form, "ProtocolBox");
    const int row = box->findText(name);
    QVERIFY(row >= 0);
    box->setCurrentIndex(row);
}

// Builds the map of radio addresses already taken, one bit per address. For example, {1, 2} sets
// bits 1 and 2, and a new unit then gets 3 as its lowest free address. std::bitset::set throws
// std::out_of_range for a value of 256 or more.
std::bitset<256> addresses(std::initializer_list<int> used)
{
    std::bitset<256> map;
    for (int a : used)
        map.set(std::size_t(a));
    return map;
}

// Reads the 16-bit protocol code stored at PortBlockOff::Protocol in the station bytes. This is
// the value a chosen protocol or a port dialog's OK is expected to change.
std::uint16_t code(const sv::RfUnitInput& u) { return sv::le16(u.station, sv::PortBlockOff::Protocol); }
// Offsets passed here are relative to the start of the port record, so ModbusOff and ProxyOff
// values can be used as they stand.
std::uint8_t portByte(const sv::RfUnitInput& u, std::size_t off) { return u.station[sv::PortBlockOff::Record + off]; }
std::uint16_t controlNode(const sv::RfUnitInput& u) { return sv::le16(u.station, sv::StationOff::ControlNodeFlag); }

// Builds the same unit on each call: address 7, Modbus RTU, modbusSlave set. The tests can
// therefore compare form.unit() against a fresh call to check that nothing was given back.
sv::RfUnitInput modbusSlaveRemote()
{
    return sv::test::unitInput({.address = 7, .protocol = sv::ProductCode::ModbusRtu, .modbusSlave = true});
}

} // namespace

// The watchdog is armed in init and stopped in cleanup, so each test function runs under the 5000
// limit on its own.
class CfgUnitFormTest : public QObject {
    Q_OBJECT

    ModalWatchdog watchdog_{5000};

private slots:
    void init() { watchdog_.start(); }
    void cleanup() { watchdog_.stop(); }

    void showsTheUnit()
    {
        FakeHost host;
        // Address bitmap {1, 7} includes the unit's own address 7. The product code Ac5124c
        // decides the radio text checked below.
        TCfgUnitForm form(host, Network, modbusSlaveRemote(), sv::ProductCode::Ac5124c, addresses({1, 7}));
        form.show();
        QCOMPARE(form.windowTitle(), QString("Configure Radio Unit"));
        QCOMPARE(child<QLineEdit>(form, "DescEdit")->text(), QString("Remote"));
        QCOMPARE(child<QLineEdit>(form, "RadioEdit")->text(), QString("AC5124C Remote Station"));
        // The radio choice box stays hidden for an existing remote; only the read-only radio text
        // is shown.
        QVERIFY(child<QComboBox>(form, "RadioBox")->isHidden());
        auto* box = child<QComboBox>(form, "ProtocolBox");
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        QCOMPARE(items, (QStringList{"<Select Protocol>", "DeviceNet Slave", "Modbus Master", "Modbus Slave",
                                     "Modbus TCP Client", "Modbus TCP Server", "Profibus Slave", "Profibus Proxy"}));
        // The selection comes from the given unit's protocol and slave flag, not from the first
        // entry.
        QCOMPARE(box->currentText(), QString("Modbus Slave"));
        QVERIFY(child<QPushButton>(form, "ProtocolButton")->isEnabled());
        QVERIFY(child<QPushButton>(form, "OkButton")->isDefault());
        saveShot(form, "cfg_unit");

        // Going back to the placeholder entry disables Configure, since there is no protocol to
        // configure.
        choose(form, "<Select Protocol>");
        QVERIFY(!child<QPushButton>(form, "ProtocolButton")->isEnabled());

        // A DF1 unit from a file: nothing selected, Configure opens the DF1 dialog.
        TCfgUnitForm df1(host, Network, sv::test::unitInput({.protocol = sv::ProductCode::Df1}), sv::ProductCode::Wit2410,
                         {});
        // With a DF1 unit, no list entry matches, so the box has no current row. Configure still
        // stays enabled.
        QCOMPARE(child<QComboBox>(df1, "ProtocolBox")->currentIndex(), -1);
        QVERIFY(child<QPushButton>(df1, "ProtocolButton")->isEnabled());
        // The same remote shows a generic radio text under Wit2410, where Ac5124c gave "AC5124C
        // Remote Station".
        QCOMPARE(child<QLineEdit>(df1, "RadioEdit")->text(), QString("Radio Remote Station"));
    }

    // A new remote, a protocol chosen and OK without Configure: the defaults of
    // the protocol by the unit's role, and the lowest free radio address.
    void chosenProtocolGivesItsDefaultsOnOk()
    {
        FakeHost host;
        // A default-constructed unit acts as the new remote; its station bytes serve as the
        // "nothing given back" reference.
        const sv::RfUnitInput fresh;
        TCfgUnitForm form(host, Network, fresh, sv::ProductCode::Wit2410, addresses({1, 2}));
        QCOMPARE(form.unit().station, fresh.station); // nothing is given back before OK
        choose(form, "Modbus Master");
        child<QLineEdit>(form, "DescEdit")->setText("Pump house");
        child<QPushButton>(form, "OkButton")->click();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        const sv::RfUnitInput& u = form.unit();
        // Both Modbus Master and Modbus Slave store the ModbusRtu code. The role shows up only in
        // the Slave byte and the route count of the port record.
        QCOMPARE(code(u), sv::ProductCode::ModbusRtu);
        QCOMPARE(int(portByte(u, sv::ModbusOff::Slave)), 0);
        QCOMPARE(int(portByte(u, sv::ModbusOff::RouteCount)), 0);
        // The first two descriptor bytes carry the same protocol code as the station block.
        QCOMPARE(sv::le16(u.descriptor, 0), sv::ProductCode::ModbusRtu);
        // The description text is copied into the station bytes at PortBlockOff::Description on
        // OK; 'P' is the first letter of "Pump house".
        QCOMPARE(u.station[sv::PortBlockOff::Description], std::uint8_t('P'));
        QCOMPARE(int(sv::unitRole(u.header)), int(sv::RadioRoleRemote));
        // With addresses 1 and 2 taken, the new unit gets 3.
        QCOMPARE(int(sv::unitRadioAddress(u.header)), 3);

        // The base gets the Modbus slave defaults whichever Modbus entry was chosen.
        sv::RfUnitInput base = sv::test::unitInput({.address = 1, .protocol = 0});
        // Writes the base role straight into the header bytes, so the form treats this unit as a
        // base station.
        base.header[sv::UnitHeaderOff::Radio + sv::RadioOff::Role] = sv::RadioRoleBase;
        TCfgUnitForm baseForm(host, Network, base, sv::ProductCode::Wit2410, addresses({1}));
        QCOMPARE(child<QLineEdit>(baseForm, "RadioEdit")->text(), QString("Radio Base Station"));
        choose(baseForm, "Modbus Master");
        child<QPushButton>(baseForm, "OkButton")->click();
        // A base gets Slave = 1 and RouteCount = 1 even though "Modbus Master" was picked.
        QCOMPARE(int(portByte(baseForm.unit(), sv::ModbusOff::Slave)), 1);
        QCOMPARE(int(portByte(baseForm.unit(), sv::ModbusOff::RouteCount)), 1);
        // An existing unit keeps its header unchanged; only a new unit is given a role and an
        // address.
        QCOMPARE(baseForm.unit().header, base.header);

        // Profibus Slave makes the unit a control node; Proxy clears it.
        sv::RfUnitInput node = modbusSlaveRemote();
        // The flag starts at 1, so the Proxy case can show that it gets cleared rather than merely
        // left unset.
        sv::putLe16(node.station, sv::StationOff::ControlNodeFlag, 1);
        // Each pass builds a fresh form from the same node, so the two cases do not affect each
        // other.
        for (const auto& [name, flag] : {std::pair{"Profibus Slave", 1}, std::pair{"Profibus Proxy", 0}}) {
            TCfgUnitForm pb(host, Network, node, sv::ProductCode::Wit2410, addresses({1, 7}));
            choose(pb, name);
            child<QPushButton>(pb, "OkButton")->click();
            QCOMPARE(int(controlNode(pb.unit())), flag);
        }
    }

    void portDialogOkLandsInTheUnit()
    {
        FakeHost host;
        TCfgUnitForm form(host, Network, modbusSlaveRemote(), sv::ProductCode::Wit2410, addresses({1, 7}));
        form.show();
        choose(form, "DeviceNet Slave");
        // The step is registered before the Configure click that opens the dialog, so it runs
        // while that dialog is up.
        whenModal<TDeviceNetSlaveCfgForm>([](TDeviceNetSlaveCfgForm& dlg) {
            QCOMPARE(dlg.kind(), Network);
            child<QPushButton>(dlg, "OkButton")->click();
        });
        child<QPushButton>(form, "ProtocolButton")->click();
        child<QPushButton>(form, "OkButton")->click();
        QCOMPARE(code(form.unit()), sv::ProductCode::DeviceNetSlave);
        // Choosing DeviceNet Slave and confirming its dialog makes the unit a control node.
        QCOMPARE(int(controlNode(form.unit())), 1);
        QCOMPARE(sv::le16(form.unit().descriptor, 0), sv::ProductCode::DeviceNetSlave);
    }

    // Cancel in a port dialog, or in the unit dialog after a port dialog's OK,
    // leaves the unit as it was given.
    void cancelGivesNothingBack()
    {
        FakeHost host;
        // A Modbus TCP server unit; choosing "Modbus TCP Client" asks for the client variant of
        // the same dialog.
        const sv::RfUnitInput server =
            sv::test::unitInput({.address = 7, .protocol = sv::ProductCode::ModbusTcp, .modbusSlave = true});
        {
            TCfgUnitForm form(host, Network, server, sv::ProductCode::Wit2410, addresses({1, 7}));
            form.show();
            choose(form, "Modbus TCP Client");
            whenModal<TModbusTCPCfgForm>([](TModbusTCPCfgForm& dlg) {
                QCOMPARE(dlg.windowTitle(), QString("Modbus TCP Client Configuration"));
                child<QPushButton>(dlg, "CancelButton")->click();
            });
            child<QPushButton>(form, "ProtocolButton")->click();
            child<QPushButton>(form, "OkButton")->click();
            // The client flag was set on the dialog's copy only.
            QCOMPARE(form.unit().station, server.station);
        }
        {
            TCfgUnitForm form(host, Network, modbusSlaveRemote(), sv::ProductCode::Wit2410, addresses({1, 7}));
            form.show();
            // The description edit and the port dialog's OK both change the form's working state,
            // which Cancel must then throw away.
            child<QLineEdit>(form, "DescEdit")->setText("Changed");
            choose(form, "Modbus Master");
            whenModal<TModbusCfgForm>([](TModbusCfgForm& dlg) {
                QCOMPARE(dlg.windowTitle(), QString("Modbus Master Configuration"));
                child<QPushButton>(dlg, "OkButton")->click();
            });
            child<QPushButton>(form, "ProtocolButton")->click();
            child<QPushButton>(form, "CancelButton")->click();
            QCOMPARE(form.result(), int(QDialog::Rejected));
            QVERIFY(host.prompts.shown.empty()); // Cancel does not ask
            const sv::RfUnitInput given = modbusSlaveRemote();
            QCOMPARE(form.unit().station, given.station);
            QCOMPARE(form.unit().header, given.header);
        }
    }

    void radioDialogCancelLeavesTheHeader()
    {
        FakeHost host;
        const sv::RfUnitInput given = modbusSlaveRemote();
        TCfgUnitForm form(host, Network, given, sv::ProductCode::Wit2410, addresses({1, 7}));
        form.show();
        bool opened = false;
        // Catches any modal QDialog, since the radio dialog's type is not named here. The address
        // check proves a window other than the unit form itself came up.
        whenModal<QDialog>([&form, &opened](QDialog& dlg) {
            opened = &dlg != &form;
            dlg.done(QDialog::Rejected);
        });
        child<QPushButton>(form, "RadioButton")->click();
        QVERIFY(opened);
        child<QPushButton>(form, "OkButton")->click();
        QCOMPARE(form.unit().header, given.header);
    }

    void closeQuestion()
    {
        const sv::RfUnitInput given = modbusSlaveRemote();
        // The one question expected when closing with unsaved edits: text, title and icon.
        const Shown question{"Data has not been saved.\nSave it?", "Save data?", sv::Icon::Question};
        {
            // Nothing changed: closes without asking.
            FakeHost host;
            TCfgUnitForm form(host, Network, given, sv::ProductCode::Wit2410, addresses({1, 7}));
            form.show();
            QVERIFY(form.close());
            QVERIFY(host.prompts.shown.empty());
            QCOMPARE(form.result(), int(QDialog::Rejected));
        }
        FakeHost host;
        // The fake host hands out its answers in order: Cancel to the first question, No to the
        // second.
        host.prompts.answers = {sv::Answer::Cancel, sv::Answer::No};
        TCfgUnitForm form(host, Network, given, sv::ProductCode::Wit2410, addresses({1, 7}));
        form.show();
        child<QLineEdit>(form, "DescEdit")->setText("Tank farm");
        QVERIFY(!form.close()); // Cancel keeps it open
        QCOMPARE(host.prompts.shown, std::vector<Shown>{question});
        QVERIFY(form.isVisible());
        QVERIFY(form.close()); // No
        QCOMPARE(form.result(), int(QDialog::Rejected));
        // After No, the typed description is not given back.
        QCOMPARE(form.unit().station, given.station);

        FakeHost yesHost;
        // Answering Yes saves as OK does: the dialog is accepted and the typed description lands
        // in the unit.
        yesHost.prompts.answers = {sv::Answer::Yes};
        TCfgUnitForm yes(yesHost, Network, given, sv::ProductCode::Wit2410, addresses({1, 7}));
        yes.show();
        child<QLineEdit>(yes, "DescEdit")->setText("Tank farm");
        QVERIFY(yes.close());
        QCOMPARE(yes.result(), int(QDialog::Accepted));
        // Reads the description field, up to 32 bytes, from the station block.
        QCOMPARE(sv::getText(yes.unit().station, sv::PortBlockOff::Description, 32), std::string("Tank farm"));
    }

    // The slave makes the unit a control node; the proxy's OK clears it and
    // gives the unit the dialog's module list, or none when it has no module.
    void profibusPortDialogsLandInTheUnit()
    {
        FakeHost host;
        TCfgUnitForm slave(host, Network, modbusSlaveRemote(), sv::ProductCode::Wit2410, addresses({1, 7}));
        slave.show();
        choose(slave, "Profibus Slave");
        whenModal<TProfibusSlaveCfgForm>([](TProfibusSlaveCfgForm& dlg) {
            QCOMPARE(dlg.kind(), Network);
            auto* box = child<QComboBox>(dlg, "OutputSizeBox");
            // The chosen output size ends up as the OutputWords descriptor byte, 16 here.
            box->setCurrentIndex(box->findText("16 Words"));
            child<QPushButton>(dlg, "OkButton")->click();
        });
        child<QPushButton>(slave, "ProtocolButton")->click();
        child<QPushButton>(slave, "OkButton")->click();
        QCOMPARE(code(slave.unit()), sv::ProductCode::ProfibusSlave);
        QCOMPARE(int(controlNode(slave.unit())), 1);
        QCOMPARE(sv::le16(slave.unit().descriptor, sv::DescriptorOff::Protocol), sv::ProductCode::ProfibusSlave);
        QCOMPARE(int(slave.unit().descriptor[sv::DescriptorOff::OutputWords]), 16);

        // A proxy unit marked as a control node, with a module list attached, so the test can see
        // both the flag cleared and the list handled.
        sv::RfUnitInput given =
            sv::test::unitInput({.address = 7, .protocol = sv::ProductCode::ProfibusProxy, .controlNode = true});
        given.proxyModules = sv::test::device(7, sv::ProductCode::ProfibusProxy, 2);
        // Builds a unit form from the current `given`, captured by reference, so the change made
        // to it further down reaches later calls. The step replaces the proxy address text,
        // presses the named dialog button, then OK on the unit form. The form is returned in a
        // unique_ptr so its unit can be inspected after the lambda ends.
        const auto configure = [&host, &given](const char* address, const char* button) {
            auto form = std::make_unique<TCfgUnitForm>(host, Network, given, sv::ProductCode::Wit2410,
                                                       addresses({1, 7}));
            form->show();
            whenModal<TProfibusProxyCfgForm>([address, button](TProfibusProxyCfgForm& dlg) {
                QCOMPARE(dlg.kind(), Network);
                auto* edit = child<QLineEdit>(dlg, "AddressEdit");
                edit->selectAll();
                QTest::keyClicks(edit, address);
                child<QPushButton>(dlg, button)->click();
            });
            child<QPushButton>(*form, "ProtocolButton")->click();
            child<QPushButton>(*form, "OkButton")->click();
            return form;
        };

        auto cancelled = configure("9", "CancelButton");
        QCOMPARE(cancelled->unit().proxyModules, given.proxyModules);
        // After Cancel, the proxy address byte still holds what `given` had, not the typed 9.
        QCOMPARE(int(portByte(cancelled->unit(), sv::ProxyOff::Address)), 2);

        auto kept = configure("9", "OkButton");
        const sv::RfUnitInput& u = kept->unit();
        QCOMPARE(code(u), sv::ProductCode::ProfibusProxy);
        // Confirming the proxy dialog clears the control-node flag that `given` had set.
        QCOMPARE(int(controlNode(u)), 0);
        QCOMPARE(int(portByte(u, sv::ProxyOff::Address)), 9);
        QVERIFY(u.proxyModules.has_value());
        // The kept module list takes its slave id from the typed address, while the modules
        // themselves stay as given.
        QCOMPARE(int(u.proxyModules->slaveId()), 9);
        QCOMPARE(u.proxyModules->modules, given.proxyModules->modules);

        // With no modules left, the proxy dialog's OK removes the list altogether.
        given.proxyModules->modules.clear();
        auto dropped = configure("9", "OkButton");
        QVERIFY(!dropped->unit().proxyModules.has_value());
    }
};

// QTEST_MAIN creates the application and runs the private slots in order. The .moc include is
// needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(CfgUnitFormTest)
#include "cfg_unit_form_test.moc"
