#pragma once
// TAutoMapConfigForm ("Select Data Nodes"): the devices whose modules the
// data map copies, listed by radio address (the port on a standard bridge)
// and slave id. Add, Edit and Delete Device work on the dialog's copy of the
// list; Ok gives the list back, Cancel leaves the caller's list alone.
//
// The standard bridge adds devices to its one port. The RF network chooses a
// data node for every new device and builds Profibus proxy devices itself: it
// plugs those steps in with setDataNodeChooser and setProxyDeviceBuilder.

#include <functional>
#include <optional>

#include "controls/port_dialog_widgets.h"
#include "model/automap_rules.h"

class QLabel;
class QPushButton;
class QTreeWidget;

class TAutoMapConfigForm : public TPortDialog {
    Q_OBJECT
public:
    TAutoMapConfigForm(const sv::AutoMapSetup& setup, const sv::DeviceList& list, sv::Prompter& prompter,
                       QWidget* parent = nullptr);

    // The given list until Ok, then the edited one.
    const sv::DeviceList& deviceList() const { return result_; }
    // The list as the dialog holds it now.
    const sv::DeviceList& workingCopy() const { return copy_; }

    int selectedRow() const;
    void selectRow(int row);

    void AddDeviceButtonClick();
    void EditDeviceButtonClick();
    void DeleteDeviceButtonClick();

    // The data node of a new device; nothing cancels the add. Unset, the
    // standard bridge's port is taken (sv::FixedDataNode).
    using DataNodeChooser = std::function<std::optional<sv::DataNode>()>;
    void setDataNodeChooser(DataNodeChooser chooser) { chooser_ = std::move(chooser); }
    // Gives a new Profibus proxy device its modules; false drops the device.
    // Unset, such a device is dropped.
    using ProxyDeviceBuilder = std::function<bool(sv::MapDevice&)>;
    void setProxyDeviceBuilder(ProxyDeviceBuilder builder) { proxyBuilder_ = std::move(builder); }

protected:
    // The device dialog of the device's protocol on `device`; true on Ok.
    virtual bool editDevice(sv::MapDevice& device);

    void collect() override {}
    bool changed() const override { return copy_ != given_; }
    sv::RuleCheck validate() const override { return std::nullopt; }
    void writeBack() override { result_ = copy_; }

private:
    void fillList(int select);
    void updateButtons();

    sv::AutoMapSetup setup_;
    sv::DeviceList given_, copy_, result_;
    DataNodeChooser chooser_;
    ProxyDeviceBuilder proxyBuilder_;

    QTreeWidget* dataNodeList_ = nullptr;
    QPushButton* addDeviceButton_ = nullptr;
    QPushButton* editDeviceButton_ = nullptr;
    QPushButton* deleteDeviceButton_ = nullptr;
};
