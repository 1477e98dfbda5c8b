#pragma once
// The main window: the MDI frame with its menus and status line, the settings,
// the COM port choice, and File/New and File/Open of every project kind.

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "app/editor_host.h"
#include "app/main_rules.h"
#include "app/settings.h"
#include "app/startup_flags.h"
#include "link/unit_info.h"
#include "model/project_header.h"

class QActionGroup;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class TAboutForm;
class QtTransfer;

class TMainForm : public QMainWindow, public EditorHost {
    Q_OBJECT
public:
    struct Options {
        std::uint16_t startupFlags = 0;
        QString baseDir;                                // empty: the current directory
        std::function<int(const QString&)> probe;       // empty: the real serial devices
        sv::SettingsStore* store = nullptr;             // empty: the user's settings store
        bool splash = false;                            // show the About window as a splash
        bool link = true;                               // run a link thread on the selected port
        QStringList openAtStart;                        // project files named on the command line
    };
    explicit TMainForm(Options options, QWidget* parent = nullptr);
    ~TMainForm() override;

    // EditorHost
    sv::Brand brand() const override { return sv::brandOf(settings_.Type); }
    int model() const override { return settings_.Model; }
    int userLevel() const override { return userLevel_; }
    QString projectDir() const override;
    QString gsdDir() const override;
    QString downloadDir() const override { return downloadDir_; }
    sv::Prompter& prompter() override { return *prompter_; }
    sv::FileDialogs& fileDialogs() override { return *dialogs_; }
    void fileNew() override { FileNewClick(); }
    void fileOpen() override { FileOpenClick(); }
    void fileExit() override { FileExitClick(); }
    void getConfiguration() override { UploadProjectClick(); }
    void getUnitInformation() override { CheckApplicationClick(); }
    void flashNewFirmware() override { FlashNewAppClick(); }
    void sendConfiguration(sv::CBytes image, sv::Operation kind) override;
    void compareConfiguration(sv::CBytes image, sv::Operation kind) override;
    QtTransfer* transfer() const { return transfer_.get(); }

    // Handlers of the menu items.
    void FileNewClick();
    void FileOpenClick();
    void FileExitClick();
    void UploadProjectClick();
    void CheckApplicationClick();
    void FlashNewAppClick();
    void SetCOMClick(int index); // index 0..7 for COM1..COM8
    void SetDirectoryClick();
    void PromptOnClick();
    void PromptOffClick();
    void SetBasicLevel();
    void SetAdvancedLevel();
    void SetExpertLevel();
    void DefaultOptionsClick();
    void HelpAbout();

    // Creates the window of a kind for File/New; nullptr for kinds without a window yet.
    QWidget* newProject(std::uint16_t kind);
    // File/Open of one path; the window's result, or -1.
    int openProjectFile(const QString& path);
    // Get Configuration's end: the receive image and the unit information go
    // to an open window that takes them, or to a new RF network window.
    void receiveConfiguration(sv::CBytes rxImage, const sv::UnitInfo& info);

    // For tests and other windows.
    void setPrompter(sv::Prompter* p) { prompter_ = p ? p : ownPrompter_.get(); }
    void setFileDialogs(sv::FileDialogs* d) { dialogs_ = d ? d : ownDialogs_.get(); }
    // Runs instead of the New dialog (tests): returns the kind or nullopt for Cancel.
    void setNewDialog(std::function<std::optional<std::uint16_t>(int model)> f) { newDialog_ = std::move(f); }
    const sv::AppSettings& settings() const { return settings_; }
    QMdiArea* mdiArea() const { return mdi_; }
    QAction* comAction(int index) const { return comActions_[static_cast<std::size_t>(index)]; }
    QString statusText(int panel) const;
    int linkStarts() const { return linkStarts_; }
    QList<QMenu*> frameMenus() const;
    TAboutForm* aboutForm() const;
    // Writes the changed settings; part of closing.
    void writeSettings();
    // The recent projects' items of File, newest first, and the open projects' items of Window.
    QList<QAction*> recentActions() const;
    QList<QAction*> windowListActions();

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void buildMenus();
    void probePorts(const std::function<int(const QString&)>& probe);
    void applyBrand();
    void mergeMenus(QMdiSubWindow* active);
    QMdiSubWindow* addProjectWindow(QWidget* w);
    void discardProjectWindow(QMdiSubWindow* sub);
    QMdiSubWindow* findOpen(const QString& path) const;
    void restartLink();
    void updateTitle();
    void rebuildRecentMenu();
    void rebuildWindowList();
    void addRecent(const QString& path);
    void restorePlace();
    void fitFrameToScreen();
    void rememberPlace();

    std::unique_ptr<sv::SettingsStore> ownStore_;
    sv::SettingsStore* store_;
    sv::AppSettings settings_;
    QString baseDir_;
    QString downloadDir_;
    int userLevel_ = 0;
    int checkedPort_ = -1;
    int linkStarts_ = 0;
    std::array<bool, sv::ComPortCount> hidden_{};

    // The engine reports through whatever prompter is current.
    struct CurrentPrompter : sv::Prompter {
        explicit CurrentPrompter(TMainForm& f) : form(f) {}
        void message(std::string_view t, std::string_view c, sv::Icon i) override { form.prompter().message(t, c, i); }
        sv::Answer ask(std::string_view t, std::string_view c, sv::Buttons b, sv::Icon i) override
        {
            return form.prompter().ask(t, c, b, i);
        }
        TMainForm& form;
    };
    CurrentPrompter currentPrompter_{*this};
    std::unique_ptr<QtTransfer> transfer_;
    bool runLink_ = true;
    std::unique_ptr<sv::Prompter> ownPrompter_;
    std::unique_ptr<sv::FileDialogs> ownDialogs_;
    sv::Prompter* prompter_;
    sv::FileDialogs* dialogs_;
    std::function<std::optional<std::uint16_t>(int)> newDialog_;

    QMdiArea* mdi_;
    std::array<QLabel*, 3> panels_{};
    struct GroupMenu {
        int group;
        QMenu* menu;
    };
    std::vector<GroupMenu> menus_;
    std::array<QAction*, sv::ComPortCount> comActions_{};
    QAction* getConfigAction_ = nullptr;
    QAction* unitInfoAction_ = nullptr;
    QAction* flashAction_ = nullptr;
    QAction* promptOnAction_ = nullptr;
    QAction* promptOffAction_ = nullptr;
    std::array<QAction*, 3> levelActions_{};
    QMenu* recentMenu_ = nullptr;
    QMenu* windowMenu_ = nullptr;
    QAction* windowListSeparator_ = nullptr;
    QStringList openAtStart_;
    QPointer<TAboutForm> about_;
    bool prompted_ = false;
};
