#include "platform/paths.h"

#include <QDir>

namespace sv::platform {

QString joinPath(const QString& base, const QString& relative)
{
    QString b = QDir::fromNativeSeparators(base);
    while (b.size() > 1 && b.endsWith('/'))
        b.chop(1);
    return QDir::toNativeSeparators(b + '/' + relative);
}

QString currentDirectory() { return QDir::toNativeSeparators(QDir::currentPath()); }

} // namespace sv::platform
