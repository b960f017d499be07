#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>

namespace metafile {

// One corner of a GradientFill triangle: where it is in picture pixels and
// its colour (TRIVERTEX channels, 16 bits each).
struct ShadedVertex
{
    QPointF at;
    quint16 red = 0, green = 0, blue = 0;
};

// The part of a triangle that falls in band (picture pixels), each pixel
// whose centre is inside taking the colour interpolated across the
// triangle; pixels outside are transparent. Null when nothing falls there.
QImage shadeTriangle(const ShadedVertex (&corners)[3], const QRect &band);

// Pixels connected to start (4-neighbours) that a flood fill reaches:
// with surface, those of the given colour; otherwise those up to a border
// of that colour. Returns the mask (0xFF where filled) over bounds, the
// smallest rectangle holding the filled pixels; null when start is outside
// or not fillable.
QImage floodMask(const QImage &image, QPoint start, QRgb color, bool surface, QRect *bounds);

// MaskBlt and PlgBlt: the source with the pixels the mask does not pass
// made neutral for the raster operation, so drawing it changes only the
// passed ones: those whose mask bit is set (light), or clear without
// passSet. Mask pixel
// (x, y) + maskOffset belongs to source pixel (x, y); source pixels past
// the mask are passed.
QImage applyBlitMask(const QImage &source, const QImage &mask, QPoint maskOffset, bool passSet,
                     quint8 ropIndex);

} // namespace metafile
