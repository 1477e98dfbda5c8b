/*
 * Runs the MDI main window: it builds the frame's menus and three status panels, reads settings
 * from a store, probes the serial ports and restores the last window place. File/New and File/Open
 * turn into project windows through createProjectWindow, and mergeMenus swaps the active window's
 * menus into the bar by group number. Transfer items and the EditorHost calls forward to the
 * engine owned by transfer_, and an uploaded configuration comes back through
 * receiveConfiguration. settings_ is shared state: option handlers change it and set its Changed
 * flags, and closeEvent saves it through writeSettings. The constructor's order matters, because
 * the COM actions must exist before probing and the settings must be read before a port is chosen.
 */
#include "app/main_form.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "app/about_form.h"
#include "app/app_icon.h"
#include "app/dir_form.h"
#include "app/project_window.h"
#include "app/project_windows.h"
#include "app/qt_prompter.h"
#include "app/qt_transfer.h"
#include "app/sel_proj_form.h"
#include "controls/access_keys.h"
#include "controls/widget_builders.h"
#include "model/open_project.h"
#include "model/project_file.h"
#include "model/save_as.h"
#include "platform/com_ports.h"
#include "platform/paths.h"
#include "platform/settings_store.h"

namespace {

// Every item carries a status tip, which event() shows in panel 2; shortcuts are only set when
// some are given.
QAction* addItem(QMenu* menu, const QString& caption, const QString& hint, const QList<QKeySequence>& shortcuts = {})
{
    QAction* a = menu->addAction(caption);
    a->setStatusTip(hint);
    if (!shortcuts.isEmpty())
        a->setShortcuts(shortcuts);
    return a;
}

// Uses the view's explicit length, so the bytes need no terminating null.
QString latin1(std::string_view s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }

// The project window in a sub-window; nullptr for any other widget.
ProjectWindow* projectWindowOf(const QMdiSubWindow* sub)
{
    // dynamic_cast yields nullptr for a sub-window that holds some other widget, so callers can
    // test the result directly.
    return sub ? dynamic_cast<ProjectWindow*>(sub->widget()) : nullptr;
}

} // namespace

// prompter_ and dialogs_ start on the owned Qt implementations; setPrompter and setFileDialogs can
// redirect them later, and a null argument falls back to these.
TMainForm::TMainForm(Options options, QWidget* parent)
    : QMainWindow(parent),
      ownPrompter_(std::make_unique<QtPrompter>(this)),
      ownDialogs_(std::make_unique<QtFileDialogs>(this)),
      prompter_(ownPrompter_.get()),
      dialogs_(ownDialogs_.get()),
      mdi_(new QMdiArea(this))
{
    setObjectName("MainForm");
    setWindowIcon(applicationIcon());
    // Every window, dialog and menu shown while the frame lives gets access keys.
    qApp->installEventFilter(new AccessKeyFilter(this));
    setCentralWidget(mdi_);
    mdi_->setObjectName("MdiArea");

    runLink_ = options.link;
    // The engine gets currentPrompter_, which looks up prompter() on each call, so a prompter
    // swapped in later also receives the engine's messages.
    transfer_ = std::make_unique<QtTransfer>(this, currentPrompter_);
    transfer_->onLinkStatus = [this](const QString& s) {
        // Panel 1 holds the link status; panel 0 holds the port name and panel 2 the hints.
        panels_[1]->setText(s);
        panels_[1]->setToolTip(transfer_->linkDetail()); // the port, after a serial error
    };
    transfer_->onConfigurationReceived = [this](sv::CBytes rxImage, const sv::UnitInfo& info) {
        receiveConfiguration(rxImage, info);
    };

    // Window creation: base and download directories, the port probe.
    baseDir_ = options.baseDir.isEmpty() ? sv::platform::currentDirectory() : options.baseDir;
    // Downloads go to a Download subdirectory of the base directory, which is handed to the engine
    // below.
    downloadDir_ = sv::platform::joinPath(baseDir_, "Download");
    // Menus must be built before probePorts, because probing shows or hides the COM actions made
    // here.
    buildMenus();
    probePorts(options.probe);

    // Rest of the construction.
    if (const QScreen* screen = QApplication::primaryScreen()) {
        // The 760x560 default shrinks on small desktops: a 640x480 available area gives 580x400.
        // restorePlace centres this size on a first start.
        const QSize desk = screen->availableGeometry().size();
        QSize size(760, 560);
        if (desk.width() < 641)
            size.setWidth(580);
        if (desk.height() < 481)
            size.setHeight(400);
        resize(size);
    }
    // A supplied store is only borrowed; otherwise the form owns a Qt settings store.
    if (options.store) {
        store_ = options.store;
    } else {
        ownStore_ = std::make_unique<sv::platform::QtSettingsStore>();
        store_ = ownStore_.get();
    }
    // Settings are read after the size is set and before anything that depends on them (place,
    // recent list, brand, port).
    settings_ = sv::ReadSettings(*store_, toStdString(baseDir_), options.startupFlags);
    restorePlace();
    rebuildRecentMenu();
    openAtStart_ = options.openAtStart;

    transfer_->engine().setDownloadDir(toStdString(downloadDir_));
    transfer_->engine().setBrandType(settings_.Type);

    // If validPort returns a different index, for example because the stored port was hidden by
    // the probe, the new index is kept and flagged as changed so it is written back.
    const int port = sv::validPort(settings_.Port, hidden_);
    if (port != settings_.Port) {
        settings_.Port = port;
        settings_.PortChanged = true;
    }
    // checkedPort_ is still -1 here, so this first call always takes the full path: it checks the
    // action, names the port in panel 0 and starts the link.
    SetCOMClick(settings_.Port);

    // This must follow ReadSettings, because brand() is derived from settings_.Type.
    applyBrand();
    (settings_.PromptOnOpen != 0 ? promptOnAction_ : promptOffAction_)->setChecked(true);
    // The user level is not stored in the settings; every start begins at Basic.
    levelActions_[0]->setChecked(true);
    userLevel_ = 0;

    // These connections are made after the initial merge in buildMenus, which ran with no active
    // window.
    connect(mdi_, &QMdiArea::subWindowActivated, this, &TMainForm::mergeMenus);
    connect(mdi_, &QMdiArea::subWindowActivated, this, &TMainForm::updateTitle);

    if (options.splash) {
        about_ = new TAboutForm(brand(), settings_.Model, this);
        about_->runSplash();
    }
}

TMainForm::~TMainForm()
{
    // The sub-windows die after the frame's menu bar: their activation must not merge menus any more.
    if (mdi_)
        disconnect(mdi_, nullptr, this, nullptr);
}

TAboutForm* TMainForm::aboutForm() const { return about_; }

QString TMainForm::projectDir() const { return toQString(settings_.ProjPath); }
QString TMainForm::gsdDir() const { return toQString(settings_.GSDPath); }

// Builds the status panels first and then the menus; each menu is registered in menus_ with a
// group number for merging.
void TMainForm::buildMenus()
{
    auto panel = [this](int i) {
        auto* l = new QLabel(this);
        l->setObjectName(QString("StatusPanel%1").arg(i));
        // Only panel 2 (the hint) is wide, and the stretch factor below makes it take the
        // remaining width.
        l->setMinimumWidth(i == 2 ? 200 : 80);
        return l;
    };
    for (int i = 0; i < 3; ++i) {
        panels_[static_cast<std::size_t>(i)] = panel(i);
        statusBar()->addWidget(panels_[static_cast<std::size_t>(i)], i == 2 ? 1 : 0);
    }

    QMenu* file = new QMenu("&File", this);
    // File/New answers to Ctrl+F3 as well as the platform's New keys, and File/Open to F3 and the
    // platform's Open keys.
    const QKeySequence ctrlF3(Qt::CTRL | Qt::Key_F3);
    connect(addItem(file, "&New", "Create a new file", keysWith(ctrlF3, QKeySequence::New)), &QAction::triggered, this,
            &TMainForm::FileNewClick);
    connect(addItem(file, "&Open...", "Open an existing file", keysWith(QKeySequence(Qt::Key_F3), QKeySequence::Open)),
            &QAction::triggered, this, &TMainForm::FileOpenClick);
    // Ours: the recent projects, also in every project window's File menu (see mergeMenus).
    recentMenu_ = new QMenu("&Recent Projects", this);
    recentMenu_->setObjectName("RecentMenu");
    recentMenu_->menuAction()->setStatusTip("Open a recently used project");
    file->addMenu(recentMenu_);
    connect(addItem(file, "E&xit", "Exit this application"), &QAction::triggered, this, &TMainForm::FileExitClick);

    QMenu* transfer = new QMenu("&Transfer", this);
    // Get Configuration and Flash New Firmware stay hidden but keep their handlers. Their status
    // tips are set by applyBrand once the brand is known.
    getConfigAction_ = addItem(transfer, "&Get Configuration", QString());
    getConfigAction_->setVisible(false);
    connect(getConfigAction_, &QAction::triggered, this, &TMainForm::UploadProjectClick);
    unitInfoAction_ = addItem(transfer, "Get Unit &Information", QString());
    connect(unitInfoAction_, &QAction::triggered, this, &TMainForm::CheckApplicationClick);
    flashAction_ = addItem(transfer, "Flash New Firmware", QString());
    flashAction_->setVisible(false);
    connect(flashAction_, &QAction::triggered, this, &TMainForm::FlashNewAppClick);

    QMenu* options = new QMenu("&Options", this);
    QMenu* com = options->addMenu("Set &COM Port");
    com->menuAction()->setStatusTip("Setup Communications Port");
    // The action group makes the COM items mutually exclusive; each lambda captures its own index.
    auto* comGroup = new QActionGroup(this);
    for (int i = 0; i < sv::ComPortCount; ++i) {
        QAction* a = addItem(com, sv::comName(i), QString("Select Serial Port %1").arg(sv::comName(i)));
        a->setCheckable(true);
        comGroup->addAction(a);
        comActions_[static_cast<std::size_t>(i)] = a;
        connect(a, &QAction::triggered, this, [this, i] { SetCOMClick(i); });
    }
    connect(addItem(options, "Set Directory &Options", "Select the Project Directory"), &QAction::triggered, this,
            &TMainForm::SetDirectoryClick);
    QMenu* prompt = options->addMenu("Prompt for New Project");
    auto* promptGroup = new QActionGroup(this);
    promptOnAction_ = addItem(prompt, "Prompt for New Project when Starting", QString());
    promptOffAction_ = addItem(prompt, "Do Not Prompt for New Project when Starting", QString());
    for (QAction* a : {promptOnAction_, promptOffAction_}) {
        a->setCheckable(true);
        promptGroup->addAction(a);
    }
    connect(promptOnAction_, &QAction::triggered, this, &TMainForm::PromptOnClick);
    connect(promptOffAction_, &QAction::triggered, this, &TMainForm::PromptOffClick);
    QMenu* level = options->addMenu("User &Level");
    // The User Level submenu and its Advanced item are hidden, yet each handler still sets
    // userLevel_ when triggered.
    level->menuAction()->setVisible(false);
    auto* levelGroup = new QActionGroup(this);
    const char* levels[3] = {"&Basic", "&Advanced", "&Expert"};
    for (int i = 0; i < 3; ++i) {
        QAction* a = addItem(level, levels[i], QString());
        a->setCheckable(true);
        levelGroup->addAction(a);
        levelActions_[static_cast<std::size_t>(i)] = a;
    }
    levelActions_[1]->setVisible(false);
    connect(levelActions_[0], &QAction::triggered, this, &TMainForm::SetBasicLevel);
    connect(levelActions_[1], &QAction::triggered, this, &TMainForm::SetAdvancedLevel);
    connect(levelActions_[2], &QAction::triggered, this, &TMainForm::SetExpertLevel);
    connect(addItem(options, "&Default Options", "Reset Setup Options to Default Values"), &QAction::triggered, this,
            &TMainForm::DefaultOptionsClick);

    QMenu* window = new QMenu("&Window", this);
    windowMenu_ = window;
    connect(addItem(window, "&Tile", "Tile all windows"), &QAction::triggered, mdi_, &QMdiArea::tileSubWindows);
    connect(addItem(window, "&Cascade", "Cascade all windows"), &QAction::triggered, mdi_,
            &QMdiArea::cascadeSubWindows);
    connect(addItem(window, "&Arrange All", "Arrange minimized windows"), &QAction::triggered, this, [this] {
        // Minimised windows go to a row along the bottom of the frame.
        int x = 0;
        for (QMdiSubWindow* w : mdi_->subWindowList()) {
            if (w->isMinimized()) {
                w->move(x, mdi_->viewport()->height() - w->height());
                x += w->width();
            }
        }
    });
    // Ours: the open projects, the active one checked.
    windowListSeparator_ = window->addSeparator();
    connect(window, &QMenu::aboutToShow, this, &TMainForm::rebuildWindowList);

    QMenu* help = new QMenu("&Help", this);
    connect(addItem(help, "&About...", "Show program information"), &QAction::triggered, this, &TMainForm::HelpAbout);

    // Group 1 has no frame menu, so a project window's group-1 menu sorts in between File and
    // Transfer.
    menus_ = {{0, file}, {2, transfer}, {3, options}, {4, window}, {5, help}};
    mergeMenus(nullptr);
}

// Returns only the frame's own menus, whatever is currently merged into the bar.
QList<QMenu*> TMainForm::frameMenus() const
{
    QList<QMenu*> list;
    for (const GroupMenu& m : menus_)
        list.push_back(m.menu);
    return list;
}

// Example: a window offering {0, File} and {1, Edit} drops the frame's File, and the bar becomes
// window File, Edit, Transfer, Options, Window, Help.
void TMainForm::mergeMenus(QMdiSubWindow* active)
{
    // The active editor's menus replace the frame's menus of the same group.
    QList<QPair<int, QMenu*>> child;
    if (ProjectWindow* w = projectWindowOf(active))
        child = w->mergeMenus();
    std::vector<GroupMenu> merged;
    for (const GroupMenu& m : menus_) {
        const bool replaced = std::any_of(child.begin(), child.end(), [&](const auto& c) { return c.first == m.group; });
        if (!replaced)
            merged.push_back(m);
    }
    for (const auto& c : child) {
        merged.push_back({c.first, c.second});
        // The recent projects stand above the window's Exit, as in the frame's File menu.
        QAction* recent = recentMenu_->menuAction();
        // The contains check keeps a window's File from getting the recent submenu twice on later
        // activations. Both inserts go before the menu's last item, giving recent, separator, last
        // item.
        if (c.first == 0 && !c.second->actions().contains(recent)) {
            const QList<QAction*> items = c.second->actions();
            c.second->insertAction(items.isEmpty() ? nullptr : items.back(), recent);
            c.second->insertSeparator(items.isEmpty() ? nullptr : items.back());
        }
    }
    // stable_sort keeps the given order among menus that share a group.
    std::stable_sort(merged.begin(), merged.end(), [](const GroupMenu& a, const GroupMenu& b) { return a.group < b.group; });
    // clear() only takes the menus off the bar; their owners keep them alive for the next merge.
    menuBar()->clear();
    for (const GroupMenu& m : merged)
        menuBar()->addMenu(m.menu);
}

// A supplied probe replaces the real device check; its error code decides through comItemHidden
// whether each port's item is hidden.
void TMainForm::probePorts(const std::function<int(const QString&)>& probe)
{
    for (int i = 0; i < sv::ComPortCount; ++i) {
        const QString device = sv::platform::comDevice(i);
        const int error = probe ? probe(device) : sv::platform::probeComDevice(device);
        hidden_[static_cast<std::size_t>(i)] = sv::comItemHidden(i, error);
        comActions_[static_cast<std::size_t>(i)]->setVisible(!hidden_[static_cast<std::size_t>(i)]);
    }
}

// Called after the settings are read; the title and the two transfer tips name the brand of the
// configured type.
void TMainForm::applyBrand()
{
    const QString brand = brandName(this->brand());
    updateTitle();
    getConfigAction_->setStatusTip("Get Configuration from the attached " + brand);
    unitInfoAction_->setStatusTip("Get Information from attached " + brand);
}

// "SondreVale Editor"; with a project active its model and file: "SondreVale D/E — plant.prj".
void TMainForm::updateTitle()
{
    // Runs on every sub-window activation and on project title changes; with no project window
    // active, the title is just the brand and Editor.
    const QString brand = brandName(this->brand());
    const ProjectWindow* project = projectWindowOf(mdi_->activeSubWindow());
    if (!project) {
        setWindowTitle(brand + " Editor");
        return;
    }
    // An empty kind name leaves the model out of the title.
    const QString model = latin1(sv::projectKindName(project->projectKind()));
    const QString file = QFileInfo(project->caption()).fileName();
    setWindowTitle((model.isEmpty() ? brand : brand + ' ' + model) + QString::fromUtf8(" \u2014 ") + file);
}

// Stores the absolute path, so an entry does not depend on the current directory.
void TMainForm::addRecent(const QString& path)
{
    sv::AddRecentFile(settings_, toStdString(QFileInfo(path).absoluteFilePath()));
    rebuildRecentMenu();
}

// Numbers the entries as access keys, &1 upward, in the order stored in settings_.RecentFiles.
void TMainForm::rebuildRecentMenu()
{
    recentMenu_->clear();
    int n = 0;
    for (const std::string& stored : settings_.RecentFiles) {
        const QString path = toQString(stored);
        ++n;
        QAction* a = recentMenu_->addAction(QString("&%1 %2").arg(n).arg(QFileInfo(path).fileName()));
        a->setData(path);
        a->setStatusTip(path);
        connect(a, &QAction::triggered, this, [this, path] {
            // An entry is dropped only when opening fails and the file no longer exists; a file
            // that exists but is refused stays listed.
            if (openProjectFile(path) != 0 && !QFileInfo::exists(path)) {
                sv::RemoveRecentFile(settings_, toStdString(path));
                rebuildRecentMenu();
            }
        });
    }
    // An empty list leaves the submenu disabled rather than hidden.
    recentMenu_->menuAction()->setEnabled(n > 0);
}

QList<QAction*> TMainForm::recentActions() const { return recentMenu_->actions(); }

// Runs just before the Window menu opens, so the list always matches the current sub-windows.
void TMainForm::rebuildWindowList()
{
    const QList<QAction*> items = windowMenu_->actions();
    for (qsizetype i = items.indexOf(windowListSeparator_) + 1; i < items.size(); ++i)
        delete items[i];
    const QList<QMdiSubWindow*> subs = mdi_->subWindowList(QMdiArea::CreationOrder);
    windowListSeparator_->setVisible(!subs.isEmpty());
    int n = 0;
    for (QMdiSubWindow* sub : subs) {
        ++n;
        QString title = sub->windowTitle();
        // Doubling each & keeps a title from creating its own access key.
        title.replace('&', "&&");
        // Only the first nine windows get a number key.
        QAction* a = windowMenu_->addAction(n < 10 ? QString("&%1 %2").arg(n).arg(title) : title);
        a->setCheckable(true);
        a->setChecked(sub == mdi_->activeSubWindow());
        // QPointer turns a click on a window that has since closed into a no-op.
        connect(a, &QAction::triggered, this, [this, sub = QPointer<QMdiSubWindow>(sub)] {
            if (sub)
                mdi_->setActiveSubWindow(sub);
        });
    }
}

// Rebuilds first, so the items reflect the windows open right now.
QList<QAction*> TMainForm::windowListActions()
{
    rebuildWindowList();
    const QList<QAction*> items = windowMenu_->actions();
    return items.mid(items.indexOf(windowListSeparator_) + 1);
}

// The place of the last run, moved and shrunk onto the screen it is on now;
// a first start keeps the default size inside the screen.
void TMainForm::restorePlace()
{
    // The screen containing the centre of the saved rectangle is used, falling back to the primary
    // screen.
    const QScreen* screen = nullptr;
    if (settings_.Window.valid()) {
        const sv::ScreenRect r = settings_.Window.rect;
        screen = QGuiApplication::screenAt(QPoint(r.x + r.width / 2, r.y + r.height / 2));
    }
    if (!screen)
        screen = QApplication::primaryScreen();
    if (!screen)
        return;
    const QRect avail = screen->availableGeometry();
    const sv::ScreenRect room{avail.x(), avail.y(), avail.width(), avail.height()};
    // On a first start the default size is centred: an available area of 1920x1040 at 0,0 with a
    // 760x560 window gives 580,240.
    sv::ScreenRect wanted{avail.x() + (avail.width() - width()) / 2, avail.y() + (avail.height() - height()) / 2,
                          width(), height()};
    if (settings_.Window.valid())
        wanted = settings_.Window.rect;
    const sv::ScreenRect fitted = sv::FitToScreen(wanted, room);
    setGeometry(fitted.x, fitted.y, fitted.width, fitted.height);
    // Maximising comes after setGeometry, so the fitted rectangle becomes the normal geometry that
    // restoring returns to.
    if (settings_.Window.valid() && settings_.Window.maximised)
        setWindowState(windowState() | Qt::WindowMaximized);
}

// Once shown, the frame's border is known: the whole window, border included, goes inside the room.
void TMainForm::fitFrameToScreen()
{
    // Maximised or full-screen windows are left alone, since the window manager sizes them.
    const QScreen* screen = this->screen();
    if (!screen || isMaximized() || isFullScreen())
        return;
    const QRect avail = screen->availableGeometry();
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    // The border is the gap on each side between the frame and the client geometry, and the room
    // is shrunk by it. Example: a 30-pixel title bar shrinks the room's top by 30.
    const QMargins border(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                          frame.bottom() - client.bottom());
    const QRect inner = avail.marginsRemoved(border);
    const sv::ScreenRect fitted =
        sv::FitToScreen({client.x(), client.y(), client.width(), client.height()},
                        {inner.x(), inner.y(), inner.width(), inner.height()});
    const QRect wanted(fitted.x, fitted.y, fitted.width, fitted.height);
    // Geometry is only reset when fitting changed something, which avoids a needless move.
    if (wanted != client)
        setGeometry(wanted);
}

// A maximised or minimised window saves its normal geometry, so the next start restores a usable
// size along with the maximised flag.
void TMainForm::rememberPlace()
{
    const QRect g = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    if (!g.isValid())
        return;
    const sv::WindowPlace place{{g.x(), g.y(), g.width(), g.height()}, isMaximized()};
    // WindowChanged is set only for a real change, so an unchanged place is not flagged for
    // writing.
    if (!(place == settings_.Window)) {
        settings_.Window = place;
        settings_.WindowChanged = true;
    }
}

QString TMainForm::statusText(int panel) const { return panels_[static_cast<std::size_t>(panel)]->text(); }

// Returning true consumes the tip, so panel 2 shows it in place of the status bar's temporary
// message.
bool TMainForm::event(QEvent* e)
{
    // Panel 2 shows the hint of the item or control under the pointer.
    if (e->type() == QEvent::StatusTip) {
        panels_[2]->setText(static_cast<QStatusTipEvent*>(e)->tip());
        return true;
    }
    return QMainWindow::event(e);
}

// prompted_ limits the screen fit and the start-up action to the first show.
void TMainForm::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    if (!prompted_) {
        fitFrameToScreen();
        prompted_ = true;
        // A project named on the command line opens instead of the New prompt.
        if (!openAtStart_.isEmpty()) {
            // The zero-delay timer opens files after the show completes; std::exchange empties
            // openAtStart_ so the files open only once.
            QTimer::singleShot(0, this, [this] {
                for (const QString& path : std::exchange(openAtStart_, {}))
                    openProjectFile(QFileInfo(path).absoluteFilePath());
            });
        } else if (settings_.PromptOnOpen != 0) {
            QTimer::singleShot(100, this, &TMainForm::FileNewClick);
        }
    }
}

// A refusal by any window cancels the whole close, but windows closed before it stay closed. The
// link stops and settings are saved only when every window has gone.
void TMainForm::closeEvent(QCloseEvent* e)
{
    // Every project window asks about its unsaved work first.
    for (QMdiSubWindow* w : mdi_->subWindowList()) {
        ProjectWindow* project = projectWindowOf(w);
        if ((project && !project->canClose()) || !w->close()) {
            e->ignore();
            return;
        }
    }
    transfer_->stopLink();
    rememberPlace();
    writeSettings();
    e->accept();
}

void TMainForm::writeSettings() { sv::WriteSettings(*store_, settings_); }

// --- File ---------------------------------------------------------------------

QMdiSubWindow* TMainForm::addProjectWindow(QWidget* w)
{
    // The sub-window is deleted when closed and copies the widget's title and the frame's icon.
    QMdiSubWindow* sub = mdi_->addSubWindow(w);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(w->windowTitle());
    sub->setWindowIcon(windowIcon());
    // The window's File/Close owns the platform's Close keys; the sub-window's
    // own menu keeps its item without them, or the keys would be ambiguous.
    if (QMenu* own = sub->systemMenu()) {
        const QList<QKeySequence> closeKeys = QKeySequence::keyBindings(QKeySequence::Close);
        for (QAction* a : own->actions()) {
            const QList<QKeySequence> keys = a->shortcuts();
            if (std::any_of(keys.begin(), keys.end(), [&](const QKeySequence& k) { return closeKeys.contains(k); }))
                a->setShortcuts({});
        }
    }
    // The sub-window title follows later title changes of the widget.
    connect(w, &QWidget::windowTitleChanged, sub, &QMdiSubWindow::setWindowTitle);
    // A project saved under a (new) name is a recent project, and the title names it.
    connect(w, &QWidget::windowTitleChanged, this, [this, w] {
        const ProjectWindow* project = dynamic_cast<ProjectWindow*>(w);
        if (project && QFileInfo(project->caption()).isFile())
            addRecent(project->caption());
        updateTitle();
    });
    sub->show();
    mdi_->setActiveSubWindow(sub);
    return sub;
}

// Used when loading fails after the window was added; deleteLater puts the deletion off until
// control returns to the event loop.
void TMainForm::discardProjectWindow(QMdiSubWindow* sub)
{
    sub->setAttribute(Qt::WA_DeleteOnClose);
    mdi_->removeSubWindow(sub);
    sub->deleteLater();
}

// The new window is started as a new project before it is added and activated.
QWidget* TMainForm::newProject(std::uint16_t kind)
{
    ProjectWindow* window = createProjectWindow(kind, *this);
    if (!window)
        return nullptr; // no window for the kind yet
    window->startNewProject();
    addProjectWindow(window->widget());
    return window->widget();
}

// For some models directNewKind picks the kind with no dialog. Otherwise the test hook, or
// TSelProjForm, asks; Cancel leaves kind empty and nothing happens.
void TMainForm::FileNewClick()
{
    std::optional<std::uint16_t> kind = sv::directNewKind(settings_.Model);
    if (!kind) {
        if (newDialog_) {
            kind = newDialog_(settings_.Model);
        } else {
            TSelProjForm dlg(settings_.Model, this);
            if (dlg.exec() == QDialog::Accepted)
                kind = dlg.chosenKind();
        }
    }
    if (kind)
        newProject(*kind);
}

// The dialog starts in the project directory; Cancel returns no path and nothing opens.
void TMainForm::FileOpenClick()
{
    auto path = dialogs_->openFile(sv::ProjectFileFilter, toStdString(projectDir()));
    if (path)
        openProjectFile(toQString(path->string()));
}

// canonicalFilePath is empty for a missing file, so such a path never matches. Resolved paths let
// different spellings of one file match.
QMdiSubWindow* TMainForm::findOpen(const QString& path) const
{
    const QString wanted = QFileInfo(path).canonicalFilePath();
    for (QMdiSubWindow* w : mdi_->subWindowList()) {
        const ProjectWindow* project = projectWindowOf(w);
        const QString caption = project ? project->caption() : QString();
        if (!wanted.isEmpty() && QFileInfo(caption).canonicalFilePath() == wanted)
            return w;
    }
    return nullptr;
}

// Checks in order: read, header, model acceptance, window availability, already open. Read and
// header errors are reported and give -1; the model and window checks give -1 silently.
int TMainForm::openProjectFile(const QString& path)
{
    const auto file = sv::readProjectFile(toStdString(path));
    if (!file) {
        sv::errorMessage(*prompter_, file.error(), toStdString(path));
        return -1;
    }
    const std::vector<std::uint8_t>& bytes = *file;
    const auto header = sv::ReadProjectHeader(bytes);
    if (!header) {
        sv::errorMessage(*prompter_, header.error(), toStdString(path));
        return -1;
    }
    if (!sv::openAccepts(settings_.Model, header->kind))
        return -1; // not offered under this Model: nothing happens
    if (!hasProjectWindow(header->kind))
        return -1; // no window for the kind yet

    // A project that is already open is shown, not loaded twice.
    if (QMdiSubWindow* open = findOpen(path)) {
        mdi_->setActiveSubWindow(open);
        return 0;
    }
    ProjectWindow* window = createProjectWindow(header->kind, *this);
    if (!window)
        return -1;
    // What the file lost is told before the window says anything of the project.
    sv::warnUnreadDevices(*prompter_, sv::unreadDevicesOf(bytes, *header));
    window->setCaption(path);
    QMdiSubWindow* sub = addProjectWindow(window->widget());
    // The window is already shown when loading starts; a non-zero result removes it, and only
    // success adds the path to the recent list.
    const int rc = window->loadProject(bytes, *header);
    if (rc != 0)
        discardProjectWindow(sub);
    else
        addRecent(path);
    return rc;
}

// Goes through close(), so closeEvent's per-window checks and settings save run.
void TMainForm::FileExitClick() { close(); }

// --- Transfer -------------------------------------------------------------------

void TMainForm::UploadProjectClick() { transfer_->engine().GetConfiguration(); }
// These Transfer handlers only forward to the engine; results return through the callbacks set in
// the constructor.
void TMainForm::CheckApplicationClick() { transfer_->engine().GetUnitInformation(); }
void TMainForm::FlashNewAppClick() { transfer_->engine().FlashNewApp(); }

// Forwarded from project windows through EditorHost.
void TMainForm::sendConfiguration(sv::CBytes image, sv::Operation kind)
{
    transfer_->engine().SendConfiguration(image, kind);
}

void TMainForm::compareConfiguration(sv::CBytes image, sv::Operation kind)
{
    transfer_->engine().CompareConfiguration(image, kind);
}

// Reverse creation order tries the newest window first: if windows A and B both accept, B takes
// the upload.
void TMainForm::receiveConfiguration(sv::CBytes rxImage, const sv::UnitInfo& info)
{
    // A remote unit joins the most recently created window that takes it.
    if (!info.isBaseUnit()) {
        const QList<QMdiSubWindow*> windows = mdi_->subWindowList(QMdiArea::CreationOrder);
        for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
            ProjectWindow* w = projectWindowOf(*it);
            if (w && w->acceptsUpload(info)) {
                w->takeUpload(rxImage, info);
                return;
            }
        }
    }
    // A base unit, or a remote with no window to join: a new RF network.
    ProjectWindow* window = createProjectWindow(sv::ProjectKind::RfNetwork, *this);
    if (!window)
        return; // no window for the kind yet: the configuration goes nowhere
    QMdiSubWindow* sub = addProjectWindow(window->widget());
    if (window->startFromUpload(rxImage, info) != 0)
        discardProjectWindow(sub);
}

// --- Options --------------------------------------------------------------------

void TMainForm::SetCOMClick(int index)
{
    // The checked port again: open it afresh (a device that went away and came back).
    if (index == checkedPort_) {
        // restartLink reads checkedPort_, so the index is stored before the link restarts, and
        // PortChanged marks it for writing.
        restartLink();
        return;
    }
    checkedPort_ = index;
    comActions_[static_cast<std::size_t>(index)]->setChecked(true);
    settings_.Port = index;
    panels_[0]->setText(sv::comName(index));
    restartLink();
    settings_.PortChanged = true;
}

// Stops the current link and starts one on the selected port.
void TMainForm::restartLink()
{
    // linkStarts_ counts every restart, even when no link is run, so the restarts can be checked.
    ++linkStarts_;
    if (runLink_)
        transfer_->startLink(sv::platform::comDevice(checkedPort_));
}

// The directory dialog edits settings_ in place.
void TMainForm::SetDirectoryClick() { SetDirectoryOptions(this, settings_, baseDir_, *prompter_); }

// Prompt choices only change settings; they take effect at the next start's first show.
void TMainForm::PromptOnClick()
{
    settings_.PromptOnOpen = 1;
    settings_.PromptOnOpenChanged = true;
    promptOnAction_->setChecked(true);
}

void TMainForm::PromptOffClick()
{
    settings_.PromptOnOpen = 0;
    settings_.PromptOnOpenChanged = true;
    promptOffAction_->setChecked(true);
}

// The level handlers only set the checked item and userLevel_, which windows read through
// userLevel().
void TMainForm::SetBasicLevel()
{
    levelActions_[0]->setChecked(true);
    userLevel_ = 0;
}

void TMainForm::SetAdvancedLevel()
{
    levelActions_[1]->setChecked(true);
    userLevel_ = 1;
}

void TMainForm::SetExpertLevel()
{
    levelActions_[2]->setChecked(true);
    userLevel_ = 2;
}

// After resetting the settings the port goes back to index 0: a full switch if another port was
// checked, a link restart if 0 already was.
void TMainForm::DefaultOptionsClick()
{
    sv::DefaultOptions(settings_, toStdString(baseDir_));
    SetCOMClick(0);
}

// about_ is a QPointer, so the splash window is reused while it lives and recreated once it has
// been deleted.
void TMainForm::HelpAbout()
{
    if (!about_)
        about_ = new TAboutForm(brand(), settings_.Model, this);
    about_->showAbout();
}
