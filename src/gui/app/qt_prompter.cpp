/*
 * Turns the core's prompts into modal QMessageBoxes and its file requests into QFileDialogs, all
 * parented to the widget given at construction. Strings pass between std::string and QString in
 * the local 8-bit encoding. A filter loses its "|pattern" tail before Qt sees it.
 */
#include "app/qt_prompter.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {

QMessageBox::Icon qtIcon(sv::Icon icon)
{
    switch (icon) {
    case sv::Icon::Information: return QMessageBox::Information;
    case sv::Icon::Warning: return QMessageBox::Warning;
    case sv::Icon::Error: return QMessageBox::Critical;
    case sv::Icon::Question: return QMessageBox::Question;
    case sv::Icon::None: break;
    }
    // sv::Icon::None, and any value outside the enum, gives a box without an icon.
    return QMessageBox::NoIcon;
}

} // namespace

QString toQString(std::string_view s) { return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size())); }
std::string toStdString(const QString& s) { return s.toLocal8Bit().toStdString(); }

void QtPrompter::message(std::string_view text, std::string_view caption, sv::Icon icon)
{
    QMessageBox box(qtIcon(icon), toQString(caption), toQString(text), QMessageBox::Ok, parent_);
    box.exec();
}

void QtPrompter::detailedMessage(std::string_view text, std::string_view detail, std::string_view caption,
                                 sv::Icon icon)
{
    QMessageBox box(qtIcon(icon), toQString(caption), toQString(text), QMessageBox::Ok, parent_);
    box.setInformativeText(toQString(detail));
    box.exec();
}

sv::Answer QtPrompter::ask(std::string_view text, std::string_view caption, sv::Buttons buttons, sv::Icon icon)
{
    QMessageBox::StandardButtons b = QMessageBox::Ok;
    switch (buttons) {
    case sv::Buttons::Ok: b = QMessageBox::Ok; break;
    case sv::Buttons::OkCancel: b = QMessageBox::Ok | QMessageBox::Cancel; break;
    case sv::Buttons::YesNo: b = QMessageBox::Yes | QMessageBox::No; break;
    case sv::Buttons::YesNoCancel: b = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    }
    QMessageBox box(qtIcon(icon), toQString(caption), toQString(text), b, parent_);
    // Any result other than Ok, Yes or No counts as Cancel.
    switch (box.exec()) {
    case QMessageBox::Ok: return sv::Answer::Ok;
    case QMessageBox::Yes: return sv::Answer::Yes;
    case QMessageBox::No: return sv::Answer::No;
    default: return sv::Answer::Cancel;
    }
}

QString qtFilter(std::string_view filter)
{
    QString f = toQString(filter);
    int bar = f.indexOf('|');
    // Only the part before the first bar is kept, so "Project File (*.prj)|*.prj" becomes "Project
    // File (*.prj)", and a filter without a bar passes unchanged.
    return bar < 0 ? f : f.left(bar);
}

std::optional<std::filesystem::path> QtFileDialogs::saveFile(std::string_view filter, const std::filesystem::path& folder,
                                                             const std::string& initialName)
{
    QFileDialog dlg(parent_, QString(), toQString(folder.string()), qtFilter(filter));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without a suffix gets ".prj".
    dlg.setDefaultSuffix("prj");
    dlg.setOption(QFileDialog::DontConfirmOverwrite); // the editor asks its own question
    // Only the file name part of initialName is preselected: "dir/plant.prj" gives "plant.prj",
    // and the folder comes from the folder argument.
    dlg.selectFile(toQString(std::filesystem::path(initialName).filename().string()));
    // Cancel, or an accepted dialog with no selected file, gives nullopt.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return std::nullopt;
    return std::filesystem::path(toStdString(dlg.selectedFiles().first()));
}

std::optional<std::filesystem::path> QtFileDialogs::openFile(std::string_view filter, const std::filesystem::path& folder)
{
    QFileDialog dlg(parent_, QString(), toQString(folder.string()), qtFilter(filter));
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    // Only an existing file can be chosen.
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setOption(QFileDialog::ReadOnly, false);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return std::nullopt;
    return std::filesystem::path(toStdString(dlg.selectedFiles().first()));
}
