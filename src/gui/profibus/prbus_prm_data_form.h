#pragma once
// TPrBusPrmDataForm ("Parameter Data"): the user parameter bytes of a
// Profibus proxy port's slave, raw or through the definitions of its GSD
// file, common or of one selected module. Works on a copy of the parameter
// blocks; the "Set up GSD File" window takes it after Ok.

#include <cstddef>
#include <vector>

#include "controls/port_dialog_widgets.h"
#include "profibus/parameter_data.h"

class QLabel;
class QPushButton;
class QTreeWidget;

class TPrBusPrmDataForm : public TPortDialog {
    Q_OBJECT
public:
    // `gsd` and `selection` must outlive the form.
    TPrBusPrmDataForm(const sv::GsdDescription& gsd, const sv::MapDevice& selection,
                      const sv::ParameterBlocks& blocks, sv::Prompter& prompter, QWidget* parent = nullptr);

    // The given blocks until Ok, then the edited copy.
    const sv::ParameterBlocks& blocks() const { return result_; }
    sv::PrmView view() const { return view_; }
    // The highlighted row of the list, or -1.
    int selectedRow() const;
    void selectRow(int row);

    void PrmDataSButtonClick();
    void CommonSButtonClick();
    // Asks for a module first.
    void ModuleSButtonClick();
    // Edits the highlighted row.
    void ParameterListDblClick();

protected:
    void collect() override {}
    bool changed() const override { return copy_ != given_; }
    sv::PortDialogCheck validate() const override { return std::nullopt; }
    void writeBack() override { result_ = copy_; }

private:
    void showView(sv::PrmView view, int select);

    const sv::GsdDescription& gsd_;
    const sv::MapDevice& selection_;
    sv::ParameterBlocks given_, copy_, result_;
    sv::PrmView view_ = sv::PrmView::Raw;
    std::size_t module_ = 0;
    std::vector<sv::PrmRow> rows_;

    QLabel* descLabel_ = nullptr;
    QTreeWidget* list_ = nullptr;
};
