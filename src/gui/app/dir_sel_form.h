#pragma once
// The folder picker: works on the process's current directory. Moving through
// the directory list changes the current directory; "Ok" accepts it.

#include <QDialog>

#include <functional>
#include <optional>

#include "common/prompter.h"

class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QToolButton;

class TDirSelForm : public QDialog {
    Q_OBJECT
public:
    // Asks for the name of a new directory; nullopt = Cancel.
    using NameAsker = std::function<std::optional<QString>(QWidget* parent)>;

    TDirSelForm(const QString& caption, sv::Prompter& prompter, QWidget* parent = nullptr);

    void setNameAsker(NameAsker asker) { askName_ = std::move(asker); }

    // Fills the drive box, the list and the label from the current directory.
    void Refresh();

    void DriveComboBoxChange(int index);
    void DirectoryListBoxActivate(QListWidgetItem* item);
    void NewDirButtonClick();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showDirLabel();

    sv::Prompter& prompter_;
    NameAsker askName_;
    QComboBox* driveBox_;
    QListWidget* dirList_;
    QLabel* dirLabel_;
    QToolButton* newDirButton_;
    QPushButton* okButton_;
    QPushButton* cancelButton_;
};

// Runs the picker modally; true on "Ok", with the chosen directory current.
bool SelectDirectory(QWidget* parent, const QString& caption, sv::Prompter& prompter);

// The input box of the new-directory step: "New Directory", prompt "Name", empty default.
std::optional<QString> AskNewDirectoryName(QWidget* parent);
