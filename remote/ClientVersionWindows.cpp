#include "remote/WindowsSystem.h"
#include "remote/uCommandCatalogue.h"

// The file version of the executable's own version resource, read once.
QString ClientVersionText() {
    static const QString text = FileVersionText(ProgramFile());
    return text;
}
