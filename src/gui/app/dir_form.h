#pragma once
// "Current Directories": the project, GSD and EDS directories. Only rows changed
// through Browse or Default are returned on OK, so the path boxes are read-only.
// Beside each Browse (the system's own directory dialog) a second button offers
// the platform's folder dialog.

#include <QDialog>
#include <QString>

#include <functional>

#include "app/settings.h"
#include "common/prompter.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TDirForm1 : public QDialog {
    Q_OBJECT
public:
    // Shows the folder picker with a caption; true on "Ok", with the chosen
    // directory then current. Replaceable so a test can pick a directory.
    using DirPicker = std::function<bool(QWidget* parent, const QString& caption)>;
    // The platform's folder dialog: the chosen directory, or empty on Cancel.
    using FolderPicker = std::function<QString(QWidget* parent, const QString& caption, const QString& start)>;

    // Each row's pixel height; a hidden row makes the window this much shorter.
    static constexpr int RowHeight = 56;

    // `texts` as PrepareDirTexts gives them ("0" hides a row); `baseDir` is where
    // Default puts the three directories.
    TDirForm1(const sv::DirTexts& texts, const QString& baseDir, sv::Prompter& prompter, QWidget* parent = nullptr);

    void setDirPicker(DirPicker picker) { picker_ = std::move(picker); }
    void setFolderPicker(FolderPicker picker) { folderPicker_ = std::move(picker); }
    // Valid after the dialog closed with OK; bits 1 project, 2 GSD, 4 EDS.
    const sv::DirResult& result() const { return result_; }

    void ProjBrowseButtonClick();
    void GsdBrowseButtonClick();
    void EdsBrowseButtonClick();
    void FolderButtonClick(int row); // 0 project, 1 GSD, 2 EDS
    void DefaultButtonClick();
    void OKButtonClick();

private:
    struct Row {
        QWidget* box;
        QLabel* label;
        QLineEdit* edit;
        QPushButton* browse;
        QPushButton* folder;
    };
    Row makeRow(const QString& caption, const char* editName, const char* browseName, const char* folderName);
    void browse(QLineEdit* edit, const QString& caption, unsigned bit);

    QString baseDir_;
    DirPicker picker_;
    FolderPicker folderPicker_;
    Row proj_, gsd_, eds_;
    unsigned changed_ = 0;
    sv::DirResult result_;
};

// "Set Directory &Options": shows TDirForm1 with the directories of `settings`
// and, on OK, sets the returned ones and marks them changed. True on OK.
// `picker` replaces the folder picker (tests); empty = TDirSelForm.
bool SetDirectoryOptions(QWidget* parent, sv::AppSettings& settings, const QString& baseDir, sv::Prompter& prompter,
                         TDirForm1::DirPicker picker = {});
