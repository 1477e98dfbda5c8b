// The Profibus Slave and Profibus Proxy port dialogs driven offscreen, alone
// and through the standard editor's Configure buttons: what they show, the
// size pairing, the baud groups, the checks of Ok, the close question, and
// what lands in the port block, its descriptor and the device list. The
// cases that read a GSD file through the GSD window come last.

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

#include "controls/numeric_edit.h"
#include "fake_dialogs.h"
#include "fake_host.h"
#include "fake_prompter.h"
#include "modal_helpers.h"
#include "model/defaults.h"
#include "model/project_header.h"
#include "model/standard_image.h"
#include "profibus/get_gsd_file_form.h"
#include "profibus/profibus_proxy_cfg_form.h"
#include "profibus/profibus_slave_cfg_form.h"
#include "rf_units.h"
#include "standard/edit_sv_config_form.h"

using sv::test::FakeDialogs;
using sv::test::FakeHost;
using sv::test::FakePrompter;
using sv::test::ModalWatchdog;
using sv::test::Shown;
using sv::test::child;
using sv::test::saveShot;
using sv::test::whenModalIs;

namespace {

constexpr std::uint16_t Standard = sv::ProjectKind::StandardDP;

const QString AddressRefusal = "Profibus Address must be between 2 and 126!";

void type(TNumericEdit* e, const QString& text)
{
    e->setFocus();
    e->selectAll();
    // Selecting everything first makes the keystrokes replace the current value instead of
    // appending to it. The text arrives as key clicks, so the edit's own key handling runs, as it
    // would for a user.
    QTest::keyClicks(e, text);
}

QList<QRadioButton*> radios(const QWidget& w, const char* group)
{
    // Items come back in findChildren order. itemTexts, radio and checkedText all rely on that
    // order.
    return child<QGroupBox>(w, group)->findChildren<QRadioButton*>();
}

QRadioButton* radio(const QWidget& w, const char* group, const QString& text)
{
    // Matches the exact text, so the slave's "12000000 " item has to be named with its trailing
    // space. An unknown text stops the whole run through qFatal.
    for (QRadioButton* r : radios(w, group))
        if (r->text() == text)
            return r;
    qFatal("no item %s", qPrintable(text));
}

QString checkedText(const QWidget& w, const char* group)
{
    // Returns an empty string when no item is checked. The proxy shows this state when its stored
    // baud code is not among the offered rates.
    for (QRadioButton* r : radios(w, group))
        if (r->isChecked())
            return r->text();
    return {};
}

QStringList itemTexts(const QWidget& w, const char* group)
{
    QStringList out;
    for (QRadioButton* r : radios(w, group))
        out << r->text();
    return out;
}

// How many columns the group's items take.
int columns(const QWidget& w, const char* group)
{
    // Assumes the group box is laid out by a QGridLayout.
    auto* box = child<QGroupBox>(w, group);
    auto* grid = qobject_cast<QGridLayout*>(box->layout());
    // Each item's column index plus one is taken, and the largest wins. For example, items in
    // columns 0 and 1 give 2. Spans are read but ignored.
    int used = 0;
    for (QRadioButton* r : radios(w, group)) {
        int row = 0, col = 0, rowSpan = 0, colSpan = 0;
        grid->getItemPosition(grid->indexOf(r), &row, &col, &rowSpan, &colSpan);
        used = std::max(used, col + 1);
    }
    return used;
}

QStringList comboTexts(const QWidget& w, const char* name)
{
    // Collects every item text of the named combo box, in index order.
    auto* box = child<QComboBox>(w, name);
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// A user's pick in a size box.
void pick(const QWidget& w, const char* name, const QString& text)
{
    auto* box = child<QComboBox>(w, name);
    // A failed QVERIFY2 returns from this helper only, but the failure is still recorded against
    // the running test.
    const int i = box->findText(text);
    QVERIFY2(i >= 0, qPrintable(text));
    // setCurrentIndex fires the box's change signal, and the dialog's size pairing reacts to it
    // just as it would to a user's pick.
    box->setCurrentIndex(i);
}

QString heading(const QWidget& w) { return child<QLabel>(w, "HeadingLabel")->text(); }

QString labelFor(const QWidget& w, const QWidget* buddy)
{
    // Finds the first label whose buddy is the given widget. Returns an empty string if no label
    // names it.
    for (QLabel* l : w.findChildren<QLabel*>())
        if (l->buddy() == buddy)
            return l->text();
    return {};
}

QStringList texts(const std::vector<Shown>& shown)
{
    // Keeps only the message text of each recorded prompt, so the close question's rows can
    // compare plain strings.
    QStringList out;
    for (const Shown& s : shown)
        out << QString::fromStdString(s.text);
    return out;
}

// The controls Tab visits from the first one, by object name or, for radio items, text.
QStringList tabOrder(const QWidget& w, const char* first)
{
    QStringList out;
    // Walks the focus chain from the named widget until it comes back to it. Qt keeps that chain
    // circular, so the loop ends.
    QWidget* start = child<QWidget>(w, first);
    QWidget* c = start;
    do {
        // Counts only widgets that take Tab focus and are enabled and visible within the dialog,
        // so hidden groups drop out. Radio items are recorded by their text.
        if ((c->focusPolicy() & Qt::TabFocus) && c->isVisibleTo(&w) && c->isEnabled())
            out << (qobject_cast<QRadioButton*>(c) ? static_cast<QRadioButton*>(c)->text() : c->objectName());
        c = c->nextInFocusChain();
    } while (c != start);
    return out;
}

template <typename T>
void whenModal(std::function<void(T&)> step)
{
    // The step runs on the modal window once it is up. If the window never appears, the fallback
    // here only warns.
    whenModalIs<T>(std::move(step), [] { QWARN("the expected modal window is not up"); });
}

// A stored slave port: baud mask, input and output sizes in words.
sv::ProfibusSlavePortData slavePort(std::uint16_t baudMask, std::uint8_t inWords, std::uint8_t outWords)
{
    sv::ProfibusSlavePortData p;
    // Defaults are written first, so only the baud mask differs from a default record.
    sv::defaultProfibusSlaveParams(p.record);
    sv::putLe16(p.record, sv::PbSlaveOff::BaudMask, baudMask);
    // The descriptor is tagged with the slave product code. It holds each size as a single byte
    // counting words.
    sv::putLe16(p.descriptor, sv::DescriptorOff::Protocol, sv::ProductCode::ProfibusSlave);
    p.descriptor[sv::DescriptorOff::InputWords] = inWords;
    p.descriptor[sv::DescriptorOff::OutputWords] = outWords;
    return p;
}

// A stored proxy port whose GSD file supports the rates of `mask`.
sv::ProfibusProxyPortData proxyPort(std::uint16_t mask, const std::string& gsdName = {})
{
    sv::ProfibusProxyPortData p;
    // Fills the record with defaults and tags the descriptor with the proxy code. The optional GSD
    // file name is written into its fixed-width field.
    sv::defaultProfibusProxyParams(p.record);
    sv::putLe16(p.descriptor, sv::DescriptorOff::Protocol, sv::ProductCode::ProfibusProxy);
    sv::putText(p.descriptor, sv::DescriptorOff::GsdName, sv::DescriptorOff::GsdNameWidth, gsdName);
    sv::putLe16(p.descriptor, sv::DescriptorOff::BaudSupport, mask);
    // The device label shows this name. Slave id 2 equals the address the dialog opens with, so
    // retyping 2 leaves record and device alike.
    p.device.setName("Pressure Transmitter");
    p.device.setProtocol(sv::ProductCode::ProfibusProxy);
    p.device.setSlaveId(2);
    return p;
}

// 9600, 19200 and 93750.
constexpr std::uint16_t ThreeRates = 0x0013;
// Sets the eleven low bits, one per rate. From the tests, bit 0 is 9600, bit 1 is 19200, bit 4 is
// 93750 and bit 7 is 1500000, so 0x0013 is bits 0, 1 and 4.
constexpr std::uint16_t AllRates = 0x07FF;

// A GSD file of a compact slave (its one module is selected at once) that
// supports only 9600, 19200 and 93750.
const char* const ThreeRateGsd = R"(#Profibus_DP
GSD_Revision=1
Vendor_Name="Test Vendor"
Model_Name="Three Rate Slave"
Revision="1"
Ident_Number=0x1234
Protocol_Ident=0
Station_Type=0
9.6_supp=1
19.2_supp=1
93.75_supp=1
Min_Slave_Intervall=1
Modular_Station=0
Module="8 Byte In" 0x17
EndModule
)";

bool choose(TEditSVConfigForm& form, int port, const QString& name)
{
    // Port 1 and port 2 each have their own protocol box.
    auto* box = child<QComboBox>(form, port == 1 ? "Protocol1Box" : "Protocol2Box");
    const int i = box->findText(name);
    // Returns false when the box offers no protocol by that name, so the caller's QVERIFY fails.
    if (i < 0)
        return false;
    box->setCurrentIndex(i);
    // setCurrentIndex alone does not emit activated, which Qt sends only for user picks. It is
    // emitted by hand so the editor reacts as if the user chose it.
    emit box->activated(i);
    return true;
}

} // namespace

class ProfibusPortDialogsTest : public QObject {
    Q_OBJECT

    // A failed check inside a modal loop leaves the window open: close it.
    ModalWatchdog watchdog_{5000};
    // Records each prompt shown and answers it from a queue of answers.
    FakePrompter prompts_;
    // The file dialog helper: next holds the path it returns, calls counts its uses and lastFolder
    // keeps the folder it was opened in.
    FakeDialogs dialogs_;
    // One temporary folder serves as the GSD folder for every test that does not make its own.
    QTemporaryDir gsdDir_;

    QString gsdDir() const { return gsdDir_.path(); }

private slots:
    void init()
    {
        // The fakes are shared by every test. Clearing them stops a prompt or answer left by an
        // earlier test from meeting a later check.
        prompts_.shown.clear();
        prompts_.answers.clear();
        dialogs_.next.reset();
        dialogs_.calls = 0;
        // The watchdog restarts for each test and stops in cleanup.
        watchdog_.start();
    }
    void cleanup() { watchdog_.stop(); }

    // ------------------------------------------------------------------ slave

    void newSlaveOpensWithDefaultsAndRefusesNoData()
    {
        // Empty port data opens with the defaults: address 2, diagnostic size 0, AutoBaud and 0
        // words each way.
        TProfibusSlaveCfgForm form(Standard, sv::ProfibusSlavePortData{}, prompts_);
        form.show();
        QCOMPARE(form.windowTitle(), QString("Profibus Configuration"));
        QCOMPARE(heading(form), QString("Configure Profibus Slave Protocol"));
        auto* address = child<TCardinalEdit>(form, "AddressEdit");
        auto* diag = child<TCardinalEdit>(form, "UserDiagSizeEdit");
        QCOMPARE(labelFor(form, address), QString("Profibus Address:"));
        QCOMPARE(address->toolTip(), QString("Range 2 to 126"));
        QCOMPARE(labelFor(form, diag), QString("Diagnostic Data Size:"));
        QCOMPARE(diag->toolTip(), QString("Range: 0 - 62"));
        QCOMPARE(labelFor(form, child<QComboBox>(form, "InputSizeBox")), QString("Input Data Size:"));
        QCOMPARE(labelFor(form, child<QComboBox>(form, "OutputSizeBox")), QString("Output Data Size:"));
        QCOMPARE(address->Value(), 2);
        QCOMPARE(diag->Value(), 0);
        QCOMPARE(child<QGroupBox>(form, "BaudRateGroup")->title(), QString("Baud Rate"));
        // Twelve items: AutoBaud and eleven rates. Note the slave's trailing space after 12000000.
        QCOMPARE(itemTexts(form, "BaudRateGroup"),
                 (QStringList{"AutoBaud", "12000000 ", "6000000", "3000000", "1500000", "500000", "187500", "93750",
                              "45450", "31250", "19200", "9600"}));
        // The twelve items are laid out in two columns.
        QCOMPARE(columns(form, "BaudRateGroup"), 2);
        QCOMPARE(checkedText(form, "BaudRateGroup"), QString("AutoBaud"));
        QCOMPARE(child<QComboBox>(form, "InputSizeBox")->currentText(), QString("0 Words"));
        QCOMPARE(child<QComboBox>(form, "OutputSizeBox")->currentText(), QString("0 Words"));
        auto* dataSize = child<QGroupBox>(form, "DataSizeGroup");
        QCOMPARE(dataSize->title(), QString("Default Data Size"));
        // The data size group stays hidden but still holds a checked item, Byte here. It shows
        // Word when the port's wordMode is 2.
        QVERIFY(dataSize->isHidden());
        QCOMPARE(checkedText(form, "DataSizeGroup"), QString("Byte"));
        QVERIFY(child<QPushButton>(form, "OkButton")->isDefault());
        // Tab enters the baud rates at the checked one.
        QCOMPARE(tabOrder(form, "AddressEdit"),
                 (QStringList{"AddressEdit", "UserDiagSizeEdit", "InputSizeBox", "OutputSizeBox",
                              checkedText(form, "BaudRateGroup"), "OkButton", "CancelButton"}));
        saveShot(form, "pb_slave");

        // Both sizes are 0 words, so Ok is refused. The information prompt has no icon, the dialog
        // stays open and the data keeps its empty value.
        child<QPushButton>(form, "OkButton")->click();
        QCOMPARE(prompts_.shown, (std::vector<Shown>{{"Input Size and Output Size can not both be zero!",
                                                      "Information", sv::Icon::None}}));
        QVERIFY(form.isVisible());
        QCOMPARE(form.data(), sv::ProfibusSlavePortData{});
    }

    // Either size is 0 words or both are equal.
    void sizeBoxesPairTheSizes()
    {
        TProfibusSlaveCfgForm form(Standard, sv::OpenProfibusSlavePort({}), prompts_);
        const QStringList all{"0 Words", "8 Words", "16 Words", "32 Words", "64 Words", "120 Words"};
        QCOMPARE(comboTexts(form, "InputSizeBox"), all);
        QCOMPARE(comboTexts(form, "OutputSizeBox"), all);

        // A 32-word input narrows the output list to 0 or 32 words. The output stays at 0, and the
        // input list stays full because the output is 0.
        pick(form, "InputSizeBox", "32 Words");
        QCOMPARE(comboTexts(form, "OutputSizeBox"), (QStringList{"0 Words", "32 Words"}));
        QCOMPARE(child<QComboBox>(form, "OutputSizeBox")->currentText(), QString("0 Words"));
        QCOMPARE(comboTexts(form, "InputSizeBox"), all);
        QCOMPARE(child<QComboBox>(form, "InputSizeBox")->currentText(), QString("32 Words"));

        // With both sizes at 32 words, the input list narrows as well.
        pick(form, "OutputSizeBox", "32 Words");
        QCOMPARE(comboTexts(form, "InputSizeBox"), (QStringList{"0 Words", "32 Words"}));
        QCOMPARE(child<QComboBox>(form, "InputSizeBox")->currentText(), QString("32 Words"));

        // Input back to 0 frees the output list. The input list stays narrowed because the output
        // is still 32 words.
        pick(form, "InputSizeBox", "0 Words");
        QCOMPARE(comboTexts(form, "OutputSizeBox"), all);
        QCOMPARE(comboTexts(form, "InputSizeBox"), (QStringList{"0 Words", "32 Words"}));
        // Only when both sizes are 0 are both lists full again.
        pick(form, "OutputSizeBox", "0 Words");
        QCOMPARE(comboTexts(form, "OutputSizeBox"), all);
        QCOMPARE(comboTexts(form, "InputSizeBox"), all);
    }

    // The highest bit of the stored mask is shown; a pick stores its single bit.
    // An odd stored size shows (and stores) 120 words; the two words go back as given.
    void slaveShowsAndStoresItsRecord()
    {
        // The mask sets bits 7 and 0. The highest bit wins, so 1500000 shows rather than 9600. The
        // size of 100 words is not a list entry and shows as 120.
        sv::ProfibusSlavePortData given = slavePort(0x0080 | 0x0001, 100, 0);
        given.wordMode = 2;
        given.setupWord = 0x1234;
        TProfibusSlaveCfgForm form(Standard, given, prompts_);
        form.show();
        QCOMPARE(checkedText(form, "BaudRateGroup"), QString("1500000"));
        QCOMPARE(child<QComboBox>(form, "InputSizeBox")->currentText(), QString("120 Words"));
        QCOMPARE(comboTexts(form, "OutputSizeBox"), (QStringList{"0 Words", "120 Words"}));
        QCOMPARE(checkedText(form, "DataSizeGroup"), QString("Word"));

        // 19200 is bit 1, so the stored mask becomes 0x0002 alone, and the old bits 7 and 0 are
        // gone.
        radio(form, "BaudRateGroup", "19200")->click();
        // 62 is the top of the diagnostic size range, so it passes Ok's check.
        type(child<TCardinalEdit>(form, "UserDiagSizeEdit"), "62");
        child<QPushButton>(form, "OkButton")->click();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QVERIFY(prompts_.shown.empty());
        const sv::ProfibusSlavePortData& d = form.data();
        QCOMPARE(sv::le16(d.record, sv::PbSlaveOff::BaudMask), 0x0002);
        QCOMPARE(sv::le16(d.record, sv::PbSlaveOff::DiagSize), 62);
        QCOMPARE(int(d.descriptor[sv::DescriptorOff::InputWords]), 120);
        QCOMPARE(int(d.descriptor[sv::DescriptorOff::OutputWords]), 0);
        // wordMode and setupWord pass through the dialog unchanged.
        QCOMPARE(d.wordMode, std::uint16_t(2));
        QCOMPARE(d.setupWord, std::uint16_t(0x1234));

        // "AutoBaud" stores mask 0.
        TProfibusSlaveCfgForm again(Standard, d, prompts_);
        // A stored mask of 0x0002 reads back as 19200, so show and store agree.
        QCOMPARE(checkedText(again, "BaudRateGroup"), QString("19200"));
        radio(again, "BaudRateGroup", "AutoBaud")->click();
        // Calls the Ok handler directly rather than clicking the button.
        again.OkButtonClick();
        QCOMPARE(sv::le16(again.data().record, sv::PbSlaveOff::BaudMask), 0);
    }

    // The first refusal of Ok, in both dialogs; nothing is stored.
    void okRefusesValuesOutOfRange_data()
    {
        // Each row names the dialog, the edit to fill, the value to type and the one prompt
        // expected.
        QTest::addColumn<bool>("proxy");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        for (const bool proxy : {false, true}) {
            const char* dialog = proxy ? "proxy" : "slave";
            // 1 and 127 lie just outside the address range of 2 to 126, and both dialogs share one
            // message.
            QTest::addRow("%s address 1", dialog) << proxy << "AddressEdit" << "1" << AddressRefusal;
            QTest::addRow("%s address 127", dialog) << proxy << "AddressEdit" << "127" << AddressRefusal;
        }
        // Only the slave has a diagnostic size, and 63 lies one above its top of 62.
        QTest::newRow("slave diagnostic size 63")
            << false << "UserDiagSizeEdit" << "63" << "Diagnostic Data Size must be between 0 and 62!";
    }
    void okRefusesValuesOutOfRange()
    {
        QFETCH(bool, proxy);
        QFETCH(QString, edit);
        QFETCH(QString, value);
        QFETCH(QString, message);
        // Both dialogs derive from TPortDialog, so one pointer can drive either.
        std::unique_ptr<TPortDialog> form;
        if (proxy)
            form = std::make_unique<TProfibusProxyCfgForm>(Standard, proxyPort(AllRates), prompts_, dialogs_, gsdDir());
        else
            form = std::make_unique<TProfibusSlaveCfgForm>(Standard, slavePort(0, 8, 8), prompts_);
        form->show();
        type(child<TCardinalEdit>(*form, qPrintable(edit)), value);
        child<QPushButton>(*form, "OkButton")->click();
        QCOMPARE(prompts_.shown, (std::vector<Shown>{{message.toStdString(), "Information", sv::Icon::None}}));
        QVERIFY(form->isVisible());
        // The dialog was never accepted, so its result is still Rejected.
        QCOMPARE(form->result(), int(QDialog::Rejected));
    }

    // ------------------------------------------------------------------ proxy

    void newProxyHasNoDeviceAndNoBaudGroup()
    {
        // Without a device the label says so and the baud group is hidden.
        TProfibusProxyCfgForm form(Standard, sv::ProfibusProxyPortData{}, prompts_, dialogs_, gsdDir());
        form.show();
        QCOMPARE(form.windowTitle(), QString("Profibus Configuration"));
        QCOMPARE(heading(form), QString("Configure Profibus Protocol"));
        auto* address = child<TCardinalEdit>(form, "AddressEdit");
        QCOMPARE(labelFor(form, address), QString("Address of Profibus Slave:"));
        QCOMPARE(address->toolTip(), QString("Range 2 to 126"));
        QCOMPARE(address->Value(), 2);
        QCOMPARE(child<QLabel>(form, "DeviceLabel")->text(), QString("No Profibus Device Selected"));
        QCOMPARE(child<QPushButton>(form, "GSDButton")->text(), QString("Read GSD File"));
        QVERIFY(child<QGroupBox>(form, "BaudRateGroup")->isHidden());
        QVERIFY(child<QPushButton>(form, "OkButton")->isDefault());
        // The label is centred on the button.
        const QRect label = child<QLabel>(form, "DeviceLabel")->geometry();
        const QRect button = child<QPushButton>(form, "GSDButton")->geometry();
        // Centres may differ by one pixel to allow for rounding.
        QVERIFY(qAbs(label.center().x() - button.center().x()) <= 1);
        saveShot(form, "pb_proxy_new");

        // Ok is accepted even with no device. The record gets the proxy code and baud code 7, the
        // device gets that code, and the default address 2 becomes its slave id.
        form.OkButtonClick();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        const sv::ProfibusProxyPortData& d = form.data();
        QCOMPARE(sv::le16(d.record, sv::ProxyOff::Protocol), sv::ProductCode::ProfibusProxy);
        QCOMPARE(int(d.record[sv::ProxyOff::BaudCode]), 7);
        QCOMPARE(d.device.protocol(), sv::ProductCode::ProfibusProxy);
        QCOMPARE(int(d.device.slaveId()), 2);
    }

    // Only the supported rates, fastest first; one column below 7 rates.
    void proxyBaudGroupListsTheSupportedRates()
    {
        // Three supported rates give three items in one column, fastest first.
        TProfibusProxyCfgForm three(Standard, proxyPort(ThreeRates), prompts_, dialogs_, gsdDir());
        three.show();
        QCOMPARE(child<QLabel>(three, "DeviceLabel")->text(), QString("Pressure Transmitter"));
        QVERIFY(child<QGroupBox>(three, "BaudRateGroup")->isVisible());
        QCOMPARE(itemTexts(three, "BaudRateGroup"), (QStringList{"93750", "19200", "9600"}));
        QCOMPARE(columns(three, "BaudRateGroup"), 1);
        // Code 7 means 1500000 here, which this file does not offer, so no item is checked. Tab
        // then visits every item.
        QCOMPARE(checkedText(three, "BaudRateGroup"), QString()); // code 7 is not among them
        QCOMPARE(tabOrder(three, "AddressEdit"),
                 (QStringList{"AddressEdit", "GSDButton", "93750", "19200", "9600", "OkButton", "CancelButton"}));
        saveShot(three, "pb_proxy_3_rates");
        type(child<TCardinalEdit>(three, "AddressEdit"), "5");
        // Ok keeps the unoffered code 7. The typed address 5 goes to both the record and the
        // device.
        three.OkButtonClick();
        QCOMPARE(three.result(), int(QDialog::Accepted));
        QCOMPARE(int(three.data().record[sv::ProxyOff::BaudCode]), 7);
        QCOMPARE(int(three.data().record[sv::ProxyOff::Address]), 5);
        QCOMPARE(int(three.data().device.slaveId()), 5);

        // Eleven rates need two columns, and stored code 7 checks 1500000.
        TProfibusProxyCfgForm all(Standard, proxyPort(AllRates), prompts_, dialogs_, gsdDir());
        all.show();
        QCOMPARE(itemTexts(all, "BaudRateGroup"),
                 (QStringList{"12000000", "6000000", "3000000", "1500000", "500000", "187500", "93750", "45450",
                              "31250", "19200", "9600"}));
        QCOMPARE(columns(all, "BaudRateGroup"), 2);
        QCOMPARE(checkedText(all, "BaudRateGroup"), QString("1500000"));
        saveShot(all, "pb_proxy_11_rates");
        // Picking 500000 stores code 6, one below 1500000's code 7.
        radio(all, "BaudRateGroup", "500000")->click();
        all.OkButtonClick();
        QCOMPARE(int(all.data().record[sv::ProxyOff::BaudCode]), 6);
    }

    // The button names what it will do with the remembered GSD file.
    void gsdButtonFollowsTheRememberedFile()
    {
        // The folder starts empty, so the remembered file is missing and the button offers to read
        // a file.
        QTemporaryDir dir;
        TProfibusProxyCfgForm deleted(Standard, proxyPort(ThreeRates, "slave.gsd"), prompts_, dialogs_, dir.path());
        QCOMPARE(child<QPushButton>(deleted, "GSDButton")->text(), QString("Read GSD File"));
        QFile file(dir.filePath("slave.gsd"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ThreeRateGsd);
        file.close();
        // With the file present in the folder, the button offers to edit the settings. The text is
        // decided when the dialog is built.
        TProfibusProxyCfgForm present(Standard, proxyPort(ThreeRates, "slave.gsd"), prompts_, dialogs_, dir.path());
        QCOMPARE(child<QPushButton>(present, "GSDButton")->text(), QString("Edit GSD settings"));
    }

    // The close question compares every copy, the proxy's device included.
    void closeQuestion_data()
    {
        QTest::addColumn<bool>("proxy");
        QTest::addColumn<QString>("address");
        // The answer column holds the enum's integer value, or -1 when no question should appear.
        QTest::addColumn<int>("answer"); // -1: no question expected
        // open: whether the dialog is still visible. stored: the record's address afterwards.
        // shown: every prompt text, in order.
        QTest::addColumn<bool>("open");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QStringList>("shown");
        const QString question = "Data has not been saved.\nSave it?";
        for (const bool proxy : {false, true}) {
            const char* dialog = proxy ? "proxy" : "slave";
            // Typing the opening address 2 changes nothing, so closing asks nothing.
            QTest::addRow("%s unchanged", dialog)
                << proxy << "2" << -1 << false << int(QDialog::Rejected) << 2 << QStringList{};
            QTest::addRow("%s cancel stays", dialog) << proxy << "9" << int(sv::Answer::Cancel) << true
                                                     << int(QDialog::Rejected) << 2 << QStringList{question};
            QTest::addRow("%s no discards", dialog) << proxy << "9" << int(sv::Answer::No) << false
                                                    << int(QDialog::Rejected) << 2 << QStringList{question};
            QTest::addRow("%s yes stores", dialog) << proxy << "9" << int(sv::Answer::Yes) << false
                                                   << int(QDialog::Accepted) << 9 << QStringList{question};
            // Yes runs Ok's checks first. 127 is refused after the question, the dialog stays open
            // and nothing is stored.
            QTest::addRow("%s yes checks first", dialog)
                << proxy << "127" << int(sv::Answer::Yes) << true << int(QDialog::Rejected) << 2
                << QStringList{question, AddressRefusal};
        }
    }
    void closeQuestion()
    {
        QFETCH(bool, proxy);
        QFETCH(QString, address);
        QFETCH(int, answer);
        QFETCH(bool, open);
        QFETCH(int, result);
        QFETCH(int, stored);
        QFETCH(QStringList, shown);
        // An answer is queued only for rows that expect the question.
        if (answer >= 0)
            prompts_.answers = {sv::Answer(answer)};
        // Given what the dialog opens with, so that only the edit differs.
        std::unique_ptr<TPortDialog> form;
        std::function<int()> storedAddress, deviceAddress;
        if (proxy) {
            auto* f = new TProfibusProxyCfgForm(Standard, sv::OpenProfibusProxyPort(proxyPort(ThreeRates)), prompts_,
                                                dialogs_, gsdDir());
            form.reset(f);
            // The lambdas read back through the dialog after it closes. The unique_ptr keeps it
            // alive until the test ends.
            storedAddress = [f] { return int(f->data().record[sv::ProxyOff::Address]); };
            deviceAddress = [f] { return int(f->data().device.slaveId()); };
        } else {
            auto* f = new TProfibusSlaveCfgForm(Standard, sv::OpenProfibusSlavePort(slavePort(0, 8, 8)), prompts_);
            form.reset(f);
            storedAddress = [f] { return int(f->data().record[sv::PbSlaveOff::Address]); };
            // A slave has no device, so its record address is checked in both places.
            deviceAddress = storedAddress;
        }
        form->show();
        type(child<TCardinalEdit>(*form, "AddressEdit"), address);
        // close() goes through the close event, which is where the question is asked.
        form->close();
        QCOMPARE(texts(prompts_.shown), shown);
        // The first prompt must also carry the question's title and icon.
        if (!shown.isEmpty())
            QCOMPARE(prompts_.shown.front(),
                     (Shown{"Data has not been saved.\nSave it?", "Save data?", sv::Icon::Question}));
        QCOMPARE(form->isVisible(), open);
        QCOMPARE(form->result(), result);
        QCOMPARE(storedAddress(), stored);
        QCOMPARE(deviceAddress(), stored); // the proxy's device follows its record
    }

    void cancelButtonNeverAsks()
    {
        // Copied so the data can be compared after Cancel.
        const sv::ProfibusProxyPortData given = proxyPort(AllRates);
        TProfibusProxyCfgForm form(Standard, given, prompts_, dialogs_, gsdDir());
        form.show();
        type(child<TCardinalEdit>(form, "AddressEdit"), "77");
        // Both the address and the baud pick change before Cancel.
        radio(form, "BaudRateGroup", "9600")->click();
        child<QPushButton>(form, "CancelButton")->click();
        // Cancel closes without any prompt and hands back exactly the given data.
        QVERIFY(!form.isVisible());
        QVERIFY(prompts_.shown.empty());
        QCOMPARE(form.data(), given);
    }

    // ------------------------------------------------ the editor's Configure

    // Ok writes the code and port flag 1; a slave pair's generated device follows the new sizes.
    void standardEditorConfiguresAProfibusSlave()
    {
        FakeHost host;
        TEditSVConfigForm form(Standard, host);
        // A new project must exist before protocols can be chosen.
        form.NewProject();
        form.show();
        QVERIFY(choose(form, 1, "Profibus Slave"));
        // The second port's protocol makes this a slave pair, whose generated device should follow
        // the new sizes.
        QVERIFY(choose(form, 2, "DeviceNet Slave"));
        auto& cfg = form.project().config;
        // The step is registered before the click, because the click blocks inside the dialog's
        // modal loop.
        whenModal<TProfibusSlaveCfgForm>([](TProfibusSlaveCfgForm& dlg) {
            QCOMPARE(dlg.kind(), Standard);
            pick(dlg, "InputSizeBox", "32 Words");
            type(child<TCardinalEdit>(dlg, "AddressEdit"), "12");
            child<QPushButton>(dlg, "OkButton")->click();
        });
        child<QPushButton>(form, "Prot1CfgButton")->click();
        QCOMPARE(sv::le16(cfg.ports[0], sv::PortBlockOff::Protocol), sv::ProductCode::ProfibusSlave);
        // Ok sets bit 0 of the port's flags.
        QCOMPARE(sv::le16(cfg.ports[0], sv::PortBlockOff::Flags) & 1, 1);
        // The dialog's record sits at Record within the port block, so the slave address is read
        // at that offset plus its own.
        QCOMPARE(int(cfg.ports[0][sv::PortBlockOff::Record + sv::PbSlaveOff::Address]), 12);
        QCOMPARE(int(cfg.descriptors[0][sv::DescriptorOff::InputWords]), 32);
        QCOMPARE(cfg.deviceList.devices.size(), std::size_t(1));
        const sv::MapDevice& dev = cfg.deviceList.devices[0];
        QCOMPARE(int(dev.slaveId()), 12);
        QCOMPARE(dev.modules.size(), std::size_t(1));
        QCOMPARE(int(dev.modules[0].itemCount()), 1);
        // 32 words make 64 bytes in the single item.
        QCOMPARE(int(dev.modules[0].item(0).count()), 64); // 32 words in bytes
        QVERIFY(child<QPushButton>(form, "DispDataMapButton")->isEnabled());
    }

    // The proxy edits a copy of the first device: Cancel drops it, Ok keeps it
    // when it has modules and drops the device when it has none.
    void standardEditorConfiguresAProfibusProxy()
    {
        FakeHost host;
        // The host gives the proxy dialog this GSD folder.
        host.gsd = gsdDir();
        TEditSVConfigForm form(Standard, host);
        form.NewProject();
        form.show();
        QVERIFY(choose(form, 1, "Profibus Proxy"));
        QVERIFY(choose(form, 2, "Modbus Slave"));
        auto& cfg = form.project().config;
        // Flag bit 0 is preset so the test can see whether Ok clears it.
        sv::putLe16(cfg.ports[0], sv::PortBlockOff::Flags, 1);
        // One proxy device with slave id 2. The copy below lets Cancel's result be compared.
        cfg.deviceList.devices = {sv::test::device(0, sv::ProductCode::ProfibusProxy, 2)};
        const sv::DeviceList devices = cfg.deviceList;
        // Builds a dialog step that checks the label names the device, types the address and
        // presses Ok or Cancel.
        const auto address = [](const QString& value, bool ok) {
            return [value, ok](TProfibusProxyCfgForm& dlg) {
                QCOMPARE(child<QLabel>(dlg, "DeviceLabel")->text(), QString("Device"));
                type(child<TCardinalEdit>(dlg, "AddressEdit"), value);
                child<QPushButton>(dlg, ok ? "OkButton" : "CancelButton")->click();
            };
        };

        // Cancel leaves the device list and the flags as they were.
        whenModal<TProfibusProxyCfgForm>(address("9", false));
        child<QPushButton>(form, "Prot1CfgButton")->click();
        QCOMPARE(cfg.deviceList, devices);
        QCOMPARE(sv::le16(cfg.ports[0], sv::PortBlockOff::Flags), 1);

        whenModal<TProfibusProxyCfgForm>(address("9", true));
        child<QPushButton>(form, "Prot1CfgButton")->click();
        QCOMPARE(sv::le16(cfg.ports[0], sv::PortBlockOff::Protocol), sv::ProductCode::ProfibusProxy);
        // Ok stores the proxy code and clears flag bit 0.
        QCOMPARE(sv::le16(cfg.ports[0], sv::PortBlockOff::Flags) & 1, 0);
        QCOMPARE(int(cfg.ports[0][sv::PortBlockOff::Record + sv::ProxyOff::Address]), 9);
        QCOMPARE(cfg.deviceList.devices.size(), std::size_t(1));
        // The address goes to both the record and the device, and the device's modules are kept.
        QCOMPARE(int(cfg.deviceList.devices[0].slaveId()), 9);
        QCOMPARE(cfg.deviceList.devices[0].modules, devices.devices[0].modules);

        // With no modules left, Ok drops the device entirely.
        cfg.deviceList.devices[0].modules.clear();
        whenModal<TProfibusProxyCfgForm>(address("10", true));
        child<QPushButton>(form, "Prot1CfgButton")->click();
        QVERIFY(cfg.deviceList.devices.empty());
        QCOMPARE(form.sendPurpose(), 5);
    }

    // ------------------------------------------------ through the GSD window

    // A remembered file that is gone: the button opens the file dialog; cancelling it changes nothing.
    void deletedGsdFileAsksForAFile()
    {
        QTemporaryDir dir;
        // The temporary folder is empty, so "gone.gsd" does not exist.
        const sv::ProfibusProxyPortData given = sv::OpenProfibusProxyPort(proxyPort(ThreeRates, "gone.gsd"));
        TProfibusProxyCfgForm form(Standard, given, prompts_, dialogs_, dir.path());
        form.show();
        // With no path queued, the file dialog returns nothing, as on cancel.
        dialogs_.next.reset();
        child<QPushButton>(form, "GSDButton")->click();
        // The file dialog is opened exactly once, in the dialog's GSD folder.
        QCOMPARE(dialogs_.calls, 1);
        QCOMPARE(QString::fromStdString(dialogs_.lastFolder.string()), dir.path());
        QCOMPARE(child<QPushButton>(form, "GSDButton")->text(), QString("Read GSD File"));
        // Cancelling the file dialog changed nothing, so close() succeeds without a question.
        QVERIFY(form.close());
        QVERIFY(prompts_.shown.empty());
    }

    // After the GSD window's OK: the device's name, "Edit GSD settings" and the file's rates.
    void readingAGsdFileRebuildsTheBaudGroup()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("three.gsd");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ThreeRateGsd);
        file.close();
        // The file dialog will return this path.
        dialogs_.next = path.toStdString();

        // A new proxy with no device, so the button reads a file.
        TProfibusProxyCfgForm form(Standard, sv::ProfibusProxyPortData{}, prompts_, dialogs_, dir.path());
        form.show();
        bool opened = false;
        // The GSD window is accepted at once. The compact slave's single module is already
        // selected.
        whenModal<TGetGSDFileForm>([&opened](TGetGSDFileForm& gsd) {
            opened = true;
            gsd.OkButtonClick();
        });
        child<QPushButton>(form, "GSDButton")->click();
        QVERIFY(opened);
        QCOMPARE(prompts_.shown, std::vector<Shown>{});
        QCOMPARE(child<QLabel>(form, "DeviceLabel")->text(), QString("Three Rate Slave"));
        QCOMPARE(child<QPushButton>(form, "GSDButton")->text(), QString("Edit GSD settings"));
        QVERIFY(child<QGroupBox>(form, "BaudRateGroup")->isVisible());
        QCOMPARE(itemTexts(form, "BaudRateGroup"), (QStringList{"93750", "19200", "9600"}));
        // The rebuilt items must each be visible, not merely present.
        for (QRadioButton* r : radios(form, "BaudRateGroup"))
            QVERIFY(r->isVisible());
        QCOMPARE(columns(form, "BaudRateGroup"), 1);
        // Baud code 7 is not among the three rates, so no item is checked.
        QCOMPARE(checkedText(form, "BaudRateGroup"), QString());
        saveShot(form, "pb_proxy_after_gsd");

        form.OkButtonClick();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        const sv::ProfibusProxyPortData& d = form.data();
        // The baud code stays 7, and the ident comes from the file's Ident_Number.
        QCOMPARE(int(d.record[sv::ProxyOff::BaudCode]), 7);
        QCOMPARE(sv::le16(d.record, sv::ProxyOff::Ident), 0x1234);
        QCOMPARE(d.device.modules.size(), std::size_t(1));
        // The support mask comes from the file's three supp lines, and the name is stored without
        // its folder.
        QCOMPARE(sv::le16(d.descriptor, sv::DescriptorOff::BaudSupport), ThreeRates);
        QCOMPARE(sv::getText(d.descriptor, sv::DescriptorOff::GsdName, sv::DescriptorOff::GsdNameWidth),
                 std::string("three.gsd"));
    }
};

// QTEST_MAIN builds the application and runs each private slot as a test. Each _data slot supplies
// the rows for the test of the same name.
QTEST_MAIN(ProfibusPortDialogsTest)
#include "profibus_port_dialogs_test.moc"
