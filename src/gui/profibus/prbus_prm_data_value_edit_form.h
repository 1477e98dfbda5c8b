#pragma once
// TPrBusPrmDataValueEditForm: the numeric editor of one parameter value of a
// Profibus slave, in hex or decimal, checked against the definition's range.

#include <cstdint>

#include "controls/port_dialog_widgets.h"
#include "profibus/parameter_data.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TPrBusPrmDataValueEditForm : public TPortDialog {
    Q_OBJECT
public:
    // `value`: the value in the definition's width (for the bit types the
    // whole byte); after Ok the new content.
    TPrBusPrmDataValueEditForm(sv::GsdPrmDef def, std::int32_t& value, sv::Prompter& prompter,
                               QWidget* parent = nullptr);

    // Switches between hex and decimal when the text reads in the current mode.
    void HDButtonClick();

protected:
    void collect() override {}
    bool changed() const override;
    sv::PortDialogCheck validate() const override;
    void writeBack() override;

private:
    void showMode();
    std::string text() const;

    sv::PrmValueEditor editor_;
    std::int32_t& value_;
    const std::int32_t given_;
    QLabel* dataTypeLbl_ = nullptr;
    QLabel* minValueLbl_ = nullptr;
    QLabel* maxValueLbl_ = nullptr;
    QLabel* decHexLbl_ = nullptr;
    QLineEdit* valueEdit_ = nullptr;
    QPushButton* hdButton_ = nullptr;
};
