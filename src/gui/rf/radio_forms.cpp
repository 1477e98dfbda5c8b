/*
 * Runs the radio settings dialog of an RF unit and writes the result into the unit header.
 * TRadioCfgForm builds only the controls that the view from ShowRadio asks for, fills them from
 * that view, and turns them back into RadioInputs for the rules functions. It keeps three records:
 * the one it was given, the working copy, and the result. The four subclasses only fix the dialog
 * kind. ConfigureRadio picks the kind, may refuse to open, runs the chosen form modally and stores
 * its record in the header only on Ok.
 */
#include "rf/radio_forms.h"

#include <QButtonGroup>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <memory>

#include "app/editor_host.h"
#include "controls/numeric_edit.h"

// start_ is initialised before copy_ because the header declares it first, so copy_ can start from
// the record that OpenRadio prepared. given_ and result_ both keep the record as passed in, so
// record() returns the untouched input until writeBack runs.
TRadioCfgForm::TRadioCfgForm(sv::RadioDialog dialog, std::uint16_t projectKind, const sv::RadioAddressMap& addressMap,
                             const sv::RadioRecord& record, sv::Prompter& prompter, QWidget* parent)
    : TPortDialog(prompter, parent), dialog_(dialog), projectKind_(projectKind),
      start_(sv::OpenRadio(dialog, record, addressMap)), given_(record), copy_(start_.record), result_(record)
{
    // The view, read from the prepared copy, decides which controls exist, the caption, the
    // heading and the starting values.
    const sv::RadioView v = sv::ShowRadio(dialog_, copy_);
    setWindowTitle(QString::fromStdString(v.caption));

    // Created in tab order: the edits, the groups, then Ok and Cancel.
    radioIdEdit_ = cardinalEdit("RadioIdEdit", sv::RadioRange::Address);
    auto* edits = new QGridLayout;
    edits->setHorizontalSpacing(8);
    edits->setVerticalSpacing(8);
    edits->addWidget(label("Radio Address: ", radioIdEdit_), 0, 0);
    edits->addWidget(radioIdEdit_, 0, 1);
    // Controls the view does not show are never created, so their pointers stay null and every
    // later use checks for that.
    if (v.hopPatternShown) {
        hopEdit_ = cardinalEdit("HopEdit", sv::RadioRange::HopPattern);
        setHint(hopEdit_, "Range 0 to 63");
        edits->addWidget(label("Hopping Pattern:", hopEdit_), 1, 0);
        edits->addWidget(hopEdit_, 1, 1);
    }
    if (v.rangeShown) {
        rangeOptEdit_ = cardinalEdit("RangeOptEdit", sv::RadioRange::RangeOptimization);
        setHint(rangeOptEdit_, "Range 0 to 255");
        // This edit is also placed in row 1, the same cell the hopping pattern edit uses.
        edits->addWidget(label("Range Optimization: ", rangeOptEdit_), 1, 0);
        edits->addWidget(rangeOptEdit_, 1, 1);
    }
    // The empty third column takes any extra width, so the labels and edits stay packed to the
    // left.
    edits->setColumnStretch(2, 1);

    auto* groups = new QHBoxLayout;
    groups->setSpacing(16);
    if (v.bandShown)
        groups->addWidget(
            radioGroup("FreqBandGroup", "Frequency Band", freqBand_, {"USA", "France", "Spain", "Japan", "Canada"}));
    if (v.hoppingShown)
        groups->addWidget(radioGroup("HoppingBox", "Hopping", hopping_, {"Global", "Use Hopping Pattern"}));
    if (v.powerShown) {
        QGroupBox* power = radioGroup("TransmitPowerGroup", "Transmit Power", transmitPower_, {"10mW", "100mW"});
        setHint(power, "Set Transmit Power");
        groups->addWidget(power, 0, Qt::AlignTop);
    }

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(16, 12, 16, 12);
    main->setSpacing(12);
    QLabel* head = heading(QString::fromStdString(v.heading));
    // The AC5124C dialogs hold one or two edits: room around the heading keeps them from looking cramped.
    head->setMinimumWidth(head->sizeHint().width() + 64);
    main->addWidget(head);
    main->addLayout(edits);
    // A layout that was never added has no owner, so it is deleted here when no group was shown;
    // otherwise it would leak.
    if (groups->count() > 0)
        main->addLayout(groups);
    else
        delete groups;
    main->addLayout(okCancelRow("&Ok", "&Cancel"));
    // The fixed size constraint makes the dialog take exactly the size its layout asks for, so it
    // cannot be resized.
    main->setSizeConstraint(QLayout::SetFixedSize);

    // Values are filled in only after all controls exist and are laid out.
    radioIdEdit_->setValue(v.address);
    if (hopEdit_ != nullptr)
        hopEdit_->setValue(v.hopPattern);
    if (rangeOptEdit_ != nullptr)
        rangeOptEdit_->setValue(v.rangeOptimization);
    if (freqBand_ != nullptr)
        checkItem(freqBand_, v.bandItem);
    if (transmitPower_ != nullptr)
        checkItem(transmitPower_, v.powerItem);
    if (hopping_ != nullptr)
        checkItem(hopping_, v.hoppingItem);
}

// Reads the current state of the controls, leaving the defaults of RadioInputs for any control
// this kind of dialog lacks. Each checkedItem call is given a fallback item for its group.
sv::RadioInputs TRadioCfgForm::inputs() const
{
    sv::RadioInputs in;
    in.address = radioIdEdit_->Value();
    if (hopEdit_ != nullptr) {
        in.hopPattern = hopEdit_->Value();
        // Reports whether the hop edit is enabled as well as its value.
        in.hopPatternEnabled = hopEdit_->isEnabled();
    }
    if (rangeOptEdit_ != nullptr)
        in.rangeOptimization = rangeOptEdit_->Value();
    if (freqBand_ != nullptr)
        in.bandItem = checkedItem(freqBand_, 0);
    if (transmitPower_ != nullptr)
        in.powerItem = checkedItem(transmitPower_, sv::PowerItem100mW);
    if (hopping_ != nullptr)
        in.hoppingItem = checkedItem(hopping_, sv::HoppingItemPattern);
    return in;
}

// Writes the control values into the working copy only; the result record changes only when
// writeBack runs.
void TRadioCfgForm::collect() { sv::CollectRadio(dialog_, copy_, inputs()); }

// Validation works on the raw inputs against the used addresses that OpenRadio worked out, not
// against the copy.
sv::PortDialogCheck TRadioCfgForm::validate() const { return sv::ValidateRadio(dialog_, inputs(), start_.used); }

bool ConfigureRadio(QWidget* parent, EditorHost& host, sv::UnitHeaderBlock& header, std::uint16_t radioKind, bool base,
                    const std::bitset<256>& addressMap, std::uint16_t projectKind)
{
    // A radio kind or role with no dialog returns false without showing anything.
    const std::optional<sv::RadioDialog> dialog = sv::radioDialogFor(radioKind, base);
    if (!dialog)
        return false;
    const sv::RadioRecord given = sv::radioRecordOf(header);
    // A refusal, such as no free address being left for a new unit, is shown as an information
    // message instead of opening the dialog, and the header stays unchanged.
    if (const sv::RuleCheck refusal = sv::RadioOpenRefusal(*dialog, given, addressMap)) {
        host.prompter().message(refusal->text, refusal->caption, sv::Icon::Information);
        return false;
    }
    sv::Prompter& prompter = host.prompter();
    std::unique_ptr<TRadioCfgForm> form;
    // Each case creates the subclass that matches the dialog kind.
    switch (*dialog) {
    case sv::RadioDialog::Wit2410Base:
        form = std::make_unique<TWit2410BaseCfgForm>(projectKind, addressMap, given, prompter, parent);
        break;
    case sv::RadioDialog::Wit2410Remote:
        form = std::make_unique<TWit2410RemoteCfgForm>(projectKind, addressMap, given, prompter, parent);
        break;
    case sv::RadioDialog::Ac5124cBase:
        form = std::make_unique<TAC5124CBaseCfgForm>(projectKind, addressMap, given, prompter, parent);
        break;
    case sv::RadioDialog::Ac5124cRemote:
        form = std::make_unique<TAC5124CRemoteCfgForm>(projectKind, addressMap, given, prompter, parent);
        break;
    }
    // On Cancel, or any result other than Accepted, the header is not touched.
    if (form->exec() != QDialog::Accepted)
        return false;
    // form->record() is the copy that writeBack stored.
    sv::putRadioRecord(header, form->record());
    return true;
}
