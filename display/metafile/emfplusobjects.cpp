/*
 * Reads EMF+ object records into the player's object table and scans a record stream for what it
 * holds. scan walks the record headers and notes the EMF+ header, its dual flag, and whether
 * drawing records appear; record types that count as drawing but are not played mark the stream
 * unsupported. readObject gets the object's bytes through gatherObject, parses them by object type
 * and stores the result under the id carried in the flags. readBrush and readPath also serve other
 * readers, such as the pen and path gradient parsers.
 */
#include "display/metafile/emfplusplayer.h"

#include "display/metafile/gdiconstants.h"
#include "display/metafile/limits.h"

#include <QLinearGradient>

#include <algorithm>
#include <cmath>

namespace metafile {

namespace ep = gdi::emfplus;

namespace {

// These are the record types that playback draws; any one of them marks the scanned stream as
// holding drawing.
bool isSupportedDrawing(quint16 type)
{
    switch (type) {
    case ep::Clear:
    case ep::FillRects:
    case ep::DrawRects:
    case ep::FillPolygon:
    case ep::DrawLines:
    case ep::FillEllipse:
    case ep::DrawEllipse:
    case ep::FillPie:
    case ep::DrawPie:
    case ep::DrawArc:
    case ep::FillPath:
    case ep::DrawPath:
    case ep::DrawBeziers:
    case ep::DrawString:
    case ep::DrawDriverString:
    case ep::FillRegion:
    case ep::SetClipRegion:
    case ep::DrawCurve:
    case ep::DrawClosedCurve:
    case ep::FillClosedCurve:
    case ep::DrawImage:
    case ep::DrawImagePoints:
        return true;
    default:
        return false;
    }
}

// These are drawing records that are not played, so they mark the stream both as drawing and as
// unsupported.
bool isOtherDrawing(quint16 type)
{
    switch (type) {
    case ep::StrokeFillPath:
        return true;
    default:
        return false;
    }
}

QColor argb(quint32 value)
{
    return QColor::fromRgba(value);
}

} // namespace

void EmfPlusPlayer::scan(const ByteReader &records, EmfPlusScan *result)
{
    qint64 off = 0;
    while (records.has(off, ep::RecordHeaderSize)) {
        const quint16 type = records.u16(off);
        const quint16 flags = records.u16(off + 2);
        const qint64 size = records.u32(off + 4);
        // The walk stops at a record smaller than a header or running past the buffer, which also
        // prevents a zero size from looping forever.
        if (size < ep::RecordHeaderSize || !records.has(off, size))
            break;
        if (type == ep::Header) {
            result->header = true;
            result->dual = flags & ep::HeaderDual;
        } else if (isSupportedDrawing(type)) {
            result->drawing = true;
        } else if (isOtherDrawing(type)) {
            result->drawing = true;
            result->unsupported = true;
        }
        off += size;
    }
}

bool EmfPlusPlayer::readBrush(const ByteReader &r, qint64 at, Object *o) const
{
    const quint32 type = r.u32(at + 4);
    // This is cleared first so that only the gradient branches set it.
    o->gradientInWorld = false;
    switch (type) {
    case ep::SolidBrush:
        o->brush = QBrush(argb(r.u32(at + 8)));
        break;
    case ep::HatchBrush: {
        // The common GDI+ hatches; the rest show as their fore colour.
        static const Qt::BrushStyle styles[]
                = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                   Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
        const quint32 style = r.u32(at + 8);
        o->brush = QBrush(argb(r.u32(at + 12)),
                          style < ep::BasicHatchStyles ? styles[style] : Qt::Dense4Pattern);
        break;
    }
    case ep::LinearGradientBrush: {
        // Flags, wrap mode, rectangle, start and end colours.
        const QRectF rect(r.f32(at + 16), r.f32(at + 20), r.f32(at + 24), r.f32(at + 28));
        // QRectF::isValid rejects a zero or negative width or height.
        if (!rect.isValid() || !std::isfinite(rect.width()) || !std::isfinite(rect.height()))
            return false;
        // The gradient runs from the rectangle's left edge to its right edge, so colour varies
        // only along x before the matrix is applied.
        QLinearGradient gradient(rect.topLeft(), rect.topRight());
        const QColor from = argb(r.u32(at + 32)), to = argb(r.u32(at + 36));
        gradient.setColorAt(0, from);
        gradient.setColorAt(1, to);
        // Then two reserved fields, the optional transform and blend.
        const quint32 flags = r.u32(at + 8);
        // The optional data starts after the two reserved fields, at at + 48.
        qint64 p = at + 48;
        QTransform matrix;
        if (flags & ep::brushdata::Transform) {
            matrix = readMatrix(r, p);
            p += 24;
            if (!finiteTransform(matrix))
                return false;
        }
        QGradientStops stops;
        if (!readGradientBlend(r, &p, flags, from, to, &stops))
            return false;
        if (!stops.isEmpty())
            gradient.setStops(stops);
        const quint32 wrap = r.u32(at + 12);
        // Clamp pads the end colours, the X and XY flip modes reflect, and every other wrap mode
        // repeats.
        gradient.setSpread(wrap == ep::WrapClamp ? QGradient::PadSpread
                           : (wrap == ep::WrapTileFlipX || wrap == ep::WrapTileFlipXY)
                                   ? QGradient::ReflectSpread
                                   : QGradient::RepeatSpread);
        o->brush = QBrush(gradient);
        o->brush.setTransform(matrix);
        o->gradientInWorld = true;
        break;
    }
    case ep::PathGradientBrush:
        return readPathGradient(r, at, o);
    case ep::TextureBrush:
        return readTextureBrush(r, at, o);
    default:
        return false;
    }
    // A read past the data clears r.ok(), so any earlier out-of-range read fails the brush here.
    return r.ok();
}

bool EmfPlusPlayer::readPath(const ByteReader &r, QPainterPath *path) const
{
    // Version, count, flags, points, then one type byte per point.
    const qint64 count = r.u32(4);
    const quint32 flags = r.u32(8);
    // The count is capped before any allocation sized by it.
    if (!r.ok() || count > limits::MaxPointsPerCall)
        return false;
    QVector<QPointF> points;
    qint64 typesAt = 12;
    if (flags & ep::PathRelative) {
        // Relative points vary in length, so the type bytes start wherever decoding ended.
        if (!decodeRelativePoints(r, 12, count, &points, &typesAt))
            return false;
    } else {
        const bool compressed = flags & ep::PathCompressed;
        const qint64 step = compressed ? 4 : 8;
        // Compressed points take two 16-bit integers (4 bytes) and the others two floats (8
        // bytes); for three compressed points the types start at 24.
        typesAt = 12 + count * step;
        if (!r.has(12, count * step))
            return false;
        points.reserve(count);
        for (qint64 i = 0; i < count; ++i) {
            const qint64 at = 12 + i * step;
            points.append(compressed ? QPointF(r.s16(at), r.s16(at + 2))
                                     : QPointF(r.f32(at), r.f32(at + 4)));
        }
    }
    if (!r.has(typesAt, count))
        return false;
    QPainterPath out;
    for (qint64 i = 0; i < count; ++i) {
        const quint8 type = r.u8(typesAt + i);
        const QPointF p = points[i];
        // One non-finite point rejects the whole path.
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            return false;
        switch (type & ep::PointTypeMask) {
        case ep::PointStart:
            out.moveTo(p);
            break;
        case ep::PointBezier:
            // A bezier point takes the next two points as the second control point and the end
            // point; a run cut short by the count is skipped.
            if (i + 2 < count) {
                out.cubicTo(p, points[i + 1], points[i + 2]);
                i += 2;
            }
            break;
        default:
            out.lineTo(p);
            break;
        }
        // This re-reads the type byte at i after the bezier advance, so for a bezier the close
        // flag comes from its end point.
        if (r.u8(typesAt + i) & ep::PointCloseSubpath)
            out.closeSubpath();
    }
    *path = out;
    return r.ok();
}

void EmfPlusPlayer::readObject(quint16 flags, const ByteReader &data)
{
    // store is declared in this scope so that r, which gatherObject sets up, stays usable while
    // the object is parsed.
    QByteArray store;
    ByteReader r;
    if (!gatherObject(flags, data, &store, &r))
        return;
    const quint8 id = ep::objectId(flags);
    // Ids past MaxObjectId are ignored, which keeps the table index in range.
    if (id > ep::MaxObjectId)
        return;
    Object o;
    o.type = ep::objectType(flags);
    bool ok = false;
    switch (o.type) {
    case ep::BrushObject:
        ok = readBrush(r, 0, &o);
        break;
    case ep::PenObject:
        ok = readPen(r, &o);
        break;
    case ep::PathObject:
        ok = readPath(r, &o.path);
        break;
    case ep::FontObject:
        ok = readEmfPlusFont(r, &o.font);
        break;
    case ep::StringFormatObject:
        ok = readEmfPlusStringFormat(r, &o.format);
        break;
    case ep::RegionObject:
        // A region is kept as raw bytes. Calling regionPath with an identity transform and no
        // output only checks that it parses; the path is built later with the transform then in
        // force.
        o.region = QByteArray(r.data(), r.size());
        ok = regionPath(o.region, QTransform(), nullptr);
        break;
    case ep::ImageObject:
        ok = readImage(r, &o);
        break;
    default:
        break;
    }
    // A failed or unknown object leaves an empty Object in the slot, so later records that use the
    // id find the wrong type and skip.
    m_objects[id] = ok ? o : Object();
}

} // namespace metafile
