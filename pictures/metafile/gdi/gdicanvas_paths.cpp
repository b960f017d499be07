/*
 * Path recording. beginPath starts recording into m_path, which the line and shape calls extend.
 * Filling, stroking or selecting the path as a clip each ends recording, uses m_path and then
 * clears it; abortPath simply drops it. flattenPath and widenPath rewrite m_path in place.
 */
#include "pictures/metafile/gdi/gdicanvas.h"

#include <QPainterPathStroker>

namespace metafile {

void GdiCanvas::beginPath()
{
    m_inPath = true;
    m_path = QPainterPath();
}

void GdiCanvas::abortPath()
{
    m_inPath = false;
    m_path = QPainterPath();
}

void GdiCanvas::closeFigure()
{
    if (m_inPath)
        m_path.closeSubpath();
}

void GdiCanvas::fillPath()
{
    m_inPath = false;
    draw(m_path, true, false);
    m_path = QPainterPath();
}

void GdiCanvas::strokePath()
{
    m_inPath = false;
    draw(m_path, false, true);
    m_path = QPainterPath();
}

void GdiCanvas::strokeAndFillPath()
{
    m_inPath = false;
    draw(m_path, true, true);
    m_path = QPainterPath();
}

void GdiCanvas::flattenPath()
{
    // Each subpath becomes a polygon of straight segments, so curves are replaced by their
    // flattened form.
    const QList<QPolygonF> polys = m_path.toSubpathPolygons();
    QPainterPath flat;
    for (const QPolygonF &poly : polys)
        flat.addPolygon(poly);
    m_path = flat;
}

void GdiCanvas::widenPath()
{
    if (m_path.isEmpty())
        return;
    QPainterPathStroker stroker(qpen(m_state.pen));
    // The path becomes the outline of the current pen's stroke, taking the pen's width, joins and
    // caps.
    m_path = stroker.createStroke(m_path);
}

void GdiCanvas::selectClipPath(int mode)
{
    m_inPath = false;
    QPainterPath path = m_path;
    // The clip shape depends on the fill rule, so the rule is set from the polygon fill mode
    // before combining.
    path.setFillRule(m_state.polyFillMode == gdi::polyfill::Winding ? Qt::WindingFill
                                                                    : Qt::OddEvenFill);
    m_path = QPainterPath();
    clipToPath(path, mode);
}

} // namespace metafile
