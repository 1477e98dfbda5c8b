/*
 * Edits a working copy opened with `OpenProfibusProxyPort`: the slave address in an edit, the baud
 * rate as radio buttons built from the descriptor's support mask, and a device label and GSD
 * button text taken from the copy. `GSDButtonClick` runs the GSD window on the copy's descriptor,
 * device and record; when accepted, it takes the selection into the copy and rebuilds the baud
 * group. `collect()` writes the widget inputs into the copy, `validate()` checks those same
 * inputs, `changed()` compares the copy with the given data, and `writeBack()` publishes the copy
 * as the result.
 */
#include "profibus/profibus_proxy_cfg_form.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/qt_prompter.h"
#include "controls/numeric_edit.h"
#include "profibus/get_gsd_file_form.h"

TProfibusProxyCfgForm::TProfibusProxyCfgForm(std::uint16_t kind, const sv::ProfibusProxyPortData& port,
                                             sv::Prompter& prompter, sv::FileDialogs& dialogs, const QString& gsdDir,
                                             QWidget* parent)
    : TPortDialog(prompter, parent), kind_(kind), given_(port), copy_(sv::OpenProfibusProxyPort(port)),
      result_(port), dialogs_(dialogs), gsdDir_(gsdDir)
{
    setObjectName("ProfibusProxyCfgForm");
    setWindowTitle(toQString(sv::ProfibusDialogCaption));

    addressEdit_ = cardinalEdit("AddressEdit", sv::ProfibusRange::Address);
    setHint(addressEdit_, "Range 2 to 126");

    baudGroup_ = new QGroupBox("Baud Rate", this);
    baudGroup_->setObjectName("BaudRateGroup");
    baudRate_ = new QButtonGroup(baudGroup_);
    baudGrid_ = new QGridLayout(baudGroup_);
    baudGrid_->setHorizontalSpacing(14);
    baudGrid_->setVerticalSpacing(2);

    deviceLabel_ = new QLabel(this);
    deviceLabel_->setObjectName("DeviceLabel");
    deviceLabel_->setAlignment(Qt::AlignCenter);
    gsdButton_ = new QPushButton(this);
    gsdButton_->setObjectName("GSDButton");
    gsdButton_->setAutoDefault(false);
    // Wide enough for either text, so the button keeps its size when it changes.
    gsdButton_->setMinimumWidth(gsdButton_->fontMetrics().horizontalAdvance(QString::fromLatin1("Edit GSD settings")) + 32);

    auto* address = new QHBoxLayout;
    address->setSpacing(8);
    address->addWidget(label("Address of Profibus Slave:", addressEdit_));
    address->addWidget(addressEdit_);
    address->addStretch(1);

    // The label's centre is the button's centre.
    auto* device = new QVBoxLayout;
    device->setSpacing(6);
    device->addWidget(deviceLabel_, 0, Qt::AlignHCenter);
    device->addWidget(gsdButton_, 0, Qt::AlignHCenter);

    auto* left = new QVBoxLayout;
    left->setSpacing(16);
    left->addLayout(address);
    left->addStretch(1);
    left->addLayout(device);
    left->addStretch(1);

    auto* body = new QHBoxLayout;
    body->setSpacing(24);
    body->addLayout(left);
    body->addWidget(baudGroup_);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(16, 12, 16, 12);
    main->setSpacing(12);
    main->addWidget(heading("Configure Profibus Protocol"));
    main->addLayout(body);
    main->addLayout(okCancelRow("Ok", "Cancel"));
    main->setSizeConstraint(QLayout::SetFixedSize);

    // The widgets start from the opened copy, not from the given port data.
    addressEdit_->setValue(copy_.record[sv::ProxyOff::Address]);
    deviceLabel_->setText(toQString(sv::ProxyDeviceLabel(copy_.device)));
    // The button text depends on both the descriptor and the GSD folder.
    gsdButton_->setText(toQString(sv::ProxyGsdButtonText(copy_.descriptor, toStdString(gsdDir_))));
    fillBaudGroup(copy_.record[sv::ProxyOff::BaudCode]);

    connect(gsdButton_, &QPushButton::clicked, this, &TProfibusProxyCfgForm::GSDButtonClick);
}

void TProfibusProxyCfgForm::fillBaudGroup(int code)
{
    // Deleting a button also drops it from the group and the grid, so a refill starts empty.
    for (QAbstractButton* b : baudRate_->buttons())
        delete b;
    const std::vector<sv::ProxyBaudItem> items =
        sv::ProxyBaudItems(sv::le16(copy_.descriptor, sv::DescriptorOff::BaudSupport));
    // When the mask yields no rates the group is hidden and no button is checked, so `inputs()`
    // leaves the baud code unset.
    baudGroup_->setVisible(!items.empty());
    if (items.empty())
        return;
    const int count = static_cast<int>(items.size());
    const int columns = sv::ProxyBaudColumns(items.size());
    // Rows are rounded up: 10 rates in 3 columns give 4 rows, and rate i goes to row i % 4, column
    // i / 4, so the columns fill top to bottom.
    const int rows = (count + columns - 1) / columns;
    QWidget* last = gsdButton_;
    for (int i = 0; i < count; ++i) {
        auto* radio = new QRadioButton(toQString(items[std::size_t(i)].text), baudGroup_);
        baudRate_->addButton(radio, items[std::size_t(i)].code);
        baudGrid_->addWidget(radio, i % rows, i / rows);
        radio->show(); // after a GSD file was read the dialog is already up
        // Tab order runs from the GSD button through the rates and then to Ok.
        setTabOrder(last, radio);
        last = radio;
    }
    setTabOrder(last, okButton());
    // When `code` is not among the listed rates no button ends up checked; `GSDButtonClick` checks
    // for that.
    checkItem(baudRate_, code);
}

void TProfibusProxyCfgForm::GSDButtonClick()
{
    // The rate picked so far stays picked when the slave still supports it.
    const int picked = checkedItem(baudRate_, copy_.record[sv::ProxyOff::BaudCode]);
    // The GSD window is shown only when its `Tag()` is 1 after construction.
    TGetGSDFileForm form(prompter(), dialogs_, gsdDir_, copy_.descriptor, copy_.device, copy_.record, this);
    if (form.Tag() != 1 || form.exec() != QDialog::Accepted)
        return;
    // The selection goes into the copy first, so the label, button and baud list below read the
    // new state.
    sv::TakeGsdSelection(copy_, form.selection());
    deviceLabel_->setText(toQString(sv::ProxyDeviceLabel(copy_.device)));
    gsdButton_->setText(toQString(sv::EditGsdSettingsText));
    fillBaudGroup(picked);
    // If the rate picked earlier is no longer listed, this falls back to the baud code stored in
    // the record.
    if (baudRate_->checkedId() < 0)
        checkItem(baudRate_, copy_.record[sv::ProxyOff::BaudCode]);
}

sv::ProfibusProxyInputs TProfibusProxyCfgForm::inputs() const
{
    sv::ProfibusProxyInputs in;
    in.address = addressEdit_->Value();
    // With no checked rate, `baudCode` keeps its default in `ProfibusProxyInputs`.
    if (const int id = baudRate_->checkedId(); id >= 0)
        in.baudCode = id;
    return in;
}

// `collect()` writes into the copy, which `changed()` then compares with the given data.
void TProfibusProxyCfgForm::collect() { sv::CollectProfibusProxy(copy_, inputs()); }

sv::PortDialogCheck TProfibusProxyCfgForm::validate() const { return sv::ValidateProfibusProxy(inputs()); }
