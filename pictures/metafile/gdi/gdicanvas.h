#pragma once

#include "pictures/metafile/gdi/gdiclip.h"
#include "pictures/metafile/gdi/gdiconstants.h"
#include "pictures/metafile/gdi/gdiobjects.h"

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QRegion>
#include <QSize>
#include <QTransform>
#include <QVector>

class QPainter;

namespace metafile {

enum ArcKind { ArcOnly, ArcChord, ArcPie, ArcTo };

// The device context as the records change it.
struct DcState
{
    LogPen pen;
    LogBrush brush;
    LogFont font;
    QColor textColor = Qt::black;
    QColor bkColor = Qt::white;
    int bkMode = gdi::bkmode::Opaque;
    int polyFillMode = gdi::polyfill::Alternate;
    int rop2 = gdi::rop2::CopyPen;
    quint32 textAlign = 0;
    double charExtra = 0;
    // SetTextJustification: extra logical units spread over this many
    // break characters of each string drawn without advances.
    double breakExtra = 0;
    int breakCount = 0;
    int mapMode = gdi::mapmode::Text;
    bool clockwiseArcs = false;
    double miterLimit = 10;
    QPointF windowOrg, viewportOrg;
    QSizeF windowExt {1, 1}, viewportExt {1, 1};
    QTransform world;
    QPointF currentPos;
    QPointF brushOrigin; // device units
    QVector<QRgb> palette; // the selected logical palette
    ClipArea clip;

    // Selects a pen, brush or font into the state; false for other objects,
    // which each format selects in its own way.
    bool select(const GdiObject &object)
    {
        switch (object.kind) {
        case GdiObject::Pen:
            pen = object.pen;
            return true;
        case GdiObject::Brush:
            brush = object.brush;
            return true;
        case GdiObject::Font:
            font = object.font;
            return true;
        default:
            return false;
        }
    }
    // Selects a logical palette; false (and no change) for anything else.
    bool selectPalette(const GdiObject *object)
    {
        if (!object || object->kind != GdiObject::Palette)
            return false;
        palette = object->palette;
        return true;
    }
};

struct PaintContext;
struct ShadedVertex;

// How much edge work a path brings to the rasterizer.
struct PathWork
{
    double edgeRows = 0;
    double length = 0;
    double segments = 0;
    // Passes over the filled area: a hatch on an opaque background and
    // pattern brushes cost more than a plain colour.
    double fillPasses = 1;
};

// Turns GDI drawing calls in logical coordinates into QPainter calls on the
// picture: keeps the mapping, the saved states, the clip and the path being
// recorded, and accounts for the painting work done.
class GdiCanvas
{
public:
    GdiCanvas(QPainter *painter, QSize imageSize);

    // The rectangle in device units that fills the picture, and how many
    // device units make a millimetre (for the metric map modes).
    void setDeviceRect(const QRectF &rect);
    void setDeviceResolution(double unitsPerMmX, double unitsPerMmY);

    DcState &state() { return m_state; }
    const DcState &state() const { return m_state; }
    QPainter *painter() const { return m_painter; }
    QSize imageSize() const { return m_imageSize; }

    // Mapping
    void setMapMode(int mode);
    void setWindowOrg(QPointF p) { m_state.windowOrg = p; }
    void setViewportOrg(QPointF p) { m_state.viewportOrg = p; }
    void setWindowExt(QSizeF s);
    void setViewportExt(QSizeF s);
    // ScaleWindowExtEx / ScaleViewportExtEx: each extent times num / den.
    void scaleWindowExt(double xNum, double xDen, double yNum, double yDen);
    void scaleViewportExt(double xNum, double xDen, double yNum, double yDen);
    void setWorldTransform(const QTransform &t);
    void modifyWorldTransform(const QTransform &t, int mode);
    QTransform pageTransform() const; // logical to device
    QTransform deviceToImage() const { return m_deviceToImage; }
    QTransform transform() const; // logical to picture pixels
    // How many picture pixels one logical unit is, on average.
    double logicalScale() const;

    // States
    void save();
    void restore(int which);

    // Drawing, in logical units
    void moveTo(QPointF p);
    void lineTo(QPointF p);
    void polyline(const QVector<QPointF> &points);
    void polylineTo(const QVector<QPointF> &points);
    void polyBezier(const QVector<QPointF> &points);
    void polyBezierTo(const QVector<QPointF> &points);
    void polyDraw(const QVector<QPointF> &points, const QVector<quint8> &types);
    void polygon(const QVector<QPointF> &points);
    void polyPolygon(const QVector<QVector<QPointF>> &polygons);
    void polyPolyline(const QVector<QVector<QPointF>> &lines);
    void rectangle(const QRectF &rect);
    void roundRect(const QRectF &rect, QSizeF corner);
    void ellipse(const QRectF &rect);
    void arc(ArcKind kind, const QRectF &rect, QPointF start, QPointF end);
    void angleArc(QPointF center, double radius, double startDeg, double sweepDeg);
    void setPixel(QPointF p, const QColor &color);

    // Paths
    void beginPath();
    void endPath() { m_inPath = false; }
    // Between BeginPath and EndPath: shapes and lines add to the path and
    // paint nothing.
    bool inPath() const { return m_inPath; }
    void abortPath();
    void closeFigure();
    void fillPath();
    void strokePath();
    void strokeAndFillPath();
    void flattenPath();
    void widenPath();
    void selectClipPath(int mode);

    // Clipping
    void intersectClipRect(const QRectF &logical);
    void excludeClipRect(const QRectF &logical);
    void offsetClip(QPointF logicalOffset);
    // Rectangles in device units (EMF) combined with the clip.
    void setClipRects(const QVector<QRectF> &deviceRects, int mode);
    void resetClip();
    // A path in picture pixels combined with the clip.
    void clipToPath(const QPainterPath &imagePath, int mode);
    // After the clip in the state was replaced wholesale.
    void invalidateClip() { m_clipApplied = false; }

    // Areas in picture pixels filled with a brush or colour.
    void fillImagePath(const QPainterPath &imagePath, const QBrush &brush);
    void fillLogicalRect(const QRectF &rect, const QColor &color);
    // FrameRgn: a border of the given width (picture pixels) inside the area.
    void frameImagePath(const QPainterPath &imagePath, const QBrush &brush, double width);
    // FillRgn / PaintRgn (with the brush), FrameRgn (a border of the brush,
    // frameWidth logical units wide) and InvertRgn on a region in logical
    // units.
    enum class RegionPaint { Fill, Frame, Invert };
    void paintRegion(RegionPaint how, const QPainterPath &logical, const QBrush &brush = {},
                     double frameWidth = 0);
    // Sets a region in logical units as the clip (SelectClipRgn).
    void selectClipRegion(const QPainterPath &logical);

    // Bitmaps
    void patBlt(const QRectF &rect, quint32 rop);
    // fitSource: a blit whose extents are logical units, not bitmap pixels;
    // the part of the bitmap that exists fills the whole destination.
    void drawImage(const QRectF &dest, const QImage &image, const QRectF &source, quint32 rop,
                   bool fitSource = false);

    // ExtFloodFill on what is painted so far, with the brush; the point is
    // logical, the colour the border (or, with surface, the area) colour.
    void floodFill(QPointF logical, const QColor &color, bool surface);
    // A GradientFill triangle, corners in picture pixels.
    void shadeTriangle(const ShadedVertex (&corners)[3]);
    // A bitmap placed by a mapping of its pixels to logical units (PlgBlt).
    void drawImageMapped(const QImage &image, const QTransform &imageToLogical);

    QPen qpen(const LogPen &pen) const;
    QBrush qbrush(const LogBrush &brush) const;
    // Applies the clip and ROP2 before painting; false when nothing to do.
    bool preparePainter(bool forText = false);
    // Counts painting work; true while within budget.
    bool charge(const QRectF &imageRect, bool outline = false, double penWidth = 1,
                PathWork work = {});
    // Work counted here and in the canvas of the picture this one is
    // drawn into (an embedded metafile), so nesting shares one budget.
    bool chargeWork(double cost);
    void shareBudgetWith(GdiCanvas *outer) { m_outer = outer; }
    bool exhausted() const { return m_exhausted || (m_outer && m_outer->exhausted()); }
    // Whether a player may go on to its record number `played`: within the
    // record limit and the work budget, and the picture still wanted (a
    // cancelled page is thrown away).
    bool mayPlay(qint64 played) const;

private:
    void shape(const QPainterPath &logical, bool fill, bool stroke, bool closedFigure);
    void draw(const QPainterPath &imagePath, bool fill, bool stroke);
    void clipTo(const QRegion &region, int mode);
    PaintContext paintContext() const;
    QPainterPath arcPath(ArcKind kind, const QRectF &rect, QPointF start, QPointF end) const;

    QPainter *m_painter;
    QSize m_imageSize;
    QTransform m_deviceToImage;
    double m_unitsPerMmX = 96 / 25.4;
    double m_unitsPerMmY = 96 / 25.4;
    DcState m_state;
    QVector<DcState> m_saved;
    bool m_inPath = false;
    QPainterPath m_path; // picture pixels
    bool m_clipApplied = false;
    double m_work = 0;
    double m_workLimit = 0;
    bool m_exhausted = false;
    GdiCanvas *m_outer = nullptr;
};

} // namespace metafile
