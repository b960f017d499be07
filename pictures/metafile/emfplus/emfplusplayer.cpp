/*
 * Plays a run of EMF+ records onto a GDI canvas. play reads record headers in order and passes
 * each record's data to playRecord. playRecord handles shapes, transforms, clipping and state
 * records itself, and passes text, curves, regions and images on to playText, playGeometry and
 * imageRecord. m_state holds the world and base transforms, the page scale and unit, the clip and
 * the smoothing flags, and push and pop save and restore it by stack index. Every point read
 * raises m_points, so one limit caps points over all records.
 */
#include "pictures/metafile/emfplus/emfplusplayer.h"

#include "pictures/metafile/emfplus/emfplusconstants.h"
#include "pictures/metafile/emfplus/emfplusrecord.h"
#include "pictures/metafile/gdi/gdicanvas.h"
#include "pictures/metafile/gdi/gdiconstants.h"
#include "pictures/metafile/limits.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace metafile {

namespace ep = emfplus;

EmfPlusPlayer::EmfPlusPlayer(GdiCanvas *canvas)
    : m_canvas(canvas)
{ }

void EmfPlusPlayer::play(const ByteReader &records)
{
    // Each play starts with no GetDC seen and no StrokeFillPath pending.
    m_getDc = false;
    m_strokeFillPaths = 0;
    qint64 off = 0;
    // The canvas's work budget is checked before each record; once it is spent, playing stops.
    while (!m_canvas->exhausted()) {
        const std::optional<EmfPlusRecordHeader> record = readEmfPlusRecordHeader(records, off);
        // A record whose data claims more than its size allows ends the run, and nothing after it
        // is played.
        if (!record || record->dataSize > record->size - ep::RecordHeaderSize)
            break;
        playRecord(record->type, record->flags,
                   records.sub(off + ep::RecordHeaderSize, record->dataSize));
        off += record->size;
    }
}

// Uses up one pending StrokeFillPath marker; returns false when none is pending.
bool EmfPlusPlayer::takeStrokeFillPath()
{
    if (m_strokeFillPaths == 0)
        return false;
    --m_strokeFillPaths;
    return true;
}

bool EmfPlusPlayer::readPoints(const ByteReader &r, qint64 at, qint64 count, quint16 flags,
                               QVector<QPointF> *points)
{
    points->clear();
    const bool compressed = flags & ep::Compressed;
    const qint64 step = compressed ? 4 : 8;
    // Relative points go to readRelativePoints, which charges the total itself; the per-call limit
    // below is not applied to them.
    if (flags & ep::Relative)
        return readRelativePoints(r, at, count, points);
    // Compressed points are two signed 16-bit integers, 4 bytes, and others are two floats, 8
    // bytes. Ten float points therefore need 80 bytes.
    if (count > limits::MaxPointsPerCall || !r.has(at, count * step)
        || (m_points += count) > limits::MaxPointsTotal)
        return false;
    for (qint64 i = 0; i < count; ++i) {
        const qint64 p = at + i * step;
        const QPointF pt
                = compressed ? QPointF(r.s16(p), r.s16(p + 2)) : QPointF(r.f32(p), r.f32(p + 4));
        // One non-finite point fails the whole call. Points already appended stay in the vector,
        // but the caller gets false.
        if (!std::isfinite(pt.x()) || !std::isfinite(pt.y()))
            return false;
        points->append(pt);
    }
    return true;
}

void EmfPlusPlayer::playRecord(quint16 type, quint16 flags, const ByteReader &r)
{
    const bool compressed = flags & ep::Compressed;
    const quint8 low = ep::objectId(flags);
    QVector<QPointF> points;
    QPainterPath path;
    switch (type) {
    case ep::Header: {
        m_started = true;
        const double dpiX = r.u32(8), dpiY = r.u32(12);
        // The DPI replaces the current values only when both lie strictly between 0 and 100000.
        if (r.ok() && dpiX > 0 && dpiY > 0 && dpiX < 1e5 && dpiY < 1e5)
            m_dpiX = dpiX, m_dpiY = dpiY;
        break;
    }
    case ep::GetDC:
        m_getDc = true;
        break;
    case ep::StrokeFillPath:
        ++m_strokeFillPaths;
        break;
    case ep::Object:
        readObject(flags, r);
        break;
    case ep::Clear:
        if (r.has(0, 4) && begin()
            && m_canvas->charge(QRectF(QPointF(0, 0), QSizeF(m_canvas->imageSize())))) {
            // Source composition makes the colour's alpha replace the pixels instead of blending
            // with them.
            m_canvas->painter()->setCompositionMode(QPainter::CompositionMode_Source);
            m_canvas->painter()->fillRect(QRect(QPoint(0, 0), m_canvas->imageSize()),
                                          QColor::fromRgba(r.u32(0)));
            end();
        }
        break;
    case ep::FillRects:
    case ep::DrawRects: {
        // FillRects carries a brush field first, while DrawRects starts with the count.
        const qint64 countAt = type == ep::FillRects ? 4 : 0;
        const qint64 count = r.u32(countAt);
        const qint64 step = compressed ? 8 : 16;
        // Each rectangle counts as four points toward the total.
        if (!r.ok() || count > limits::MaxPointsPerCall || !r.has(countAt + 4, count * step)
            || (m_points += 4 * count) > limits::MaxPointsTotal)
            break;
        for (qint64 i = 0; i < count; ++i)
            path.addRect(readEmfPlusRect(r, countAt + 4 + i * step, compressed));
        if (type == ep::FillRects)
            fill(path, flags, r.u32(0));
        else
            stroke(path, low);
        break;
    }
    case ep::FillPolygon:
        if (readPoints(r, 8, r.u32(4), flags, &points) && points.size() > 2) {
            path.addPolygon(QPolygonF(points));
            path.closeSubpath();
            // Polygons are always filled even-odd, whatever the flags say.
            path.setFillRule(Qt::OddEvenFill);
            fill(path, flags, r.u32(0));
        }
        break;
    case ep::DrawLines:
        if (readPoints(r, 4, r.u32(0), flags, &points) && points.size() > 1) {
            path.addPolygon(QPolygonF(points));
            if (flags & ep::ClosedLines)
                path.closeSubpath();
            stroke(path, low);
        }
        break;
    case ep::DrawBeziers:
        if (readPoints(r, 4, r.u32(0), flags, &points) && points.size() > 3) {
            path.moveTo(points[0]);
            // After the start point, each three points make one cubic, and leftovers are ignored:
            // 6 points give one curve and drop points 4 and 5.
            for (qsizetype i = 1; i + 2 < points.size(); i += 3)
                path.cubicTo(points[i], points[i + 1], points[i + 2]);
            stroke(path, low);
        }
        break;
    case ep::FillEllipse:
        if (r.has(4, compressed ? 8 : 16)) {
            path.addEllipse(readEmfPlusRect(r, 4, compressed));
            fill(path, flags, r.u32(0));
        }
        break;
    case ep::DrawEllipse:
        if (r.has(0, compressed ? 8 : 16)) {
            path.addEllipse(readEmfPlusRect(r, 0, compressed));
            stroke(path, low);
        }
        break;
    case ep::FillPie:
    case ep::DrawPie:
    case ep::DrawArc: {
        // FillPie carries a brush field first.
        const qint64 at = type == ep::FillPie ? 4 : 0;
        if (!r.has(at, 8 + (compressed ? 8 : 16)))
            break;
        const double start = r.f32(at), sweep = r.f32(at + 4);
        const QRectF rect = readEmfPlusRect(r, at + 8, compressed);
        if (!std::isfinite(start) || !std::isfinite(sweep))
            break;
        // Angles run clockwise on the page; Qt's run the other way.
        if (type == ep::DrawArc) {
            // An arc starts on the ellipse; pies start at the centre so that closing adds the two
            // radii.
            path.arcMoveTo(rect, -start);
        } else {
            path.moveTo(rect.center());
        }
        // The sweep is clamped to one full turn either way.
        path.arcTo(rect, -start, -std::clamp(sweep, -360.0, 360.0));
        if (type == ep::DrawArc) {
            stroke(path, low);
        } else {
            path.closeSubpath();
            if (type == ep::FillPie)
                fill(path, flags, r.u32(0));
            else
                stroke(path, low);
        }
        break;
    }
    case ep::FillPath:
        if (const EmfPlusPath *stored = object<EmfPlusPath>(low); stored && r.has(0, 4))
            fill(stored->path, flags, r.u32(0));
        break;
    case ep::DrawPath:
        if (const EmfPlusPath *stored = object<EmfPlusPath>(low); stored && r.has(0, 4))
            stroke(stored->path, r.u32(0));
        break;
    case ep::SetAntiAliasMode:
        m_state.antiAlias = flags & ep::AntiAlias;
        break;
    case ep::Save:
        push(r.u32(0));
        break;
    case ep::Restore:
    case ep::EndContainer:
        pop(r.u32(0));
        break;
    case ep::BeginContainerNoParams:
        push(r.u32(0));
        // The current world transform is folded into base, and the container starts with an
        // identity world.
        m_state.base = m_state.world * m_state.base;
        m_state.world = QTransform();
        break;
    case ep::BeginContainer: {
        // Destination and source rectangles, then the stack index.
        const QRectF dest = readEmfPlusRect(r, 0, false), src = readEmfPlusRect(r, 16, false);
        // The record needs 36 bytes: two rectangles of four floats and the stack index.
        if (!r.has(0, 36))
            break;
        push(r.u32(32));
        QTransform fit;
        // fit maps src onto dest. src (0,0,100,100) onto dest (10,10,50,50) sends (100,100) to
        // (60,60). A zero-sized src leaves fit as the identity.
        if (src.width() != 0 && src.height() != 0) {
            fit.translate(dest.left(), dest.top());
            fit.scale(dest.width() / src.width(), dest.height() / src.height());
            fit.translate(-src.left(), -src.top());
        }
        if (finiteTransform(fit))
            m_state.base = fit * m_state.world * m_state.base;
        m_state.world = QTransform();
        break;
    }
    case ep::SetWorldTransform:
        if (r.has(0, 24) && finiteTransform(readEmfPlusMatrix(r, 0)))
            m_state.world = readEmfPlusMatrix(r, 0);
        break;
    case ep::ResetWorldTransform:
        m_state.world = QTransform();
        break;
    case ep::MultiplyWorldTransform:
    case ep::TranslateWorldTransform:
    case ep::ScaleWorldTransform:
    case ep::RotateWorldTransform: {
        QTransform m;
        if (type == ep::MultiplyWorldTransform && r.has(0, 24))
            m = readEmfPlusMatrix(r, 0);
        else if (type == ep::TranslateWorldTransform && r.has(0, 8))
            m = QTransform::fromTranslate(r.f32(0), r.f32(4));
        else if (type == ep::ScaleWorldTransform && r.has(0, 8))
            m = QTransform::fromScale(r.f32(0), r.f32(4));
        else if (type == ep::RotateWorldTransform && r.has(0, 4) && std::isfinite(r.f32(0)))
            m.rotate(r.f32(0));
        else
            break;
        const QTransform next
                = (flags & ep::AppendTransform) ? m_state.world * m : m * m_state.world;
        // A non-finite product leaves the world transform unchanged.
        if (finiteTransform(next))
            m_state.world = next;
        break;
    }
    case ep::SetPageTransform: {
        const double scale = r.f32(0);
        // The scale must lie strictly between 0 and 1e6. The unit comes from the same flag bits as
        // object ids.
        if (r.ok() && std::isfinite(scale) && scale > 0 && scale < 1e6) {
            m_state.pageScale = scale;
            m_state.pageUnit = low;
        }
        break;
    }
    case ep::ResetClip:
        m_state.hasClip = false;
        m_state.clip = QPainterPath();
        break;
    case ep::SetClipRect:
        if (r.has(0, 16)) {
            path.addRect(readEmfPlusRect(r, 0, false));
            setClip(path, ep::combineMode(flags));
        }
        break;
    case ep::SetClipPath:
        if (const EmfPlusPath *stored = object<EmfPlusPath>(low))
            setClip(stored->path, ep::combineMode(flags));
        break;
    case ep::OffsetClip:
        if (r.has(0, 8) && m_state.hasClip) {
            const QTransform t = total();
            // The offset is mapped as a vector, so translation cancels out: with a scale of 2, an
            // offset of (5,0) moves the clip 10 pixels.
            const QPointF d = t.map(QPointF(r.f32(0), r.f32(4))) - t.map(QPointF(0, 0));
            if (std::isfinite(d.x()) && std::isfinite(d.y()))
                m_state.clip.translate(d);
        }
        break;
    case ep::DrawString:
    case ep::DrawDriverString:
    case ep::SetTextRenderingHint:
    case ep::SetTextContrast:
        playText(type, flags, r);
        break;
    case ep::FillRegion:
    case ep::SetClipRegion:
    case ep::DrawCurve:
    case ep::DrawClosedCurve:
    case ep::FillClosedCurve:
        playGeometry(type, flags, r);
        break;
    case ep::DrawImage:
    case ep::DrawImagePoints:
    case ep::SetInterpolationMode:
        imageRecord(type, flags, r);
        break;
    default:
        break; // settings without visible effect here
    }
}

} // namespace metafile
