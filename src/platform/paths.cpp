/*
 * Joins and reports directory paths with the platform's separators, going through std::string to
 * call sv::JoinDir.
 */
#include "platform/paths.h"

#include <QDir>

#include "app/settings.h"

namespace sv::platform {

QString joinPath(const QString& base, const QString& relative)
{
    return QString::fromStdString(sv::JoinDir(QDir::toNativeSeparators(base).toStdString(), relative.toStdString()));
}

QString currentDirectory() { return QDir::toNativeSeparators(QDir::currentPath()); }

} // namespace sv::platform
