#include "app/dir_form.h"

#include <QDir>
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
      picker_([&prompter](QWidget* p, const QString& caption) { return SelectDirectory(p, caption, prompter); })
{
    setWindowTitle(QStringLiteral("Current Directories"));

    proj_ = makeRow(QStringLiteral("Project Directory"), "ProjDirEdit1", "ProjBrowseButton");
    gsd_ = makeRow(QStringLiteral("GSD File Directory"), "GsdDirEdit1", "GsdBrowseButton");
    eds_ = makeRow(QStringLiteral("EDS File Directory"), "EdsDirEdit1", "EdsBrowseButton");

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* defaults = new QPushButton(QStringLiteral("Default"), this);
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
    connect(defaults, &QPushButton::clicked, this, &TDirForm1::DefaultButtonClick);
    connect(ok, &QPushButton::clicked, this, &TDirForm1::OKButtonClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The height is fixed; the width may grow for long paths.
    setMinimumWidth(460);
    ensurePolished();
    int height = layout->sizeHint().height();
    proj_.edit->setText(toQString(texts.project));
    for (auto [row, text] : {std::pair{&gsd_, &texts.gsd}, std::pair{&eds_, &texts.eds}}) {
        if (sv::IsHiddenDirRow(*text)) {
            row->box->hide();
            height -= RowHeight;
        } else {
            row->edit->setText(toQString(*text));
        }
    }
    setFixedHeight(height);
    resize(minimumWidth(), height);
}

TDirForm1::Row TDirForm1::makeRow(const QString& caption, const char* editName, const char* browseName)
{
    Row r{new QWidget(this), nullptr, nullptr, nullptr};
    r.label = new QLabel(caption, r.box);
    r.edit = new QLineEdit(r.box);
    r.browse = new QPushButton(QStringLiteral("Browse"), r.box);
    r.edit->setObjectName(editName);
    r.browse->setObjectName(browseName);
    r.browse->setAutoDefault(false);
    r.label->setBuddy(r.edit);
    r.box->setFixedHeight(RowHeight);

    auto* grid = new QGridLayout(r.box);
    grid->setContentsMargins(0, 6, 0, 0);
    grid->setVerticalSpacing(3);
    grid->addWidget(r.label, 0, 0, 1, 2, Qt::AlignBottom);
    grid->addWidget(r.edit, 1, 0);
    grid->addWidget(r.browse, 1, 1);
    grid->setRowStretch(2, 1);
    return r;
}

void TDirForm1::browse(QLineEdit* edit, const QString& caption, unsigned bit)
{
    const QString remembered = QDir::currentPath();
    // The picker starts in the row's directory when it exists.
    QDir::setCurrent(edit->text());
    if (picker_ && picker_(this, caption)) {
        edit->setText(QDir::toNativeSeparators(QDir::currentPath()));
        changed_ |= bit;
    }
    QDir::setCurrent(remembered);
}

void TDirForm1::ProjBrowseButtonClick()
{
    browse(proj_.edit, QStringLiteral("Select Project Directory"), sv::DirProjectBit);
}

void TDirForm1::GsdBrowseButtonClick() { browse(gsd_.edit, QStringLiteral("Select GSD Directory"), sv::DirGsdBit); }

void TDirForm1::EdsBrowseButtonClick() { browse(eds_.edit, QStringLiteral("Select EDS Directory"), sv::DirEdsBit); }

void TDirForm1::DefaultButtonClick()
{
    const sv::DirTexts d = sv::DefaultDirTexts(toStdString(baseDir_));
    proj_.edit->setText(toQString(d.project));
    gsd_.edit->setText(toQString(d.gsd));
    eds_.edit->setText(toQString(d.eds));
    changed_ = sv::DirAllBits;
}

void TDirForm1::OKButtonClick()
{
    result_ = sv::CollectDirResult(
        changed_, {toStdString(proj_.edit->text()), toStdString(gsd_.edit->text()), toStdString(eds_.edit->text())});
    accept();
}

bool SetDirectoryOptions(QWidget* parent, sv::AppSettings& settings, const QString& baseDir, sv::Prompter& prompter,
                         TDirForm1::DirPicker picker)
{
    TDirForm1 form(sv::PrepareDirTexts(settings), baseDir, prompter, parent);
    if (picker)
        form.setDirPicker(std::move(picker));
    if (form.exec() != QDialog::Accepted)
        return false;
    sv::ApplyDirResult(settings, form.result());
    return true;
}
