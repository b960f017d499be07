/*
 * Implements the mapping and saved-state parts of GdiCanvas. The logical-to-picture transform is
 * the world transform, then the page transform built from map mode, origins and extents, then the
 * device-to-image scale from setDeviceRect. The setters shown here ignore values that would make
 * these degenerate, and keep the previous value instead. save and restore copy whole DcState
 * values, and a restore marks the clip to be applied again.
 */
#include "pictures/metafile/gdi/gdicanvas.h"

#include "pictures/metafile/cancel.h"
#include "pictures/metafile/gdi/gdimapping.h"
#include "pictures/metafile/limits.h"

#include <algorithm>
#include <cmath>

namespace metafile {

namespace {

// Unlike finiteTransform, this also refuses near-singular matrices, whose determinant lies within
// 1e-12 of zero.
bool finite(const QTransform &t)
{
    const double v[] = {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()};
    for (double x : v) {
        if (!std::isfinite(x) || std::abs(x) > 1e9)
            return false;
    }
    return std::abs(t.determinant()) > 1e-12;
}

} // namespace

GdiCanvas::GdiCanvas(QPainter *painter, QSize imageSize)
    : m_painter(painter)
    , m_imageSize(imageSize)
{
    const double area = double(imageSize.width()) * imageSize.height();
    // The work budget grows with the picture area but never drops below 2^30.
    m_workLimit = std::max(area * limits::MaxPaintedPictures / 64, double(1 << 30));
    // Until a device rectangle is set, device units are picture pixels.
    setDeviceRect(QRectF(QPointF(0, 0), QSizeF(imageSize)));
}

void GdiCanvas::setDeviceRect(const QRectF &rect)
{
    m_deviceToImage = QTransform();
    // An empty rectangle leaves the identity mapping.
    if (rect.width() == 0 || rect.height() == 0)
        return;
    // For example, a 2000 by 1000 device rectangle at x 100 on an 800 by 400 picture gives scale
    // 0.4 and an x offset of -40.
    const double sx = m_imageSize.width() / rect.width();
    const double sy = m_imageSize.height() / rect.height();
    m_deviceToImage = QTransform(sx, 0, 0, sy, -rect.left() * sx, -rect.top() * sy);
}

void GdiCanvas::setDeviceResolution(double unitsPerMmX, double unitsPerMmY)
{
    // A non-positive or non-finite value keeps the previous resolution, which starts at 96 units
    // per inch.
    if (unitsPerMmX > 0 && unitsPerMmY > 0 && std::isfinite(unitsPerMmX)
        && std::isfinite(unitsPerMmY)) {
        m_unitsPerMmX = unitsPerMmX;
        m_unitsPerMmY = unitsPerMmY;
    }
}

// ---- mapping -------------------------------------------------------------

void GdiCanvas::setMapMode(int mode)
{
    // Modes outside Text..Anisotropic are ignored.
    if (mode >= gdi::mapmode::Text && mode <= gdi::mapmode::Anisotropic)
        m_state.mapMode = mode;
}

void GdiCanvas::setWindowExt(QSizeF s)
{
    // A zero extent would collapse the mapping, so it is ignored; a negative extent, which flips
    // an axis, is kept.
    if (s.width() != 0 && s.height() != 0)
        m_state.windowExt = s;
}

void GdiCanvas::setViewportExt(QSizeF s)
{
    if (s.width() != 0 && s.height() != 0)
        m_state.viewportExt = s;
}

void GdiCanvas::scaleWindowExt(double xNum, double xDen, double yNum, double yDen)
{
    // When scaledExtent gives no value, the extent stays as it was.
    if (const std::optional<QSizeF> s = scaledExtent(m_state.windowExt, xNum, xDen, yNum, yDen))
        setWindowExt(*s);
}

void GdiCanvas::scaleViewportExt(double xNum, double xDen, double yNum, double yDen)
{
    if (const std::optional<QSizeF> s = scaledExtent(m_state.viewportExt, xNum, xDen, yNum, yDen))
        setViewportExt(*s);
}

void GdiCanvas::setWorldTransform(const QTransform &t)
{
    if (finite(t))
        m_state.world = t;
}

void GdiCanvas::modifyWorldTransform(const QTransform &t, int mode)
{
    switch (mode) {
    case gdi::mwt::Identity:
        m_state.world = QTransform();
        break;
    case gdi::mwt::LeftMultiply:
        // In QTransform's row-vector order, LeftMultiply applies t before the current world
        // transform, and RightMultiply applies it after.
        setWorldTransform(t * m_state.world);
        break;
    case gdi::mwt::RightMultiply:
        setWorldTransform(m_state.world * t);
        break;
    case gdi::mwt::Set:
        setWorldTransform(t);
        break;
    // Unknown modes leave the world transform unchanged.
    default:
        break;
    }
}

QTransform GdiCanvas::pageTransform() const
{
    const DcState &s = m_state;
    const QPointF scale
            = mapModeScale(s.mapMode, s.windowExt, s.viewportExt, m_unitsPerMmX, m_unitsPerMmY);
    const double sx = scale.x(), sy = scale.y();
    // windowOrg maps to viewportOrg: x becomes viewportOrg.x + (x - windowOrg.x) * sx.
    return QTransform(sx, 0, 0, sy, s.viewportOrg.x() - s.windowOrg.x() * sx,
                      s.viewportOrg.y() - s.windowOrg.y() * sy);
}

QTransform GdiCanvas::transform() const
{
    // Points pass through the world transform first, then the page transform, then device to
    // image.
    return m_state.world * pageTransform() * m_deviceToImage;
}

double GdiCanvas::logicalScale() const
{
    // This is the square root of the area scale, so scales of 2 and 8 give 4; a non-finite result
    // gives 0.
    const double d = std::sqrt(std::abs(transform().determinant()));
    return std::isfinite(d) ? d : 0;
}

bool GdiCanvas::mayPlay(qint64 played) const
{
    return played <= limits::MaxRecords && !exhausted() && !cancelRequested();
}

// ---- states --------------------------------------------------------------

void GdiCanvas::save()
{
    // Saves beyond MaxSaveDepth are dropped without notice.
    if (m_saved.size() < limits::MaxSaveDepth)
        m_saved.append(m_state);
}

void GdiCanvas::restore(int which)
{
    qsizetype index = -1;
    // A negative which counts back from the newest save and a positive one up from the oldest. For
    // example, with three saves both -1 and 3 pick index 2. Zero or an out-of-range value does
    // nothing.
    if (which < 0 && -qint64(which) <= m_saved.size())
        index = m_saved.size() + which;
    else if (which > 0 && which <= m_saved.size())
        index = which - 1;
    if (index < 0)
        return;
    m_state = m_saved[index];
    // The chosen state and every later save are removed.
    m_saved.resize(index);
    m_clipApplied = false;
}

} // namespace metafile
