#include "remote/uCommandCatalogue.h"

// Linux executables carry no version resource: the version is compiled in.
QString ClientVersionText() { return QStringLiteral(QUORVANE_VERSION_TEXT); }
