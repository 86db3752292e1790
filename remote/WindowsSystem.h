#pragma once
// Windows only (WindowsSystem.cpp): the running executable and its folder, found without the
// application object (the channel and the cipher may run before it exists, and tests of them have
// none); the file version of an executable or library; the system's text for an error.
#include <QString>

// The executable's full path (with '/' separators); empty if the system does not tell.
QString ProgramFile();
QString ProgramFolder();

// The file version of its version resource as "%d.%d.%d.%d"; "0.0.0.0" when it has none (or cannot be
// read).
QString FileVersionText(const QString& path);

// The system's description of the last error of this thread, with its number.
QString LastErrorText();
