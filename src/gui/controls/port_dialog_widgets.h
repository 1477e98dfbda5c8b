#pragma once
// What the port dialogs, the routing dialogs and the auto-mapping dialogs of
// every project kind share: the Ok / Cancel / close-question flow around their
// copies, and small builders for headings, radio groups and numeric edits.

#include <QDialog>
#include <QString>
#include <QStringList>

#include "common/prompter.h"
#include "model/port_dialog_rules.h"

class QButtonGroup;
class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class TCardinalEdit;
class TRealEdit;

// The "Data Mapping Setup" / "Control Module Setup" group: the ControlBox of
// network mode and the slave (unit) id and the two start registers.
struct SetupGroup {
    QGroupBox* box = nullptr;
    QCheckBox* controlBox = nullptr;
    TCardinalEdit* slaveId = nullptr;
    TRealEdit* inputRegister = nullptr;
    TRealEdit* outputRegister = nullptr;
    QLabel* slaveIdLabel = nullptr;
    QLabel* inputLabel = nullptr;
    QLabel* outputLabel = nullptr;

    // The three edits and their labels.
    void setEditsEnabled(bool on);
    void showValues(int slave, int input, int output);
};

// A modal dialog over copies that are given back only on Ok, or on Yes in the
// close question. The Cancel button ends without asking; every other way of
// closing (close box, Esc) collects the controls and asks when something changed.
class TPortDialog : public QDialog {
    Q_OBJECT
public:
    void OkButtonClick();
    void CancelButtonClick();
    // Closing otherwise than by Ok or Cancel.
    void reject() override;

protected:
    TPortDialog(sv::Prompter& prompter, QWidget* parent);

    // The controls into the copies.
    virtual void collect() = 0;
    // The copies differ from what the dialog was given.
    virtual bool changed() const = 0;
    // The checks of Ok; the first refusal.
    virtual sv::PortDialogCheck validate() const = 0;
    // The copies become the dialog's result.
    virtual void writeBack() = 0;

    sv::Prompter& prompter() { return prompter_; }

    // Builders. Every control gets its object name; a hint is the tool tip and the status tip.
    static void setHint(QWidget* w, const QString& hint);
    QLabel* heading(const QString& text);
    QGroupBox* radioGroup(const char* name, const QString& title, QButtonGroup*& buttons, const QStringList& items,
                          int columns = 1);
    TCardinalEdit* cardinalEdit(const char* name, const sv::PortValueRange& range);
    TRealEdit* realEdit(const char* name, const sv::PortValueRange& range);
    QLabel* label(const QString& text, QWidget* buddy);
    // `slaveIdText` is "Slave Id:" or "Unit Id:".
    SetupGroup setupGroup(const QString& slaveIdText, const sv::PortValueRange& slaveId,
                          const sv::PortValueRange& registers);
    // "&Ok" (the default button) and "&Cancel", right-aligned, wired to their handlers.
    QLayout* okCancelRow(const QString& okText, const QString& cancelText, const QString& okHint = {},
                         const QString& cancelHint = {});
    QPushButton* okButton() const { return ok_; }

private:
    bool passes();

    sv::Prompter& prompter_;
    QPushButton* ok_ = nullptr;
    bool ending_ = false;
};

// The checked item of a radio group (the item is its id), or `fallback` with none checked.
int checkedItem(const QButtonGroup* group, int fallback);
void checkItem(QButtonGroup* group, int item);
