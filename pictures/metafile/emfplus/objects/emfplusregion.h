#pragma once

#include "pictures/metafile/emfplus/objects/emfplusread.h"

#include <QByteArray>
#include <QPainterPath>
#include <QSizeF>

namespace metafile {

// An EMF+ region object: its node tree, checked when read and evaluated
// when used, since an infinite region stands for the whole picture under
// the transform of that moment.
struct EmfPlusRegion
{
    QByteArray data;
};

Parsed<EmfPlusRegion> readEmfPlusRegion(const ByteReader &r);

// The region's outline in world units, t mapping world units to a picture
// of the given size. False when the tree is damaged or too costly.
bool regionOutline(const EmfPlusRegion &region, const QTransform &t, QSizeF picture,
                   QPainterPath *out);

} // namespace metafile
