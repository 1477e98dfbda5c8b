/*
 * Builds and runs the editor window for one transparent Profibus bridge. It holds the radio
 * settings (hopping pattern, range optimization, frequency band), the slave address, two baud-rate
 * groups, the save and send buttons, and the File and Transfer menus. The sv::ProfiBridge model
 * holds the state. showModel copies it into the controls, and settings() reads the controls back
 * into an sv::BridgeSettings, which validation, saving, sending and the close check all use. The
 * constructor builds the controls before the menus and before showModel, so every control pointer
 * is set before the model is shown. Closing goes through canClose, which keeps in closeApproved_
 * the settings last agreed to, so the same state is not asked about twice.
 */
#include "bridge/edit_profi_bridge_config_form.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <filesystem>
#include <utility>

#include "app/editor_host.h"
#include "app/qt_prompter.h"
#include "controls/numeric_edit.h"
#include "controls/port_dialog_widgets.h"
#include "controls/widget_builders.h"
#include "model/save_as.h"
#include "model/standard_rules.h"
#include "profibus/profibus_port_rules.h"

namespace {

// Keeps the array's order, so each radio item's position id matches its index in the source table.
template <std::size_t N>
QStringList itemTexts(const std::array<std::string_view, N>& items)
{
    QStringList texts;
    for (const std::string_view item : items)
        texts << toQString(item);
    return texts;
}

// A group of radio items (ids are positions) whose items keep to its top.
QGroupBox* radioGroup(QWidget* parent, const char* name, const QString& title, QButtonGroup*& buttons,
                      const QStringList& items, int columns)
{
    QGroupBox* box = makeRadioGroup(parent, name, title, buttons, items, columns);
    // The cast relies on makeRadioGroup giving the box a QGridLayout.
    auto* grid = static_cast<QGridLayout*>(box->layout());
    // Stretches the empty row after the last item row, so the items stay at the top. With items in
    // rows 0 and 1, rowCount() is 2 and row 2 takes the spare height.
    grid->setRowStretch(grid->rowCount(), 1);
    return box;
}

// Builds an edit limited to the range's bounds and digit count. Its width fits digits+2 zeros plus
// 12 pixels, so a 3-digit range is as wide as "00000" plus 12.
TCardinalEdit* numberEdit(QWidget* parent, const char* name, const sv::PortValueRange& range, const QString& hint)
{
    auto* e = new TCardinalEdit(parent);
    e->setObjectName(name);
    e->setRange(range.min, range.max);
    e->setMaxLength(range.digits);
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(QString(range.digits + 2, QChar('0'))) + 12);
    setHint(e, hint);
    return e;
}

// The buddy lets the label's access key move focus to the edit.
QLabel* label(QWidget* parent, const QString& text, QWidget* buddy)
{
    auto* l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}

} // namespace

// The window starts with the untitled caption. Building the controls first matters, because
// buildMenus, setCaption and showModel all use the members it sets.
TEditProfiBridgeConfigForm::TEditProfiBridgeConfigForm(EditorHost& host, QWidget* parent)
    : QWidget(parent), host_(host), caption_(sv::UntitledCaption)
{
    setObjectName("EditProfiBridgeConfigForm");
    // The window is deleted once it closes, so nothing may keep a pointer to it after close.
    setAttribute(Qt::WA_DeleteOnClose);
    buildControls();
    buildMenus();
    setCaption(toQString(caption_));
    showModel();
}

void TEditProfiBridgeConfigForm::buildControls()
{
    // Configure Radio
    auto* radio = new QGroupBox("Configure Radio", this);
    radio->setObjectName("RadioGroupBox");
    // The hint texts are only shown to the user; the limits the edit enforces come from
    // sv::BridgeRange.
    hopEdit_ = numberEdit(radio, "HopEdit", sv::BridgeRange::Hop, "Range 0 to 63");
    rangeOptEdit_ = numberEdit(radio, "RangeOptEdit", sv::BridgeRange::RangeOptimization, "Range 0 to 255");
    rangeOptLabel_ = label(radio, "Range Optimization: ", rangeOptEdit_);
    bandBox_ = radioGroup(radio, "FreqBandGroup", "Frequency Band", band_, itemTexts(sv::BridgeBands), 1);
    // The units are always sent with power 0: the group exists but is never shown.
    powerBox_ = radioGroup(radio, "PowerGroup", "Transmit Power", power_, {"High", "Low"}, 1);
    powerBox_->hide();

    auto* radioGrid = new QGridLayout(radio);
    radioGrid->setHorizontalSpacing(8);
    radioGrid->setVerticalSpacing(8);
    radioGrid->addWidget(label(radio, "Hopping Pattern:", hopEdit_), 0, 0);
    radioGrid->addWidget(hopEdit_, 0, 1, Qt::AlignLeft);
    radioGrid->addWidget(rangeOptLabel_, 1, 0);
    radioGrid->addWidget(rangeOptEdit_, 1, 1, Qt::AlignLeft);
    // The band group spans both columns of rows 2 and 3, and row 4 takes the spare height so the
    // rows stay together at the top.
    radioGrid->addWidget(bandBox_, 2, 0, 1, 2);
    radioGrid->addWidget(powerBox_, 3, 0, 1, 2);
    radioGrid->setRowStretch(4, 1);

    // Configure Profibus Bridge
    auto* bridge = new QGroupBox("Configure Profibus Bridge", this);
    bridge->setObjectName("BridgeGroupBox");
    addressEdit_ = numberEdit(bridge, "AddressEdit", sv::BridgeRange::Address, "Range 2 to 126");
    QGroupBox* slave = radioGroup(bridge, "SlaveBaudRateGroup", "Baud Rate to Profibus Master", slaveBaud_,
                                  itemTexts(sv::SlaveBaudItems), 2);
    setHint(slave, "Set Baud Rate to Profibus Master");
    QGroupBox* proxy = radioGroup(bridge, "ProxyBaudRateGroup", "Baud Rate to Profibus Slave", proxyBaud_,
                                  itemTexts(sv::BridgeProxyBaudItems), 2);
    setHint(proxy, "Set Baud Rate to Profibus Slave");
    // idClicked passes the clicked item's position. A slave click can change the shown proxy item,
    // while a proxy click only tells the model.
    connect(slaveBaud_, &QButtonGroup::idClicked, this, &TEditProfiBridgeConfigForm::SlaveBaudRateGroupClick);
    connect(proxyBaud_, &QButtonGroup::idClicked, this, &TEditProfiBridgeConfigForm::ProxyBaudRateGroupClick);

    auto* address = new QHBoxLayout;
    address->setSpacing(8);
    address->addWidget(label(bridge, "Profibus Slave Address:", addressEdit_));
    address->addWidget(addressEdit_);
    address->addStretch(1);
    auto* rates = new QHBoxLayout;
    rates->setSpacing(12);
    rates->addWidget(slave);
    rates->addWidget(proxy);
    auto* bridgeBox = new QVBoxLayout(bridge);
    bridgeBox->setSpacing(10);
    bridgeBox->addLayout(address);
    bridgeBox->addLayout(rates, 1);

    // Buttons
    auto button = [this](const char* name, const QString& text, auto slot) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    saveButton_ = button("SaveButton", "Save Configuration", [this] { Save1Click(); });
    sendBaseButton_ = button("SendBaseButton", "Send Configuration to Base", [this] { SendBaseButtonClick(); });
    sendRemoteButton_ =
        button("SendRemoteButton", "Send Configuration to Remote", [this] { SendRemoteButtonClick(); });
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addWidget(saveButton_);
    buttons->addStretch(1);
    buttons->addWidget(sendBaseButton_);
    buttons->addWidget(sendRemoteButton_);

    auto* body = new QHBoxLayout;
    body->setSpacing(12);
    body->addWidget(radio);
    body->addWidget(bridge, 1);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(14, 12, 14, 12);
    main->setSpacing(12);
    main->addLayout(body, 1);
    main->addLayout(buttons);

    // Top to bottom, left to right; an exclusive group is one tab stop.
    QWidget* chain[] = {hopEdit_,
                        rangeOptEdit_,
                        band_->button(0),
                        addressEdit_,
                        slaveBaud_->button(0),
                        proxyBaud_->button(0),
                        saveButton_,
                        sendBaseButton_,
                        sendRemoteButton_};
    // Chains consecutive entries: the 9 widgets give 8 setTabOrder calls.
    for (std::size_t i = 1; i < std::size(chain); ++i)
        setTabOrder(chain[i - 1], chain[i]);
    hopEdit_->setFocus();
}

void TEditProfiBridgeConfigForm::buildMenus()
{
    // The brand name fills the hints of the Compare and Get Unit Information items.
    const QString brand = brandName(host_.brand());

    // The bridge has no data map: no print items.
    const ProjectFileMenu file = makeProjectFileMenu(this, {.hints = true, .dataMap = false});
    fileMenu_ = file.menu;
    connect(file.newFile, &QAction::triggered, this, [this] { host_.fileNew(); });
    connect(file.open, &QAction::triggered, this, [this] { host_.fileOpen(); });
    // Close goes through Close1Click, so closing from the menu reaches closeEvent and the canClose
    // question.
    connect(file.close, &QAction::triggered, this, &TEditProfiBridgeConfigForm::Close1Click);
    connect(file.save, &QAction::triggered, this, [this] { Save1Click(); });
    connect(file.saveAs, &QAction::triggered, this, [this] { SaveAs1Click(); });
    connect(file.exit, &QAction::triggered, this, [this] { host_.fileExit(); });

    transferMenu_ = new QMenu("&Transfer", this);
    transferMenu_->setObjectName("Transfer1");
    connect(menuItem(transferMenu_, "SendBase1", "&Send Configuration to &Base (from Profibus Master)"),
            &QAction::triggered, this, &TEditProfiBridgeConfigForm::SendBaseButtonClick);
    connect(menuItem(transferMenu_, "SendRemote1", "&Send Configuration to &Remote (to Profibus Slave)"),
            &QAction::triggered, this, &TEditProfiBridgeConfigForm::SendRemoteButtonClick);
    QAction* compare = menuItem(transferMenu_, "Verify1", "&Compare Configuration",
                            "Compare current Configuration with the attached " + brand);
    // The Compare item stays connected but hidden, so the user cannot trigger it from the menu.
    compare->setVisible(false);
    connect(compare, &QAction::triggered, this, &TEditProfiBridgeConfigForm::Verify1Click);
    connect(menuItem(transferMenu_, "CheckApplication1", "Get Unit &Information",
                 "Get Information from attached " + brand),
            &QAction::triggered, this, [this] { host_.getUnitInformation(); });
}

QList<QPair<int, QMenu*>> TEditProfiBridgeConfigForm::mergeMenus() const
{
    return {{0, fileMenu_}, {2, transferMenu_}};
}

// The window opens at the smallest size its layouts allow.
QSize TEditProfiBridgeConfigForm::sizeHint() const { return minimumSizeHint(); }

QString TEditProfiBridgeConfigForm::caption() const { return toQString(caption_); }

void TEditProfiBridgeConfigForm::setCaption(const QString& caption)
{
    // caption_ is kept as std::string because the save functions take and may rewrite it.
    caption_ = toStdString(caption);
    setWindowTitle(caption);
}

// --- The controls -----------------------------------------------------------------

sv::BridgeSettings TEditProfiBridgeConfigForm::settings() const
{
    // Hidden controls are still read, so a non-WIT2410 radio still carries whatever range
    // optimization and band they hold.
    sv::BridgeSettings s;
    s.hop = hopEdit_->Value();
    s.rangeOptimization = rangeOptEdit_->Value();
    s.band = checkedItem(band_, 0);
    s.address = addressEdit_->Value();
    s.slaveBaudItem = checkedItem(slaveBaud_, 0);
    // -1 matches no button, and showProxyItem shows it with nothing checked.
    s.proxyBaudItem = checkedItem(proxyBaud_, -1);
    return s;
}

void TEditProfiBridgeConfigForm::showProxyItem(int item)
{
    // button() returns null for an id with no item, such as -1, which falls through to clearing
    // the group.
    if (QAbstractButton* b = proxyBaud_->button(item)) {
        b->setChecked(true);
        return;
    }
    // No rate chosen: an exclusive group lets go of its item only while not exclusive.
    proxyBaud_->setExclusive(false);
    for (QAbstractButton* b : proxyBaud_->buttons())
        b->setChecked(false);
    proxyBaud_->setExclusive(true);
}

void TEditProfiBridgeConfigForm::showModel()
{
    // The model decides both the values and, through isWit2410, which radio-only controls are
    // visible.
    const sv::BridgeSettings s = bridge_.show();
    const bool wit = bridge_.isWit2410();
    hopEdit_->setValue(s.hop);
    rangeOptEdit_->setValue(s.rangeOptimization);
    checkItem(band_, s.band);
    addressEdit_->setValue(s.address);
    checkItem(slaveBaud_, s.slaveBaudItem);
    showProxyItem(s.proxyBaudItem);
    rangeOptLabel_->setVisible(wit);
    rangeOptEdit_->setVisible(wit);
    bandBox_->setVisible(wit);
}

void TEditProfiBridgeConfigForm::SlaveBaudRateGroupClick(int item)
{
    // The model picks the proxy item from the new slave item and the current proxy item; the
    // result may be -1, which clears the proxy group.
    showProxyItem(bridge_.slaveRateChosen(item, checkedItem(proxyBaud_, -1)));
}

// The clicked item is ignored; the model is only told that a rate was chosen.
void TEditProfiBridgeConfigForm::ProxyBaudRateGroupClick(int) { bridge_.proxyRateChosen(); }

bool TEditProfiBridgeConfigForm::passes()
{
    // A set PortDialogCheck carries the refusal's text and caption, shown as an information
    // message.
    if (const sv::PortDialogCheck refusal = bridge_.validate(settings())) {
        host_.prompter().message(refusal->text, refusal->caption, sv::Icon::Information);
        return false;
    }
    return true;
}

// --- Entry operations -------------------------------------------------------------

void TEditProfiBridgeConfigForm::NewEdit()
{
    // Resets the caption, the model and the close approval, so a later close compares against the
    // new empty state.
    setCaption(sv::UntitledCaption);
    bridge_.NewEdit();
    closeApproved_.reset();
    showModel();
}

int TEditProfiBridgeConfigForm::OpenEdit(const std::vector<std::uint8_t>& fileBytes, const sv::ProjectHeader& header)
{
    // The load either yields a bridge or an error that is reported under the current caption.
    auto opened = sv::LoadBridgeProject(fileBytes, header);
    if (!opened) {
        sv::errorMessage(host_.prompter(), opened.error(), toStdString(caption()));
        // The caller closes the window without a question: saving the remains
        // of a broken file could overwrite that file.
        closeApproved_ = settings();
        return -1;
    }
    bridge_ = std::move(*opened);
    bridge_.takeOpened();
    // Clears any earlier approval, so closing after a successful open asks again whenever
    // needsSave says so.
    closeApproved_.reset();
    showModel();
    return 0;
}

// --- Transfer ---------------------------------------------------------------------

void TEditProfiBridgeConfigForm::send(bool remote)
{
    // The model checks the settings and builds the image and operation. remote chooses between the
    // Base and the Remote transfer.
    const sv::ProfiBridge::Send s = bridge_.prepareSend(settings(), remote);
    if (s.refusal) {
        host_.prompter().message(s.refusal->text, s.refusal->caption, sv::Icon::Information);
        return;
    }
    // Only a send that passed the model's check reaches the host.
    host_.sendConfiguration(s.image, s.operation);
}

// The send buffer as it stands, without building an image anew.
void TEditProfiBridgeConfigForm::Verify1Click()
{
    host_.compareConfiguration(bridge_.network.sendBuffer, sv::OpSendBase);
}

// --- Save and close ----------------------------------------------------------------

int TEditProfiBridgeConfigForm::saveFile()
{
    // The writer is handed to SaveProject, which picks the path from the caption and project
    // directory through the host's dialogs and prompter.
    auto write = [this](const std::filesystem::path& path) {
        return sv::SaveBridgeProject(path, bridge_, settings(), host_.prompter());
    };
    const int r =
        sv::SaveProject(caption_, toStdString(host_.projectDir()), host_.fileDialogs(), host_.prompter(), write);
    // The title is set from caption_ afterwards, because the save may have renamed it.
    setWindowTitle(toQString(caption_));
    return r;
}

int TEditProfiBridgeConfigForm::Save1Click()
{
    // Returns -1 without saving when validation refused the settings; the refusal has already been
    // shown.
    if (!passes())
        return -1;
    return saveFile();
}

int TEditProfiBridgeConfigForm::SaveAs1Click()
{
    if (!passes())
        return -1;
    auto write = [this](const std::filesystem::path& path) {
        return sv::SaveBridgeProject(path, bridge_, settings(), host_.prompter());
    };
    // Differs from saveFile only in calling SaveProjectAs, so the user is asked for a path.
    const int r =
        sv::SaveProjectAs(caption_, toStdString(host_.projectDir()), host_.fileDialogs(), host_.prompter(), write);
    setWindowTitle(toQString(caption_));
    return r;
}

void TEditProfiBridgeConfigForm::Close1Click()
{
    // Inside an MDI area, closing the sub window sends this widget its close event. Either branch
    // therefore ends in closeEvent and canClose.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

bool TEditProfiBridgeConfigForm::canClose()
{
    const sv::BridgeSettings now = settings();
    // An empty closeApproved_ never equals the settings, so the first close always goes on to the
    // checks.
    if (closeApproved_ == now)
        return true;
    // Yes: a refused check keeps the window open; once the checks pass it
    // closes whether the file was written or Save As was cancelled.
    auto save = [this] {
        if (!passes())
            return -1;
        saveFile();
        return 0;
    };
    // Asks only when the model reports unsaved changes. When ConfirmCloseProject returns false,
    // the window stays open.
    if (bridge_.needsSave(now) && !sv::ConfirmCloseProject(host_.prompter(), caption_, save))
        return false;
    // The settings are read again because a save inside the question may have run.
    closeApproved_ = settings();
    return true;
}

void TEditProfiBridgeConfigForm::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window open.
    if (canClose())
        event->accept();
    else
        event->ignore();
}
