/*
 * Runs the "Current Directories" dialog, with a project, GSD and EDS row, each holding a read-only
 * path box, a Browse button and a Folder button. Browse goes through picker_, which by default is
 * SelectDirectory and reports its choice as the process's current directory. Folder goes through
 * folderPicker_, which returns a path or an empty string. Each accepted choice, and Default, sets
 * that row's bit in changed_. OK hands the bits and all three texts to sv::CollectDirResult, and
 * SetDirectoryOptions applies that result to the settings only when the dialog is accepted.
 */
#include "app/dir_form.h"

#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dir_sel_form.h"
#include "app/qt_prompter.h"

TDirForm1::TDirForm1(const sv::DirTexts& texts, const QString& baseDir, sv::Prompter& prompter, QWidget* parent)
    // No system menu: the dialog closes through its buttons (or Esc, as Cancel).
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), baseDir_(baseDir),
      picker_([&prompter](QWidget* p, const QString& caption) { return SelectDirectory(p, caption, prompter); }),
      folderPicker_([](QWidget* p, const QString& caption, const QString& start) {
          return QFileDialog::getExistingDirectory(p, caption, start);
      })
{
    setWindowTitle(QStringLiteral("Current Directories"));

    proj_ = makeRow(QStringLiteral("Project Directory"), "ProjDirEdit1", "ProjBrowseButton", "ProjFolderButton");
    gsd_ = makeRow(QStringLiteral("GSD File Directory"), "GsdDirEdit1", "GsdBrowseButton", "GsdFolderButton");
    eds_ = makeRow(QStringLiteral("EDS File Directory"), "EdsDirEdit1", "EdsBrowseButton", "EdsFolderButton");

    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    auto* defaults = new QPushButton(QStringLiteral("&Default"), this);
    ok->setObjectName("OKButton");
    cancel->setObjectName("CancelButton");
    defaults->setObjectName("DefaultButton");
    ok->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(defaults);

    // The rows sit without spacing between them, so hiding one takes exactly
    // its own height off the window.
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(12, 6, 12, 12);
    layout->addWidget(proj_.box);
    layout->addWidget(gsd_.box);
    layout->addWidget(eds_.box);
    layout->addSpacing(12);
    layout->addLayout(buttons);

    connect(proj_.browse, &QPushButton::clicked, this, &TDirForm1::ProjBrowseButtonClick);
    connect(gsd_.browse, &QPushButton::clicked, this, &TDirForm1::GsdBrowseButtonClick);
    connect(eds_.browse, &QPushButton::clicked, this, &TDirForm1::EdsBrowseButtonClick);
    connect(proj_.folder, &QPushButton::clicked, this, [this] { FolderButtonClick(0); });
    connect(gsd_.folder, &QPushButton::clicked, this, [this] { FolderButtonClick(1); });
    connect(eds_.folder, &QPushButton::clicked, this, [this] { FolderButtonClick(2); });
    connect(defaults, &QPushButton::clicked, this, &TDirForm1::DefaultButtonClick);
    connect(ok, &QPushButton::clicked, this, &TDirForm1::OKButtonClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The height is fixed; the width may grow for long paths.
    setMinimumWidth(460);
    // Polishing first makes the style's margins count in the size hint. The hint is taken with all
    // three rows present, before any row is hidden.
    ensurePolished();
    int height = layout->sizeHint().height();
    proj_.edit->setText(toQString(texts.project));
    // Only the GSD and EDS rows can be hidden; the project row always shows. With both hidden, the
    // window is 2 × 56 = 112 px shorter than the hint.
    for (auto [row, text] : {std::pair{&gsd_, &texts.gsd}, std::pair{&eds_, &texts.eds}}) {
        if (sv::IsHiddenDirRow(*text)) {
            row->box->hide();
            height -= RowHeight;
        } else {
            // A hidden row's box keeps an empty text.
            row->edit->setText(toQString(*text));
        }
    }
    setFixedHeight(height);
    resize(minimumWidth(), height);
}

TDirForm1::Row TDirForm1::makeRow(const QString& caption, const char* editName, const char* browseName,
                                  const char* folderName)
{
    // Every widget of the row is a child of box, so hiding box hides the whole row.
    Row r{new QWidget(this), nullptr, nullptr, nullptr, nullptr};
    r.label = new QLabel(caption, r.box);
    r.edit = new QLineEdit(r.box);
    r.browse = new QPushButton(QStringLiteral("&Browse"), r.box);
    r.folder = new QPushButton(QStringLiteral("&Folder..."), r.box);
    r.edit->setObjectName(editName);
    r.browse->setObjectName(browseName);
    r.folder->setObjectName(folderName);
    r.browse->setAutoDefault(false);
    r.folder->setAutoDefault(false);
    r.folder->setToolTip(QStringLiteral("Choose the directory with the platform's folder dialog"));
    r.folder->setStatusTip(r.folder->toolTip());
    // Only a chosen path is taken: the box shows it and can be selected for copying,
    // but is not typed into and is left out of the tab chain.
    r.edit->setReadOnly(true);
    r.edit->setFocusPolicy(Qt::ClickFocus);
    r.label->setBuddy(r.edit);
    // A fixed box height keeps the constructor's subtraction of RowHeight exact.
    r.box->setFixedHeight(RowHeight);

    auto* grid = new QGridLayout(r.box);
    grid->setContentsMargins(0, 6, 0, 0);
    grid->setVerticalSpacing(3);
    // The caption spans all three columns above the box and buttons; the stretch on row 2 takes
    // any spare height below them.
    grid->addWidget(r.label, 0, 0, 1, 3, Qt::AlignBottom);
    grid->addWidget(r.edit, 1, 0);
    grid->addWidget(r.browse, 1, 1);
    grid->addWidget(r.folder, 1, 2);
    grid->setRowStretch(2, 1);
    return r;
}

// The process's current directory is saved first, because the picker reports its choice by making
// that directory current. Only an accepted pick changes the box and sets the row's bit.
void TDirForm1::browse(QLineEdit* edit, const QString& caption, unsigned bit)
{
    const QString remembered = QDir::currentPath();
    // The picker starts in the row's directory when it exists.
    QDir::setCurrent(edit->text());
    if (picker_ && picker_(this, caption)) {
        edit->setText(QDir::toNativeSeparators(QDir::currentPath()));
        changed_ |= bit;
    }
    // The old current directory is restored on both Ok and Cancel, so browsing never leaves the
    // process elsewhere.
    QDir::setCurrent(remembered);
}

void TDirForm1::ProjBrowseButtonClick()
{
    browse(proj_.edit, QStringLiteral("Select Project Directory"), sv::DirProjectBit);
}

void TDirForm1::GsdBrowseButtonClick() { browse(gsd_.edit, QStringLiteral("Select GSD Directory"), sv::DirGsdBit); }

void TDirForm1::EdsBrowseButtonClick() { browse(eds_.edit, QStringLiteral("Select EDS Directory"), sv::DirEdsBit); }

void TDirForm1::FolderButtonClick(int row)
{
    // The table is indexed by the row number, 0 to 2, and gives for each row its member, its
    // caption and its changed bit.
    static const struct {
        Row TDirForm1::*row;
        const char* caption;
        unsigned bit;
    } rows[] = {{&TDirForm1::proj_, "Select Project Directory", sv::DirProjectBit},
                {&TDirForm1::gsd_, "Select GSD Directory", sv::DirGsdBit},
                {&TDirForm1::eds_, "Select EDS Directory", sv::DirEdsBit}};
    // An out-of-range row or an empty folderPicker_ does nothing.
    if (row < 0 || row > 2 || !folderPicker_)
        return;
    QLineEdit* edit = (this->*rows[row].row).edit;
    const QString chosen = folderPicker_(this, QString::fromLatin1(rows[row].caption), edit->text());
    // An empty path means Cancel: the box and changed_ stay as they were.
    if (chosen.isEmpty())
        return;
    edit->setText(QDir::toNativeSeparators(chosen));
    changed_ |= rows[row].bit;
}

// Default overwrites all three boxes, a hidden row's too, and marks every row as changed; a hidden
// row still stays hidden.
void TDirForm1::DefaultButtonClick()
{
    const sv::DirTexts d = sv::DefaultDirTexts(toStdString(baseDir_));
    proj_.edit->setText(toQString(d.project));
    gsd_.edit->setText(toQString(d.gsd));
    eds_.edit->setText(toQString(d.eds));
    changed_ = sv::DirAllBits;
}

// result_ is set only here, so after Cancel it keeps its default value.
void TDirForm1::OKButtonClick()
{
    result_ = sv::CollectDirResult(
        changed_, {toStdString(proj_.edit->text()), toStdString(gsd_.edit->text()), toStdString(eds_.edit->text())});
    accept();
}

bool SetDirectoryOptions(QWidget* parent, sv::AppSettings& settings, const QString& baseDir, sv::Prompter& prompter,
                         TDirForm1::DirPicker picker)
{
    // Only a non-empty picker replaces the form's own, so the default SelectDirectory stays in
    // place otherwise.
    TDirForm1 form(sv::PrepareDirTexts(settings), baseDir, prompter, parent);
    if (picker)
        form.setDirPicker(std::move(picker));
    if (form.exec() != QDialog::Accepted)
        return false;
    sv::ApplyDirResult(settings, form.result());
    return true;
}
