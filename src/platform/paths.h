#pragma once
// Paths as the platform spells them.

#include <QString>

namespace sv::platform {

// `base` and a relative part ("Projects", "Download", ...) joined with the platform's separator.
QString joinPath(const QString& base, const QString& relative);
// The current directory, in the platform's spelling.
QString currentDirectory();

} // namespace sv::platform
