#pragma once
// The application's icon: the installed theme icon when the package put one
// in place, else the same mark drawn here, so no window shows the toolkit's.

#include <QIcon>

// The icon's name in the icon theme (share/icons/hicolor/<size>/apps/).
inline constexpr const char* AppIconName = "sondrevale-editor";

QIcon applicationIcon();
