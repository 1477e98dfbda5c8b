// The four radio dialogs driven offscreen through ConfigureRadio: what each
// shows, Ok writing the record and the header's radio kind, Cancel and the
// close question, the address checks, and a network without a free address.

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <functional>

#include "controls/numeric_edit.h"
#include "fake_host.h"
#include "modal_helpers.h"
#include "model/bytes.h"
#include "model/project_header.h"
#include "model/protocols.h"
#include "rf/radio_forms.h"
#include "rf/radio_rules.h"

using sv::test::FakeHost;
using sv::test::ModalWatchdog;
using sv::test::Shown;
using sv::test::child;
using sv::test::saveShot;
using sv::test::whenModalIs;

namespace {

// The project kind passed as the last argument of every ConfigureRadio call below.
constexpr std::uint16_t Network = sv::ProjectKind::RfNetwork;
constexpr std::uint16_t Wit = sv::ProductCode::Wit2410;
constexpr std::uint16_t Ac = sv::ProductCode::Ac5124c;

// Selecting all first makes the typed keys replace the current text, so typing "7" over "4" gives
// 7, not 47.
void type(TNumericEdit* e, const QString& text)
{
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, text);
}

// Clicks the first radio button in the group whose text matches; qFatal ends the run on a missing
// item rather than leaving the group's default silently checked.
void pick(const QWidget& w, const char* group, const QString& text)
{
    for (QRadioButton* r : child<QGroupBox>(w, group)->findChildren<QRadioButton*>())
        if (r->text() == text) {
            r->click();
            return;
        }
    qFatal("no item %s", qPrintable(text));
}

// Button texts in findChildren order, which the cases compare against the expected item order.
QStringList items(const QWidget& w, const char* group)
{
    QStringList out;
    for (QRadioButton* r : child<QGroupBox>(w, group)->findChildren<QRadioButton*>())
        out << r->text();
    return out;
}

// The text of the label whose buddy is `buddy`, or an empty string when no label names it.
QString labelFor(const QWidget& w, const QWidget* buddy)
{
    for (QLabel* l : w.findChildren<QLabel*>())
        if (l->buddy() == buddy)
            return l->text();
    return {};
}

// The controls in tab order from the first edit: edits and buttons by name, a radio group once by its name.
QStringList tabOrder(const QWidget& d)
{
    QStringList out;
    QWidget* first = child<QWidget>(d, "RadioIdEdit");
    QWidget* w = first;
    // Walks the focus chain from RadioIdEdit until it loops back to it or runs out; a radio button
    // is reported by its parent group's name, and consecutive repeats collapse, so a group of five
    // buttons appears once.
    do {
        // Widgets that cannot take Tab focus, such as labels, are skipped.
        if (w->focusPolicy() & Qt::TabFocus) {
            const QString name = qobject_cast<QRadioButton*>(w) ? w->parentWidget()->objectName() : w->objectName();
            if (out.isEmpty() || out.back() != name)
                out << name;
        }
        w = w->nextInFocusChain();
    } while (w != first && w != nullptr);
    return out;
}

void whenModal(std::function<void(TRadioCfgForm&)> step)
{
    // A missing dialog only warns here; the test's own checks (such as `ran`) decide failure.
    whenModalIs<TRadioCfgForm>(std::move(step), [] { QWARN("no radio dialog is up"); });
}

// Marks each listed address as used; every address not listed counts as free.
sv::RadioAddressMap mapOf(std::initializer_list<int> addresses)
{
    sv::RadioAddressMap m;
    for (int a : addresses)
        m.set(static_cast<std::size_t>(a));
    return m;
}

// A unit header holding a stored record of `kind`, with bytes outside the record set.
sv::UnitHeaderBlock storedHeader(std::uint16_t kind, std::uint8_t address)
{
    // Bytes 0 and 100 are markers outside the record; cancelLeavesTheHeaderAsItWas compares the
    // whole block, so they catch a write outside the record.
    sv::UnitHeaderBlock h{};
    h[0] = 0x33;
    h[100] = 0x44;
    sv::RadioRecord r{};
    sv::putLe16(r, sv::RadioOff::Kind, kind);
    r[sv::RadioOff::Role] = 2;
    r[sv::RadioOff::Address] = address;
    r[sv::RadioOff::Band] = 2;
    r[sv::RadioOff::HopPattern] = 9;
    r[sv::RadioOff::Remotes] = 5;
    // An offset with no named field; addressChecks expects it still 0x7E after Ok, so the dialog
    // must keep record bytes it does not edit.
    r[14] = 0x7E;
    sv::putRadioRecord(h, r);
    return h;
}

} // namespace

class RadioFormsTest : public QObject {
    Q_OBJECT

    ModalWatchdog watchdog_{5000};
    // Collects every prompt in prompts.shown and answers questions from prompts.answers; init
    // clears both so each test sees only its own prompts.
    FakeHost host_;

private slots:
    void init()
    {
        host_.prompts.shown.clear();
        host_.prompts.answers.clear();
        // Restarted for each test and stopped in cleanup, so a dialog left open fails only the
        // test that opened it.
        watchdog_.start();
    }
    void cleanup() { watchdog_.stop(); }

    // A new unit: the dialog of its radio and role, its controls, the lowest
    // free address, and Ok writing what was entered.
    void okWritesTheRecord()
    {
        // One radio and role: the expected caption, heading and tab order, `enter` filling the
        // controls specific to that case, and `check` reading back the record fields those
        // controls set.
        struct Case {
            const char* shot;
            std::uint16_t kind;
            bool base;
            QString caption, heading;
            QStringList tabs;
            std::function<void(TRadioCfgForm&)> enter;
            std::function<void(const sv::RadioRecord&)> check;
        };
        using R = sv::RadioRecord;
        // Both radios as base and as remote. Fields the dialog does not show still come out per
        // radio: Remotes is 16 for the Wit2410 base and 1 for the Ac5124c base.
        const Case cases[] = {
            {"radio_wit2410_base", Wit, true, "Configure Base Radio Unit", "Configure Base Radio",
             {"RadioIdEdit", "HopEdit", "FreqBandGroup", "TransmitPowerGroup", "OkButton", "CancelButton"},
             [](TRadioCfgForm& d) {
                 QCOMPARE(items(d, "FreqBandGroup"), (QStringList{"USA", "France", "Spain", "Japan", "Canada"}));
                 QCOMPARE(items(d, "TransmitPowerGroup"), (QStringList{"10mW", "100mW"}));
                 QCOMPARE(child<QGroupBox>(d, "TransmitPowerGroup")->toolTip(), QString("Set Transmit Power"));
                 QCOMPARE(labelFor(d, child<TCardinalEdit>(d, "HopEdit")), QString("Hopping Pattern:"));
                 QCOMPARE(child<TCardinalEdit>(d, "HopEdit")->toolTip(), QString("Range 0 to 63"));
                 type(child<TCardinalEdit>(d, "HopEdit"), "12");
                 pick(d, "FreqBandGroup", "France");
                 pick(d, "TransmitPowerGroup", "10mW");
             },
             [](const R& r) {
                 QCOMPARE(int(r[sv::RadioOff::Role]), 1);
                 // "France" is the second band item, stored as 1; "10mW", the first power item, is
                 // stored as 1.
                 QCOMPARE(int(r[sv::RadioOff::Band]), 1);
                 QCOMPARE(int(r[sv::RadioOff::HopPattern]), 12);
                 QCOMPARE(int(r[sv::RadioOff::TransmitPower]), 1);
                 QCOMPARE(int(r[sv::RadioOff::Remotes]), 16);
             }},
            {"radio_wit2410_remote", Wit, false, "Configure Remote Radio Unit", "Configure Remote Radio",
             {"RadioIdEdit", "RangeOptEdit", "HoppingBox", "TransmitPowerGroup", "OkButton", "CancelButton"},
             [](TRadioCfgForm& d) {
                 QCOMPARE(items(d, "HoppingBox"), (QStringList{"Global", "Use Hopping Pattern"}));
                 QCOMPARE(labelFor(d, child<TCardinalEdit>(d, "RangeOptEdit")), QString("Range Optimization: "));
                 QCOMPARE(child<TCardinalEdit>(d, "RangeOptEdit")->toolTip(), QString("Range 0 to 255"));
                 type(child<TCardinalEdit>(d, "RangeOptEdit"), "200");
                 pick(d, "HoppingBox", "Global");
             },
             [](const R& r) {
                 QCOMPARE(int(r[sv::RadioOff::Role]), 2);
                 QCOMPARE(int(r[sv::RadioOff::RangeOptimization]), 200);
                 // Choosing "Global" stores HopMode 1.
                 QCOMPARE(int(r[sv::RadioOff::HopMode]), 1);
                 QCOMPARE(int(r[sv::RadioOff::TransmitPower]), 0); // "100mW" by default
             }},
            {"radio_ac5124c_base", Ac, true, "Configure Base Radio Unit", "Configure Base Radio",
             {"RadioIdEdit", "HopEdit", "OkButton", "CancelButton"},
             [](TRadioCfgForm& d) {
                 type(child<TCardinalEdit>(d, "HopEdit"), "63");
             },
             [](const R& r) {
                 QCOMPARE(int(r[sv::RadioOff::Role]), 1);
                 QCOMPARE(int(r[sv::RadioOff::HopPattern]), 63);
                 QCOMPARE(int(r[sv::RadioOff::Remotes]), 1);
             }},
            {"radio_ac5124c_remote", Ac, false, "Configure Remote Radio Unit", "Configure Remote Radio",
             {"RadioIdEdit", "OkButton", "CancelButton"}, [](TRadioCfgForm&) {},
             [](const R& r) { QCOMPARE(int(r[sv::RadioOff::Role]), 2); }},
        };
        // The handler is reinstalled for each case, since each ConfigureRadio call opens a fresh
        // dialog.
        for (const Case& c : cases) {
            host_.prompts.shown.clear();
            bool ran = false;
            whenModal([&](TRadioCfgForm& d) {
                ran = true;
                QCOMPARE(d.windowTitle(), c.caption);
                QCOMPARE(child<QLabel>(d, "HeadingLabel")->text(), c.heading);
                QCOMPARE(tabOrder(d), c.tabs);
                auto* id = child<TCardinalEdit>(d, "RadioIdEdit");
                QCOMPARE(labelFor(d, id), QString("Radio Address: "));
                // With addresses 1, 2 and 3 used and no stored record, the dialog offers the
                // lowest free address, 4.
                QCOMPARE(id->text(), QString("4"));
                QCOMPARE(child<QPushButton>(d, "OkButton")->text(), QString("&Ok"));
                QVERIFY(child<QPushButton>(d, "OkButton")->isDefault());
                QCOMPARE(child<QPushButton>(d, "CancelButton")->text(), QString("&Cancel"));
                c.enter(d);
                if (qEnvironmentVariableIsSet("SV_RADIO_SHOTS"))
                    saveShot(d, c.shot);
                // Typed last, after `enter`, so every case writes address 7.
                type(id, "7");
                child<QPushButton>(d, "OkButton")->click();
            });
            // A new unit: its slot holds no radio yet.
            sv::UnitHeaderBlock header{};
            // A marker outside the radio record; it must still read 0x55 after Ok.
            header[200] = 0x55;
            // The shot name doubles as the failure message, naming the case that failed.
            QVERIFY2(ConfigureRadio(nullptr, host_, header, c.kind, c.base, mapOf({1, 2, 3}), Network), c.shot);
            QVERIFY(ran);
            QVERIFY(host_.prompts.shown.empty());
            // Ok writes the radio kind twice, into the unit header's RadioKind field and into the
            // record itself.
            QCOMPARE(sv::le16(header, sv::UnitHeaderOff::RadioKind), c.kind);
            const sv::RadioRecord r = sv::radioRecordOf(header);
            QCOMPARE(sv::le16(r, sv::RadioOff::Kind), c.kind);
            QCOMPARE(int(r[sv::RadioOff::Address]), 7);
            QCOMPARE(int(header[200]), 0x55);
            c.check(r);
        }
    }

    void cancelLeavesTheHeaderAsItWas()
    {
        for (std::uint16_t kind : {Wit, Ac})
            for (bool base : {true, false}) {
                host_.prompts.shown.clear();
                // Typing "77" before Cancel proves that entered values are dropped, not just that
                // nothing was typed.
                whenModal([](TRadioCfgForm& d) {
                    type(child<TCardinalEdit>(d, "RadioIdEdit"), "77");
                    child<QPushButton>(d, "CancelButton")->click();
                });
                const sv::UnitHeaderBlock before = storedHeader(kind, 5);
                sv::UnitHeaderBlock header = before;
                // Cancel returns false, leaves every header byte as it was and asks nothing.
                QVERIFY(!ConfigureRadio(nullptr, host_, header, kind, base, mapOf({1}), Network));
                QCOMPARE(header, before);
                QVERIFY(host_.prompts.shown.empty());
            }
    }

    // The stored record of the same radio: its own address is accepted, one in
    // use or out of range is refused with the dialog kept open.
    void addressChecks()
    {
        QStringList shown;
        bool stillOpen = true;
        whenModal([&](TRadioCfgForm& d) {
            auto* id = child<TCardinalEdit>(d, "RadioIdEdit");
            // A stored record of the same radio wins over the lowest free address: the map {1, 3}
            // would offer 2, but the dialog shows the stored 5.
            QCOMPARE(id->text(), QString("5"));
            // storedHeader never sets RangeOptimization, so the edit shows the record's zero.
            QCOMPARE(child<TCardinalEdit>(d, "RangeOptEdit")->text(), QString("0"));
            // "251" and "0" fall outside 1 to 250 and "3" is marked used; each Ok shows a prompt
            // and must leave the dialog visible.
            for (const char* bad : {"251", "0", "3"}) {
                type(id, bad);
                child<QPushButton>(d, "OkButton")->click();
                stillOpen = stillOpen && d.isVisible();
            }
            // 5 is accepted because the caller cleared the unit's own address from the map.
            type(id, "5");
            child<QPushButton>(d, "OkButton")->click();
        });
        sv::UnitHeaderBlock header = storedHeader(Wit, 5);
        // The caller hands the map with the unit's own address 5 cleared.
        QVERIFY(ConfigureRadio(nullptr, host_, header, Wit, false, mapOf({1, 3}), Network));
        QVERIFY(stillOpen);
        // Refusals from Ok use the Information caption with no icon, unlike the no-free-address
        // message below, which carries the Information icon.
        for (const Shown& s : host_.prompts.shown) {
            shown << QString::fromStdString(s.text);
            QCOMPARE(s.caption, std::string("Information"));
            QCOMPARE(s.icon, sv::Icon::None);
        }
        QCOMPARE(shown, (QStringList{"Radio Address must be between 1 and 250!",
                                     "Radio Address must be between 1 and 250!",
                                     "Radio Address 3 is already in use.  \nPlease select another address."}));
        const sv::RadioRecord r = sv::radioRecordOf(header);
        QCOMPARE(int(r[sv::RadioOff::Address]), 5);
        QCOMPARE(int(r[sv::RadioOff::Band]), 2); // a remote's band is the base's, kept
        QCOMPARE(int(r[14]), 0x7E);
    }

    // Closing by the close box asks; Yes checks first, then writes back.
    void closeQuestionSavesOnYes()
    {
        // The first close is answered Yes, which checks the fields and refuses 64 (range 0 to 63),
        // keeping the dialog open; the second Yes saves 33.
        host_.prompts.answers = {sv::Answer::Yes, sv::Answer::Yes};
        bool openAfterRefusal = false;
        whenModal([&](TRadioCfgForm& d) {
            auto* hop = child<TCardinalEdit>(d, "HopEdit");
            type(hop, "64");
            d.close();
            // Read straight after the refused close, before the second close can hide the dialog.
            openAfterRefusal = d.isVisible();
            type(hop, "33");
            d.close();
        });
        sv::UnitHeaderBlock header = storedHeader(Ac, 1);
        // An empty map, so no address counts as taken.
        QVERIFY(ConfigureRadio(nullptr, host_, header, Ac, true, {}, Network));
        QVERIFY(openAfterRefusal);
        // Two closes give three prompts: the save question, the range error after the first Yes,
        // and one more for the second close.
        QCOMPARE(host_.prompts.shown.size(), std::size_t(3));
        const Shown question{"Data has not been saved.\nSave it?", "Save data?", sv::Icon::Question};
        QCOMPARE(host_.prompts.shown[0], question);
        QCOMPARE(host_.prompts.shown[1].text, std::string("Hopping Pattern must be between 0 and 63!"));
        QCOMPARE(int(sv::radioRecordOf(header)[sv::RadioOff::HopPattern]), 33);
        QCOMPARE(int(sv::radioRecordOf(header)[sv::RadioOff::Role]), 1);
    }

    void noFreeAddressOpensNoDialog()
    {
        // Every address from 1 to 250 is used, so none is free.
        sv::RadioAddressMap full;
        for (std::size_t a = 1; a <= 250; ++a)
            full.set(a);
        bool opened = false;
        // The probe runs only when the event loop turns; a modal dialog's loop would run it, mark
        // `opened` and hide the dialog.
        QTimer::singleShot(0, [&opened] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                opened = true;
                w->hide();
            }
        });
        sv::UnitHeaderBlock header{};
        // With no free address, ConfigureRadio returns false, leaves the header all zero and shows
        // one Information message instead of the dialog.
        QVERIFY(!ConfigureRadio(nullptr, host_, header, Wit, false, full, Network));
        QVERIFY(!opened);
        QCOMPARE(header, sv::UnitHeaderBlock{});
        QCOMPARE(host_.prompts.shown,
                 (std::vector<Shown>{{"No free Radio Address is left in this network.", "Information",
                                      sv::Icon::Information}}));
        // Turning the loop once lets the queued probe fire now that nothing modal is up, so
        // `opened` staying false shows no dialog was ever shown.
        QTest::qWait(1); // let the probe run while no dialog is up
        QVERIFY(!opened);
    }
};

QTEST_MAIN(RadioFormsTest)
#include "radio_forms_test.moc"
