/*
 * Offers an RF network's data nodes in a combo box, or shows two notes instead when there are
 * none. `writeBack()` stores the current choice in `chosen_`, and `done()` turns an Ok without a
 * choice into a rejection. `bindRfDataNodes` wires this dialog into an auto-map form: the chooser
 * runs it and remembers the chosen unit, and the proxy device builder builds a device from that
 * unit. `editRfDeviceList` runs such a bound form on a copy of a device list and returns the
 * edited list, or nothing on cancel.
 */
#include "rf/am_device_select_form.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <memory>

#include "app/qt_prompter.h"
#include "model/protocols.h"
#include "rf/rf_datamap.h"

TAMDeviceSelectForm::TAMDeviceSelectForm(const sv::RfNetwork& network, sv::Prompter& prompter, QWidget* parent)
    : TPortDialog(prompter, parent), choices_(sv::DataNodeChoices(network))
{
    setObjectName("AMDeviceSelectForm");
    setWindowTitle(toQString(sv::DeviceSelectCaption));

    dataNodeBox_ = new QComboBox(this);
    dataNodeBox_->setObjectName("DataNodeBox");
    for (const sv::DataNodeChoice& c : choices_)
        dataNodeBox_->addItem(toQString(sv::DataNodeEntry(c.node)));
    dataNodeBox_->setMinimumWidth(dataNodeBox_->fontMetrics().horizontalAdvance(QString(24, QChar('M'))));
    QLabel* boxLabel = label(toQString(sv::DeviceSelectLabel), dataNodeBox_);
    boxLabel->setObjectName("DataNodeLabel");

    auto* noNodes = new QLabel(toQString(sv::NoDataNodesText), this);
    noNodes->setObjectName("NoDataNodesLabel");
    auto* addNode = new QLabel(toQString(sv::AddDataNodeText), this);
    addNode->setObjectName("AddDataNodeLabel");

    auto* row = new QHBoxLayout;
    row->addWidget(boxLabel);
    row->addWidget(dataNodeBox_, 1);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(16, 12, 16, 12);
    main->setSpacing(12);
    main->addLayout(row);
    main->addWidget(noNodes);
    main->addWidget(addNode);
    main->addStretch(1);
    main->addLayout(okCancelRow("Ok", "Cancel"));

    // Either the combo box and its label or the two notes are shown, never both.
    const bool none = choices_.empty();
    dataNodeBox_->setVisible(!none);
    boxLabel->setVisible(!none);
    noNodes->setVisible(none);
    addNode->setVisible(none);
    if (!none)
        dataNodeBox_->setCurrentIndex(0);
}

void TAMDeviceSelectForm::writeBack()
{
    const int i = dataNodeBox_->currentIndex();
    // A current index of -1, or one past the choices, leaves `chosen_` as it was.
    if (i >= 0 && static_cast<std::size_t>(i) < choices_.size())
        chosen_ = choices_[static_cast<std::size_t>(i)];
}

void TAMDeviceSelectForm::done(int result)
{
    // Without a data node Ok has nothing to give back.
    TPortDialog::done(result == QDialog::Accepted && chosen_ ? QDialog::Accepted : QDialog::Rejected);
}

void bindRfDataNodes(TAutoMapConfigForm& form, const sv::RfNetwork& network, sv::Prompter& prompter)
{
    // The unit chosen for the device being added; a proxy's device is built from it.
    auto chosenUnit = std::make_shared<std::optional<std::size_t>>();
    // The form, network and prompter are captured by reference, so they must outlive every use of
    // these callbacks.
    form.setDataNodeChooser([&form, &network, &prompter, chosenUnit]() -> std::optional<sv::DataNode> {
        TAMDeviceSelectForm select(network, prompter, &form);
        // Cleared before each run, so a cancelled choice cannot leave an earlier unit for the
        // builder.
        chosenUnit->reset();
        if (select.exec() != QDialog::Accepted || !select.chosen())
            return std::nullopt;
        *chosenUnit = select.chosen()->unit;
        return select.chosen()->node;
    });
    form.setProxyDeviceBuilder([&network, chosenUnit](sv::MapDevice& device) {
        // Fails when no unit was chosen or when the chosen unit lies beyond `unitCount`.
        if (!*chosenUnit || **chosenUnit >= network.unitCount)
            return false;
        const sv::RfUnit& proxy = network.units[**chosenUnit];
        // Only a Profibus proxy unit can supply a device.
        if (proxy.protocol() != sv::ProductCode::ProfibusProxy)
            return false;
        std::optional<sv::MapDevice> built = sv::BuildProxyDevice(proxy);
        if (!built)
            return false;
        // `device` is replaced only on success and is left untouched on every `false` path.
        device = std::move(*built);
        return true;
    });
}

std::optional<sv::DeviceList> editRfDeviceList(const sv::RfNetwork& network, std::size_t unit,
                                               const sv::DeviceList& copy, sv::Prompter& prompter,
                                               QWidget* parent)
{
    // The form is set up for the given unit and edits `copy`, so the caller's list stays as it was
    // on cancel.
    TAutoMapConfigForm form(sv::RfAutoMapSetup(network, unit), copy, prompter, parent);
    bindRfDataNodes(form, network, prompter);
    if (form.exec() != QDialog::Accepted)
        return std::nullopt;
    return form.deviceList();
}
