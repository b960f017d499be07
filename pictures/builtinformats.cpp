#include "pictures/builtinformats.h"

#include <QtPlugin>

// The statically linked image format plugins are imported here. This file is
// reached through registerBuiltInImageFormats(), so the linker keeps it.
Q_IMPORT_PLUGIN(MetafilePlugin)

void registerBuiltInImageFormats() { }
