// The DF1, DeviceNet Slave and Modbus TCP port dialogs and the IP address
// routing table driven offscreen, alone and through the standard editor's
// Configure buttons: what each mode and role shows, the checks of Ok, the
// close question, and what lands in the port block.

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QtTest>

#include <functional>

#include "controls/numeric_edit.h"
#include "fake_host.h"
#include "fake_prompter.h"
#include "modal_helpers.h"
#include "model/port_dialog_rules.h"
#include "model/project_file.h"
#include "model/standard_image.h"
#include "standard/devicenet_slave_cfg_form.h"
#include "standard/df1_cfg_form.h"
#include "standard/edit_sv_config_form.h"
#include "standard/mb_slave_routing_form.h"
#include "standard/modbus_tcp_cfg_form.h"
#include "standard/tcp_routing_form.h"

using sv::test::FakeHost;
using sv::test::FakePrompter;
using sv::test::ModalWatchdog;
using sv::test::child;
using sv::test::saveShot;
using sv::test::whenModalIs;
using sv::test::Shown;

namespace {

// The two project kinds every dialog takes as its first argument. The tests compare what each kind
// shows: for example, a DF1 master of a Standard project hides GroupBox1, while a Network slave
// shows it with the control module setup.
constexpr std::uint16_t Standard = sv::ProjectKind::StandardDE;
constexpr std::uint16_t Network = sv::ProjectKind::RfNetwork;

// Replaces the edit's whole text through simulated key presses, so the widget's own key handling
// and change signals run as they would for a user. Focus comes first so the keys reach the edit.
// selectAll makes the keys replace the old text rather than add to it: typing "200" into an edit
// holding "1" would otherwise give "1200".
void type(TNumericEdit* e, const QString& text)
{
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, text);
}

// Finds the radio button with exactly this caption inside the named group box. A caption that is
// not there stops the whole run through qFatal, so a renamed item fails loudly instead of leading
// to a click on a null pointer.
QRadioButton* radio(const QWidget& w, const char* group, const QString& text)
{
    for (QRadioButton* r : child<QGroupBox>(w, group)->findChildren<QRadioButton*>())
        if (r->text() == text)
            return r;
    qFatal("no item %s", qPrintable(text));
}

// Returns the caption of the first checked radio in the group, or an empty string when none is
// checked. A comparison against the expected caption therefore also fails when nothing is
// selected.
QString checkedText(const QWidget& w, const char* group)
{
    for (QRadioButton* r : child<QGroupBox>(w, group)->findChildren<QRadioButton*>())
        if (r->isChecked())
            return r->text();
    return {};
}

// Collects all radio captions of the group in findChildren order. Because the tests compare this
// against an expected list, the order in which the form creates its buttons matters, not just
// which buttons exist.
QStringList itemTexts(const QWidget& w, const char* group)
{
    QStringList out;
    const auto buttons = child<QGroupBox>(w, group)->findChildren<QRadioButton*>();
    for (QRadioButton* r : buttons)
        out << r->text();
    return out;
}

QString heading(const QWidget& w) { return child<QLabel>(w, "HeadingLabel")->text(); }

// Finds a field's caption through the label whose buddy is that widget, so the check holds
// whatever the labels are named. Returns an empty string when no label has the widget as its
// buddy.
QString labelFor(const QWidget& w, const QWidget* buddy)
{
    for (QLabel* l : w.findChildren<QLabel*>())
        if (l->buddy() == buddy)
            return l->text();
    return {};
}

// Runs `step` on the modal window once its loop is running.
template <typename T>
void whenModal(std::function<void(T&)> step)
{
    // Every caller sets this up before the click that opens the dialog, because that click does
    // not return until the dialog's modal loop ends. If the expected modal never comes up, the
    // fallback only logs a warning, and the checks after the click then show what went wrong.
    whenModalIs<T>(std::move(step), [] { QWARN("the expected modal window is not up"); });
}

// The entry dialog filled in and confirmed without a modal loop.
struct TcpEntry {
    int first, count;
    QString ip;
    int unit;
};
// Types every field of the entry form. ip must be a dotted quad, since parts[0] to parts[3] are
// used without a check. The form is only filled here; the caller decides whether to press Ok.
void fill(TTCPRoutDataForm& form, const TcpEntry& e)
{
    type(child<TCardinalEdit>(form, "SlaveIdEdit"), QString::number(e.first));
    type(child<TCardinalEdit>(form, "NumSlaveIdsEdit"), QString::number(e.count));
    const QStringList parts = e.ip.split('.');
    const char* names[4] = {"IPAddr0", "IPAddr1", "IPAddr2", "IPAddr3"};
    for (int i = 0; i < 4; ++i)
        type(child<TCardinalEdit>(form, names[i]), parts[i]);
    type(child<TCardinalEdit>(form, "UnitIdEdit"), QString::number(e.unit));
}

// Reads column c of every top-level row in display order, so the comparisons also check how the
// table sorts its rows.
QStringList column(const QTreeWidget* list, int c)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(c);
    return out;
}

// Returns the block that ResetPort writes for the given protocol into port 0 of a fresh config.
// The tests use it both as the defaults a dialog opens with and as the base block they write a
// dialog's data into.
sv::StandardConfig::PortBlock resetBlock(sv::ProtocolIndex index)
{
    sv::StandardConfig cfg;
    cfg.ResetPort(0, index);
    return cfg.ports[0];
}

// Selects a protocol by its visible name in the combo box of port 1 or port 2; any port other than
// 1 uses Protocol2Box. setCurrentIndex does not emit activated, so the signal is emitted by hand
// to run the editor's handler the way a user's pick would. Returns false when the name is not
// listed, so the caller's QVERIFY fails.
bool choose(TEditSVConfigForm& form, int port, const QString& name)
{
    auto* box = child<QComboBox>(form, port == 1 ? "Protocol1Box" : "Protocol2Box");
    const int i = box->findText(name);
    if (i < 0)
        return false;
    box->setCurrentIndex(i);
    emit box->activated(i);
    return true;
}

} // namespace

// Each private slot is one test case. The dialogs built directly here share prompts_, and init
// clears its record of shown prompts and its queued answers before each case, so messages from one
// case never count in the next. The watchdog runs from init to cleanup, within each case.
class PortDialogsTest : public QObject {
    Q_OBJECT

    // A failed check inside a modal loop leaves the window open: close it.
    ModalWatchdog watchdog_{5000};
    // Passed to every dialog the tests build directly. shown records each message as text, caption
    // and icon, in order. A test fills answers before any action that asks a question.
    FakePrompter prompts_;

private slots:
    void init()
    {
        prompts_.shown.clear();
        prompts_.answers.clear();
        // Started for each case, so the 5000 limit of the watchdog applies to one case at a time
        // rather than to the whole run.
        watchdog_.start();
    }
    void cleanup() { watchdog_.stop(); }

    // ------------------------------------------------------------------ DF1

    void df1MasterOfAStandardProject()
    {
        // Read from the reset block, these are the values a freshly chosen DF1 master port
        // carries. The checks below pin them: 9600 bps, Even parity, RS485, CRC, id 1, a 10 ms
        // turnaround and a 1000 ms time out.
        const sv::Df1PortData given = sv::ReadDf1Port(resetBlock(sv::ProtocolIndex::Df1Master));
        // With false the title reads Master; the slave case below passes true and the title reads
        // Slave.
        TAbDf1CfgForm form(Standard, false, given, prompts_);
        form.show();
        QCOMPARE(form.windowTitle(), QString("Allen-Bradley DF1 Master Configuration"));
        QCOMPARE(heading(form), QString("Configure Allen-Bradley DF1 Master Port"));
        QCOMPARE(itemTexts(form, "BaudRateGroup"),
                 (QStringList{"230400 bps", "187500 bps", "115200 bps", "93750 bps", "76800 bps", "57600 bps",
                              "38400 bps", "19200 bps", "9600 bps", "4800 bps", "2400 bps", "1200 bps", "600 bps",
                              "300 bps"}));
        QCOMPARE(checkedText(form, "BaudRateGroup"), QString("9600 bps"));
        QCOMPARE(itemTexts(form, "ParityGroup"), (QStringList{"None", "Even"}));
        QCOMPARE(checkedText(form, "ParityGroup"), QString("Even"));
        QCOMPARE(itemTexts(form, "PortTypeGroup"), (QStringList{"RS232", "RS485", "RS422"}));
        QCOMPARE(checkedText(form, "PortTypeGroup"), QString("RS485"));
        QCOMPARE(itemTexts(form, "ChecksumGroup"), (QStringList{"CRC", "BCC"}));
        QCOMPARE(checkedText(form, "ChecksumGroup"), QString("CRC"));
        QCOMPARE(child<QGroupBox>(form, "BaudRateGroup")->toolTip(), QString("Baud Rate of Serial Port"));
        QCOMPARE(child<QGroupBox>(form, "ParityGroup")->toolTip(), QString("Serial Port Parity"));

        auto* svId = child<TCardinalEdit>(form, "SVIdEdit");
        auto* turnaround = child<TCardinalEdit>(form, "TurnAroundEdit");
        auto* timeOut = child<TCardinalEdit>(form, "TimeOutEdit");
        QCOMPARE(labelFor(form, svId), QString("SondreVale Id:"));
        QCOMPARE(svId->toolTip(), QString("Range 0 to 255"));
        QCOMPARE(svId->Value(), 1);
        QCOMPARE(svId->MaxValue(), 255);
        QCOMPARE(labelFor(form, turnaround), QString("Turnaround Time (ms)"));
        QCOMPARE(turnaround->toolTip(), QString("Minimum time to delay between messages (ms)"));
        QCOMPARE(turnaround->Value(), 10);
        QCOMPARE(labelFor(form, timeOut), QString("Response Time Out (ms)"));
        QCOMPARE(timeOut->toolTip(), QString("Maximum amout of time (ms) to wait for a response"));
        QCOMPARE(timeOut->Value(), 1000);
        QCOMPARE(timeOut->MinValue(), 10);
        // The time out is limited to five characters and the SV id edit to a maximum of 255.
        QCOMPARE(timeOut->maxLength(), 5);
        QVERIFY(timeOut->isVisible());
        // A master of the standard models maps nothing and has no routing.
        QVERIFY(child<QGroupBox>(form, "GroupBox1")->isHidden());
        QVERIFY(child<QPushButton>(form, "SlaveRouteButton")->isHidden());
        QVERIFY(child<QCheckBox>(form, "ControlBox")->isHidden());
        QCOMPARE(child<QPushButton>(form, "OkButton")->text(), QString("&Ok"));
        QCOMPARE(child<QPushButton>(form, "CancelButton")->toolTip(), QString("Cancel Changes and Exit"));
        saveShot(form, "df1_master");

        type(svId, "200");
        radio(form, "ChecksumGroup", "BCC")->click();
        radio(form, "BaudRateGroup", "19200 bps")->click();
        // Activates the form and waits until it really is active before F10 is pressed on the SV
        // id edit. The key goes to the edit, so Ok must be reachable by that key from inside a
        // field.
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTest::keyClick(svId, Qt::Key_F10); // F10 is Ok
        QCOMPARE(form.result(), int(QDialog::Accepted));
        // All values are in range, so Ok accepts without showing any prompt.
        QVERIFY(prompts_.shown.empty());
        auto block = resetBlock(sv::ProtocolIndex::Df1Master);
        // Writes the dialog's data over a reset block. The test then expects the typed id 200 in
        // the byte at Record+16, bit 0x10 of the word at Record+210 set after BCC was picked,
        // 19200 as a 32-bit little-endian value at the baud rate offset, and bit 0 of the block's
        // Flags word clear.
        sv::WriteDf1Port(block, form.data());
        QCOMPARE(int(block[sv::PortBlockOff::Record + 16]), 200);
        QCOMPARE(sv::le16(block, sv::PortBlockOff::Record + 210) & 0x10, 0x10);
        QCOMPARE(sv::le32(block, sv::PortBlockOff::Record + sv::Df1Off::BaudRate), 19200u);
        QCOMPARE(sv::le16(block, sv::PortBlockOff::Flags) & 1, 0);
    }

    void df1NetworkSlaveTiesTheSetupToTheControlBox()
    {
        // The network slave shows the control module group, the checkbox and the routing button,
        // and hides the response time out. The setup fields stay disabled until ControlBox is
        // ticked.
        TAbDf1CfgForm form(Network, true, sv::Df1PortData{}, prompts_);
        form.show();
        QCOMPARE(form.windowTitle(), QString("Allen-Bradley DF1 Slave Configuration"));
        QCOMPARE(heading(form), QString("Configure Allen-Bradley DF1 Slave Port"));
        auto* group = child<QGroupBox>(form, "GroupBox1");
        auto* box = child<QCheckBox>(form, "ControlBox");
        auto* slaveId = child<TCardinalEdit>(form, "ControlSlaveIdEdit");
        auto* input = child<TRealEdit>(form, "ControlInputRegEdit");
        QCOMPARE(group->title(), QString("Control Module Setup"));
        QVERIFY(group->isVisible());
        QCOMPARE(box->text(), QString("Use as Network Control Module"));
        QVERIFY(box->isVisible());
        QVERIFY(!box->isChecked());
        QVERIFY(!slaveId->isEnabled());
        QCOMPARE(labelFor(form, input), QString("Input Register: "));
        QCOMPARE(input->toolTip(), QString("Enter Starting Register for Input Data"));
        QCOMPARE(input->text(), QString("1000"));
        QCOMPARE(child<QPushButton>(form, "SlaveRouteButton")->text(), QString("Set Modbus Slave Id Routing"));
        QVERIFY(child<QPushButton>(form, "SlaveRouteButton")->isVisible());
        QVERIFY(child<TCardinalEdit>(form, "TimeOutEdit")->isHidden());
        saveShot(form, "df1_network_slave");

        // Ticking the box enables the slave id and input register fields. Ok then checks that the
        // slave id is between 1 and 250, so 0 is refused with an Information prompt and the dialog
        // stays open.
        box->click();
        QVERIFY(slaveId->isEnabled());
        QVERIFY(input->isEnabled());
        type(slaveId, "0");
        child<QPushButton>(form, "OkButton")->click();
        QCOMPARE(prompts_.shown,
                 (std::vector<Shown>{{"Slave Id must be between 1 and 250!", "Information", sv::Icon::None}}));
        QVERIFY(form.isVisible());
        box->click(); // unticked, the setup is no longer checked
        QVERIFY(!slaveId->isEnabled());
        child<QPushButton>(form, "OkButton")->click();
        // With the box unticked, Ok accepts even though 0 is still typed. The test expects bit 0
        // of the flags and setup[0] to be 0, and the record's route count to be 1.
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(form.data().flags & 1, 0);
        QCOMPARE(int(form.data().setup[0]), 0);
        QCOMPARE(int(form.data().record[sv::Df1Off::RouteCount]), 1);
    }

    // ------------------------------------------------------- DeviceNet Slave

    void deviceNetRefusesAnInputSizeOf300()
    {
        // An empty descriptor is enough to read the DeviceNet reset block. The defaults that
        // follow are MAC 2, input and output sizes of 8, and 500k Baud.
        const auto block = resetBlock(sv::ProtocolIndex::DeviceNetSlave);
        const sv::StandardConfig::PortDescriptor descriptor{};
        TDeviceNetSlaveCfgForm form(Standard, sv::ReadDeviceNetSlavePort(block, descriptor), prompts_);
        form.show();
        QCOMPARE(form.windowTitle(), QString("DeviceNet Slave Configuration"));
        QCOMPARE(heading(form), QString("Configure DeviceNet Slave Protocol"));
        auto* mac = child<TCardinalEdit>(form, "MacAddressEdit");
        auto* input = child<TCardinalEdit>(form, "InputSizeEdit");
        auto* output = child<TCardinalEdit>(form, "OutputSizeEdit");
        QCOMPARE(labelFor(form, mac), QString("Mac Address:"));
        QCOMPARE(mac->toolTip(), QString("Range 0 - 63"));
        QCOMPARE(mac->maxLength(), 2);
        QCOMPARE(labelFor(form, input), QString("Input Size:"));
        QCOMPARE(input->toolTip(), QString("Range (0 - 256) in bytes"));
        QCOMPARE(labelFor(form, output), QString("Output Size:"));
        QCOMPARE(mac->Value(), 2);
        QCOMPARE(input->Value(), 8);
        QCOMPARE(output->Value(), 8);
        QCOMPARE(itemTexts(form, "BaudRateGroup"), (QStringList{"125k Baud", "250k Baud", "500k Baud"}));
        QCOMPARE(checkedText(form, "BaudRateGroup"), QString("500k Baud"));
        QCOMPARE(child<QPushButton>(form, "OkButton")->text(), QString("Ok"));
        saveShot(form, "devicenet_slave");

        // 300 is above the limit of 256, so an Information prompt is shown and the dialog stays
        // open. Its result is still Rejected because nothing has been accepted yet.
        type(input, "300");
        child<QPushButton>(form, "OkButton")->click();
        QCOMPARE(prompts_.shown,
                 (std::vector<Shown>{{"Input Size must be between 0 and 256!", "Information", sv::Icon::None}}));
        QVERIFY(form.isVisible());
        QCOMPARE(form.result(), int(QDialog::Rejected));

        // 256 and 0 are the inclusive bounds and both pass. 125k Baud, the first of the three
        // items, is expected as 0 in the Baud byte, and the sizes as little-endian words.
        type(input, "256");
        type(output, "0");
        radio(form, "BaudRateGroup", "125k Baud")->click();
        child<QPushButton>(form, "OkButton")->click();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(sv::le16(form.data().record, sv::DnetOff::InputSize), 256);
        QCOMPARE(sv::le16(form.data().record, sv::DnetOff::OutputSize), 0);
        QCOMPARE(int(form.data().record[sv::DnetOff::Baud]), 0);
        // Reopening shows what was stored.
        TDeviceNetSlaveCfgForm again(Standard, form.data(), prompts_);
        // The reopened dialog is never shown; its widgets already hold the stored values when it
        // is constructed.
        QCOMPARE(child<TCardinalEdit>(again, "InputSizeEdit")->Value(), 256);
        QCOMPARE(checkedText(again, "BaudRateGroup"), QString("125k Baud"));
    }

    // The close question, on the DeviceNet dialog (the flow is the same in all port dialogs).
    void closeQuestion_data()
    {
        // Each row types an input size into a fresh dialog that starts at 8, closes it, and states
        // the prompts expected, whether the dialog stays open, its result and the size stored. In
        // the "unchanged" row, typing the same 8 the dialog opened with counts as no change, so no
        // question is asked. In "yes checks first", Yes runs the same range check as Ok: 300 shows
        // the range message after the question, the dialog stays open and 8 stays stored.
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("answer"); // -1: no question expected
        QTest::addColumn<bool>("open");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QStringList>("shown");
        const QString question = "Data has not been saved.\nSave it?";
        QTest::newRow("unchanged") << "8" << -1 << false << int(QDialog::Rejected) << 8 << QStringList{};
        QTest::newRow("cancel stays") << "20" << int(sv::Answer::Cancel) << true << int(QDialog::Rejected) << 8
                                      << QStringList{question};
        QTest::newRow("no discards") << "20" << int(sv::Answer::No) << false << int(QDialog::Rejected) << 8
                                     << QStringList{question};
        QTest::newRow("yes stores") << "20" << int(sv::Answer::Yes) << false << int(QDialog::Accepted) << 20
                                    << QStringList{question};
        QTest::newRow("yes checks first")
            << "300" << int(sv::Answer::Yes) << true << int(QDialog::Rejected) << 8
            << QStringList{question, "Input Size must be between 0 and 256!"};
    }
    void closeQuestion()
    {
        QFETCH(QString, input);
        QFETCH(int, answer);
        QFETCH(bool, open);
        QFETCH(int, result);
        QFETCH(int, stored);
        QFETCH(QStringList, shown);
        // Each row runs twice, once through close() and once through Escape, so both paths must
        // ask the same question and end the same way. The prompter is cleared on each pass because
        // init runs only once per row.
        for (bool byEscape : {false, true}) {
            prompts_.shown.clear();
            prompts_.answers.clear();
            // The row value -1 leaves answers empty, so no answer is queued for a question that
            // should not be asked.
            if (answer >= 0)
                prompts_.answers = {sv::Answer(answer)};
            // The data from OpenDeviceNetSlavePort({}) has an input size of 8, which every row
            // treats as the value the dialog opens with.
            TDeviceNetSlaveCfgForm form(Standard, sv::OpenDeviceNetSlavePort({}), prompts_);
            form.show();
            type(child<TCardinalEdit>(form, "InputSizeEdit"), input);
            if (byEscape)
                QTest::keyClick(&form, Qt::Key_Escape);
            else
                form.close();
            QStringList texts;
            for (const Shown& s : prompts_.shown)
                texts << QString::fromStdString(s.text);
            QCOMPARE(texts, shown);
            // The question itself is checked for its "Save data?" caption and Question icon. The
            // range message that follows it in the last row is checked only by its text.
            if (!shown.isEmpty()) {
                QCOMPARE(prompts_.shown.front().caption, std::string("Save data?"));
                QCOMPARE(prompts_.shown.front().icon, sv::Icon::Question);
            }
            QCOMPARE(form.isVisible(), open);
            QCOMPARE(form.result(), result);
            // Read from data(): after Cancel or No the size stays 8, and after Yes it is the typed
            // 20.
            QCOMPARE(int(sv::le16(form.data().record, sv::DnetOff::InputSize)), stored);
        }
    }

    // Unlike close and Escape, the Cancel button closes the dialog without the save question even
    // after an edit. data() still equals the default value the dialog was given.
    void cancelButtonNeverAsks()
    {
        TDeviceNetSlaveCfgForm form(Standard, sv::DeviceNetSlavePortData{}, prompts_);
        form.show();
        type(child<TCardinalEdit>(form, "InputSizeEdit"), "99");
        child<QPushButton>(form, "CancelButton")->click();
        QVERIFY(!form.isVisible());
        QVERIFY(prompts_.shown.empty());
        QCOMPARE(form.data(), sv::DeviceNetSlavePortData{});
    }

    // ------------------------------------------------------------ Modbus TCP

    void modbusTcpByModeAndRole_data()
    {
        // An empty route or group string means that widget must be hidden. The screenshot name
        // gives each row its own image.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("client");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("route"); // empty: hidden
        QTest::addColumn<QString>("timeOutLabel");
        QTest::addColumn<QString>("timeOutHint");
        QTest::addColumn<QString>("timeOut");
        QTest::addColumn<QString>("group"); // empty: hidden
        QTest::addColumn<bool>("controlBox");
        QTest::addColumn<QString>("shot");
        QTest::newRow("standard client")
            << int(Standard) << true << "Modbus TCP Client" << "Set IP Address Routing" << "Response Time Out:"
            << "Range: 100 to 30000 ms" << "500" << "" << false << "modbus_tcp_client";
        QTest::newRow("standard server")
            << int(Standard) << false << "Modbus TCP Server" << "" << "No Activity Time Out:" << "Range: 0 to 300 sec"
            << "0" << "Data Mapping Setup" << false << "modbus_tcp_server";
        QTest::newRow("network client") << int(Network) << true << "Modbus TCP Client" << "Set IP Address Routing"
                                        << "Response Time Out:" << "Range: 100 to 30000 ms" << "500"
                                        << "Control Module Setup" << true << "modbus_tcp_network_client";
        QTest::newRow("network server") << int(Network) << false << "Modbus TCP Server"
                                        << "Set Modbus Slave Id Routing" << "No Activity Time Out:"
                                        << "Range: 0 to 300 sec" << "0" << "Control Module Setup" << true
                                        << "modbus_tcp_network_server";
    }
    void modbusTcpByModeAndRole()
    {
        QFETCH(int, kind);
        QFETCH(bool, client);
        QFETCH(QString, title);
        QFETCH(QString, route);
        QFETCH(QString, timeOutLabel);
        QFETCH(QString, timeOutHint);
        QFETCH(QString, timeOut);
        QFETCH(QString, group);
        QFETCH(bool, controlBox);
        QFETCH(QString, shot);
        sv::ModbusTcpPortData given;
        given.record[sv::TcpOff::Client] = client ? 1 : 0;
        TModbusTCPCfgForm form(std::uint16_t(kind), given, prompts_);
        form.show();
        QCOMPARE(form.windowTitle(), title + " Configuration");
        QCOMPARE(heading(form), "Configure " + title);
        const char* addr[4] = {"TCPAddr0", "TCPAddr1", "TCPAddr2", "TCPAddr3"};
        const char* mask[4] = {"SubMask0", "SubMask1", "SubMask2", "SubMask3"};
        QStringList ip, sub;
        for (int i = 0; i < 4; ++i) {
            ip << child<TCardinalEdit>(form, addr[i])->text();
            sub << child<TCardinalEdit>(form, mask[i])->text();
            // Each IP octet edit is limited to a value of 255 and to three characters.
            QCOMPARE(child<TCardinalEdit>(form, addr[i])->MaxValue(), 255);
            QCOMPARE(child<TCardinalEdit>(form, addr[i])->maxLength(), 3);
        }
        QCOMPARE(ip.join('.'), QString("192.168.1.1"));
        QCOMPARE(sub.join('.'), QString("255.255.255.0"));
        QCOMPARE(labelFor(form, child<TCardinalEdit>(form, "TCPAddr0")), QString("IP Address"));
        QCOMPARE(labelFor(form, child<TCardinalEdit>(form, "SubMask0")), QString("Subnet Mask"));
        auto* timeOutEdit = child<TCardinalEdit>(form, "TimeOutEdit");
        QCOMPARE(labelFor(form, timeOutEdit), timeOutLabel);
        QCOMPARE(timeOutEdit->toolTip(), timeOutHint);
        QCOMPARE(timeOutEdit->text(), timeOut);
        // A client's time out is in ms up to 30000 and needs five digits; a server's is in seconds
        // up to 300 and needs three.
        QCOMPARE(timeOutEdit->maxLength(), client ? 5 : 3);
        auto* routeButton = child<QPushButton>(form, "SlaveRouteButton");
        QCOMPARE(routeButton->isVisible(), !route.isEmpty());
        if (!route.isEmpty())
            QCOMPARE(routeButton->text(), route);
        auto* groupBox = child<QGroupBox>(form, "GroupBox1");
        QCOMPARE(groupBox->isVisible(), !group.isEmpty());
        if (!group.isEmpty())
            QCOMPARE(groupBox->title(), group);
        QCOMPARE(child<QCheckBox>(form, "ControlBox")->isVisible(), controlBox);
        // The control id field is labelled "Unit Id:" in every row, including the ones where its
        // group is hidden.
        QCOMPARE(labelFor(form, child<TCardinalEdit>(form, "ControlSlaveIdEdit")), QString("Unit Id:"));
        QCOMPARE(child<TRealEdit>(form, "ControlOutputRegEdit")->text(), QString("2000"));
        saveShot(form, shot);
    }

    void modbusTcpChecksAndTimeOuts()
    {
        sv::StandardConfig::PortDescriptor descriptor{};
        const sv::ModbusTcpPortData given =
            sv::ReadModbusTcpPort(resetBlock(sv::ProtocolIndex::ModbusTcpClient), descriptor);
        TModbusTCPCfgForm form(Standard, given, prompts_);
        form.show();
        // Both the address and the mask are out of range, yet only the address message appears. Ok
        // stops at the first failed check, so fixing the address is what brings out the mask
        // message. Here the caption is "Error", not "Information".
        type(child<TCardinalEdit>(form, "TCPAddr1"), "256");
        type(child<TCardinalEdit>(form, "SubMask3"), "256");
        child<QPushButton>(form, "OkButton")->click();
        QCOMPARE(prompts_.shown, (std::vector<Shown>{{"Modbus TCP Address values must be between 0 and 255!",
                                                      "Error", sv::Icon::None}}));
        QVERIFY(form.isVisible());
        type(child<TCardinalEdit>(form, "TCPAddr1"), "10");
        child<QPushButton>(form, "OkButton")->click();
        QCOMPARE(prompts_.last(), std::string("Subnet Mask values must be between 0 and 255!"));
        type(child<TCardinalEdit>(form, "SubMask3"), "0");

        // Every change of the time-out goes into the copy at once.
        auto* timeOut = child<TCardinalEdit>(form, "TimeOutEdit");
        // Each change of the time out reaches workingCopy at once, before Ok, even the
        // out-of-range 99. Ok then refuses that value against the range 100 to 30000.
        type(timeOut, "99");
        QCOMPARE(sv::le16(form.workingCopy().record, sv::TcpOff::Response), 99);
        child<QPushButton>(form, "OkButton")->click();
        QCOMPARE(prompts_.last(), std::string("Response Time Out must be between 100 and 30000!"));
        type(timeOut, "2500");
        child<QPushButton>(form, "OkButton")->click();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        // After acceptance: Response holds 2500, NoActivity stays 0 for a client, the second octet
        // is 10, the descriptor's first word is the ModbusTcp product code, and flag bit 0 is
        // clear for a Standard client.
        const sv::ModbusTcpPortData& d = form.data();
        QCOMPARE(sv::le16(d.record, sv::TcpOff::Response), 2500);
        QCOMPARE(sv::le16(d.record, sv::TcpOff::NoActivity), 0);
        QCOMPARE(int(d.record[sv::TcpOff::IpAddress + 1]), 10);
        QCOMPARE(sv::le16(d.descriptor, 0), sv::ProductCode::ModbusTcp);
        QCOMPARE(d.flags & 1, 0);
    }

    void modbusTcpServerStoresItsSetup()
    {
        sv::StandardConfig::PortDescriptor descriptor{};
        auto block = resetBlock(sv::ProtocolIndex::ModbusTcpServer);
        // Response is set to 7000 in the block before the server data is read. The accepted data
        // below holds 500 there, not 7000.
        sv::putLe16(block, sv::PortBlockOff::Record + sv::TcpOff::Response, 7000);
        TModbusTCPCfgForm form(Standard, sv::ReadModbusTcpPort(block, descriptor), prompts_);
        form.show();
        auto* unitId = child<TCardinalEdit>(form, "ControlSlaveIdEdit");
        // In a Standard server the unit id is enabled without any checkbox and starts at 1. Ok's
        // checks run in order: time out from 0 to 300, unit id from 1 to 250, then input register
        // from 1 to 9999. Each fix brings out the next message.
        QVERIFY(unitId->isEnabled());
        QCOMPARE(unitId->text(), QString("1"));
        type(child<TCardinalEdit>(form, "TimeOutEdit"), "301");
        child<QPushButton>(form, "OkButton")->click();
        QCOMPARE(prompts_.last(), std::string("No Activity Time Out must be between 0 and 300!"));
        type(child<TCardinalEdit>(form, "TimeOutEdit"), "60");
        type(unitId, "251");
        child<QPushButton>(form, "OkButton")->click();
        QCOMPARE(prompts_.shown.back(), (Shown{"Slave Id must be between 1 and 250!", "Error", sv::Icon::None}));
        type(unitId, "9");
        type(child<TRealEdit>(form, "ControlInputRegEdit"), "0");
        child<QPushButton>(form, "OkButton")->click();
        QCOMPARE(prompts_.last(), std::string("Starting Input Register must be between 1 and 9999!"));
        type(child<TRealEdit>(form, "ControlInputRegEdit"), "1234");
        child<QPushButton>(form, "OkButton")->click();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        const sv::ModbusTcpPortData& d = form.data();
        QCOMPARE(sv::le16(d.record, sv::TcpOff::NoActivity), 60);
        QCOMPARE(sv::le16(d.record, sv::TcpOff::Response), 500);
        // setup[0] holds the unit id 9 and setup bytes 1 and 2 hold the input register 1234 in
        // little-endian order. Flag bit 0 is set for this server, while the client case above
        // leaves it clear.
        QCOMPARE(int(d.setup[0]), 9);
        QCOMPARE(sv::le16(d.setup, 1), 1234);
        QCOMPARE(d.flags & 1, 1);
    }

    void routingButtonOpensTheTableOfTheRole()
    {
        // A client: the IP address table on the record's routing area.
        TModbusTCPCfgForm client(Standard, sv::ReadModbusTcpPort(resetBlock(sv::ProtocolIndex::ModbusTcpClient),
                                                                 sv::StandardConfig::PortDescriptor{}),
                                 prompts_);
        client.show();
        // The table's entry editor is replaced by a lambda that fills and confirms the entry form
        // without a modal loop, so AddSButtonClick returns at once. The table's Ok then ends the
        // table's own loop.
        whenModal<TMBSlaveTCPRoutingTableForm>([](TMBSlaveTCPRoutingTableForm& table) {
            table.setEntryEditor([](TTCPRoutDataForm& entry) {
                fill(entry, {3, 4, "10.0.0.9", 20});
                entry.OkButtonClick();
                return entry.result() == QDialog::Accepted;
            });
            table.AddSButtonClick();
            child<QPushButton>(table, "OkButton")->click();
        });
        // The click returns once the table is closed. By then the table has been written into
        // workingCopy, not into data().
        child<QPushButton>(client, "SlaveRouteButton")->click();
        const auto& rec = client.workingCopy().record;
        QCOMPARE(int(rec[sv::TcpOff::RouteCount]), 1);
        // The stored entry is 8 bytes: first id 3, count 4, the octets 10, 0, 0 and 9, unit 20,
        // and a final byte of 1.
        const std::uint8_t entry[8] = {3, 4, 10, 0, 0, 9, 20, 1};
        for (std::size_t i = 0; i < 8; ++i)
            QCOMPARE(int(rec[sv::TcpOff::Routes + i]), int(entry[i]));

        // A server of an RF network: the serial table on the same area.
        TModbusTCPCfgForm server(Network, sv::ReadModbusTcpPort(resetBlock(sv::ProtocolIndex::ModbusTcpServer),
                                                                sv::StandardConfig::PortDescriptor{}),
                                 prompts_);
        server.show();
        bool opened = false;
        // A network server's button opens the serial routing table instead. Its reset block
        // already holds one entry, which Delete All removes after the queued Yes.
        whenModal<TMBSlaveRoutingTableForm>([&opened](TMBSlaveRoutingTableForm& table) {
            opened = true;
            QCOMPARE(table.findChild<QTreeWidget*>("RoutingList")->topLevelItemCount(), 1);
            table.ClearAllSButtonClick();
            child<QPushButton>(table, "OkButton")->click();
        });
        // The answer must be queued before the click, because the click does not return until the
        // table is closed.
        prompts_.answers = {sv::Answer::Yes};
        child<QPushButton>(server, "SlaveRouteButton")->click();
        QVERIFY(opened);
        QCOMPARE(int(server.workingCopy().record[sv::TcpOff::RouteCount]), 0);
        // Ok refuses a network server with no routing entry, using an Information prompt.
        child<QPushButton>(server, "OkButton")->click();
        QCOMPARE(prompts_.shown.back(), (Shown{"Please set up at least one Slave Routing Table entry.",
                                               "Information", sv::Icon::None}));
    }

    // --------------------------------------------------- IP address routing

    void ipRoutingTable()
    {
        // The table is built without being shown and driven through its click handlers. Edit stays
        // disabled while no row is selected.
        TMBSlaveTCPRoutingTableForm table(Standard, 32, sv::TcpRoutingTable{}, prompts_);
        QCOMPARE(table.windowTitle(), QString("Set Modbus Client IP Address Routing"));
        QCOMPARE(heading(table), QString("Modbus Client IP Address Routing Table"));
        auto* list = child<QTreeWidget>(table, "RoutingList");
        QCOMPARE(list->headerItem()->text(0), QString("Device Ids"));
        QCOMPARE(list->headerItem()->text(1), QString("IP Address"));
        QCOMPARE(list->headerItem()->text(2), QString("Unit Ids"));
        QCOMPARE(list->toolTip(), QString("Click to select an Entry"));
        QCOMPARE(child<QPushButton>(table, "AddSButton")->toolTip(), QString("Add Entry to Modbus Slave Routing Table"));
        QCOMPARE(child<QPushButton>(table, "ClearAllSButton")->text(), QString("Delete All"));
        QVERIFY(!child<QPushButton>(table, "EditSButton")->isEnabled());

        TcpEntry next{};
        // next is captured by reference, so each AddSButtonClick uses whatever next holds at that
        // moment.
        table.setEntryEditor([&next](TTCPRoutDataForm& entry) {
            fill(entry, next);
            entry.OkButtonClick();
            return entry.result() == QDialog::Accepted;
        });
        for (TcpEntry e : {TcpEntry{20, 1, "10.0.0.20", 1}, TcpEntry{5, 3, "192.168.1.5", 7},
                           TcpEntry{12, 2, "10.0.0.12", 0}}) {
            next = e;
            table.AddSButtonClick();
        }
        // Rows are sorted by first id (5, 12, 20), not by order of adding. A single id shows
        // without a range, so "20" and unit "1"; unit 0 with a count of 2 shows "0 - 1".
        QCOMPARE(column(list, 0), (QStringList{"5 - 7", "12 - 13", "20"}));
        QCOMPARE(column(list, 1), (QStringList{"192.168.1.5", "10.0.0.12", "10.0.0.20"}));
        QCOMPARE(column(list, 2), (QStringList{"7 - 9", "0 - 1", "1"}));
        // The selected row is the last one added (12), at its sorted position.
        QCOMPARE(table.selectedRow(), 1); // the new entry is selected

        // An id of another entry is refused; the entry dialog stays open.
        next = {6, 1, "1.2.3.4", 1};
        // Id 6 lies inside the 5 to 7 range of another entry. The entry form refuses it with an
        // "Error!" caption, the lambda returns false and the table keeps three rows.
        table.AddSButtonClick();
        QCOMPARE(prompts_.shown.back(),
                 (Shown{"Slave Id 6 is used in another Modbus Routing Entry", "Error!", sv::Icon::None}));
        QCOMPARE(list->topLevelItemCount(), 3);

        // Editing may keep the entry's own ids.
        table.selectRow(0);
        // A count of 2 keeps ids 5 and 6, which overlap the row's own old range of 5 to 7. The
        // row's own ids are not counted as taken, and the row stays selected.
        next = {5, 2, "192.168.1.5", 7};
        table.EditSButtonClick();
        QCOMPARE(column(list, 0), (QStringList{"5 - 6", "12 - 13", "20"}));
        QCOMPARE(table.selectedRow(), 0);

        table.selectRow(1);
        // Deletes only the selected row, the one for ids 12 to 13.
        table.ClearSButtonClick();
        QCOMPARE(column(list, 0), (QStringList{"5 - 6", "20"}));
        table.show();
        saveShot(table, "tcp_routing_table");

        // With No queued, Delete All keeps both rows. With Yes it empties the table and disables
        // itself, and Ok leaves a table with a count of 0.
        prompts_.answers = {sv::Answer::No};
        table.ClearAllSButtonClick();
        QCOMPARE(list->topLevelItemCount(), 2);
        QCOMPARE(prompts_.shown.back(),
                 (Shown{"Are you sure you want to clear all entries?", "Clear Entries?", sv::Icon::Question}));
        prompts_.answers = {sv::Answer::Yes};
        table.ClearAllSButtonClick();
        QCOMPARE(list->topLevelItemCount(), 0);
        QVERIFY(!child<QPushButton>(table, "ClearAllSButton")->isEnabled());
        child<QPushButton>(table, "OkButton")->click();
        QCOMPARE(table.table().count, 0);
    }

    void ipRoutingEntryDialog()
    {
        // With an empty occupancy no id is taken, so only the range checks apply. The "to" labels
        // stay empty until ids are typed.
        sv::IdOccupancy used;
        TTCPRoutDataForm entry(Network, sv::NewTcpRoute(), used, prompts_);
        entry.show();
        QCOMPARE(entry.windowTitle(), QString("Enter IP Address Routing "));
        QCOMPARE(heading(entry), QString("Modbus Client IP Address Routing"));
        QCOMPARE(labelFor(entry, child<TCardinalEdit>(entry, "SlaveIdEdit")), QString("Slave Id:"));
        QCOMPARE(labelFor(entry, child<TCardinalEdit>(entry, "NumSlaveIdsEdit")), QString("Number of Slave Ids:"));
        QCOMPARE(labelFor(entry, child<TCardinalEdit>(entry, "UnitIdEdit")), QString("Unit Ids:"));
        QCOMPARE(labelFor(entry, child<TCardinalEdit>(entry, "IPAddr0")), QString("IP Address:"));
        auto* slaveTo = child<QLabel>(entry, "SlaveIdToLabel");
        auto* unitTo = child<QLabel>(entry, "UnitIdToLabel");
        QCOMPARE(slaveTo->text(), QString());
        // The labels follow the typed values: slave 10 with a count of 5 gives "to 14", and unit
        // 252 with 5 gives "to 256". The last unit, 256, is above 255, so Ok refuses it and the
        // dialog stays open. With 251 the units end at 255 and Ok accepts.
        fill(entry, {10, 5, "10.1.1.1", 252});
        QCOMPARE(slaveTo->text(), QString("to 14"));
        QCOMPARE(unitTo->text(), QString("to 256"));
        saveShot(entry, "tcp_routing_entry");
        entry.OkButtonClick();
        QCOMPARE(prompts_.shown.back(),
                 (Shown{"Last Unit Id can not be greater than 255!", "Error!", sv::Icon::None}));
        QVERIFY(entry.isVisible());
        type(child<TCardinalEdit>(entry, "UnitIdEdit"), "251");
        entry.OkButtonClick();
        QCOMPARE(entry.result(), int(QDialog::Accepted));
        // The route holds first id, count, the four octets, the unit id and TcpRouteUnitsCountUp.
        QCOMPARE(entry.route(), (sv::TcpRoute{10, 5, {10, 1, 1, 1}, 251, sv::TcpRouteUnitsCountUp}));

        // A Standard project labels the ids "Device Id"; the Network entry above labels them
        // "Slave Id".
        TTCPRoutDataForm device(Standard, sv::NewTcpRoute(), used, prompts_);
        QCOMPARE(labelFor(device, child<TCardinalEdit>(device, "SlaveIdEdit")), QString("Device Id:"));
        QCOMPARE(labelFor(device, child<TCardinalEdit>(device, "NumSlaveIdsEdit")), QString("Number of Device Ids:"));
    }

    // ------------------------------------------------ the editor's Configure

    void configureButtonsOpenThePortDialogs()
    {
        FakeHost host;
        // The editor gets its prompts from FakeHost, not from prompts_. cfg is a reference into
        // the editor's project, so what the port dialogs write shows up in it directly. r is the
        // offset of the record inside a port block.
        TEditSVConfigForm form(Standard, host);
        form.NewProject();
        form.show();
        QVERIFY(choose(form, 1, "Allen-Bradley DF1 Master"));
        QVERIFY(choose(form, 2, "DeviceNet Slave"));
        auto& cfg = form.project().config;
        const std::size_t r = sv::PortBlockOff::Record;

        // Cancel leaves the port as it was.
        const auto before = cfg.ports[0];
        // An edit followed by Cancel must leave port 0 byte for byte as it was.
        whenModal<TAbDf1CfgForm>([](TAbDf1CfgForm& dlg) {
            type(child<TCardinalEdit>(dlg, "SVIdEdit"), "9");
            child<QPushButton>(dlg, "CancelButton")->click();
        });
        child<QPushButton>(form, "Prot1CfgButton")->click();
        QCOMPARE(cfg.ports[0], before);

        whenModal<TAbDf1CfgForm>([](TAbDf1CfgForm& dlg) {
            QCOMPARE(dlg.windowTitle(), QString("Allen-Bradley DF1 Master Configuration"));
            type(child<TCardinalEdit>(dlg, "SVIdEdit"), "7");
            radio(dlg, "ChecksumGroup", "BCC")->click();
            child<QPushButton>(dlg, "OkButton")->click();
        });
        // Ok writes into port 0: id 7 at r+16, bit 0x10 at r+210, the DF1 product code in the
        // Protocol word, and Df1Master still as the protocol index.
        child<QPushButton>(form, "Prot1CfgButton")->click();
        QCOMPARE(int(cfg.ports[0][r + 16]), 7);
        QCOMPARE(sv::le16(cfg.ports[0], r + 210) & 0x10, 0x10);
        QCOMPARE(sv::le16(cfg.ports[0], sv::PortBlockOff::Protocol), sv::ProductCode::Df1);
        QCOMPARE(cfg.protocolIndex(0), sv::ProtocolIndex::Df1Master);

        // A refused 300 and an accepted 16 happen within the same modal run, and the range message
        // reaches host.prompts.
        whenModal<TDeviceNetSlaveCfgForm>([&host](TDeviceNetSlaveCfgForm& dlg) {
            type(child<TCardinalEdit>(dlg, "InputSizeEdit"), "300");
            child<QPushButton>(dlg, "OkButton")->click();
            QCOMPARE(host.prompts.last(), std::string("Input Size must be between 0 and 256!"));
            type(child<TCardinalEdit>(dlg, "InputSizeEdit"), "16");
            child<QPushButton>(dlg, "OkButton")->click();
        });
        child<QPushButton>(form, "Prot2CfgButton")->click();
        QCOMPARE(sv::le16(cfg.ports[1], r + sv::DnetOff::InputSize), 16);
        QCOMPARE(sv::le16(cfg.ports[1], sv::PortBlockOff::Protocol), sv::ProductCode::DeviceNetSlave);
        QVERIFY(child<QPushButton>(form, "SendButton")->isEnabled()); // the pair is evaluated again

        // A Modbus TCP port opens in the role of its index; Ok writes the descriptor too.
        QVERIFY(choose(form, 2, "Modbus TCP Server"));
        whenModal<TModbusTCPCfgForm>([](TModbusTCPCfgForm& dlg) {
            QCOMPARE(dlg.windowTitle(), QString("Modbus TCP Server Configuration"));
            type(child<TCardinalEdit>(dlg, "TCPAddr3"), "77");
            child<QPushButton>(dlg, "OkButton")->click();
        });
        child<QPushButton>(form, "Prot2CfgButton")->click();
        // Ok writes both the port block and descriptor 1. Flag bit 0 is set for the server role.
        QCOMPARE(int(cfg.ports[1][r + sv::TcpOff::IpAddress + 3]), 77);
        QCOMPARE(sv::le16(cfg.descriptors[1], 0), sv::ProductCode::ModbusTcp);
        QCOMPARE(sv::le16(cfg.ports[1], sv::PortBlockOff::Flags) & 1, 1);
        QCOMPARE(cfg.protocolIndex(1), sv::ProtocolIndex::ModbusTcpServer);

        // Modbus ports go to the Modbus dialog.
        QVERIFY(choose(form, 1, "Modbus Master"));
        // The class name is read through metaObject, so this check needs no type of that dialog.
        // The zero-delay timer fires inside the dialog's modal loop, and close() ends that loop so
        // the click returns.
        QString opened;
        QTimer::singleShot(0, [&opened] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                opened = w->metaObject()->className();
                w->close();
            }
        });
        child<QPushButton>(form, "Prot1CfgButton")->click();
        QCOMPARE(opened, QString("TModbusCfgForm"));
    }

    void clientFlagIsSetBeforeTheDialogOpens()
    {
        FakeHost host;
        TEditSVConfigForm form(Standard, host);
        form.NewProject();
        QVERIFY(choose(form, 1, "Modbus TCP Client"));
        auto& block = form.project().config.ports[0];
        // The editor sets the Client byte to 1 before the dialog opens, so the dialog sees a
        // client. Cancel leaves the 1 in place, which shows the write is not part of the dialog's
        // data.
        block[sv::PortBlockOff::Record + sv::TcpOff::Client] = 5; // any non-zero byte reads as a client
        whenModal<TModbusTCPCfgForm>([](TModbusTCPCfgForm& dlg) {
            QCOMPARE(dlg.windowTitle(), QString("Modbus TCP Client Configuration"));
            child<QPushButton>(dlg, "CancelButton")->click();
        });
        child<QPushButton>(form, "Prot1CfgButton")->click();
        QCOMPARE(int(block[sv::PortBlockOff::Record + sv::TcpOff::Client]), 1);
    }
};

// QTEST_MAIN builds the QApplication and runs every private slot. The .moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(PortDialogsTest)
#include "port_dialogs_test.moc"
