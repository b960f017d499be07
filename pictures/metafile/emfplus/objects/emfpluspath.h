#pragma once

#include "pictures/metafile/emfplus/objects/emfplusread.h"

#include <QPainterPath>

namespace metafile {

// An EMF+ path object, in world units.
struct EmfPlusPath
{
    QPainterPath path;
};

// Version, count, flags, the points (float, 16-bit or relative), then one
// type byte per point.
Parsed<EmfPlusPath> readEmfPlusPath(const ByteReader &r);

} // namespace metafile
