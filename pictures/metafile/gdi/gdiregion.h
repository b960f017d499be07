#pragma once

#include "pictures/metafile/bytereader.h"

#include <QPainterPath>
#include <QRectF>
#include <QVector>

namespace metafile {

// EMF RGNDATA: a header and a list of rectangles in device units.
// Returns false when the data is damaged or holds too many rectangles.
bool readRegionData(const ByteReader &data, QVector<QRectF> *rects);

// A WMF region object (META_CREATEREGION parameters): scans of
// left/right pairs, in logical units.
bool readWmfRegion(const ByteReader &data, QVector<QRectF> *rects);

// The area a region's rectangles cover; touching scans leave no holes.
QPainterPath regionPath(const QVector<QRectF> &rects);

} // namespace metafile
