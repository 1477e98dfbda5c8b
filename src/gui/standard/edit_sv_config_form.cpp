/*
 * Main window for editing a standard project. It holds the project, with its kind and
 * StandardConfig, together with the current DataMapState, which decides whether the data map
 * button is shown and whether send, display and print are enabled. User actions change the config
 * first and then refresh the screen: the protocol lists are refilled, the data map state is worked
 * out again and the port summaries are rebuilt. Each port's Configure button opens the dialog for
 * that port's protocol and writes back on Ok. Save, close and transfer go through the EditorHost.
 */
#include "standard/edit_sv_config_form.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#include "app/editor_host.h"
#include "app/qt_prompter.h"
#include "automap/automap_config_form.h"
#include "controls/widget_builders.h"
#include "link/transfer_engine.h"
#include "model/port_dialog_rules.h"
#include "model/save_as.h"
#include "profibus/profibus_port_rules.h"
#include "profibus/profibus_proxy_cfg_form.h"
#include "profibus/profibus_slave_cfg_form.h"
#include "standard/configure_port.h"
#include "standard/devicenet_slave_cfg_form.h"
#include "standard/df1_cfg_form.h"
#include "standard/mb_size_form.h"
#include "standard/modbus_tcp_cfg_form.h"
#include "standard/view_datamap_form.h"

namespace {

// Matches the line edit's character limit and is also the byte limit used for the stored
// description.
constexpr int DescriptionLength = 31;

// The description as the 8-bit text of port 1's block: cut at whole characters
// so that a character of several bytes is never split at the 31st byte.
std::string descriptionBytes(QString text)
{
    // Characters are dropped from the end until the converted form fits. Example: 30 ASCII
    // characters plus one character that takes two bytes make 32 bytes; one chop leaves 30 bytes.
    // An empty text ends the loop.
    std::string s = toStdString(text);
    while (s.size() > static_cast<std::size_t>(DescriptionLength) && !text.isEmpty()) {
        text.chop(1);
        s = toStdString(text);
    }
    return s;
}

} // namespace

TEditSVConfigForm::TEditSVConfigForm(std::uint16_t kind, EditorHost& host, QWidget* parent)
    : QWidget(parent), host_(host), caption_(sv::UntitledCaption)
{
    setObjectName("EditSVConfigForm");
    setAttribute(Qt::WA_DeleteOnClose);
    // Any kind that is not a standard kind falls back to StandardDE.
    project_.kind = sv::isStandardKind(kind) ? kind : sv::ProjectKind::StandardDE;
    // The menus must exist before applyDataMapState runs, because it enables the send, display and
    // print actions.
    buildControls();
    buildMenus();
    // The empty state: no pair, nothing to map or send.
    applyDataMapState(sv::DataMapState{});
    setCaption(toQString(caption_));
}

QMdiSubWindow* TEditSVConfigForm::addToMdiArea(QMdiArea* area, TEditSVConfigForm* form)
{
    QMdiSubWindow* sub = area->addSubWindow(form);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    return sub;
}

void TEditSVConfigForm::buildControls()
{
    const QString brand = brandName(host_.brand());

    descEdit_ = new QLineEdit(this);
    descEdit_->setObjectName("DescEdit");
    descEdit_->setMaxLength(DescriptionLength);
    setHint(descEdit_, "Enter Project Description");
    connect(descEdit_, &QLineEdit::textEdited, this, &TEditSVConfigForm::descriptionEdited);

    auto* descLabel = new QLabel("Project Description:", this);
    descLabel->setBuddy(descEdit_);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    grid->addWidget(descLabel, 0, 0);
    grid->addWidget(descEdit_, 0, 1, 1, 2);

    for (int p = 0; p < 2; ++p) {
        const QString n = QString::number(p + 1);
        auto* box = new QComboBox(this);
        box->setObjectName("Protocol" + n + "Box");
        box->setEditable(false);
        box->setPlaceholderText("<None Selected>");
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        setHint(box, "Select Protocol");
        // activated fires only on a user choice, so filling the lists from code does not go
        // through protocolBoxChange.
        connect(box, &QComboBox::activated, this, [this, p] { protocolBoxChange(p); });
        protocolBox_[static_cast<std::size_t>(p)] = box;

        auto* button = new QPushButton("Configure", this);
        button->setObjectName("Prot" + n + "CfgButton");
        setHint(button, "Configure Protocol " + n);
        // Stays disabled until fillProtocolLists finds a protocol other than None on this port.
        button->setEnabled(false);
        connect(button, &QPushButton::clicked, this, [this, p] { configButtonClick(p); });
        cfgButton_[static_cast<std::size_t>(p)] = button;

        auto* label = new QLabel("Protocol " + n, this);
        label->setBuddy(box);
        grid->addWidget(label, 1 + p, 0);
        grid->addWidget(box, 1 + p, 1);
        grid->addWidget(button, 1 + p, 2);
    }
    grid->setColumnStretch(1, 1);

    dataMapButton_ = new QPushButton("Set Up Data Map", this);
    dataMapButton_->setObjectName("DataMapButton");
    setHint(dataMapButton_, "Enter Information for Data Mapping");
    connect(dataMapButton_, &QPushButton::clicked, this, &TEditSVConfigForm::DataMapButtonClick);

    dispDataMapButton_ = new QPushButton("Display Data Map", this);
    dispDataMapButton_->setObjectName("DispDataMapButton");
    connect(dispDataMapButton_, &QPushButton::clicked, this, &TEditSVConfigForm::DisplayDataMapClick);

    // Stretch on both sides: with the Data Map button hidden the display button stands centred.
    // The spacing between the two buttons goes with the hidden one.
    auto* mapRow = new QHBoxLayout;
    mapRow->setSpacing(12);
    mapRow->addStretch(1);
    mapRow->addWidget(dataMapButton_);
    mapRow->addWidget(dispDataMapButton_);
    mapRow->addStretch(1);

    sendButton_ = new QPushButton("Send Configuration to " + brand, this);
    sendButton_->setObjectName("SendButton");
    setHint(sendButton_, "Send Configuration to " + brand);
    connect(sendButton_, &QPushButton::clicked, this, &TEditSVConfigForm::SendButtonClick);

    saveConfigButton_ = new QPushButton("Save Configuration", this);
    saveConfigButton_->setObjectName("SaveConfigButton");
    setHint(saveConfigButton_, "Save Configuration to a File");
    connect(saveConfigButton_, &QPushButton::clicked, this, [this] { Save1Click(); });

    auto* bottomRow = new QHBoxLayout;
    bottomRow->addWidget(sendButton_);
    bottomRow->addStretch(1);
    bottomRow->addWidget(saveConfigButton_);

    // The two data map buttons share one width, so the pair looks the same wherever it stands.
    const int mapWidth = std::max(dataMapButton_->sizeHint().width(), dispDataMapButton_->sizeHint().width()) + 16;
    dataMapButton_->setMinimumWidth(mapWidth);
    dispDataMapButton_->setMinimumWidth(mapWidth);

    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(14, 14, 14, 12);
    main->setSpacing(10);
    main->addLayout(grid);
    main->addStretch(1);
    main->addLayout(mapRow);
    main->addStretch(1);
    main->addWidget(rule);
    main->addLayout(bottomRow);
}

void TEditSVConfigForm::buildMenus()
{
    const QString brand = brandName(host_.brand());
    // Adds a menu action that carries an object name.
    auto item = [this](QMenu* menu, const QString& name, const QString& text) {
        QAction* a = menu->addAction(text);
        a->setObjectName(name);
        return a;
    };

    // The standard window's File items carry no hints.
    const ProjectFileMenu file = makeProjectFileMenu(this, {.hints = false, .dataMap = true});
    fileMenu_ = file.menu;
    connect(file.newFile, &QAction::triggered, this, [this] { host_.fileNew(); });
    connect(file.open, &QAction::triggered, this, [this] { host_.fileOpen(); });
    connect(file.close, &QAction::triggered, this, &TEditSVConfigForm::Close1Click);
    connect(file.save, &QAction::triggered, this, [this] { Save1Click(); });
    connect(file.saveAs, &QAction::triggered, this, [this] { SaveAs1Click(); });
    displayDataMapAction_ = file.displayDataMap;
    connect(displayDataMapAction_, &QAction::triggered, this, &TEditSVConfigForm::DisplayDataMapClick);
    printDataMapAction_ = file.printDataMap;
    connect(printDataMapAction_, &QAction::triggered, this, &TEditSVConfigForm::PrintDataMapClick);
    connect(file.exit, &QAction::triggered, this, [this] { host_.fileExit(); });

    transferMenu_ = new QMenu("&Transfer", this);
    transferMenu_->setObjectName("Transfer1");
    sendAction_ = item(transferMenu_, "SendConfiguration1", "&Send Configuration");
    setHint(sendAction_, "Send Configuration to the attached " + brand);
    connect(sendAction_, &QAction::triggered, this, &TEditSVConfigForm::SendButtonClick);
    QAction* get = item(transferMenu_, "GetConfiguration1", "&Get Configuration");
    setHint(get, "Get Configuration from the attached " + brand);
    // The Get and Compare items are created and connected but hidden.
    get->setVisible(false);
    connect(get, &QAction::triggered, this, [this] { host_.getConfiguration(); });
    QAction* compare = item(transferMenu_, "CompareConfiguration1", "&Compare Configuration");
    setHint(compare, "Compare current Configuration with the attached " + brand);
    compare->setVisible(false);
    connect(compare, &QAction::triggered, this, &TEditSVConfigForm::CompareConfigurationClick);
    QAction* info = item(transferMenu_, "GetUnitInformation1", "Get Unit &Information");
    setHint(info, "Get Information from attached " + brand);
    connect(info, &QAction::triggered, this, [this] { host_.getUnitInformation(); });
}

QList<QPair<int, QMenu*>> TEditSVConfigForm::mergeMenus() const
{
    // The File menu is paired with 0 and the Transfer menu with 2 for merging into the host's
    // menus.
    return {{0, fileMenu_}, {2, transferMenu_}};
}

// The window asks for at least 520 by 260 pixels, and never less than its minimum size hint.
QSize TEditSVConfigForm::sizeHint() const { return QSize(520, 260).expandedTo(minimumSizeHint()); }

QString TEditSVConfigForm::caption() const { return toQString(caption_); }

void TEditSVConfigForm::setCaption(const QString& caption)
{
    // The caption is kept as a std::string because the save and close helpers work on caption_.
    caption_ = toStdString(caption);
    setWindowTitle(caption);
}

void TEditSVConfigForm::NewProject()
{
    setCaption(sv::UntitledCaption);
    sv::StandardConfig& cfg = project_.config;
    cfg.ClearAll();
    cfg.description.clear();
    // The reference copy takes the cleared image.
    cfg.reference = cfg.image;
    ShowProject();
}

int TEditSVConfigForm::OpenProject(const QString& path, const std::vector<std::uint8_t>& fileBytes,
                                   const sv::ProjectHeader& header)
{
    // The caption is set before loading, so an error message carries the file's path.
    setCaption(path);
    return OpenProject(fileBytes, header);
}

int TEditSVConfigForm::OpenProject(const std::vector<std::uint8_t>& fileBytes, const sv::ProjectHeader& header)
{
    auto loaded = sv::LoadStandardProject(fileBytes, header);
    if (!loaded) {
        sv::errorMessage(host_.prompter(), loaded.error(), toStdString(caption()));
        // The caller closes the window: asking to save the remains of a broken
        // file could overwrite that file, so the close goes without a question.
        closeApproved_ = true;
        // A return value of -1 tells the caller that loading failed.
        return -1;
    }
    // A successful load replaces the whole project, including its kind.
    project_ = std::move(*loaded);
    ShowProject();
    return 0;
}

void TEditSVConfigForm::ShowProject()
{
    // setText does not emit textEdited, so showing a project does not change the description.
    descEdit_->setText(toQString(project_.config.description));
    fillProtocolLists();
    // The state is worked out from the loaded config, and the prompter lets that evaluation show
    // messages.
    applyDataMapState(sv::EvaluateDataMap(project_.config, std::nullopt, &host_.prompter()));
    rebuildSummaries();
}

void TEditSVConfigForm::fillProtocolLists()
{
    const sv::StandardConfig& cfg = project_.config;
    for (int p = 0; p < 2; ++p) {
        const sv::ProtocolIndex current = cfg.protocolIndex(p);
        QComboBox* box = protocolBox_[static_cast<std::size_t>(p)];
        // The blocker keeps the box from sending signals while it is cleared and refilled.
        QSignalBlocker block(box);
        box->clear();
        // Which protocols are offered depends on the project kind, on the other port's protocol
        // and on this port's own, so both lists are refilled after any change.
        for (sv::ProtocolIndex i : sv::OfferedProtocols(project_.kind, cfg.protocolIndex(1 - p), current))
            box->addItem(toQString(sv::protocolName(i)), static_cast<int>(i));
        // If the current protocol is not in the list, findData returns -1, nothing is selected and
        // the placeholder shows.
        box->setCurrentIndex(box->findData(static_cast<int>(current)));
        cfgButton_[static_cast<std::size_t>(p)]->setEnabled(current != sv::ProtocolIndex::None);
    }
}

void TEditSVConfigForm::applyDataMapState(const sv::DataMapState& state)
{
    // Every click handler checks the stored state_ again, so menu actions and shortcuts follow the
    // same rules as the buttons.
    state_ = state;
    dataMapButton_->setVisible(state.button != sv::DataMapButtonUse::Hidden);
    sendButton_->setEnabled(state.sendEnabled);
    sendAction_->setEnabled(state.sendEnabled);
    dispDataMapButton_->setEnabled(state.displayEnabled);
    displayDataMapAction_->setEnabled(state.displayEnabled);
    printDataMapAction_->setEnabled(state.displayEnabled);
}

void TEditSVConfigForm::rebuildSummaries()
{
    for (int p = 0; p < 2; ++p)
        summaries_[static_cast<std::size_t>(p)] = project_.config.portSummary(p);
}

void TEditSVConfigForm::descriptionEdited(const QString& text)
{
    edited();
    // Only the cut form from descriptionBytes is stored, never more than 31 bytes.
    project_.config.description = descriptionBytes(text);
}

void TEditSVConfigForm::protocolBoxChange(int port)
{
    QComboBox* box = protocolBox_[static_cast<std::size_t>(port)];
    const QVariant data = box->currentData();
    // With no valid item data nothing changes and the edit is not recorded.
    if (!data.isValid())
        return;
    edited();
    // ChangePortProtocol updates the config and returns the new data map state.
    const sv::DataMapState state =
        sv::ChangePortProtocol(project_.config, port, static_cast<sv::ProtocolIndex>(data.toInt()), &host_.prompter());
    fillProtocolLists();
    applyDataMapState(state);
    rebuildSummaries();
}

void TEditSVConfigForm::configButtonClick(int port)
{
    // A port with no protocol has nothing to configure.
    if (project_.config.protocolIndex(port) == sv::ProtocolIndex::None)
        return;
    edited();
    ConfigurePort(port);
    applyDataMapState(sv::EvaluateDataMap(project_.config, std::nullopt, &host_.prompter()));
    rebuildSummaries(); // a dialog may change the code (Modbus RTU and ASCII)
}

void TEditSVConfigForm::DataMapButtonClick()
{
    switch (state_.button) {
    case sv::DataMapButtonUse::Hidden: return;
    case sv::DataMapButtonUse::DeviceDialog: edited(); OpenDeviceDialog(); break;
    case sv::DataMapButtonUse::RegisterCount: edited(); OpenRegisterCountDialog(); break;
    }
    // The map is derived again even when the dialog was cancelled; only a hidden button returns
    // before this.
    sv::DeriveDataMap(project_.config, state_, &host_.prompter());
}

bool TEditSVConfigForm::dataMapHasEntries(sv::DataMapAction action)
{
    // With no map entries, an error naming the action is shown and the action is dropped.
    if (project_.config.entryCount() > 0)
        return true;
    host_.prompter().message(sv::DataMapErrorText(state_.sendPurpose), sv::DataMapErrorCaption(action),
                             sv::Icon::Error);
    return false;
}

void TEditSVConfigForm::DisplayDataMapClick()
{
    if (state_.displayEnabled && dataMapHasEntries(sv::DataMapAction::Display))
        ShowDataMapListing(false);
}

void TEditSVConfigForm::PrintDataMapClick()
{
    if (state_.displayEnabled && dataMapHasEntries(sv::DataMapAction::Print))
        ShowDataMapListing(true);
}

void TEditSVConfigForm::SendButtonClick()
{
    if (!state_.sendEnabled || !dataMapHasEntries(sv::DataMapAction::Send))
        return;
    // The image is built again from the config before sending.
    project_.config.BuildImage();
    SendImage();
}

void TEditSVConfigForm::CompareConfigurationClick() { CompareImage(); }

int TEditSVConfigForm::Save1Click()
{
    edited();
    auto write = [this](const std::filesystem::path& path) {
        return sv::SaveStandardProject(path, project_, host_.prompter());
    };
    // caption_ is passed to the save and the title is refreshed from it afterwards. The return
    // value goes back to callers such as the close question.
    const int r = sv::SaveProject(caption_, toStdString(host_.projectDir()), host_.fileDialogs(), host_.prompter(),
                                  write);
    setWindowTitle(toQString(caption_));
    return r;
}

int TEditSVConfigForm::SaveAs1Click()
{
    edited();
    auto write = [this](const std::filesystem::path& path) {
        return sv::SaveStandardProject(path, project_, host_.prompter());
    };
    const int r = sv::SaveProjectAs(caption_, toStdString(host_.projectDir()), host_.fileDialogs(),
                                    host_.prompter(), write);
    setWindowTitle(toQString(caption_));
    return r;
}

void TEditSVConfigForm::Close1Click()
{
    // Inside an MDI area the sub-window is closed, so its frame goes as well; its closeEvent still
    // reaches this widget.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

bool TEditSVConfigForm::canClose()
{
    // The question is skipped when the close is already approved or nothing is modified. Otherwise
    // ConfirmCloseProject may save through Save1Click or refuse the close.
    if (!closeApproved_ && project_.config.isModified() &&
        !sv::ConfirmCloseProject(host_.prompter(), caption_, [this] { return Save1Click(); }))
        return false;
    // Once approved, later close events for the same window pass without asking again.
    closeApproved_ = true;
    return true;
}

void TEditSVConfigForm::closeEvent(QCloseEvent* event)
{
    if (canClose())
        event->accept();
    else
        event->ignore();
}

void TEditSVConfigForm::ConfigurePort(int port)
{
    if (port < 0 || port > 1)
        return;
    sv::StandardConfig& cfg = project_.config;
    auto& block = cfg.ports[static_cast<std::size_t>(port)];
    auto& descriptor = cfg.descriptors[static_cast<std::size_t>(port)];
    const sv::ProtocolIndex index = cfg.protocolIndex(port);
    bool ok = false;
    switch (index) {
    case sv::ProtocolIndex::Df1Master:
    case sv::ProtocolIndex::Df1Slave: {
        // The slave flag is true for every DF1 index except Master.
        TAbDf1CfgForm form(project_.kind, index != sv::ProtocolIndex::Df1Master, sv::ReadDf1Port(block),
                           host_.prompter(), this);
        ok = form.exec() == QDialog::Accepted;
        if (ok)
            sv::WriteDf1Port(block, form.data());
        break;
    }
    case sv::ProtocolIndex::DeviceNetSlave: {
        TDeviceNetSlaveCfgForm form(project_.kind, sv::ReadDeviceNetSlavePort(block, descriptor), host_.prompter(),
                                    this);
        ok = form.exec() == QDialog::Accepted;
        if (ok)
            sv::WriteDeviceNetSlavePort(block, descriptor, form.data());
        break;
    }
    case sv::ProtocolIndex::ModbusMaster:
    case sv::ProtocolIndex::ModbusSlave:
        // Writes the block and its protocol code on Ok.
        configureModbusPort(cfg, port, project_.kind, host_.prompter(), this);
        return;
    case sv::ProtocolIndex::ModbusTcpClient:
    case sv::ProtocolIndex::ModbusTcpServer: {
        // The dialog takes its role from the record.
        block[sv::PortBlockOff::Record + sv::TcpOff::Client] = index == sv::ProtocolIndex::ModbusTcpClient ? 1 : 0;
        TModbusTCPCfgForm form(project_.kind, sv::ReadModbusTcpPort(block, descriptor), host_.prompter(), this);
        ok = form.exec() == QDialog::Accepted;
        if (ok)
            sv::WriteModbusTcpPort(block, descriptor, form.data());
        break;
    }
    case sv::ProtocolIndex::ProfibusProxy: {
        // The dialog edits a copy of the port's device; Cancel drops it.
        TProfibusProxyCfgForm form(project_.kind, sv::StandardProfibusProxyPort(cfg, port), host_.prompter(),
                                   host_.fileDialogs(), host_.gsdDir(), this);
        ok = form.exec() == QDialog::Accepted;
        if (ok)
            sv::TakeStandardProfibusProxyPort(cfg, port, form.data());
        break;
    }
    case sv::ProtocolIndex::ProfibusSlave: {
        TProfibusSlaveCfgForm form(project_.kind, sv::StandardProfibusSlavePort(cfg, port), host_.prompter(), this);
        ok = form.exec() == QDialog::Accepted;
        if (ok)
            sv::TakeStandardProfibusSlavePort(cfg, port, form.data());
        break;
    }
    default: return; // other indexes have no dialog
    }
    if (!ok)
        return;
    // After any accepted dialog, the block's protocol word takes the first 16-bit value of its
    // record.
    sv::putLe16(block, sv::PortBlockOff::Protocol, sv::le16(block, sv::PortBlockOff::Record));
    if (index == sv::ProtocolIndex::DeviceNetSlave || index == sv::ProtocolIndex::ProfibusSlave) {
        // New sizes give the slave pair's generated device new modules.
        const sv::DataMapState pair = sv::DataMapStateFor(cfg.protocolIndex(0), cfg.protocolIndex(1));
        // The devices are regenerated only when the pair's pairMode is 2.
        if (pair.pairMode == 2)
            sv::RegenerateSlaveDevices(cfg, pair);
    }
}

void TEditSVConfigForm::OpenDeviceDialog()
{
    sv::StandardConfig& cfg = project_.config;
    // Only port 0 or 1 can hold the modules; any other side returns at once.
    if (state_.moduleSide < 0 || state_.moduleSide > 1)
        return;
    // Read from the block now: a Configure dialog may have turned Modbus RTU into ASCII.
    const sv::PortSummary port = cfg.portSummary(state_.moduleSide);
    TAutoMapConfigForm form(sv::StandardAutoMapSetup(project_.kind, port), cfg.deviceList, host_.prompter(), this);
    if (form.exec() != QDialog::Accepted)
        return;
    // DataMapButtonClick derives the map from the new list.
    cfg.deviceList = form.deviceList();
}

void TEditSVConfigForm::OpenRegisterCountDialog()
{
    sv::StandardConfig& cfg = project_.config;
    if (state_.moduleSide < 0 || state_.moduleSide > 1)
        return;
    // A reference into the config, so the stored count changes only once the dialog is accepted.
    std::uint16_t& count = cfg.modbusRegisters[static_cast<std::size_t>(state_.moduleSide)];
    TAutoMapMBSizeForm form(count, host_.prompter(), this);
    if (form.exec() != QDialog::Accepted)
        return;
    count = form.count();
    // The generated device follows the count; DataMapButtonClick derives the map from it.
    sv::RegenerateSlaveDevices(cfg, state_);
}

void TEditSVConfigForm::ShowDataMapListing(bool print)
{
    // The listing dialog is modal and works on a source built from the config and the file name
    // part of the caption.
    TViewSEDataMapForm form(sv::MakeListingSource(project_.config, sv::CaptionFileName(caption_)),
                            print ? TViewSEDataMapForm::Mode::Print : TViewSEDataMapForm::Mode::Display,
                            host_.brand(), host_.prompter(), this);
    form.exec();
}

void TEditSVConfigForm::SendImage()
{
    const auto& cfg = project_.config;
    // Only the first imageLength bytes of the image are sent.
    host_.sendConfiguration(sv::CBytes(cfg.image).first(cfg.imageLength()), sv::OpSendStandard);
}

// The image as it stands, without building it anew.
void TEditSVConfigForm::CompareImage()
{
    const auto& cfg = project_.config;
    // Uses the same operation code as sending.
    host_.compareConfiguration(sv::CBytes(cfg.image).first(cfg.imageLength()), sv::OpSendStandard);
}
