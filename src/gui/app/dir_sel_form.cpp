/*
 * Runs a directory picker that works on the process's current directory rather than on a path of
 * its own. The drive box, the directory list and the path label are all rebuilt by Refresh from
 * QDir::current(). Choosing a drive, activating a list entry or creating a new directory calls
 * QDir::setCurrent or MakeNewDirectory and then Refresh again. Ok only accepts the dialog, and the
 * caller reads the choice from the current directory. Cancel does not restore the directory, so a
 * caller that needs the old one saves it itself, as TDirForm1::browse does.
 */
#include "app/dir_sel_form.h"

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/settings.h"
#include "controls/widget_builders.h"

namespace {

// The list names the parent directory ".." and keeps the real name in the item data.
constexpr int NameRole = Qt::UserRole;
// Activating this entry sets the current directory to "..", a relative path, so it moves one level
// up.
const QString ParentEntry = QStringLiteral("..");

} // namespace

TDirSelForm::TDirSelForm(const QString& caption, sv::Prompter& prompter, QWidget* parent)
    : QDialog(parent),
      prompter_(prompter), askName_(AskNewDirectoryName), driveBox_(new QComboBox(this)),
      dirList_(new QListWidget(this)), dirLabel_(new QLabel(this)), newDirButton_(new QToolButton(this)),
      okButton_(new QPushButton(QStringLiteral("Ok"), this)),
      cancelButton_(new QPushButton(QStringLiteral("Cancel"), this))
{
    setWindowTitle(caption);

    driveBox_->setObjectName("DriveComboBox");
    dirList_->setObjectName("DirectoryListBox");
    dirLabel_->setObjectName("DirLabel");
    newDirButton_->setObjectName("NewDirButton");
    okButton_->setObjectName("OkButton");
    cancelButton_->setObjectName("CancelButton");

    setHint(driveBox_, QStringLiteral("Select Drive"));
    setHint(dirList_, QStringLiteral("Select Directory"));
    setHint(newDirButton_, QStringLiteral("New Directory"));
    setHint(okButton_, QStringLiteral("Accept current Project Directory"));

    newDirButton_->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    newDirButton_->setIconSize(QSize(20, 20));
    newDirButton_->setAutoRaise(false);
    dirLabel_->setTextFormat(Qt::PlainText);
    dirLabel_->setMinimumWidth(100);
    dirList_->setUniformItemSizes(true);
    // The filter lets the list take Enter before the dialog's default button sees it.
    dirList_->installEventFilter(this);
    okButton_->setDefault(true);

    // Each item keeps the drive's absolute root as its data, for Refresh's prefix match and for
    // DriveComboBoxChange.
    for (const QFileInfo& drive : QDir::drives())
        driveBox_->addItem(QDir::toNativeSeparators(drive.absoluteFilePath()), drive.absoluteFilePath());

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(okButton_);
    buttons->addWidget(cancelButton_);
    buttons->addSpacing(12);
    buttons->addWidget(newDirButton_, 0, Qt::AlignLeft);
    buttons->addStretch();

    auto* grid = new QGridLayout(this);
    grid->addWidget(dirLabel_, 0, 0, 1, 2);
    grid->addWidget(dirList_, 1, 0);
    grid->addLayout(buttons, 1, 1);
    grid->addWidget(driveBox_, 2, 0);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(1, 1);
    // The places to choose from first (the drive box stands below the list), Ok and Cancel last.
    setTabChain({dirList_, driveBox_, newDirButton_, okButton_, cancelButton_});

    // activated fires only on a user's choice, so Refresh's own setCurrentIndex does not start
    // another drive change.
    connect(driveBox_, &QComboBox::activated, this, &TDirSelForm::DriveComboBoxChange);
    connect(dirList_, &QListWidget::itemActivated, this, &TDirSelForm::DirectoryListBoxActivate);
    connect(newDirButton_, &QToolButton::clicked, this, &TDirSelForm::NewDirButtonClick);
    connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);

    resize(380, 320);
    Refresh();
}

void TDirSelForm::Refresh()
{
    const QDir cur = QDir::current();
    const QString path = cur.absolutePath();

    // The drive holding the current directory: the longest root it starts with.
    int drive = -1;
    qsizetype longest = -1;
    for (int i = 0; i < driveBox_->count(); ++i) {
        const QString root = driveBox_->itemData(i).toString();
        // The match ignores case, so a path "c:/work" still matches the root "C:/". When the only
        // root is "/", every path picks index 0.
        if (path.startsWith(root, Qt::CaseInsensitive) && root.size() > longest) {
            drive = i;
            longest = root.size();
        }
    }
    // With no matching root, drive stays -1 and the box shows no selection.
    driveBox_->setCurrentIndex(drive);

    dirList_->clear();
    const QIcon folder = style()->standardIcon(QStyle::SP_DirIcon);
    // A root directory gets no ".." entry, since there is nothing above it.
    if (!cur.isRoot()) {
        auto* up = new QListWidgetItem(style()->standardIcon(QStyle::SP_FileDialogToParent), ParentEntry, dirList_);
        up->setData(NameRole, ParentEntry);
    }
    // Only real subdirectories are listed, sorted by name without regard to case.
    const QStringList names = cur.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : names) {
        auto* item = new QListWidgetItem(folder, name, dirList_);
        item->setData(NameRole, name);
    }
    // Selecting the first row lets Enter work at once, without a click first.
    if (dirList_->count() > 0)
        dirList_->setCurrentRow(0);
    showDirLabel();
}

void TDirSelForm::showDirLabel()
{
    const QString path = QDir::toNativeSeparators(QDir::currentPath());
    dirLabel_->setToolTip(path);
    // The label shows the middle-elided path at its current width, and the tooltip shows the full
    // path; resizeEvent recomputes the elided text.
    dirLabel_->setText(dirLabel_->fontMetrics().elidedText(path, Qt::ElideMiddle, dirLabel_->width()));
}

void TDirSelForm::DriveComboBoxChange(int index)
{
    if (index < 0)
        return;
    QDir::setCurrent(driveBox_->itemData(index).toString());
    Refresh();
}

void TDirSelForm::DirectoryListBoxActivate(QListWidgetItem* item)
{
    if (!item)
        return;
    // A directory that cannot be entered leaves the current directory as it is.
    QDir::setCurrent(item->data(NameRole).toString());
    // Refresh runs even if setCurrent failed, and then simply rereads the same directory.
    Refresh();
}

void TDirSelForm::NewDirButtonClick()
{
    // An empty askName_ acts like Cancel.
    const std::optional<QString> name = askName_ ? askName_(this) : std::nullopt;
    if (!name)
        return;
    // The name is converted through UTF-16, so characters outside Latin-1 survive. The list is
    // refreshed whatever the outcome.
    sv::MakeNewDirectory(std::filesystem::path(name->toStdU16String()), prompter_);
    Refresh();
}

void TDirSelForm::resizeEvent(QResizeEvent* event)
{
    // The base handler runs first, so the label is elided against its new width.
    QDialog::resizeEvent(event);
    showDirLabel();
}

bool TDirSelForm::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the list enters the directory; it must not reach the Ok button.
    if (watched == dirList_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            DirectoryListBoxActivate(dirList_->currentItem());
            // Returning true consumes the key press.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool SelectDirectory(QWidget* parent, const QString& caption, sv::Prompter& prompter)
{
    TDirSelForm form(caption, prompter, parent);
    return form.exec() == QDialog::Accepted;
}

std::optional<QString> AskNewDirectoryName(QWidget* parent)
{
    bool ok = false;
    const QString name = QInputDialog::getText(parent, QStringLiteral("New Directory"), QStringLiteral("Name"),
                                               QLineEdit::Normal, QString(), &ok);
    // Only Cancel returns nullopt; an empty name confirmed with OK is still returned.
    if (!ok)
        return std::nullopt;
    return name;
}
