#pragma once
// TGSDModuleConfigForm ("Select GSD Module"): the chooser of the "Set up GSD
// File" window. It offers, in file order, the modules of the GSD file that
// decode and still fit the slave, and fills the entry of the chosen one.

#include <cstdint>
#include <optional>
#include <vector>

#include "controls/port_dialog_widgets.h"
#include "profibus/module_selection.h"

class QTreeWidget;

class TGSDModuleConfigForm : public TPortDialog {
    Q_OBJECT
public:
    // `gsd` must outlive the form; `limits` is what is left for one more module.
    TGSDModuleConfigForm(const sv::GsdDescription& gsd, const sv::SelectionLimits& limits, sv::Prompter& prompter,
                         QWidget* parent = nullptr);

    // The file's index of the chosen module after Ok.
    const std::optional<std::uint16_t>& chosenIndex() const { return chosen_; }
    // The entry filled for it (zeroed before Ok).
    const sv::MapModule& module() const { return module_; }
    const std::vector<sv::ChooserRow>& rows() const { return rows_; }

    // Without a selected row Ok does nothing.
    void OkButtonClick();
    void ModuleListDblClick();

protected:
    void collect() override {}
    // A selected row would fill the entry.
    bool changed() const override { return selectedRow() >= 0; }
    sv::PortDialogCheck validate() const override { return std::nullopt; }
    void writeBack() override;

private:
    int selectedRow() const;

    const sv::GsdDescription& gsd_;
    std::vector<sv::ChooserRow> rows_;
    std::optional<std::uint16_t> chosen_;
    sv::MapModule module_{};
    QTreeWidget* list_ = nullptr;
};
