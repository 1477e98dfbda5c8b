#pragma once
// The window in which one transparent Profibus bridge is edited: the radio of
// both units, the slave address and the two baud rates. It binds
// sv::ProfiBridge, which holds the two-unit network and every rule; the window
// only shows the model and hands the controls' values over.

#include <QList>
#include <QPair>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/project_window.h"
#include "model/project_file.h"
#include "rf/profibus_bridge.h"

class EditorHost;
class QAction;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class TCardinalEdit;

class TEditProfiBridgeConfigForm : public QWidget, public ProjectWindow {
    Q_OBJECT
public:
    // The window starts empty: call NewEdit or OpenEdit next. It is destroyed when it closes.
    explicit TEditProfiBridgeConfigForm(EditorHost& host, QWidget* parent = nullptr);

    // The entry operations of the main window.
    void NewEdit();
    // A project file (all of its bytes) whose header the caller has read; the
    // caption holds its path. 0, or -1 after the failure was reported; the
    // caller then closes the window.
    int OpenEdit(const std::vector<std::uint8_t>& fileBytes, const sv::ProjectHeader& header);

    // ProjectWindow
    QWidget* widget() override { return this; }
    void startNewProject() override { NewEdit(); }
    int loadProject(const std::vector<std::uint8_t>& fileBytes, const sv::ProjectHeader& header) override
    {
        return OpenEdit(fileBytes, header);
    }
    std::uint16_t projectKind() const override { return sv::ProjectKind::ProfibusBridge; }
    QString caption() const override;
    void setCaption(const QString& caption) override;
    // "&File" in group 0 and "&Transfer" in group 2; the window owns them.
    QList<QPair<int, QMenu*>> mergeMenus() const override;
    // Asks "Save it?" when the bridge is not saved or the controls differ from
    // its last saved state.
    bool canClose() override;

    // The values the controls hold.
    sv::BridgeSettings settings() const;
    const sv::ProfiBridge& bridge() const { return bridge_; }

    // Event handlers, named after their control and event.
    int Save1Click();
    int SaveAs1Click();
    void Close1Click();
    void SendBaseButtonClick() { send(false); }
    void SendRemoteButtonClick() { send(true); }
    void Verify1Click();
    void SlaveBaudRateGroupClick(int item);
    void ProxyBaudRateGroupClick(int item);

    QSize sizeHint() const override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void buildMenus();
    // The model into the controls; the WIT2410-only controls follow the radio kind.
    void showModel();
    void showProxyItem(int item);
    // False after the refusal was shown.
    bool passes();
    int saveFile();
    void send(bool remote);

    EditorHost& host_;
    sv::ProfiBridge bridge_;
    std::string caption_;
    // The controls as they were when closing was last agreed to: a second
    // question for the same state is not asked.
    std::optional<sv::BridgeSettings> closeApproved_;

    TCardinalEdit* hopEdit_ = nullptr;
    TCardinalEdit* rangeOptEdit_ = nullptr;
    QLabel* rangeOptLabel_ = nullptr;
    QGroupBox* bandBox_ = nullptr;
    QButtonGroup* band_ = nullptr;
    QGroupBox* powerBox_ = nullptr;
    QButtonGroup* power_ = nullptr;
    TCardinalEdit* addressEdit_ = nullptr;
    QButtonGroup* slaveBaud_ = nullptr;
    QButtonGroup* proxyBaud_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* sendBaseButton_ = nullptr;
    QPushButton* sendRemoteButton_ = nullptr;

    QMenu* fileMenu_ = nullptr;
    QMenu* transferMenu_ = nullptr;
};
