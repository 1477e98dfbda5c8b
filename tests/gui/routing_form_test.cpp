// The serial routing table dialogs driven offscreen: the list dialog with its
// entry dialog opened modally through Add and Edit, the order of the rows,
// ids used twice, Delete and Delete All, and the close questions.

#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QtTest>

#include <functional>

#include "controls/numeric_edit.h"
#include "fake_prompter.h"
#include "modal_helpers.h"
#include "standard/mb_slave_routing_form.h"

using sv::test::FakePrompter;
using sv::test::ModalWatchdog;
using sv::test::child;
using sv::test::saveShot;
using sv::test::whenModalIs;
using sv::test::Shown;

namespace {

// Drives the serial routing dialogs offscreen through FakePrompter, which records each message and
// answers questions from its queued answers: TMBSlaveRoutingTableForm holds the routes and opens
// TRoutDataForm from Add and Edit. The entry dialog opens modally, so its step is armed through
// onEntryDialog before the call that opens it, and fill types each value after selectAll so the
// typed number replaces the old text. In Entry, modeItem indexes the FlagGroup radio buttons; the
// tests expect button i to store mode i + 1, and mode 0 once an entry has a single slave id. The
// watchdog closes a modal left open by a failed step, so the test fails instead of hanging.
void type(TCardinalEdit* e, int v)
{
    e->selectAll();
    QTest::keyClicks(e, QString::number(v));
}

// Fields follow the order of the numbers in the expected routes: first slave id, number of slave
// ids, radio id, address, then the mode.
struct Entry {
    int first, count, radio, address;
    int modeItem = -1; // -1: leave the mode group alone
};

void fill(TRoutDataForm& form, const Entry& e)
{
    type(child<TCardinalEdit>(form, "SlaveIdEdit"), e.first);
    type(child<TCardinalEdit>(form, "NumSlaveIdsEdit"), e.count);
    type(child<TCardinalEdit>(form, "RadioIdEdit"), e.radio);
    type(child<TCardinalEdit>(form, "AddressEdit"), e.address);
    // The button is picked by its position in the list findChildren returns, which the tests take
    // as the order of the three modes.
    if (e.modeItem >= 0)
        child<QGroupBox>(form, "FlagGroup")->findChildren<QRadioButton*>()[e.modeItem]->click();
}

// Runs `step` on the entry dialog once its modal loop is running.
void onEntryDialog(std::function<void(TRoutDataForm&)> step)
{
    // A dialog that never shows only gives a warning here, so a test depends on its own checks to
    // fail in that case.
    whenModalIs<TRoutDataForm>(std::move(step), [] { QWARN("no entry dialog"); });
}

// Add through the entry dialog: fill it and press Ok.
void add(TMBSlaveRoutingTableForm& list, const Entry& e)
{
    // Arming before AddSButtonClick matters because that call opens the entry dialog and returns
    // only after it closes.
    onEntryDialog([e](TRoutDataForm& form) {
        fill(form, e);
        child<QPushButton>(form, "OkButton")->click();
    });
    list.AddSButtonClick();
}

// Reads column `c` of the routing list in display order, so the expected lists also check the
// sort.
QStringList column(const TMBSlaveRoutingTableForm& list, int c)
{
    QStringList out;
    auto* tree = child<QTreeWidget>(list, "RoutingList");
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        out << tree->topLevelItem(i)->text(c);
    return out;
}

} // namespace

class RoutingFormTest : public QObject {
    Q_OBJECT

    ModalWatchdog watchdog_{2000};

private slots:
    void initTestCase()
    {
        // A failed step leaves a modal dialog open: close it so the test fails instead of hanging.
        watchdog_.start();
    }

    void addedEntriesAreListedInOrderOfTheirFirstId()
    {
        FakePrompter prompts;
        // The first constructor argument limits the entries; 32 leaves room for every route in
        // these tests, while the full-table test passes 2.
        TMBSlaveRoutingTableForm list(32, {}, prompts);
        list.show();
        QCOMPARE(list.windowTitle(), QString("Set Modbus Slave Id Routing"));
        auto* tree = child<QTreeWidget>(list, "RoutingList");
        QCOMPARE(tree->headerItem()->text(0), QString("Slave Ids"));
        QCOMPARE(tree->headerItem()->text(1), QString("Radio Id(s)"));
        QCOMPARE(tree->headerItem()->text(2), QString("Addresses"));
        QVERIFY(!child<QPushButton>(list, "EditSButton")->isEnabled());

        add(list, {20, 1, 7, 3});
        add(list, {5, 3, 1, 10, 0});  // single radio, addresses count up
        add(list, {12, 2, 40, 2, 1}); // radios count up, single address
        // Entries added with first ids 20, 5 and 12 are shown as 5, 12, 20. A first id of 5 with a
        // count of 3 is shown as "5 - 7" (5 + 3 - 1), and only the column its mode counts up
        // becomes a range.
        QCOMPARE(column(list, 0), (QStringList{"5 - 7", "12 - 13", "20"}));
        QCOMPARE(column(list, 1), (QStringList{"1", "40 - 41", "7"}));
        QCOMPARE(column(list, 2), (QStringList{"10 - 12", "2", "3"}));
        // Row 1 is the entry with first id 12, the last one added, which keeps the selection after
        // sorting.
        QCOMPARE(list.selectedRow(), 1); // the new entry is selected
        QVERIFY(prompts.shown.empty());
        saveShot(list, "routing_table");

        child<QPushButton>(list, "OkButton")->click();
        QCOMPARE(list.result(), int(QDialog::Accepted));
        const sv::SerialRoutingTable t = list.table();
        QCOMPARE(t.count, 3);
        // The stored modes are 1 and 2, one more than the button indices 0 and 1; the single-id
        // entry stores 0.
        QVERIFY(t.entries[0] == (sv::SerialRoute{5, 3, 1, 10, 1}));
        QVERIFY(t.entries[1] == (sv::SerialRoute{12, 2, 40, 2, 2}));
        QVERIFY(t.entries[2] == (sv::SerialRoute{20, 1, 7, 3, 0}));
    }

    void idsOfAnotherEntryAreRefusedAndEditingFreesIds()
    {
        FakePrompter prompts;
        sv::SerialRoutingTable given;
        given.count = 1;
        // Ids 1 to 250 are taken, so any id up to 250 in a new entry clashes with this entry.
        given.entries[0] = {1, 250, 1, 1, 3};
        TMBSlaveRoutingTableForm list(32, given, prompts);
        list.show();

        bool stayedOpen = false;
        onEntryDialog([&](TRoutDataForm& form) {
            fill(form, {100, 1, 1, 1});
            child<QPushButton>(form, "OkButton")->click();
            // Visibility is read before Cancel because Cancel would close the dialog either way.
            stayedOpen = form.isVisible();
            child<QPushButton>(form, "CancelButton")->click();
        });
        list.AddSButtonClick();
        QVERIFY(stayedOpen);
        QCOMPARE(prompts.shown,
                 (std::vector<Shown>{{"Slave Id 100 is used in another Modbus Routing Entry", "Error!", sv::Icon::None}}));
        QCOMPARE(column(list, 0), QStringList{"1 - 250"});

        // Editing the entry keeps its own ids; 1 to 10 frees 11 to 250.
        list.selectRow(0);
        onEntryDialog([](TRoutDataForm& form) {
            // The edit dialog opens with the selected entry's values, and its own ids do not count
            // as a clash.
            QCOMPARE(child<TCardinalEdit>(form, "NumSlaveIdsEdit")->Value(), 250);
            type(child<TCardinalEdit>(form, "NumSlaveIdsEdit"), 10);
            child<QPushButton>(form, "OkButton")->click();
        });
        list.EditSButtonClick();
        QCOMPARE(column(list, 0), QStringList{"1 - 10"});
        // The radio column also becomes "1 - 10" because mode 3 counts the radios up along with
        // the ids.
        QCOMPARE(column(list, 1), QStringList{"1 - 10"});
        add(list, {100, 1, 1, 1});
        QCOMPARE(column(list, 0), (QStringList{"1 - 10", "100"}));
        // Adding id 100 once 11 to 250 are freed shows no new message, so the only one is still
        // the earlier refusal.
        QCOMPARE(prompts.shown.size(), std::size_t(1));
    }

    void deleteAndDeleteAll()
    {
        FakePrompter prompts;
        sv::SerialRoutingTable given;
        given.count = 3;
        given.entries[0] = {1, 1, 1, 1, 0};
        given.entries[1] = {2, 1, 1, 2, 0};
        given.entries[2] = {3, 1, 1, 3, 0};
        TMBSlaveRoutingTableForm list(32, given, prompts);
        list.show();
        list.selectRow(1);
        // Deleting the middle row leaves ids 1 and 3, and the selection stays on row 1, which is
        // now id 3.
        child<QPushButton>(list, "ClearSButton")->click();
        QCOMPARE(column(list, 0), (QStringList{"1", "3"}));
        QCOMPARE(list.selectedRow(), 1);

        prompts.answers = {sv::Answer::No};
        // A No answer to the clear-all question keeps both rows.
        child<QPushButton>(list, "ClearAllSButton")->click();
        QCOMPARE(column(list, 0).size(), 2);
        prompts.answers = {sv::Answer::Yes};
        child<QPushButton>(list, "ClearAllSButton")->click();
        QCOMPARE(prompts.shown.back(), (Shown{"Are you sure you want to clear all entries?", "Clear Entries?",
                                               sv::Icon::Question}));
        QVERIFY(column(list, 0).isEmpty());
        // Clear All is disabled on an empty list.
        QVERIFY(!child<QPushButton>(list, "ClearAllSButton")->isEnabled());
        // The freed id 2 can be routed again.
        add(list, {2, 1, 1, 1});
        QCOMPARE(column(list, 0), QStringList{"2"});
        list.selectRow(0);
        list.ClearSButtonClick();

        child<QPushButton>(list, "OkButton")->click();
        QCOMPARE(list.table().count, 0);
        // After the last row is deleted, table() equals a default-constructed table, so no stale
        // entry data is left behind.
        QVERIFY(list.table() == sv::SerialRoutingTable{});
    }

    void fullTableTakesNoMoreEntries()
    {
        FakePrompter prompts;
        sv::SerialRoutingTable given;
        given.count = 2;
        given.entries[0] = {1, 1, 1, 1, 0};
        given.entries[1] = {2, 1, 1, 1, 0};
        TMBSlaveRoutingTableForm list(2, given, prompts);
        int opened = 0;
        // The editor callback counts the openings; at the limit of 2 with two entries, Add never
        // calls it and the Add button is disabled.
        list.setEntryEditor([&](TRoutDataForm&) {
            ++opened;
            return true;
        });
        list.AddSButtonClick();
        QCOMPARE(opened, 0);
        QVERIFY(!child<QPushButton>(list, "AddSButton")->isEnabled());
    }

    void listCloseQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("open");
        QTest::addColumn<int>("entries"); // in table() afterwards
        // Each row pairs an answer to the save question with whether the list stays open and how
        // many entries table() holds: Yes stores the deletion, so 0; No discards it, so the given
        // 1.
        QTest::newRow("cancel keeps it open") << int(sv::Answer::Cancel) << true << 1;
        QTest::newRow("no discards") << int(sv::Answer::No) << false << 1;
        QTest::newRow("yes stores") << int(sv::Answer::Yes) << false << 0;
    }

    void listCloseQuestion()
    {
        QFETCH(int, answer);
        QFETCH(bool, open);
        QFETCH(int, entries);
        FakePrompter prompts;
        sv::SerialRoutingTable given;
        given.count = 1;
        given.entries[0] = {9, 1, 1, 1, 0};
        {
            // A list closed with no change asks nothing and closes.
            TMBSlaveRoutingTableForm unchanged(32, given, prompts);
            unchanged.show();
            unchanged.close();
            QVERIFY(prompts.shown.empty());
            QVERIFY(!unchanged.isVisible());
        }
        TMBSlaveRoutingTableForm list(32, given, prompts);
        list.show();
        list.selectRow(0);
        // Deleting the only row is the unsaved change that makes close() ask.
        list.ClearSButtonClick();
        prompts.answers = {sv::Answer(answer)};
        list.close();
        QCOMPARE(prompts.shown,
                 (std::vector<Shown>{{"Data has not been saved.\nSave it?", "Save data?", sv::Icon::Question}}));
        QCOMPARE(list.isVisible(), open);
        QCOMPARE(list.table().count, entries);

        // The Cancel button never asks.
        if (open) {
            // Only the Cancel answer leaves the list open, so this branch checks that the Cancel
            // button closes it without a second question.
            child<QPushButton>(list, "CancelButton")->click();
            QVERIFY(!list.isVisible());
            QCOMPARE(prompts.shown.size(), std::size_t(1));
        }
    }

    void entryDialogLabelsAndModeGroup()
    {
        FakePrompter prompts;
        TRoutDataForm form(sv::NewSerialRoute(), {}, prompts);
        form.show();
        QCOMPARE(form.windowTitle(), QString("Modbus Slave Id Routing Information"));
        auto* group = child<QGroupBox>(form, "FlagGroup");
        auto* slaveTo = child<QLabel>(form, "SlaveIdToLabel");
        auto* radioTo = child<QLabel>(form, "RadioIdToLabel");
        auto* addressTo = child<QLabel>(form, "AddressToLabel");
        const auto radios = group->findChildren<QRadioButton*>();
        QCOMPARE(radios.size(), 3);
        QCOMPARE(radios[1]->text(), QString("Multilple Radios/Single Address"));
        QCOMPARE(child<TCardinalEdit>(form, "SlaveIdEdit")->toolTip(), QString("Range 1 to 255"));
        QCOMPARE(child<TCardinalEdit>(form, "RadioIdEdit")->toolTip(), QString("Range 1 to 250"));
        // The mode group starts disabled, and no "to" text is shown, while there is a single id.
        QVERIFY(!group->isEnabled());
        QCOMPARE(slaveTo->text(), QString());

        fill(form, {10, 5, 3, 4});
        QVERIFY(group->isEnabled());
        // Slave id 10 with a count of 5 gives "to 14" (10 + 5 - 1).
        QCOMPARE(slaveTo->text(), QString("to 14"));
        // With no mode button chosen, neither the radio nor the address column shows a range.
        QCOMPARE(radioTo->text() + addressTo->text(), QString());
        radios[2]->click();
        // Button 2 counts both up: radio 3 to 7 (3 + 5 - 1) and address 4 to 8 (4 + 5 - 1).
        QCOMPARE(radioTo->text(), QString("to 7"));
        QCOMPARE(addressTo->text(), QString("to 8"));
        radios[0]->click();
        // Button 0 clears the radio range and keeps the address range.
        QCOMPARE(radioTo->text(), QString());
        QCOMPARE(addressTo->text(), QString("to 8"));
        saveShot(form, "routing_entry");

        // Back to one id: no selection, mode 0.
        type(child<TCardinalEdit>(form, "NumSlaveIdsEdit"), 1);
        QVERIFY(!group->isEnabled());
        for (QRadioButton* r : radios)
            QVERIFY(!r->isChecked());
        QCOMPARE(slaveTo->text(), QString());
        child<QPushButton>(form, "OkButton")->click();
        // Going back to one id also resets the stored mode to 0.
        QVERIFY(form.route() == (sv::SerialRoute{10, 1, 3, 4, 0}));
    }

    void entryDialogChecksAndCloseQuestion()
    {
        FakePrompter prompts;
        // Mode 3 counts the radios up, so radio 245 with 10 ids would end at 254 (245 + 10 - 1),
        // past the limit of 250.
        TRoutDataForm form({200, 10, 245, 1, 3}, {}, prompts);
        form.show();
        QVERIFY(child<QGroupBox>(form, "FlagGroup")->findChildren<QRadioButton*>()[2]->isChecked());
        child<QPushButton>(form, "OkButton")->click();
        QCOMPARE(prompts.last(), std::string("Last Radio Id can not be greater than 250!"));
        QVERIFY(form.isVisible());

        // Closing asks once something changed; Yes checks first and stays open on a refusal.
        type(child<TCardinalEdit>(form, "AddressEdit"), 2);
        prompts.answers = {sv::Answer::Yes};
        form.close();
        // The three messages are the first refusal, the save question, and the same refusal again
        // from the check that Yes runs before closing.
        QCOMPARE(prompts.shown.size(), std::size_t(3));
        QCOMPARE(prompts.shown[1].text, std::string("Data has not been saved.\nSave it?"));
        QVERIFY(form.isVisible());

        type(child<TCardinalEdit>(form, "RadioIdEdit"), 200);
        prompts.answers = {sv::Answer::Yes};
        form.close();
        QVERIFY(!form.isVisible());
        QCOMPARE(form.result(), int(QDialog::Accepted));
        // Radio 200 ends at 209, within the limit, so Yes closes with Accepted and stores the
        // route with address 2 and mode 3.
        QVERIFY(form.route() == (sv::SerialRoute{200, 10, 200, 2, 3}));
    }
};

QTEST_MAIN(RoutingFormTest)
#include "routing_form_test.moc"
