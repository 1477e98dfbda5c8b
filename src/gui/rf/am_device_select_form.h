#pragma once
// TAMDeviceSelectForm ("Select Data Node"): the data node a new device of a
// control node's list belongs to, chosen among the network's data nodes. The
// RF network's "Select Data Nodes" is bound here too: Add Device asks this
// dialog, and a Profibus proxy's device is built from the proxy unit.

#include <cstddef>
#include <optional>
#include <vector>

#include "automap/automap_config_form.h"
#include "controls/port_dialog_widgets.h"
#include "model/automap_rules.h"
#include "rf/rf_network.h"

class QComboBox;

class TAMDeviceSelectForm : public TPortDialog {
    Q_OBJECT
public:
    TAMDeviceSelectForm(const sv::RfNetwork& network, sv::Prompter& prompter, QWidget* parent = nullptr);

    // The chosen data node after Ok; nothing before, after Cancel or without data nodes.
    const std::optional<sv::DataNodeChoice>& chosen() const { return chosen_; }
    const std::vector<sv::DataNodeChoice>& choices() const { return choices_; }

    // Ok without a data node to choose ends like Cancel.
    void done(int result) override;

protected:
    void collect() override {}
    // Nothing here is worth a question on closing.
    bool changed() const override { return false; }
    sv::RuleCheck validate() const override { return std::nullopt; }
    void writeBack() override;

private:
    std::vector<sv::DataNodeChoice> choices_;
    std::optional<sv::DataNodeChoice> chosen_;
    QComboBox* dataNodeBox_ = nullptr;
};

// Makes `form` the list of an RF network's control node: Add Device takes its
// data node from TAMDeviceSelectForm, and a Profibus proxy device from
// sv::BuildProxyDevice. `network` must outlive the form.
void bindRfDataNodes(TAutoMapConfigForm& form, const sv::RfNetwork& network, sv::Prompter& prompter);

// "Select Data Nodes" on `copy`, the list of control node `unit`: the edited
// list after Ok, nothing after Cancel.
std::optional<sv::DeviceList> editRfDeviceList(const sv::RfNetwork& network, std::size_t unit,
                                               const sv::DeviceList& copy, sv::Prompter& prompter,
                                               QWidget* parent);
