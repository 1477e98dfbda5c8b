#pragma once
// The window in which one standard bridge project is edited: its description,
// one protocol per port, the port and data map dialogs, save and send. It owns
// the whole model of the project and lives in a sub-window of the main window.

#include <QList>
#include <QPair>
#include <QWidget>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/project_window.h"
#include "model/project_file.h"
#include "model/standard_rules.h"

class EditorHost;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPushButton;

class TEditSVConfigForm : public QWidget, public ProjectWindow {
    Q_OBJECT
public:
    // `kind` is the ProjectKind 0x4703 (D/E), 0x4704 (D/P) or 0x4705 (E/P); any
    // other value is taken as D/E. The window starts empty: call NewProject or
    // OpenProject next. It is destroyed when it closes.
    TEditSVConfigForm(std::uint16_t kind, EditorHost& host, QWidget* parent = nullptr);

    // Puts the window into a sub-window of `area` that is destroyed on close.
    static QMdiSubWindow* addToMdiArea(QMdiArea* area, TEditSVConfigForm* form);

    void NewProject();
    // Loads a standard project file (all of its bytes, header included) whose
    // header the caller has read; the caption must already hold the file's path
    // (or use the overload that sets it). 0 on success; -1 after the failure was
    // reported, and the caller closes the window.
    int OpenProject(const std::vector<std::uint8_t>& fileBytes, const sv::ProjectHeader& header);
    int OpenProject(const QString& path, const std::vector<std::uint8_t>& fileBytes, const sv::ProjectHeader& header);
    void ShowProject();

    // ProjectWindow
    QWidget* widget() override { return this; }
    void startNewProject() override { NewProject(); }
    int loadProject(const std::vector<std::uint8_t>& fileBytes, const sv::ProjectHeader& header) override
    {
        return OpenProject(fileBytes, header);
    }
    // The full path of the project file, or "Untitled"; the window title follows it.
    std::uint16_t projectKind() const override { return project_.kind; }
    QString caption() const override;
    void setCaption(const QString& caption) override;
    // "&File" in group 0 and "&Transfer" in group 2, merged into the main
    // window's menu bar while this window is active. The window owns them.
    QList<QPair<int, QMenu*>> mergeMenus() const override;
    // Asks "Save it?" when the project is modified. False keeps the window
    // open. Once it answered true, closing the window does not ask again until
    // the project is edited.
    bool canClose() override;
    // A received configuration keeps ProjectWindow's refusal: no unit sends a standard project back.

    std::uint16_t kind() const { return project_.kind; }
    sv::StandardProject& project() { return project_; }
    const sv::DataMapState& dataMapState() const { return state_; }
    int sendPurpose() const { return state_.sendPurpose; }
    // Purpose of the "Set Up Data Map" button: 1..4 device dialog, 6 register count, 0 hidden.
    int dataMapPurpose() const { return state_.button == sv::DataMapButtonUse::Hidden ? 0 : state_.sendPurpose; }
    const std::array<sv::PortSummary, 2>& portSummaries() const { return summaries_; }

    // Event handlers, named after their control and event.
    void Protocol1BoxChange() { protocolBoxChange(0); }
    void Protocol2BoxChange() { protocolBoxChange(1); }
    void Prot1CfgButtonClick() { configButtonClick(0); }
    void Prot2CfgButtonClick() { configButtonClick(1); }
    void DataMapButtonClick();
    void DisplayDataMapClick();
    void PrintDataMapClick();
    void SendButtonClick();
    void CompareConfigurationClick();
    int Save1Click();
    int SaveAs1Click();
    void Close1Click();

    QSize sizeHint() const override;

protected:
    void closeEvent(QCloseEvent* event) override;

    // Hooks for the dialogs and the transfer engine, not connected yet.
    // The port dialog of the port's protocol, modal, on the port's block.
    virtual void ConfigurePort(int port);
    // TAutoMapConfigForm on a copy of the DeviceList (purposes 1..4).
    virtual void OpenDeviceDialog();
    // TAutoMapMBSizeForm for the module side's register count (purpose 6).
    virtual void OpenRegisterCountDialog();
    // TViewSEDataMapForm, displayed or printed; the map has entries.
    virtual void ShowDataMapListing(bool print);
    // SendConfiguration of the main window with the built image and OpSendStandard (8).
    virtual void SendImage();
    // CompareConfiguration of the main window with the image as it is.
    virtual void CompareImage();

private:
    void buildControls();
    void buildMenus();
    void protocolBoxChange(int port);
    void configButtonClick(int port);
    void fillProtocolLists();
    void applyDataMapState(const sv::DataMapState& state);
    void rebuildSummaries();
    bool dataMapHasEntries(sv::DataMapAction action);
    void descriptionEdited(const QString& text);
    void edited() { closeApproved_ = false; }

    EditorHost& host_;
    sv::StandardProject project_;
    sv::DataMapState state_;
    std::array<sv::PortSummary, 2> summaries_{};
    std::string caption_;
    bool closeApproved_ = false;

    QLineEdit* descEdit_ = nullptr;
    std::array<QComboBox*, 2> protocolBox_{};
    std::array<QPushButton*, 2> cfgButton_{};
    QPushButton* dataMapButton_ = nullptr;
    QPushButton* dispDataMapButton_ = nullptr;
    QPushButton* sendButton_ = nullptr;
    QPushButton* saveConfigButton_ = nullptr;

    QMenu* fileMenu_ = nullptr;
    QMenu* transferMenu_ = nullptr;
    QAction* displayDataMapAction_ = nullptr;
    QAction* printDataMapAction_ = nullptr;
    QAction* sendAction_ = nullptr;
};
