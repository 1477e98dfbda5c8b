/*
 * A base for modal editing dialogs: OkButtonClick, CancelButtonClick and the overridden reject
 * drive the derived collect, changed, validate and writeBack hooks, and the ending_ flag marks
 * that a close was decided so later calls skip the question. Ok validates first, then collects and
 * writes back, while the other closing paths collect before comparing. The builders create their
 * controls with the dialog as parent, give each an object name, and setupGroup moves its members
 * into its group box. checkedItem and checkItem map radio groups to item ids.
 */
#include "controls/port_dialog_widgets.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <initializer_list>

#include "app/qt_prompter.h"
#include "controls/numeric_edit.h"
#include "controls/widget_builders.h"

TPortDialog::TPortDialog(sv::Prompter& prompter, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      prompter_(prompter)
{
    setModal(true);
}

bool TPortDialog::passes()
{
    // The refusal is tested as a boolean and then read through ->, so an empty check means every
    // rule passed; the first refusal is shown with its own text and caption and the dialog stays
    // open.
    if (const sv::PortDialogCheck refusal = validate()) {
        prompter_.message(refusal->text, refusal->caption, sv::Icon::None);
        return false;
    }
    return true;
}

void TPortDialog::OkButtonClick()
{
    // A refusal returns before collect, so the copies are left as they were and nothing is written
    // back.
    if (!passes())
        return;
    collect();
    writeBack();
    // Set before accept so any later reject call takes the plain path at the top of reject instead
    // of collecting and asking again.
    ending_ = true;
    accept();
}

void TPortDialog::CancelButtonClick()
{
    // QDialog::reject is called by name, bypassing the override below, so Cancel never collects or
    // asks.
    ending_ = true;
    QDialog::reject();
}

void TPortDialog::reject()
{
    if (ending_) {
        QDialog::reject();
        return;
    }
    // The copies must hold the current control values before changed() can compare them with what
    // the dialog was given.
    collect();
    if (changed()) {
        switch (prompter_.ask(sv::DataNotSavedQuestion, sv::DataNotSavedCaption, sv::Buttons::YesNoCancel,
                              sv::Icon::Question)) {
        case sv::Answer::Yes:
            // Yes behaves like Ok on the already collected copies: a failed check shows its
            // message and keeps the dialog open.
            if (!passes())
                return;
            writeBack();
            ending_ = true;
            accept();
            return;
        case sv::Answer::No: break;
        // Cancel, or any other answer, returns without closing; the edits stay in the controls.
        default: return; // stays open
        }
    }
    ending_ = true;
    QDialog::reject();
}

void TPortDialog::setHint(QWidget* w, const QString& hint) { ::setHint(w, hint); }

QLabel* TPortDialog::heading(const QString& text)
{
    auto* l = new QLabel(text, this);
    l->setObjectName("HeadingLabel");
    QFont f = l->font();
    f.setBold(true);
    // Scales the label's current point size by a quarter, e.g. 8 pt becomes 10 pt.
    f.setPointSizeF(f.pointSizeF() * 1.25);
    l->setFont(f);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

QGroupBox* TPortDialog::radioGroup(const char* name, const QString& title, QButtonGroup*& buttons,
                                   const QStringList& items, int columns)
{
    return makeRadioGroup(this, name, title, buttons, items, columns);
}

TCardinalEdit* TPortDialog::cardinalEdit(const char* name, const sv::PortValueRange& range)
{
    auto* e = new TCardinalEdit(this);
    e->setObjectName(name);
    e->setRange(range.min, range.max);
    e->setMaxLength(range.digits);
    // Room for two characters more than the edit accepts, plus 12 pixels for the frame; with
    // digits 3 the width is that of "00000" plus 12.
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(QString(range.digits + 2, QChar('0'))) + 12);
    return e;
}

TRealEdit* TPortDialog::realEdit(const char* name, const sv::PortValueRange& range)
{
    auto* e = new TRealEdit(this);
    e->setObjectName(name);
    e->setRange(range.min, range.max);
    // printf's %g drops trailing zeros, so a register such as 40001.0 is shown as 40001.
    e->setFormatString("%g");
    e->setMaxLength(range.digits);
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(QString(range.digits + 2, QChar('0'))) + 12);
    return e;
}

QLabel* TPortDialog::label(const QString& text, QWidget* buddy)
{
    auto* l = new QLabel(text, this);
    l->setBuddy(buddy);
    return l;
}

SetupGroup TPortDialog::setupGroup(const QString& slaveIdText, const sv::PortValueRange& slaveId,
                                   const sv::PortValueRange& registers)
{
    SetupGroup g;
    g.box = new QGroupBox(this);
    g.box->setObjectName("GroupBox1");
    g.controlBox = new QCheckBox("Use as Network Control Module", g.box);
    g.controlBox->setObjectName("ControlBox");
    g.slaveId = cardinalEdit("ControlSlaveIdEdit", slaveId);
    g.inputRegister = realEdit("ControlInputRegEdit", registers);
    setHint(g.inputRegister, "Enter Starting Register for Input Data");
    g.outputRegister = realEdit("ControlOutputRegEdit", registers);
    setHint(g.outputRegister, "Enter Starting Register for Output Data");
    g.slaveIdLabel = label(slaveIdText, g.slaveId);
    g.inputLabel = label("Input Register: ", g.inputRegister);
    g.outputLabel = label("Output Register:", g.outputRegister);
    // The builders parent these to the dialog; moving them into the box keeps them with it when
    // the layout is set on the box.
    for (QWidget* w : std::initializer_list<QWidget*>{g.slaveId, g.inputRegister, g.outputRegister, g.slaveIdLabel,
                                                      g.inputLabel, g.outputLabel})
        w->setParent(g.box);

    auto* grid = new QGridLayout(g.box);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    grid->addWidget(g.controlBox, 0, 0, 1, 2);
    grid->addWidget(g.slaveIdLabel, 1, 0);
    grid->addWidget(g.slaveId, 1, 1);
    grid->addWidget(g.inputLabel, 2, 0);
    grid->addWidget(g.inputRegister, 2, 1);
    grid->addWidget(g.outputLabel, 3, 0);
    grid->addWidget(g.outputRegister, 3, 1);
    // The empty third column takes all spare width, so the labels and edits keep their natural
    // size at the left.
    grid->setColumnStretch(2, 1);
    return g;
}

void SetupGroup::setEditsEnabled(bool on)
{
    // The ControlBox is left out so it stays usable to switch the edits back on.
    for (QWidget* w :
         std::initializer_list<QWidget*>{slaveId, inputRegister, outputRegister, slaveIdLabel, inputLabel, outputLabel})
        w->setEnabled(on);
}

void SetupGroup::showValues(int slave, int input, int output)
{
    slaveId->setValue(slave);
    inputRegister->setValue(input);
    outputRegister->setValue(output);
}

QLayout* TPortDialog::okCancelRow(const QString& okText, const QString& cancelText, const QString& okHint,
                                  const QString& cancelHint)
{
    ok_ = new QPushButton(okText, this);
    ok_->setObjectName("OkButton");
    ok_->setDefault(true);
    auto* cancel = new QPushButton(cancelText, this);
    cancel->setObjectName("CancelButton");
    // Without auto-default a focused Cancel does not take over Enter, which stays with the default
    // Ok button.
    cancel->setAutoDefault(false);
    if (!okHint.isEmpty())
        setHint(ok_, okHint);
    if (!cancelHint.isEmpty())
        setHint(cancel, cancelHint);
    connect(ok_, &QPushButton::clicked, this, &TPortDialog::OkButtonClick);
    connect(cancel, &QPushButton::clicked, this, &TPortDialog::CancelButtonClick);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok_);
    row->addWidget(cancel);
    return row;
}

int checkedItem(const QButtonGroup* group, int fallback)
{
    const int id = group->checkedId();
    // checkedId is -1 when no button is checked, which is the case mapped to `fallback`.
    return id < 0 ? fallback : id;
}

void checkItem(QButtonGroup* group, int item)
{
    // An id with no button leaves the group unchanged.
    if (QAbstractButton* b = group->button(item))
        b->setChecked(true);
}
