#pragma once
// The window in which one RF network is edited: its units in a list, the unit
// dialog, the data map setup, save and send of the base or of one remote. It
// binds sv::RfEditor, which holds the network and its rules.

#include <QList>
#include <QPair>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/project_window.h"
#include "model/project_file.h"
#include "rf/rf_editing.h"

class EditorHost;
class QAction;
class QMenu;
class QPushButton;
class QTreeWidget;

class TEditNWConfigForm : public QWidget, public ProjectWindow {
    Q_OBJECT
public:
    // The window starts empty: call one of the entry operations next. It is destroyed when it closes.
    explicit TEditNWConfigForm(EditorHost& host, QWidget* parent = nullptr);

    // The entry operations of the main window. The int ones give 0, or -1 after
    // the failure was reported; the caller then closes the window.
    void NewEdit();
    // A project file (all of its bytes) whose header the caller has read; the caption holds its path.
    int OpenEdit(const std::vector<std::uint8_t>& fileBytes, const sv::ProjectHeader& header);
    // The image read from a base.
    int NewUpload(sv::CBytes rxImage);
    // The unit header and station read from a remote.
    int NewRemoteUpload(sv::CBytes header, sv::CBytes station);
    // 0 when the remote was added or replaced, -1 when nothing changed.
    int AddUploadedRemote(sv::CBytes header, sv::CBytes station);

    // ProjectWindow
    QWidget* widget() override { return this; }
    void startNewProject() override { NewEdit(); }
    int loadProject(const std::vector<std::uint8_t>& fileBytes, const sv::ProjectHeader& header) override
    {
        return OpenEdit(fileBytes, header);
    }
    std::uint16_t projectKind() const override { return sv::ProjectKind::RfNetwork; }
    QString caption() const override;
    void setCaption(const QString& caption) override;
    // "&File" in group 0 and "&Transfer" in group 2; the window owns them.
    QList<QPair<int, QMenu*>> mergeMenus() const override;
    // Asks "Save it?" when the network is not saved or differs from its last
    // saved state. Once it answered true it does not ask again until an edit.
    bool canClose() override;
    // A remote read from a unit joins this network; a base starts a network of its own.
    bool acceptsUpload(const sv::UnitInfo& info) const override;
    int takeUpload(sv::CBytes rxImage, const sv::UnitInfo& info) override;
    int startFromUpload(sv::CBytes rxImage, const sv::UnitInfo& info) override;

    sv::RfEditor& editor() { return editor_; }
    const sv::RfEditor& editor() const { return editor_; }
    std::optional<std::size_t> selectedRow() const;
    void selectRow(std::size_t row);

    // Event handlers, named after their control and event.
    void AddSButtonClick();
    void EditSButtonClick();
    void DeleteSButtonClick();
    void DMapSButtonClick();
    void SendSButtonClick();
    void RFUnitListClick();
    void CompareConfigurationClick();
    void DisplayDataMapClick() { dataMapListing(false); }
    void PrintDataMapClick() { dataMapListing(true); }
    int Save1Click();
    int SaveAs1Click();
    void Close1Click();

    // The dialogs, replaceable so that the window can be driven without them.
    // "Configure Radio Unit" on a unit's copy: the unit after OK, nullopt on Cancel.
    std::function<std::optional<sv::RfUnitInput>(const sv::RfUnitInput& unit)> unitDialog;
    // The auto-mapping dialog on a copy of the unit's device list: the list after OK, nullopt on Cancel.
    std::function<std::optional<sv::DeviceList>(std::size_t unit, const sv::DeviceList& copy)> dataMapDialog;
    // The data map listing, displayed (false) or printed (true).
    std::function<void(bool print)> dataMapListingDialog;

    QSize sizeHint() const override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void buildMenus();
    // Refills the list at its remembered scroll position, with `select` selected.
    void fillList(std::optional<std::size_t> select);
    void updateRow(std::size_t row);
    void updateButtons();
    void dataMapListing(bool print);
    int startedOrClosed(bool ok);
    std::optional<sv::RfUnitInput> openUnitDialog(const sv::RfUnitInput& unit);
    void edited() { closeApproved_ = false; }

    EditorHost& host_;
    sv::RfEditor editor_;
    std::string caption_;
    bool closeApproved_ = false;

    QTreeWidget* list_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QPushButton* editButton_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    QPushButton* dmapButton_ = nullptr;
    QPushButton* sendButton_ = nullptr;

    QMenu* fileMenu_ = nullptr;
    QMenu* transferMenu_ = nullptr;
    QMenu* popupMenu_ = nullptr;
    QAction* sendAction_ = nullptr;
};
