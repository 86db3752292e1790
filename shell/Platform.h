#pragma once
// What the client does differently on each desktop, beside the seams with classes of their own
// (SecretStore, SingleInstance, DesktopLinkOpener): PlatformLinux.cpp and PlatformWindows.cpp.
#include <QString>
#include <QStringList>

// Whether the program may create files in `folder` (where the settings file beside the executable can
// be written). On Windows the folder's attributes do not tell: an installed program's folder under
// "Program Files" refuses a user's new file, so a file is created there and removed again.
bool CanWriteInFolder(const QString& folder);

// Font families that draw Chinese, in the order of preference; the first that is installed is used.
QStringList ChineseFontFamilies();
