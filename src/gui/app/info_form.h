#pragma once
// "Unit Information": what an attached unit reported about itself.

#include <QDialog>

#include <array>

#include "link/unit_info.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

class TInfoForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int FormWidth = 440;
    static constexpr int RowPitch = 32;   // a removed row takes this much off
    static constexpr int BevelTop = 8;
    static constexpr int BevelHeight = 16 + 6 * RowPitch;
    static constexpr int OkTop = BevelTop + BevelHeight + 12;
    static constexpr int ButtonHeight = 28;
    static constexpr int FormHeight = OkTop + ButtonHeight + 12;

    explicit TInfoForm(QWidget* parent = nullptr);

    // Fills the rows from `info` and removes the protocol rows it has nothing for
    // (a second call restores rows the new info has something for).
    void showInfo(const sv::UnitInfo& info);

    QFrame* infoBevel() const { return bevel_; }
    QLabel* rowLabel(sv::InfoRow row) const { return labels_[static_cast<std::size_t>(row)]; }
    QLineEdit* rowEdit(sv::InfoRow row) const { return edits_[static_cast<std::size_t>(row)]; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* moreButton() const { return more_; }

private:
    // A removed row takes RowPitch off the bevel and the window and lifts the buttons.
    void setRowShown(sv::InfoRow row, bool shown);
    void shiftBottom(int dy);

    QFrame* bevel_;
    std::array<QLabel*, sv::InfoRowCount> labels_{};
    std::array<QLineEdit*, sv::InfoRowCount> edits_{};
    QPushButton* ok_;
    QPushButton* more_;
};

// Shows the unit information window modally for `info`; it is freed when it closes.
void ShowUnitInformation(QWidget* parent, const sv::UnitInfo& info);
