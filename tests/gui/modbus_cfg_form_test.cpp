// The Modbus port dialog driven offscreen: what a new or stored port shows by
// mode and role, Ok with its checks, the close question, the routing button
// in network mode, and the Configure path of the standard editor.

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QtTest>

#include <functional>

#include "controls/numeric_edit.h"
#include "fake_prompter.h"
#include "model/project_file.h"
#include "standard/configure_port.h"
#include "standard/mb_slave_routing_form.h"
#include "standard/modbus_cfg_form.h"

using sv::test::FakePrompter;
using sv::test::Shown;

namespace {

// The project kind is the second argument of each form. Only Network brings the Control Module box
// and the routing button, as networkSlaveRoutesAndControlModule checks.
constexpr std::uint16_t Standard = sv::ProjectKind::StandardDE;
constexpr std::uint16_t Network = sv::ProjectKind::RfNetwork;

// Writes a PNG of the widget to SV_TEST_TMP, or to the system temp directory when that is unset. A
// failed save marks the running test as failed.
void saveShot(QWidget& w, const QString& name)
{
    const QString dir = qEnvironmentVariable("SV_TEST_TMP", QDir::tempPath());
    QVERIFY(w.grab().save(dir + "/" + name + ".png"));
}

// findChild searches the whole widget tree by object name. qFatal ends the run at the first
// missing name, so callers never receive a null pointer.
template <typename T>
T* child(const QWidget& w, const char* name)
{
    T* c = w.findChild<T*>(name);
    if (c == nullptr)
        qFatal("no child %s", name);
    return c;
}

// The text of the checked item of a radio group.
QString checked(const QWidget& w, const char* group)
{
    // Returns the first checked button's text, or an empty string when no button in the group is
    // checked.
    for (QRadioButton* r : child<QGroupBox>(w, group)->findChildren<QRadioButton*>())
        if (r->isChecked())
            return r->text();
    return {};
}

// Matches the full button text exactly, with units such as " bps". Aborts the run when nothing
// matches.
QRadioButton* item(const QWidget& w, const char* group, const QString& text)
{
    for (QRadioButton* r : child<QGroupBox>(w, group)->findChildren<QRadioButton*>())
        if (r->text() == text)
            return r;
    qFatal("no item %s", qPrintable(text));
}

// Clears the edit and then types each character, so the new text passes through the edit's key
// filtering, which setText would skip.
void retype(QLineEdit* e, const QString& text)
{
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, text);
}

// A port block as the editor has it after choosing the protocol.
sv::ModbusPortData portOf(sv::ProtocolIndex index)
{
    // ResetPort fills port 0 as the editor does for the chosen protocol. ReadModbusPort reads that
    // block back into the record the form takes.
    sv::StandardConfig cfg;
    cfg.ResetPort(0, index);
    return sv::ReadModbusPort(cfg.ports[0]);
}

} // namespace

class ModbusCfgFormTest : public QObject {
    Q_OBJECT

    QTimer watchdog_;

private slots:
    // Starts a timer once for the whole run. Every two seconds it closes up to three stacked modal
    // widgets, so a step that leaves a dialog open ends in a failure instead of a hang.
    void initTestCase()
    {
        // A failed step leaves a modal dialog open: close it so the test fails instead of hanging.
        connect(&watchdog_, &QTimer::timeout, [] {
            for (int i = 0; i < 3 && QApplication::activeModalWidget() != nullptr; ++i)
                QApplication::activeModalWidget()->close();
        });
        watchdog_.start(2000);
    }

    void newMasterOpensWithTheDefaults()
    {
        // Both a block the editor reset to Modbus Master and a record that is not Modbus yet.
        for (const sv::ModbusPortData& given : {portOf(sv::ProtocolIndex::ModbusMaster), sv::ModbusPortData{}}) {
            FakePrompter prompts;
            // The boolean after the project kind selects the slave layout. okRefusals passes its
            // slave column in the same place.
            TModbusCfgForm form(given, Standard, false, prompts);
            form.show();
            QCOMPARE(form.windowTitle(), QString("Modbus Master Configuration"));
            QCOMPARE(child<QLabel>(form, "HeadingLabel")->text(), QString("Configure Modbus Master Port"));
            QCOMPARE(checked(form, "ModbusTypeGroup"), QString("RTU"));
            QCOMPARE(checked(form, "BaudRateGroup"), QString("9600 bps"));
            QCOMPARE(checked(form, "DataBitsGroup"), QString("8 Bits"));
            QCOMPARE(checked(form, "ParityGroup"), QString("Even"));
            QCOMPARE(child<TCardinalEdit>(form, "TurnAroundEdit")->text(), QString("10"));
            QCOMPARE(child<TCardinalEdit>(form, "TimeOutEdit")->text(), QString("1000"));
            // Master layout: the response time-out is shown, while the data-mapping group and the
            // routing button stay hidden.
            QVERIFY(child<TCardinalEdit>(form, "TimeOutEdit")->isVisible());
            QVERIFY(!child<QGroupBox>(form, "GroupBox1")->isVisible());
            QVERIFY(!child<QPushButton>(form, "SlaveRouteButton")->isVisible());
            QCOMPARE(child<TRealEdit>(form, "ControlInputRegEdit")->text(), QString("1000"));
        }
        FakePrompter prompts;
        TModbusCfgForm form(portOf(sv::ProtocolIndex::ModbusMaster), Standard, false, prompts);
        form.show();
        saveShot(form, "modbus_master");
    }

    void controlsHaveTheirTextsRangesAndHints()
    {
        FakePrompter prompts;
        TModbusCfgForm form(portOf(sv::ProtocolIndex::ModbusSlave), Standard, true, prompts);
        // Counts every radio button under the group. The rate list must stay at 14 items.
        QCOMPARE(child<QGroupBox>(form, "BaudRateGroup")->findChildren<QRadioButton*>().size(), 14);
        QCOMPARE(child<QGroupBox>(form, "BaudRateGroup")->toolTip(), QString("Baud Rate of Serial Port"));
        QCOMPARE(child<QGroupBox>(form, "ParityGroup")->toolTip(), QString("Serial Port Parity"));
        QCOMPARE(child<QGroupBox>(form, "DataBitsGroup")->toolTip(), QString("Serial Port Data Bits"));
        auto* timeOut = child<TCardinalEdit>(form, "TimeOutEdit");
        QCOMPARE(timeOut->toolTip(), QString("Maximum amout of time (ms) to wait for a response"));
        QCOMPARE(timeOut->MinValue(), 10);
        QCOMPARE(timeOut->MaxValue(), 60000);
        // A length cap of 5 fits the largest allowed time-out, 60000.
        QCOMPARE(timeOut->maxLength(), 5);
        auto* turn = child<TCardinalEdit>(form, "TurnAroundEdit");
        QCOMPARE(turn->toolTip(), QString("Minimum time to delay between messages (ms)"));
        QCOMPARE(turn->MinValue(), 0);
        auto* input = child<TRealEdit>(form, "ControlInputRegEdit");
        QCOMPARE(input->toolTip(), QString("Enter Starting Register for Input Data"));
        // A length cap of 4 fits the highest allowed register, 9999, which okRefusals checks.
        QCOMPARE(input->maxLength(), 4);
        QCOMPARE(input->FormatString(), QString("%g"));
        QCOMPARE(child<TCardinalEdit>(form, "ControlSlaveIdEdit")->MaxValue(), 250);
        QCOMPARE(child<QLabel>(form, "ControlInputRegLabel")->text(), QString("Input Register: "));
        QCOMPARE(child<QPushButton>(form, "OkButton")->text(), QString("&Ok"));
        QCOMPARE(child<QPushButton>(form, "OkButton")->toolTip(), QString("Save Port Configuration and Exit"));
        QCOMPARE(child<QPushButton>(form, "CancelButton")->toolTip(), QString("Cancel Changes and Exit"));
    }

    void storedBaudShowsTheNextListedRate()
    {
        sv::ModbusPortData d = portOf(sv::ProtocolIndex::ModbusMaster);
        // 10000 is not one of the listed rates, so the form must pick an item for it. It picks
        // 19200, the next listed rate above.
        sv::putLe32(d.record, sv::ModbusOff::BaudRate, 10000);
        FakePrompter prompts;
        TModbusCfgForm form(d, Standard, false, prompts);
        QCOMPARE(checked(form, "BaudRateGroup"), QString("19200 bps"));
        // Ok stores the rate of the item, and that the copies changed.
        child<QPushButton>(form, "OkButton")->click();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(sv::le32(form.data().record, sv::ModbusOff::BaudRate), 19200u);
    }

    void okStoresTheControls()
    {
        FakePrompter prompts;
        TModbusCfgForm form(portOf(sv::ProtocolIndex::ModbusSlave), Standard, true, prompts);
        form.show();
        QCOMPARE(form.windowTitle(), QString("Modbus Slave Configuration"));
        QVERIFY(!child<TCardinalEdit>(form, "TimeOutEdit")->isVisible());
        QVERIFY(child<QGroupBox>(form, "GroupBox1")->isVisible());
        QCOMPARE(child<QGroupBox>(form, "GroupBox1")->title(), QString("Data Mapping Setup"));
        QVERIFY(!child<QCheckBox>(form, "ControlBox")->isVisible());
        saveShot(form, "modbus_slave");

        item(form, "ModbusTypeGroup", "ASCII")->click();
        item(form, "BaudRateGroup", "115200 bps")->click();
        item(form, "DataBitsGroup", "7 Bits")->click();
        item(form, "ParityGroup", "Mark")->click();
        retype(child<TCardinalEdit>(form, "TurnAroundEdit"), "250");
        retype(child<TCardinalEdit>(form, "ControlSlaveIdEdit"), "17");
        retype(child<TRealEdit>(form, "ControlInputRegEdit"), "100");
        retype(child<TRealEdit>(form, "ControlOutputRegEdit"), "9999");
        // Making the window active first ensures the F10 press goes to the form. The checks after
        // it show that F10 accepts the form just as Ok does.
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTest::keyClick(&form, Qt::Key_F10);
        QCOMPARE(form.result(), int(QDialog::Accepted));
        // A valid set of controls passes Ok without any message.
        QVERIFY(prompts.shown.empty());
        const sv::ModbusPortData& d = form.data();
        // A master switched to ASCII also gets 1041 in the last test, so this code does not carry
        // the role. The role shows in the Slave byte below.
        QCOMPARE(sv::modbusCode(d), 1041);
        QCOMPARE(d.record[sv::ModbusOff::Slave], 1);
        QCOMPARE(sv::le32(d.record, sv::ModbusOff::BaudRate), 115200u);
        QCOMPARE(d.record[sv::ModbusOff::DataBits], 7);
        // Mark parity is stored as 3.
        QCOMPARE(d.record[sv::ModbusOff::Parity], 3);
        QCOMPARE(sv::le32(d.record, sv::ModbusOff::Turnaround), 250u);
        // After Ok, flags is 1. The setup holds the slave id at byte 0 and then two 16-bit
        // little-endian registers at offsets 1 and 3.
        QCOMPARE(d.flags, 1);
        QCOMPARE(d.setup[0], 17);
        QCOMPARE(sv::le16(d.setup, 1), 100);
        QCOMPARE(sv::le16(d.setup, 3), 9999);
    }

    void okRefusals_data()
    {
        // slave picks the role, edit names the line edit to change, and message is the exact text
        // Ok must show.
        QTest::addColumn<bool>("slave");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("input register 0") << true << "ControlInputRegEdit" << "0"
                                          << "Starting Input Register must be between 1 and 9999!";
        QTest::newRow("slave id 251") << true << "ControlSlaveIdEdit" << "251" << "Slave Id must be between 1 and 250!";
        // An empty register text is refused in the same way as an out-of-range one.
        QTest::newRow("output register empty") << true << "ControlOutputRegEdit" << ""
                                                << "Starting Output Register must be between 1 and 9999!";
        QTest::newRow("time-out 9") << false << "TimeOutEdit" << "9"
                                    << "Response Time Out must be between 10 and 60000 ms!";
        QTest::newRow("turnaround 60001") << false << "TurnAroundEdit" << "60001"
                                          << "Turn Around Time must be between 0 and 60000 ms!";
    }

    void okRefusals()
    {
        QFETCH(bool, slave);
        QFETCH(QString, edit);
        QFETCH(QString, text);
        QFETCH(QString, message);
        FakePrompter prompts;
        const auto index = slave ? sv::ProtocolIndex::ModbusSlave : sv::ProtocolIndex::ModbusMaster;
        TModbusCfgForm form(portOf(index), Standard, slave, prompts);
        form.show();
        auto* e = form.findChild<QLineEdit*>(edit);
        QVERIFY(e != nullptr);
        // Raises the length cap so each row's full text is typed in and the refusal comes from Ok,
        // not from the edit cutting the text short.
        e->setMaxLength(10);
        retype(e, text);
        child<QPushButton>(form, "OkButton")->click();
        // Exactly one message, titled Information with no icon. The form stays open so the value
        // can be corrected.
        QCOMPARE(prompts.shown, (std::vector<Shown>{{message.toStdString(), "Information", sv::Icon::None}}));
        QVERIFY(form.isVisible());
        child<QPushButton>(form, "CancelButton")->click();
        QCOMPARE(form.result(), int(QDialog::Rejected));
        // The count is still 1 after Cancel, so Cancel raised no question even though an edit was
        // changed.
        QCOMPARE(prompts.shown.size(), std::size_t(1)); // Cancel asks nothing
    }

    void closeQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("open");
        QTest::addColumn<int>("result");
        QTest::addColumn<unsigned>("baud"); // in data() afterwards
        // Cancel keeps the form open with the old 9600. No closes it rejected and keeps 9600. Yes
        // closes it accepted and stores the 4800 chosen below.
        QTest::newRow("cancel stays") << int(sv::Answer::Cancel) << true << int(QDialog::Rejected) << 9600u;
        QTest::newRow("no discards") << int(sv::Answer::No) << false << int(QDialog::Rejected) << 9600u;
        QTest::newRow("yes stores") << int(sv::Answer::Yes) << false << int(QDialog::Accepted) << 4800u;
    }

    void closeQuestion()
    {
        QFETCH(int, answer);
        QFETCH(bool, open);
        QFETCH(int, result);
        QFETCH(unsigned, baud);
        FakePrompter prompts;
        TModbusCfgForm form(portOf(sv::ProtocolIndex::ModbusMaster), Standard, false, prompts);
        form.show();
        item(form, "BaudRateGroup", "4800 bps")->click();
        // The prompter hands back this answer to the question close() raises. close() asks because
        // the baud item was changed.
        prompts.answers = {sv::Answer(answer)};
        form.close();
        QCOMPARE(prompts.shown,
                 (std::vector<Shown>{{"Data has not been saved.\nSave it?", "Save data?", sv::Icon::Question}}));
        QCOMPARE(form.isVisible(), open);
        if (!open)
            QCOMPARE(form.result(), result);
        // data() is checked for every row, so a Cancel or No answer must not leak the 4800 into
        // the result.
        QCOMPARE(sv::le32(form.data().record, sv::ModbusOff::BaudRate), baud);
    }

    void unchangedPortClosesWithoutAQuestion()
    {
        // A slave port as it is after a first Ok: the setup in use.
        sv::ModbusPortData slave = portOf(sv::ProtocolIndex::ModbusSlave);
        // flags 1 matches what Ok writes for a slave, as okStoresTheControls shows, so closing
        // finds nothing changed and raises no question.
        slave.flags = 1;
        FakePrompter prompts;
        TModbusCfgForm form(slave, Standard, true, prompts);
        form.show();
        form.close();
        QVERIFY(!form.isVisible());
        QVERIFY(prompts.shown.empty());
    }

    void networkSlaveRoutesAndControlModule()
    {
        FakePrompter prompts;
        // An empty record in network mode. The title still follows the slave flag.
        TModbusCfgForm form(sv::ModbusPortData{}, Network, true, prompts);
        form.show();
        QCOMPARE(form.windowTitle(), QString("Modbus Slave Configuration"));
        QCOMPARE(child<QGroupBox>(form, "GroupBox1")->title(), QString("Control Module Setup"));
        auto* box = child<QCheckBox>(form, "ControlBox");
        auto* slaveId = child<TCardinalEdit>(form, "ControlSlaveIdEdit");
        // The box starts unticked, and while it is unticked both the slave id edit and its label
        // are disabled.
        QVERIFY(box->isVisible() && !box->isChecked());
        QVERIFY(!slaveId->isEnabled());
        QVERIFY(!child<QLabel>(form, "ControlSlaveIdLabel")->isEnabled());
        QVERIFY(child<QPushButton>(form, "SlaveRouteButton")->isVisible());
        QVERIFY(!child<TCardinalEdit>(form, "TimeOutEdit")->isVisible());
        saveShot(form, "modbus_network_slave");

        box->click();
        QVERIFY(slaveId->isEnabled());
        QVERIFY(child<QLabel>(form, "ControlSlaveIdLabel")->isEnabled());
        box->click();
        QVERIFY(!slaveId->isEnabled());

        // The default route is listed; Delete All and Ok leave no route, which Ok refuses.
        QStringList listed;
        // SlaveRouteButton opens the routing dialog modally, so click() blocks. A zero timer runs
        // this lambda inside that dialog's loop, and listed is filled before click() returns.
        QTimer::singleShot(0, [&] {
            auto* list = qobject_cast<TMBSlaveRoutingTableForm*>(QApplication::activeModalWidget());
            QVERIFY(list != nullptr);
            auto* tree = child<QTreeWidget>(*list, "RoutingList");
            // Reads the three columns of the first row, which must be the default route.
            for (int c = 0; c < 3; ++c)
                listed << tree->topLevelItem(0)->text(c);
            list->ClearAllSButtonClick();
            child<QPushButton>(*list, "OkButton")->click();
        });
        // One Yes is queued for a question raised while the routing dialog runs.
        prompts.answers = {sv::Answer::Yes};
        child<QPushButton>(form, "SlaveRouteButton")->click();
        QCOMPARE(listed, (QStringList{"1 - 250", "1 - 250", "1 - 250"}));
        child<QPushButton>(form, "OkButton")->click();
        // With no route left, Ok shows this message and the form stays open.
        QCOMPARE(prompts.last(), std::string("Please set up at least one Slave Routing Table entry."));
        QVERIFY(form.isVisible());

        // One route again, and the control module ticked.
        QTimer::singleShot(0, [] {
            auto* list = qobject_cast<TMBSlaveRoutingTableForm*>(QApplication::activeModalWidget());
            QVERIFY(list != nullptr);
            list->setEntryEditor([](TRoutDataForm& entry) {
                child<QPushButton>(entry, "OkButton")->click();
                return entry.result() == QDialog::Accepted;
            });
            list->AddSButtonClick();
            child<QPushButton>(*list, "OkButton")->click();
        });
        child<QPushButton>(form, "SlaveRouteButton")->click();
        // The box was unticked by the second click above, so this click ticks it again and enables
        // the id edit.
        box->click();
        retype(slaveId, "9");
        child<QPushButton>(form, "OkButton")->click();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        const sv::ModbusPortData& d = form.data();
        QCOMPARE(d.flags, 1);
        QCOMPARE(d.setup[0], 9);
        const sv::SerialRoutingTable routes = sv::ModbusRoutes(d);
        QCOMPARE(routes.count, 1);
        // The single stored route holds the values that the added default entry must produce.
        QVERIFY(routes.entries[0] == (sv::SerialRoute{1, 1, 1, 1, 0}));
    }

    void configureButtonWritesTheBlockAndItsCode()
    {
        sv::StandardConfig cfg;
        // Port 1 becomes a Modbus master and port 0 a DeviceNet slave. Port 2 is never reset.
        cfg.ResetPort(1, sv::ProtocolIndex::ModbusMaster);
        cfg.ResetPort(0, sv::ProtocolIndex::DeviceNetSlave);
        FakePrompter prompts;
        // No timer is queued for these two calls, so they must return NotModbus without opening a
        // dialog, or the watchdog would have to close it.
        QCOMPARE(configureModbusPort(cfg, 0, Standard, prompts, nullptr), ModbusConfigure::NotModbus);
        QCOMPARE(configureModbusPort(cfg, 2, Standard, prompts, nullptr), ModbusConfigure::NotModbus);

        // A copy taken before Cancel, so the check can confirm the block is unchanged byte for
        // byte.
        const auto before = cfg.ports[1];
        QTimer::singleShot(0, [] {
            auto* form = qobject_cast<TModbusCfgForm*>(QApplication::activeModalWidget());
            QVERIFY(form != nullptr);
            item(*form, "ModbusTypeGroup", "ASCII")->click();
            child<QPushButton>(*form, "CancelButton")->click();
        });
        QCOMPARE(configureModbusPort(cfg, 1, Standard, prompts, nullptr), ModbusConfigure::Cancelled);
        QVERIFY(cfg.ports[1] == before);

        QTimer::singleShot(0, [] {
            auto* form = qobject_cast<TModbusCfgForm*>(QApplication::activeModalWidget());
            QVERIFY(form != nullptr);
            item(*form, "ModbusTypeGroup", "ASCII")->click();
            child<QPushButton>(*form, "OkButton")->click();
        });
        QCOMPARE(configureModbusPort(cfg, 1, Standard, prompts, nullptr), ModbusConfigure::Accepted);
        // Ok writes the ASCII code into both the Protocol and the Record fields of the block,
        // while the protocol index stays ModbusMaster.
        QCOMPARE(sv::le16(cfg.ports[1], sv::PortBlockOff::Protocol), 1041);
        QCOMPARE(sv::le16(cfg.ports[1], sv::PortBlockOff::Record), 1041);
        QCOMPARE(cfg.protocolIndex(1), sv::ProtocolIndex::ModbusMaster);
        QVERIFY(prompts.shown.empty());
    }
};

// QTEST_MAIN builds the application object and runs every private slot in order.
QTEST_MAIN(ModbusCfgFormTest)
#include "modbus_cfg_form_test.moc"
