/*
 * Draws EMF+ fills, strokes and clips on the GdiCanvas. total() composes the world, base and page
 * transforms with the canvas's device-to-image map. fill and stroke map world paths through it
 * into image space, charge the canvas budget, and paint between begin(), which sets the painter
 * from the EMF+ state, and end(), which hands the painter back to the GDI records. Clips are kept
 * as image-space paths in m_state, and push and pop save and restore whole states under indices.
 */
#include "pictures/metafile/emfplus/emfplusplayer.h"

#include "pictures/metafile/emfplus/emfplusconstants.h"
#include "pictures/metafile/gdi/gdicanvas.h"
#include "pictures/metafile/gdi/gdiconstants.h"
#include "pictures/metafile/limits.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace metafile {

namespace ep = emfplus;

double emfPlusUnitPixels(quint32 unit, double dpi)
{
    switch (unit) {
    case ep::UnitDisplay:
    case ep::UnitPixel:
        return 1;
    case ep::UnitPoint:
        return dpi / 72;
    case ep::UnitInch:
        return dpi;
    case ep::UnitDocument:
        return dpi / 300;
    case ep::UnitMillimeter:
        return dpi / 25.4;
    default:
        return 0;
    }
}

QTransform EmfPlusPlayer::total() const
{
    // Device pixels per page unit; the world, display and pixel units are one.
    double unitX = emfPlusUnitPixels(m_state.pageUnit, m_dpiX);
    double unitY = emfPlusUnitPixels(m_state.pageUnit, m_dpiY);
    // Unknown page units also fall back to one pixel rather than scaling everything to zero.
    if (unitX <= 0 || unitY <= 0)
        unitX = unitY = 1;
    const QTransform page
            = QTransform::fromScale(unitX * m_state.pageScale, unitY * m_state.pageScale);
    // QTransform multiplies row vectors, so points go through the world transform first and the
    // device-to-image map last.
    return m_state.world * m_state.base * page * m_canvas->deviceToImage();
}

// Returns false when the canvas budget is spent or the clip is empty, and callers then draw
// nothing. The painter transform is reset because the paths are already in image coordinates.
bool EmfPlusPlayer::begin()
{
    QPainter *p = m_canvas->painter();
    if (m_canvas->exhausted())
        return false;
    p->setTransform(QTransform());
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->setOpacity(1);
    if (m_state.hasClip) {
        if (m_state.clip.isEmpty())
            return false;
        p->setClipPath(m_state.clip);
    } else {
        p->setClipping(false);
    }
    p->setRenderHint(QPainter::Antialiasing, m_state.antiAlias);
    return true;
}

void EmfPlusPlayer::end()
{
    // The GDI records keep their own clip and painting settings.
    m_canvas->painter()->setRenderHint(QPainter::Antialiasing, true);
    m_canvas->invalidateClip();
}

bool EmfPlusPlayer::brushFor(quint16 flags, quint32 field, QBrush *brush, bool *inWorld,
                             QPainterPath *boundary) const
{
    *inWorld = false;
    // With the colour flag set, the field is an ARGB value rather than an object id.
    if (flags & ep::ColorBrush) {
        *brush = QBrush(QColor::fromRgba(field));
        return true;
    }
    const EmfPlusBrush *object = this->object<EmfPlusBrush>(field);
    // A field naming no brush object makes the caller skip the drawing.
    if (!object)
        return false;
    *brush = object->brush;
    *inWorld = object->gradientInWorld;
    if (boundary)
        *boundary = object->boundary;
    return true;
}

void EmfPlusPlayer::fill(const QPainterPath &world, quint16 flags, quint32 brushField)
{
    QBrush brush;
    bool inWorld = false;
    QPainterPath boundary;
    if (!brushFor(flags, brushField, &brush, &inWorld, &boundary))
        return;
    const QTransform t = total();
    if (!finiteTransform(t))
        return;
    QPainterPath image = t.map(world);
    // A brush boundary limits the fill to its intersection with the path.
    if (!boundary.isEmpty()) {
        // Boolean operations cost more than the paths' size: a long path
        // is charged for the work first.
        if (!m_canvas->chargeWork(double(image.elementCount()) * boundary.elementCount()))
            return;
        image = image.intersected(t.map(boundary));
    }
    // The mapped bounds are charged before begin() runs, so a refused charge leaves the painter
    // untouched.
    if (!m_canvas->charge(image.controlPointRect()) || !begin())
        return;
    if (inWorld)
        brush.setTransform(brush.transform() * t);
    m_canvas->painter()->fillPath(image, brush);
    end();
}

double EmfPlusPlayer::penScale(quint32 unit) const
{
    // The square root of the absolute determinant is the mean scale of a transform, so scales of 2
    // and 8 give 4.
    const auto scaleOf = [](const QTransform &m) {
        return std::sqrt(std::abs(m.determinant()));
    };
    const double device = scaleOf(m_canvas->deviceToImage());
    switch (unit) {
    case ep::UnitWorld:
        return scaleOf(total());
    case ep::UnitPixel:
    case ep::UnitDisplay:
        return device; // as wide at every transform
    default: {
        // A length of its own: turned and scaled with the world, whatever
        // the page's unit.
        const double pixels = emfPlusUnitPixels(unit, std::sqrt(m_dpiX * m_dpiY));
        if (pixels <= 0)
            return scaleOf(total());
        // Multiplies the unit's own pixel size at the mean dpi by the world and base scale,
        // leaving out the page transform.
        return pixels * scaleOf(m_state.world * m_state.base) * device;
    }
    }
}

void EmfPlusPlayer::stroke(const QPainterPath &world, quint32 penId)
{
    const EmfPlusPen *object = this->object<EmfPlusPen>(penId);
    if (!object)
        return;
    const QTransform t = total();
    if (!finiteTransform(t))
        return;
    QPen pen = object->pen;
    const double scale = penScale(object->unit);
    const double limit
            = 4.0 * std::max(m_canvas->imageSize().width(), m_canvas->imageSize().height());
    // Width 0 is the thinnest line the device draws.
    pen.setWidthF(pen.widthF() == 0 ? 1.0 : std::clamp(pen.widthF() * scale, 1e-3, limit));
    const QPainterPath image = t.map(world);
    if (!m_canvas->charge(image.controlPointRect(), true, pen.widthF()) || !begin())
        return;
    if (pen.brush().gradient()) {
        // Gradients are laid out in world units.
        QBrush brush = pen.brush();
        brush.setTransform(brush.transform() * t);
        pen.setBrush(brush);
    }
    strokeExtras(image, *object, pen);
    end();
}

void EmfPlusPlayer::setClip(const QPainterPath &world, quint8 mode)
{
    const QTransform t = total();
    if (!finiteTransform(t))
        return;
    const QPainterPath area = t.map(world);
    QPainterPath whole;
    whole.addRect(QRectF(QPointF(0, 0), QSizeF(m_canvas->imageSize())));
    // Without a clip, the whole image serves as the current clip.
    const QPainterPath current = m_state.hasClip ? m_state.clip : whole;
    switch (mode) {
    case ep::CombineReplace:
        m_state.clip = area;
        break;
    case ep::CombineIntersect:
        m_state.clip = current.intersected(area);
        break;
    case ep::CombineUnion:
        m_state.clip = current.united(area);
        break;
    case ep::CombineXor:
        // Xor keeps what lies in exactly one of the two areas.
        m_state.clip = current.united(area).subtracted(current.intersected(area));
        break;
    case ep::CombineExclude:
        m_state.clip = current.subtracted(area);
        break;
    case ep::CombineComplement:
        m_state.clip = area.subtracted(current);
        break;
    // An unknown combine mode leaves the clip as it was.
    default:
        return;
    }
    m_state.hasClip = true;
}

void EmfPlusPlayer::push(quint32 index)
{
    // New indices are refused once MaxSaveDepth states are kept, but an index already saved is
    // always overwritten.
    if (m_saved.size() < limits::MaxSaveDepth || m_saved.contains(index))
        m_saved.insert(index, m_state);
}

void EmfPlusPlayer::pop(quint32 index)
{
    const auto it = m_saved.constFind(index);
    if (it == m_saved.cend())
        return;
    m_state = *it;
    // The saved state is erased, so restoring the same index a second time does nothing.
    m_saved.erase(it);
}

} // namespace metafile
