#pragma once

#include "pictures/metafile/bytereader.h"

#include <QRect>

namespace metafile {

// For a WMF without a placeable header: the window its records set up, or
// failing that the extent of what they draw. Empty when neither is found.
QRect scanWmfBounds(const ByteReader &r, qsizetype start);

} // namespace metafile
