/*
 * Shows the devices of the data map in a three-column list and edits a working copy of them. Each
 * button handler changes copy_ through the sv list rules (AddDevice, ReplaceDevice, DeleteDevice)
 * and then rebuilds the whole list with fillList, which picks the row to select; fillList goes
 * through selectRow, which calls updateButtons, so the buttons match every rebuilt list. Adding
 * and editing open the Modbus or DF1 device dialog on a copy of the device, and the copy is kept
 * only when that dialog is accepted.
 */
#include "automap/automap_config_form.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "automap/am_device_config_form.h"
#include "automap/am_widgets.h"

TAutoMapConfigForm::TAutoMapConfigForm(const sv::AutoMapSetup& setup, const sv::DeviceList& list,
                                       sv::Prompter& prompter, QWidget* parent)
    : TPortDialog(prompter, parent), setup_(setup), given_(list), copy_(list), result_(list)
{
    setObjectName("AutoMapConfigForm");
    setWindowTitle(toQString(sv::AutoMapCaption));

    // Captions and the radio column depend on both the project kind and the list protocol.
    const sv::DeviceListColumns columns = sv::DeviceListColumnsFor(setup.kind, setup.listProtocol);
    dataNodeList_ = automap::listView(this, "DataNodeList",
                                      {toQString(columns.captions[0]), toQString(columns.captions[1]),
                                       toQString(columns.captions[2])});
    const QFontMetrics fm = dataNodeList_->fontMetrics();
    // Only the first two columns are sized, to their caption plus a margin; the last one stretches
    // over the rest.
    for (int c = 0; c < 2; ++c)
        dataNodeList_->setColumnWidth(c, fm.horizontalAdvance(toQString(columns.captions[std::size_t(c)])) + 28);
    // The standard bridge has no radios: the column takes no room and "Device" gets it.
    dataNodeList_->setColumnHidden(0, !columns.radioVisible);
    dataNodeList_->header()->setStretchLastSection(true);
    // Room for about 36 wide characters and 12 text lines.
    dataNodeList_->setMinimumWidth(fm.horizontalAdvance(QString(36, QChar('M'))));
    dataNodeList_->setMinimumHeight(fm.height() * 12);
    connect(dataNodeList_, &QTreeWidget::itemSelectionChanged, this, &TAutoMapConfigForm::updateButtons);
    // A double-click edits only when Edit is enabled, so a row of a protocol that cannot be edited
    // does nothing.
    connect(dataNodeList_, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (editDeviceButton_->isEnabled())
            EditDeviceButtonClick();
    });

    addDeviceButton_ = automap::sideButton(this, "AddDeviceButton", "Add Device");
    editDeviceButton_ = automap::sideButton(this, "EditDeviceButton", "Edit Device");
    deleteDeviceButton_ = automap::sideButton(this, "DeleteDeviceButton", "Delete Device");
    connect(addDeviceButton_, &QPushButton::clicked, this, &TAutoMapConfigForm::AddDeviceButtonClick);
    connect(editDeviceButton_, &QPushButton::clicked, this, &TAutoMapConfigForm::EditDeviceButtonClick);
    connect(deleteDeviceButton_, &QPushButton::clicked, this, &TAutoMapConfigForm::DeleteDeviceButtonClick);

    auto* side = new QVBoxLayout;
    side->addWidget(addDeviceButton_);
    side->addWidget(editDeviceButton_);
    side->addWidget(deleteDeviceButton_);
    side->addStretch(1);
    auto* body = new QHBoxLayout;
    body->addWidget(dataNodeList_, 1);
    body->addLayout(side);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(16, 12, 16, 12);
    main->setSpacing(12);
    main->addWidget(heading(toQString(setup.heading)));
    main->addLayout(body, 1);
    main->addLayout(okCancelRow("Ok", "Cancel"));

    // An empty list selects -1, which leaves nothing selected and Edit and Delete disabled.
    fillList(copy_.devices.empty() ? -1 : 0);
}

int TAutoMapConfigForm::selectedRow() const { return automap::selectedRow(dataNodeList_); }

// updateButtons is called directly because itemSelectionChanged does not fire when the selection
// stays the same, as with -1 on an empty list.
void TAutoMapConfigForm::selectRow(int row)
{
    automap::selectRow(dataNodeList_, row);
    updateButtons();
}

void TAutoMapConfigForm::fillList(int select)
{
    // Rows are rebuilt in the order of copy_.devices, so a row index is also the device index the
    // handlers use.
    dataNodeList_->clear();
    for (const sv::MapDevice& d : copy_.devices) {
        const auto row = sv::DeviceRow(d);
        dataNodeList_->addTopLevelItem(
            new QTreeWidgetItem(QStringList{toQString(row[0]), toQString(row[1]), toQString(row[2])}));
    }
    selectRow(select);
}

void TAutoMapConfigForm::updateButtons()
{
    const int row = selectedRow();
    // At MaxDevices Add is disabled and its hint says why.
    const bool room = copy_.devices.size() < sv::MaxDevices;
    addDeviceButton_->setEnabled(room);
    setHint(addDeviceButton_, room ? QString() : toQString(sv::DeviceListFullHint));
    editDeviceButton_->setEnabled(row >= 0 && sv::CanEditDevice(copy_.devices[std::size_t(row)].protocol()));
    deleteDeviceButton_->setEnabled(row >= 0);
}

bool TAutoMapConfigForm::editDevice(sv::MapDevice& device)
{
    // Any other dialog kind, the Profibus proxy included, opens nothing and returns false.
    switch (sv::DeviceDialogFor(device.protocol())) {
    case sv::DeviceDialogKind::Modbus: {
        TAMMbDeviceConfigForm form(setup_.kind, device, prompter(), this);
        if (form.exec() != QDialog::Accepted)
            return false;
        // The device is overwritten only on Ok; Cancel leaves the caller's copy as it was.
        device = form.device();
        return true;
    }
    case sv::DeviceDialogKind::Df1: {
        TAMDf1DeviceConfigForm form(setup_.kind, device, prompter(), this);
        if (form.exec() != QDialog::Accepted)
            return false;
        device = form.device();
        return true;
    }
    default: return false;
    }
}

void TAutoMapConfigForm::AddDeviceButtonClick()
{
    // Guards a direct call when the list is full, since the button is then disabled.
    if (copy_.devices.size() >= sv::MaxDevices)
        return;
    // Without a chooser the setup's fixed data node is used; an empty result cancels the add.
    const std::optional<sv::DataNode> node = chooser_ ? chooser_() : sv::FixedDataNode(setup_);
    if (!node)
        return;
    sv::MapDevice device = sv::NewMapDevice(*node);
    bool made = false;
    // Proxy devices get their modules from the plugged-in builder; with none set the device is
    // dropped.
    if (sv::DeviceDialogFor(device.protocol()) == sv::DeviceDialogKind::ProfibusProxy)
        made = proxyBuilder_ && proxyBuilder_(device);
    else
        made = editDevice(device);
    if (!made)
        return;
    // Ok on an empty device would otherwise look like an add that silently failed.
    if (device.modules.empty()) {
        prompter().message(sv::NoModuleText, sv::NoModuleCaption, sv::Icon::Information);
        return;
    }
    const int row = sv::AddDevice(copy_, std::move(device));
    // A device without modules is not added; the selection stays where it was.
    fillList(row >= 0 ? row : selectedRow());
}

void TAutoMapConfigForm::EditDeviceButtonClick()
{
    const int row = selectedRow();
    if (row < 0 || !sv::CanEditDevice(copy_.devices[std::size_t(row)].protocol()))
        return;
    // The dialog works on a copy, so a cancelled edit leaves the list untouched.
    sv::MapDevice edited = copy_.devices[std::size_t(row)];
    if (!editDevice(edited))
        return;
    // ReplaceDevice gives the device's new row or a negative value; then the old row is kept,
    // clamped to the last one.
    const int moved = sv::ReplaceDevice(copy_, row, std::move(edited));
    fillList(moved >= 0 ? moved : std::min(row, static_cast<int>(copy_.devices.size()) - 1));
}

void TAutoMapConfigForm::DeleteDeviceButtonClick()
{
    const int row = selectedRow();
    // Short-circuit: with no row selected the question is never asked.
    if (row < 0 || prompter().ask(sv::DeleteEntryQuestion, sv::DeleteEntryCaption, sv::Buttons::YesNo,
                                  sv::Icon::Question) != sv::Answer::Yes)
        return;
    sv::DeleteDevice(copy_, row);
    // Selects the device that moved into the deleted row, or the new last one; deleting the only
    // device gives min(0, -1) = -1, so nothing is selected.
    fillList(std::min(row, static_cast<int>(copy_.devices.size()) - 1));
}
