#pragma once

// Makes the picture formats that are built into the program (our own image
// readers, linked statically) known to QImageReader. Safe to call often.
void registerBuiltInImageFormats();
