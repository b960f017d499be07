#include "pictures/metafile/emfplus/emfplusplayer.h"

#include "pictures/metafile/emfplus/emfplusconstants.h"
#include "pictures/metafile/gdi/gdicanvas.h"
#include "pictures/metafile/gdi/gdiconstants.h"
#include "pictures/metafile/limits.h"

#include <QPainter>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>

namespace metafile {

namespace ep = emfplus;

namespace {

// Compound lines take boolean operations on the outline; longer paths are
// drawn as one line.
constexpr int MaxCompoundElements = 20'000;

// The end of a path and the way out of it: the last point, and the unit
// vector from the last point before it that differs.
bool pathEnd(const QPainterPath &path, bool atStart, QPointF *end, QPointF *out)
{
    const int n = path.elementCount();
    if (n < 2)
        return false;
    const int first = atStart ? 0 : n - 1, step = atStart ? 1 : -1;
    *end = path.elementAt(first);
    for (int i = first + step; i >= 0 && i < n; i += step) {
        const QPointF d = *end - QPointF(path.elementAt(i));
        const double len = std::hypot(d.x(), d.y());
        if (len > 1e-9) {
            *out = d / len;
            return true;
        }
    }
    return false;
}

QPainterPath outline(const QPainterPath &path, const QPen &pen, double width)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(pen.capStyle());
    stroker.setJoinStyle(pen.joinStyle());
    stroker.setMiterLimit(pen.miterLimit());
    return stroker.createStroke(path).simplified();
}

} // namespace

// Strokes a path already in picture pixels with a pen scaled to them: the
// parallel lines of a compound pen, or the plain line, then the custom caps.
void EmfPlusPlayer::strokeExtras(const QPainterPath &image, const EmfPlusPen &object,
                                 const QPen &pen)
{
    QPainter *painter = m_canvas->painter();
    const double width = pen.widthF();
    if (object.compound.size() >= 2 && image.elementCount() <= MaxCompoundElements) {
        // Each pair of fractions is a band across the pen; a band is drawn
        // as the ring between two strokes about the centre line, the same
        // on both sides (exact for the usual symmetric patterns).
        QPainterPath area;
        for (qsizetype i = 0; i + 1 < object.compound.size(); i += 2) {
            const double lo = (object.compound[i] - 0.5) * width;
            const double hi = (object.compound[i + 1] - 0.5) * width;
            const double outer = std::max(std::abs(lo), std::abs(hi));
            const double inner = (lo < 0 && hi > 0) ? 0 : std::min(std::abs(lo), std::abs(hi));
            if (outer <= 0)
                continue;
            QPainterPath band = outline(image, pen, 2 * outer);
            if (inner > 0)
                band = band.subtracted(outline(image, pen, 2 * inner));
            area = area.united(band);
        }
        painter->fillPath(area, pen.brush());
    } else {
        painter->strokePath(image, pen);
    }
    // A closed figure has no ends.
    const int n = image.elementCount();
    if (n < 2 || QPointF(image.elementAt(0)) == QPointF(image.elementAt(n - 1)))
        return;
    for (bool atStart : {true, false}) {
        const QPainterPath &cap = atStart ? object.startCap : object.endCap;
        QPointF end, out;
        if (cap.isEmpty() || !pathEnd(image, atStart, &end, &out))
            continue;
        // Cap x across the line, y along it, both in pen widths.
        const QPointF across(-out.y(), out.x());
        const QTransform place(across.x() * width, across.y() * width, out.x() * width,
                               out.y() * width, end.x(), end.y());
        painter->fillPath(place.map(cap), pen.brush());
    }
}

} // namespace metafile
