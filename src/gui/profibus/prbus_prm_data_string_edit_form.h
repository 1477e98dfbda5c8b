#pragma once
// TPrBusPrmDataStringEditForm: picks a parameter value of a Profibus slave by
// its text from the definition's text list.

#include <cstdint>

#include "controls/port_dialog_widgets.h"
#include "profibus/parameter_data.h"

class QListWidget;

class TPrBusPrmDataStringEditForm : public TPortDialog {
    Q_OBJECT
public:
    // `gsd` holds the text entries and must outlive the form. `value`: the
    // value in the definition's width (for the bit types the whole byte);
    // after Ok the new content.
    TPrBusPrmDataStringEditForm(const sv::GsdDescription& gsd, sv::GsdPrmDef def, std::int32_t& value,
                                sv::Prompter& prompter, QWidget* parent = nullptr);

    void PrmTxtListDblClick();

protected:
    void collect() override {}
    bool changed() const override;
    sv::PortDialogCheck validate() const override { return std::nullopt; }
    void writeBack() override;

private:
    // What Ok gives for the highlighted entry; the given value without one.
    std::int32_t result() const;

    const sv::GsdDescription& gsd_;
    const sv::GsdPrmDef def_;
    std::int32_t& value_;
    const std::int32_t given_;
    sv::PrmTextChoice choice_;
    QListWidget* list_ = nullptr;
};
