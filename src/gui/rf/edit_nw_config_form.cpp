/*
 * Implements the window that edits one RF network, with the network and its rules held in
 * `editor_`. Every button, context-menu item and menu action calls an `editor_` operation. When
 * that succeeds, `edited()` clears `closeApproved_` and the list is refreshed, either in full by
 * `fillList` or one row at a time by `updateRow`. The unit, data-map and listing dialogs are
 * reached through three replaceable function members set in the constructor. `closeApproved_` is
 * shared by load failures, edits and `canClose`, and decides whether closing asks to save. After
 * construction the caller must run one entry operation to give the window content.
 */
#include "rf/edit_nw_config_form.h"

#include <QAction>
#include <QCloseEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#include "app/editor_host.h"
#include "app/qt_prompter.h"
#include "controls/widget_builders.h"
#include "model/image_sections.h"
#include "model/save_as.h"
#include "model/standard_rules.h"
#include "rf/am_device_select_form.h"
#include "rf/cfg_unit_form.h"
#include "rf/rf_project.h"
#include "rf/view_rf_datamap_form.h"

namespace {

// One section of a received image; a short image gives what it holds of it.
sv::CBytes sectionOf(sv::CBytes rx, const sv::ImageSection& s)
{
    // The offset and length are clamped to the image. Example: a 100-byte image with offset 80 and
    // room 40 gives 20 bytes. Offset 120 gives at = 100 and an empty span.
    const std::size_t at = std::min<std::size_t>(s.offset, rx.size());
    return rx.subspan(at, std::min<std::size_t>(s.room, rx.size() - at));
}

} // namespace

TEditNWConfigForm::TEditNWConfigForm(EditorHost& host, QWidget* parent)
    : QWidget(parent), host_(host), caption_(sv::UntitledCaption)
{
    setObjectName("EditNWConfigForm");
    // Closing destroys the window, and the lambdas below capture `this`, so they live only as long
    // as the window does.
    setAttribute(Qt::WA_DeleteOnClose);
    unitDialog = [this](const sv::RfUnitInput& unit) { return openUnitDialog(unit); };
    // The network is passed by reference, not copied, so its device-list dialog sees it as it
    // stands.
    dataMapDialog = [this](std::size_t unit, const sv::DeviceList& copy) {
        return editRfDeviceList(editor_.network, unit, copy, host_.prompter(), this);
    };
    // The listing is built from the network and the file name taken from the caption. It runs as a
    // modal dialog and returns nothing.
    dataMapListingDialog = [this](bool print) {
        TViewRFDataMapForm form(sv::MakeRfListingSource(editor_.network, sv::CaptionFileName(caption_)),
                                print ? TViewRFDataMapForm::Mode::Print : TViewRFDataMapForm::Mode::Display,
                                host_.brand(), host_.prompter(), this);
        form.exec();
    };
    // `fillList` calls `updateButtons`, which uses `sendAction_` and `popupMenu_`, so both build
    // steps must come first. Nothing is selected at the start.
    buildControls();
    buildMenus();
    setCaption(toQString(caption_));
    fillList(std::nullopt);
}

std::optional<sv::RfUnitInput> TEditNWConfigForm::openUnitDialog(const sv::RfUnitInput& unit)
{
    const sv::RfNetwork& n = editor_.network;
    // The dialog gets the base's radio kind and the network's address map. Anything but Accepted
    // gives nullopt.
    TCfgUnitForm form(host_, sv::ProjectKind::RfNetwork, unit, n.base().radioKind(), n.addressMap, this);
    if (form.exec() != QDialog::Accepted)
        return std::nullopt;
    return form.unit();
}

void TEditNWConfigForm::buildControls()
{
    const QString brand = brandName(host_.brand());

    auto* heading = new QLabel(brand + " RF Network Configuration", this);
    heading->setObjectName("HeadingLabel");
    QFont f = heading->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    heading->setFont(f);
    heading->setAlignment(Qt::AlignCenter);

    list_ = new QTreeWidget(this);
    list_->setObjectName("RFUnitList");
    list_->setColumnCount(2);
    list_->setHeaderLabels({"Radio Id", "Description"});
    list_->setRootIsDecorated(false);
    list_->setItemsExpandable(false);
    list_->setUniformRowHeights(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->header()->setSectionsMovable(false);
    list_->header()->setStretchLastSection(true);
    // Column 0 is as wide as a sample label plus 24 pixels of padding.
    list_->setColumnWidth(0, list_->fontMetrics().horizontalAdvance("250* (Base)") + 24);
    // Each selection change recomputes which buttons and actions are enabled.
    connect(list_, &QTreeWidget::itemSelectionChanged, this, &TEditNWConfigForm::RFUnitListClick);
    // The menu opens only over an item. Whether its actions are enabled is set by `updateButtons`,
    // not here.
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (list_->itemAt(at))
            popupMenu_->popup(list_->viewport()->mapToGlobal(at));
    });

    // Builds a named side button wired to one handler.
    auto button = [this](const char* name, const QString& text, void (TEditNWConfigForm::*slot)()) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    addButton_ = button("AddSButton", "Add", &TEditNWConfigForm::AddSButtonClick);
    editButton_ = button("EditSButton", "Edit", &TEditNWConfigForm::EditSButtonClick);
    deleteButton_ = button("DeleteSButton", "Delete", &TEditNWConfigForm::DeleteSButtonClick);
    dmapButton_ = button("DMapSButton", "Set Up Data Map", &TEditNWConfigForm::DMapSButtonClick);
    sendButton_ = button("SendSButton", "Send Configuration", &TEditNWConfigForm::SendSButtonClick);

    auto* side = new QVBoxLayout;
    side->setSpacing(8);
    for (QPushButton* b : {addButton_, editButton_, deleteButton_})
        side->addWidget(b);
    side->addSpacing(12);
    side->addWidget(dmapButton_);
    side->addStretch(1);
    side->addWidget(sendButton_);

    auto* body = new QHBoxLayout;
    body->setSpacing(12);
    body->addWidget(list_, 1);
    body->addLayout(side);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(14, 12, 14, 12);
    main->setSpacing(10);
    main->addWidget(heading);
    main->addLayout(body, 1);

    popupMenu_ = new QMenu(this);
    popupMenu_->setObjectName("RemotePopupMenu");
    // The popup actions call the same handlers as the side buttons.
    connect(popupMenu_->addAction("Edit"), &QAction::triggered, this, &TEditNWConfigForm::EditSButtonClick);
    connect(popupMenu_->addAction("Delete"), &QAction::triggered, this, &TEditNWConfigForm::DeleteSButtonClick);
    connect(popupMenu_->addAction("Send"), &QAction::triggered, this, &TEditNWConfigForm::SendSButtonClick);
}

void TEditNWConfigForm::buildMenus()
{
    const QString brand = brandName(host_.brand());

    // New, Open and Exit go to the host. Close, Save and the data-map entries stay with this
    // window.
    const ProjectFileMenu file = makeProjectFileMenu(this, {.hints = true, .dataMap = true});
    fileMenu_ = file.menu;
    connect(file.newFile, &QAction::triggered, this, [this] { host_.fileNew(); });
    connect(file.open, &QAction::triggered, this, [this] { host_.fileOpen(); });
    connect(file.close, &QAction::triggered, this, &TEditNWConfigForm::Close1Click);
    // The save result is not needed when the menu triggers it.
    connect(file.save, &QAction::triggered, this, [this] { Save1Click(); });
    connect(file.saveAs, &QAction::triggered, this, [this] { SaveAs1Click(); });
    connect(file.displayDataMap, &QAction::triggered, this, &TEditNWConfigForm::DisplayDataMapClick);
    connect(file.printDataMap, &QAction::triggered, this, &TEditNWConfigForm::PrintDataMapClick);
    connect(file.exit, &QAction::triggered, this, [this] { host_.fileExit(); });

    transferMenu_ = new QMenu("&Transfer", this);
    transferMenu_->setObjectName("Transfer1");
    sendAction_ = menuItem(transferMenu_, "SendConfiguration1", "&Send Configuration",
                       "Send Configuration to the attached " + brand);
    connect(sendAction_, &QAction::triggered, this, &TEditNWConfigForm::SendSButtonClick);
    QAction* get =
        menuItem(transferMenu_, "GetConfiguration1", "&Get Configuration", "Get Configuration from the attached " + brand);
    // Get and Compare are wired but hidden, so the menu does not offer them.
    get->setVisible(false);
    connect(get, &QAction::triggered, this, [this] { host_.getConfiguration(); });
    QAction* compare = menuItem(transferMenu_, "CompareConfiguration1", "&Compare Configuration",
                            "Compare current Configuration with the attached " + brand);
    compare->setVisible(false);
    connect(compare, &QAction::triggered, this, &TEditNWConfigForm::CompareConfigurationClick);
    connect(menuItem(transferMenu_, "GetUnitInformation1", "Get Unit &Information",
                 "Get Information from attached " + brand),
            &QAction::triggered, this, [this] { host_.getUnitInformation(); });
}

// The number is the menu group the host merges each menu into.
QList<QPair<int, QMenu*>> TEditNWConfigForm::mergeMenus() const { return {{0, fileMenu_}, {2, transferMenu_}}; }

QSize TEditNWConfigForm::sizeHint() const { return QSize(520, 340).expandedTo(minimumSizeHint()); }

QString TEditNWConfigForm::caption() const { return toQString(caption_); }

// `caption_` is the text that saving and the listing read, and the window title mirrors it.
void TEditNWConfigForm::setCaption(const QString& caption)
{
    caption_ = toStdString(caption);
    setWindowTitle(caption);
}

// --- The list -------------------------------------------------------------------

std::optional<std::size_t> TEditNWConfigForm::selectedRow() const
{
    const QList<QTreeWidgetItem*> items = list_->selectedItems();
    if (items.isEmpty())
        return std::nullopt;
    const int row = list_->indexOfTopLevelItem(items.first());
    // A row beyond `unitCount` counts as no selection, so the handlers never index past the
    // network's units.
    if (row < 0 || static_cast<std::size_t>(row) >= editor_.network.unitCount)
        return std::nullopt;
    return static_cast<std::size_t>(row);
}

void TEditNWConfigForm::selectRow(std::size_t row)
{
    // A row with no item selects nothing.
    if (QTreeWidgetItem* it = list_->topLevelItem(static_cast<int>(row))) {
        list_->setCurrentItem(it);
        it->setSelected(true);
    }
}

void TEditNWConfigForm::updateRow(std::size_t row)
{
    QTreeWidgetItem* it = list_->topLevelItem(static_cast<int>(row));
    if (!it)
        return;
    // The label text depends on the user's level, and the description comes from the unit.
    it->setText(0, toQString(editor_.unitLabel(row, host_.userLevel())));
    it->setText(1, toQString(editor_.network.units[row].description()));
}

void TEditNWConfigForm::fillList(std::optional<std::size_t> select)
{
    // The rows come and go; where the user had scrolled to stays.
    const int top = list_->verticalScrollBar()->value();
    {
        // With signals blocked, clearing and reselecting do not run `RFUnitListClick` for each
        // change. `updateButtons` runs once at the end instead.
        const QSignalBlocker block(list_);
        list_->clear();
        for (std::size_t i = 0; i < editor_.network.unitCount; ++i) {
            auto* it = new QTreeWidgetItem(list_);
            it->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            updateRow(i);
        }
        // The old scroll position is restored before selecting, so EnsureVisible scrolls only when
        // the selected row is out of view.
        list_->verticalScrollBar()->setValue(top);
        if (select && *select < editor_.network.unitCount) {
            selectRow(*select);
            list_->scrollToItem(list_->topLevelItem(static_cast<int>(*select)), QAbstractItemView::EnsureVisible);
        }
    }
    updateButtons();
}

void TEditNWConfigForm::updateButtons()
{
    const std::optional<std::size_t> row = selectedRow();
    // Units can be added only while the base's radio kind is nonzero. Edit, Delete, Send and the
    // popup items need a selected row.
    addButton_->setEnabled(editor_.network.base().radioKind() != 0);
    editButton_->setEnabled(row.has_value());
    deleteButton_->setEnabled(row.has_value());
    sendButton_->setEnabled(row.has_value());
    sendAction_->setEnabled(row.has_value());
    for (QAction* a : popupMenu_->actions())
        a->setEnabled(row.has_value());
    // The data-map rule lives in the editor and depends on the row and the user level.
    dmapButton_->setEnabled(editor_.dataMapButtonEnabled(row, host_.userLevel()));
}

void TEditNWConfigForm::RFUnitListClick() { updateButtons(); }

// --- Entry operations -------------------------------------------------------------

void TEditNWConfigForm::NewEdit()
{
    setCaption(sv::UntitledCaption);
    // `edited()` follows, so a fresh network asks about saving when closed. Row 0 is selected.
    editor_.NewEdit();
    edited();
    fillList(0);
}

int TEditNWConfigForm::OpenEdit(const std::vector<std::uint8_t>& fileBytes, const sv::ProjectHeader& header)
{
    // On failure the error is shown under the window caption, which holds the file path.
    auto opened = sv::LoadRfProject(fileBytes, header);
    if (!opened) {
        sv::errorMessage(host_.prompter(), opened.error(), toStdString(caption()));
        // The caller closes the window without a question: saving the remains
        // of a broken file could overwrite that file.
        closeApproved_ = true;
        return -1;
    }
    // Only a successful load replaces the network. It is not marked edited, so an unchanged file
    // closes without a question as far as this flag goes.
    editor_.takeOpened(std::move(opened->network));
    fillList(0);
    return 0;
}

// Shared ending of both upload starts. A refused image sets `closeApproved_` so the caller can
// close without a question.
int TEditNWConfigForm::startedOrClosed(bool ok)
{
    if (!ok) {
        sv::errorMessage(host_.prompter(), "Invalid Project File!");
        closeApproved_ = true; // nothing to save of a refused configuration
        return -1;
    }
    edited();
    fillList(0);
    return 0;
}

int TEditNWConfigForm::NewUpload(sv::CBytes rxImage)
{
    setCaption(sv::UntitledCaption);
    return startedOrClosed(editor_.NewUpload(rxImage));
}

int TEditNWConfigForm::NewRemoteUpload(sv::CBytes header, sv::CBytes station)
{
    setCaption(sv::UntitledCaption);
    return startedOrClosed(editor_.NewRemoteUpload(header, station));
}

int TEditNWConfigForm::AddUploadedRemote(sv::CBytes header, sv::CBytes station)
{
    // Nullopt means nothing changed, and the window stays unedited. On success the added or
    // replaced unit's row is selected.
    const std::optional<std::size_t> unit = editor_.AddUploadedRemote(header, station, host_.prompter());
    if (!unit)
        return -1;
    edited();
    fillList(*unit);
    return 0;
}

bool TEditNWConfigForm::acceptsUpload(const sv::UnitInfo& info) const { return !info.isBaseUnit(); }

int TEditNWConfigForm::takeUpload(sv::CBytes rxImage, const sv::UnitInfo& info)
{
    if (info.isBaseUnit())
        return -1;
    // Sections 0 and 1 of the received image are handed on as the remote's header and station. A
    // base image is refused with -1.
    return AddUploadedRemote(sectionOf(rxImage, sv::RfSections[0]), sectionOf(rxImage, sv::RfSections[1]));
}

int TEditNWConfigForm::startFromUpload(sv::CBytes rxImage, const sv::UnitInfo& info)
{
    // A base image starts a whole network from the image. A remote image starts a network from its
    // header and station.
    if (info.isBaseUnit())
        return NewUpload(rxImage);
    return NewRemoteUpload(sectionOf(rxImage, sv::RfSections[0]), sectionOf(rxImage, sv::RfSections[1]));
}

// --- Buttons ----------------------------------------------------------------------

void TEditNWConfigForm::AddSButtonClick()
{
    // At `MaxRfUnits` units Add does nothing. The dialog opens on the input for the next index,
    // `unitCount`.
    if (editor_.network.unitCount >= sv::MaxRfUnits)
        return;
    const std::optional<sv::RfUnitInput> unit = unitDialog(editor_.unitInput(editor_.network.unitCount));
    if (!unit)
        return;
    // `AddUnit` may still refuse the unit, and then nothing is marked edited.
    const std::optional<std::size_t> added = editor_.AddUnit(*unit);
    if (!added)
        return;
    edited();
    fillList(*added);
}

void TEditNWConfigForm::EditSButtonClick()
{
    const std::optional<std::size_t> a = selectedRow();
    if (!a)
        return;
    // `EditUnit` returns the row where the unit ends up. If that is a different row, the whole
    // list is refilled with it selected; otherwise only the one row is redrawn.
    if (const std::optional<sv::RfUnitInput> unit = unitDialog(editor_.unitInput(*a))) {
        edited();
        const std::size_t b = editor_.EditUnit(*a, *unit, &host_.prompter());
        if (b == *a)
            updateRow(b);
        else
            fillList(b);
    }
    // This runs even after Cancel, because the row's state can affect the data-map button.
    updateButtons();
}

void TEditNWConfigForm::DeleteSButtonClick()
{
    const std::optional<std::size_t> a = selectedRow();
    // `DeleteUnit` can decline, and then nothing changes.
    if (!a || !editor_.DeleteUnit(*a, host_.prompter()))
        return;
    edited();
    // The same index stays selected when it still exists. Example: with 3 units, deleting row 0
    // selects the old row 1. Deleting row 2 leaves 2 units, so nothing is selected.
    fillList(*a < editor_.network.unitCount ? std::optional<std::size_t>(*a) : std::nullopt);
}

void TEditNWConfigForm::DMapSButtonClick()
{
    const std::optional<std::size_t> a = selectedRow();
    // The editor's rule decides whether the selection allows a data map. `*a` is used only past
    // that check.
    if (!editor_.canSetUpDataMap(a, host_.userLevel()))
        return;
    const sv::RfUnit& unit = editor_.network.units[*a];
    // A unit without devices opens the dialog on an empty list.
    std::optional<sv::DeviceList> list = dataMapDialog(*a, unit.devices.value_or(sv::DeviceList{}));
    if (list)
        edited();
    // This is called after Cancel too, with nullopt.
    editor_.SetUpDataMap(*a, std::move(list), &host_.prompter());
}

void TEditNWConfigForm::SendSButtonClick()
{
    const std::optional<std::size_t> a = selectedRow();
    if (!a)
        return;
    // `prepareSend` can give nothing, and then nothing is sent.
    if (const auto send = editor_.prepareSend(*a))
        host_.sendConfiguration(send->image, send->operation);
}

// The send buffer as it stands, without building an image anew.
void TEditNWConfigForm::CompareConfigurationClick()
{
    const std::optional<std::size_t> a = selectedRow();
    // Row 0 counts as the base. With no selection, the whole buffer is compared as a base send. A
    // remote compares only the first remote-image-size bytes.
    const bool remote = a && *a > 0;
    sv::CBytes buffer(editor_.network.sendBuffer);
    host_.compareConfiguration(remote ? buffer.first(sv::imageSize(sv::ImageKind::RfRemote)) : buffer,
                               remote ? sv::OpSendRemote : sv::OpSendBase);
}

void TEditNWConfigForm::dataMapListing(bool print) { dataMapListingDialog(print); }

// --- Save and close ----------------------------------------------------------------

int TEditNWConfigForm::Save1Click()
{
    // The editor writes the file, and the save helper handles naming and prompts. Afterwards the
    // title is set from `caption_` as the save left it.
    auto write = [this](const std::filesystem::path& path) { return editor_.save(path, host_.prompter()); };
    const int r =
        sv::SaveProject(caption_, toStdString(host_.projectDir()), host_.fileDialogs(), host_.prompter(), write);
    setWindowTitle(toQString(caption_));
    return r;
}

int TEditNWConfigForm::SaveAs1Click()
{
    auto write = [this](const std::filesystem::path& path) { return editor_.save(path, host_.prompter()); };
    const int r =
        sv::SaveProjectAs(caption_, toStdString(host_.projectDir()), host_.fileDialogs(), host_.prompter(), write);
    setWindowTitle(toQString(caption_));
    return r;
}

void TEditNWConfigForm::Close1Click()
{
    // Inside an MDI subwindow, the frame is closed so that it goes with the window. Either way the
    // close reaches `closeEvent`.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

bool TEditNWConfigForm::canClose()
{
    // The question is asked only when closing is not yet approved and the editor needs a save. Its
    // save choice runs `Save1Click`, and false keeps the window open.
    if (!closeApproved_ && editor_.needsSave() &&
        !sv::ConfirmCloseProject(host_.prompter(), caption_, [this] { return Save1Click(); }))
        return false;
    // This stays true until the next `edited()`, so a second close does not ask again.
    closeApproved_ = true;
    return true;
}

void TEditNWConfigForm::closeEvent(QCloseEvent* event)
{
    if (canClose())
        event->accept();
    else
        event->ignore();
}
