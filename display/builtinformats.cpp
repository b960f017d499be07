#include "display/builtinformats.h"

// The statically linked image format plugins are imported here. This file is
// reached through registerBuiltInImageFormats(), so the linker keeps it.

void registerBuiltInImageFormats()
{
}
