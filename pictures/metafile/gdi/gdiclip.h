#pragma once

#include <QPainterPath>
#include <QRegion>
#include <QSize>

class QPainter;

namespace metafile {

// The clip of a device context in picture pixels: none, a region of
// rectangles (the common, fast case) or a path once shapes get involved.
class ClipArea
{
public:
    // Nothing at all would be drawn.
    bool isEmpty() const;
    void reset();
    void combine(const QRegion &region, int mode, QSize imageSize);
    void combine(const QPainterPath &path, int mode, QSize imageSize);
    void translate(QPointF offset);
    void applyTo(QPainter *painter) const;

private:
    enum Kind { None, Region, Path };
    Kind m_kind = None;
    QRegion m_region;
    QPainterPath m_path;
};

} // namespace metafile
