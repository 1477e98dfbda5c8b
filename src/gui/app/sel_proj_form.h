#pragma once
// "Select Project Type": the kind of a new project.

#include <QDialog>
#include <optional>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

class TSelProjForm : public QDialog {
    Q_OBJECT
public:
    // `model` decides which groups are shown.
    explicit TSelProjForm(int model, QWidget* parent = nullptr);
    // The kind chosen with Ok; nullopt before.
    std::optional<std::uint16_t> chosenKind() const { return kind_; }

    QGroupBox* rfGroup() const { return rfGroup_; }
    QGroupBox* standardGroup() const { return stdGroup_; }
    QPushButton* okButton() const { return ok_; }

private:
    void OkButtonClick();

    QLabel* label_;
    QGroupBox* rfGroup_;
    QGroupBox* stdGroup_;
    QButtonGroup* rfButtons_;
    QButtonGroup* stdButtons_;
    QPushButton* ok_;
    std::optional<std::uint16_t> kind_;
};
