/*
 * Turns LogPen and LogBrush values into a QPen and a QBrush for a PaintContext, and moves
 * axis-aligned stroke segments onto the pixel grid. Cosmetic pens and geometric pens of zero width
 * become one-pixel hairlines with dash lengths in pixels. Other geometric pens scale by
 * logicalScale and use dash lengths in multiples of the pen width, as QPen counts them.
 * unplacedBrush builds a brush without placement, and makeQBrush then moves tiled brushes to the
 * brush origin. Of the rop2 modes, only Black, White and NotCopyPen change the colour painted.
 */
#include "pictures/metafile/gdi/gdipens.h"

#include <QVector>

#include <algorithm>
#include <cmath>

namespace metafile {

namespace {

// The colour a pen or brush paints with under the raster operations that
// do not read the page.
QColor rop2Color(const QColor &color, int rop2)
{
    switch (rop2) {
    case gdi::rop2::Black:
        return Qt::black;
    case gdi::rop2::White:
        return Qt::white;
    case gdi::rop2::NotCopyPen:
        // Each channel is inverted and the result is opaque: (255, 128, 0) becomes (0, 127, 255).
        return QColor(255 - color.red(), 255 - color.green(), 255 - color.blue());
    default:
        return color;
    }
}

} // namespace

QPen makeQPen(const LogPen &lp, const PaintContext &context)
{
    if (lp.isNull())
        return QPen(Qt::NoPen);
    const QColor color = rop2Color(lp.color, context.rop2);
    const double scale = context.logicalScale;
    const bool hairline = !lp.geometric || lp.width <= 0;
    // A pen a few times wider than the picture already covers all of it.
    const double widest
            = 4.0 * std::max(context.imageSize.width(), context.imageSize.height()) + 16;
    // The width is scaled into picture pixels and never drops below 1: 2 logical units at a scale
    // of 3.5 give 7 pixels.
    const double width = hairline ? 1.0 : std::clamp(lp.width * scale, 1.0, widest);
    QPen pen(color, width);
    const quint32 style = lp.style & gdi::pen::StyleMask;
    const quint32 cap = lp.style & gdi::pen::EndCapMask;
    const quint32 join = lp.style & gdi::pen::JoinMask;
    // Hairlines always get flat caps. Geometric pens get round caps unless the cap bits say square
    // or flat, and round joins unless bevel or miter is asked for.
    pen.setCapStyle(hairline                        ? Qt::FlatCap
                    : cap == gdi::pen::EndCapSquare ? Qt::SquareCap
                    : cap == gdi::pen::EndCapFlat   ? Qt::FlatCap
                                                    : Qt::RoundCap);
    pen.setJoinStyle(join == gdi::pen::JoinBevel   ? Qt::BevelJoin
                     : join == gdi::pen::JoinMiter ? Qt::MiterJoin
                                                   : Qt::RoundJoin);
    pen.setMiterLimit(std::clamp(context.miterLimit, 1.0, 100.0));
    QVector<qreal> dashes;
    if (hairline) {
        switch (style) {
        case gdi::pen::Dash:
            // These lengths are pixels, since a hairline is one pixel wide. The geometric patterns
            // below are in pen widths.
            dashes = {18, 6};
            break;
        case gdi::pen::Dot:
            dashes = {3, 3};
            break;
        case gdi::pen::DashDot:
            dashes = {9, 6, 3, 6};
            break;
        case gdi::pen::DashDotDot:
            dashes = {9, 3, 3, 3, 3, 3};
            break;
        case gdi::pen::Alternate:
            dashes = {1, 1};
            break;
        default:
            break;
        }
    } else {
        switch (style) {
        case gdi::pen::Dash:
            dashes = {3, 1};
            break;
        case gdi::pen::Dot:
            dashes = {1, 1};
            break;
        case gdi::pen::DashDot:
            dashes = {3, 1, 1, 1};
            break;
        case gdi::pen::DashDotDot:
            dashes = {3, 1, 1, 1, 1, 1};
            break;
        default:
            break;
        }
    }
    if (style == gdi::pen::UserStyle && !lp.userDashes.isEmpty()) {
        // User dashes are in logical units; for geometric pens they become pen widths by scaling
        // and dividing by the clamped width. For example, a dash of 10 at scale 2 with a 4-pixel
        // pen gives 5 widths.
        const double unit = hairline ? 1.0 : scale / width;
        for (double d : lp.userDashes)
            dashes.append(std::clamp(d * unit, 0.05, 1e4));
        // QPen needs dash and gap pairs, so an odd list is repeated once: {5, 2, 3} becomes {5, 2,
        // 3, 5, 2, 3}, which keeps dashes and gaps alternating.
        if (dashes.size() % 2)
            dashes += QVector<qreal>(dashes);
    }
    if (!dashes.isEmpty()) {
        pen.setDashPattern(dashes);
        // Round caps would add half a width to each end of every dash; flat caps keep the dash
        // lengths as given.
        if (hairline || cap == gdi::pen::EndCapRound)
            pen.setCapStyle(Qt::FlatCap);
    }
    return pen;
}

QPainterPath pixelAlignedStroke(const QPainterPath &path, double penWidth)
{
    // Widths this close to whole pixels count as whole.
    constexpr double WholeWidth = 0.05;
    // Coordinates this close make a line horizontal or vertical.
    constexpr double SameCoordinate = 1e-6;
    // For example, a width of 2.03 counts as 2, while 1.5 and 0.4 leave the path unchanged.
    const double pixels = std::round(penWidth);
    if (pixels < 1 || std::abs(penWidth - pixels) > WholeWidth)
        return path;
    const bool odd = std::fmod(pixels, 2) == 1;
    const auto aligned = [odd](double v) {
        // For example, width 1 moves x 10.2 to 10.5 and width 2 moves x 10.6 to 11.
        return odd ? std::floor(v) + 0.5 : std::round(v);
    };
    const int n = path.elementCount();
    QVector<quint8> snap(n, 0); // bit 0: x, bit 1: y
    // Both ends of a segment that keeps its x are marked for x, and likewise for y. Only lineTo
    // segments count, and a corner shared by a horizontal and a vertical line gets both bits.
    for (int i = 1; i < n; ++i) {
        const QPainterPath::Element a = path.elementAt(i - 1), b = path.elementAt(i);
        if (!b.isLineTo())
            continue;
        if (std::abs(a.x - b.x) < SameCoordinate) {
            snap[i - 1] |= 1;
            snap[i] |= 1;
        }
        if (std::abs(a.y - b.y) < SameCoordinate) {
            snap[i - 1] |= 2;
            snap[i] |= 2;
        }
    }
    // The copy keeps every element and its type; only marked coordinates move.
    QPainterPath out = path;
    for (int i = 0; i < n; ++i) {
        if (!snap[i])
            continue;
        const QPainterPath::Element e = path.elementAt(i);
        out.setElementPositionAt(i, snap[i] & 1 ? aligned(e.x) : e.x,
                                 snap[i] & 2 ? aligned(e.y) : e.y);
    }
    return out;
}

namespace {

QBrush unplacedBrush(const LogBrush &lb, const PaintContext &context)
{
    // Whatever the brush, these operations paint one colour.
    if (context.rop2 == gdi::rop2::Black || context.rop2 == gdi::rop2::White)
        return QBrush(rop2Color(lb.color, context.rop2));
    // Black and White returned above for any style, even Null, so from here on the colour comes
    // from the other rop2 modes.
    const QColor color = rop2Color(lb.color, context.rop2);
    switch (lb.style) {
    case gdi::brush::Null:
        return QBrush(Qt::NoBrush);
    case gdi::brush::Hatched: {
        // In HS_* order.
        static const Qt::BrushStyle hatches[gdi::hatch::Count]
                = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                   Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
        // A hatch index outside the table paints solid.
        return QBrush(color, lb.hatch < gdi::hatch::Count ? hatches[lb.hatch] : Qt::SolidPattern);
    }
    case gdi::brush::Pattern:
    case gdi::brush::DibPattern:
    case gdi::brush::DibPatternPt:
        if (lb.pattern.isNull())
            return QBrush(color);
        if (lb.monochrome) {
            // Dark bits take the text colour, light ones the background.
            QImage img = lb.pattern.convertToFormat(QImage::Format_RGB32);
            const QRgb fg = context.textColor.rgb(), bg = context.bkColor.rgb();
            for (int y = 0; y < img.height(); ++y) {
                QRgb *line = reinterpret_cast<QRgb *>(img.scanLine(y));
                for (int x = 0; x < img.width(); ++x)
                    line[x] = qGray(line[x]) < 128 ? fg : bg;
            }
            return QBrush(img);
        }
        // A colour pattern is used as it is, untouched by rop2.
        return QBrush(lb.pattern);
    default:
        return QBrush(color);
    }
}

} // namespace

QBrush makeQBrush(const LogBrush &lb, const PaintContext &context)
{
    QBrush brush = unplacedBrush(lb, context);
    const Qt::BrushStyle style = brush.style();
    const bool tiled = style == Qt::TexturePattern
                       || (style >= Qt::HorPattern && style <= Qt::DiagCrossPattern);
    if (tiled && !context.brushOrigin.isNull())
        brush.setTransform(
                QTransform::fromTranslate(context.brushOrigin.x(), context.brushOrigin.y()));
    return brush;
}

} // namespace metafile
