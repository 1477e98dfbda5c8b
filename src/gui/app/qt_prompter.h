#pragma once
// The core's messages and questions as modal message boxes, and its file
// dialogs as Qt file dialogs.

#include <QWidget>

#include "common/file_dialogs.h"
#include "common/prompter.h"

class QtPrompter : public sv::Prompter {
public:
    explicit QtPrompter(QWidget* parent) : parent_(parent) {}
    void message(std::string_view text, std::string_view caption, sv::Icon icon) override;
    // The detail is the box's informative text, under the message.
    void detailedMessage(std::string_view text, std::string_view detail, std::string_view caption,
                         sv::Icon icon) override;
    sv::Answer ask(std::string_view text, std::string_view caption, sv::Buttons buttons, sv::Icon icon) override;

private:
    QWidget* parent_;
};

class QtFileDialogs : public sv::FileDialogs {
public:
    explicit QtFileDialogs(QWidget* parent) : parent_(parent) {}
    std::optional<std::filesystem::path> saveFile(std::string_view filter, const std::filesystem::path& folder,
                                                  const std::string& initialName) override;
    std::optional<std::filesystem::path> openFile(std::string_view filter,
                                                  const std::filesystem::path& folder) override;

private:
    QWidget* parent_;
};

// "Project File (*.prj)|*.prj" in Qt's spelling: "Project File (*.prj)".
QString qtFilter(std::string_view filter);
QString toQString(std::string_view s);
std::string toStdString(const QString& s);
