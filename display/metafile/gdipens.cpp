/*
 * Converts logical pens and brushes from a metafile into Qt pens and brushes, applying the mix
 * mode, the logical scale, the miter limit and the brush origin held in the paint context. Pen
 * widths are scaled and clamped, and the style bits become cap, join and dash settings. Brushes
 * are first built without placement by unplacedBrush, then makeQBrush offsets the tiled ones by
 * the brush origin.
 */
#include "display/metafile/gdipens.h"

#include <QVector>

#include <algorithm>

namespace metafile {

QPen makeQPen(const LogPen &lp, const PaintContext &context)
{
    if (lp.isNull())
        return QPen(Qt::NoPen);
    QColor color = lp.color;
    // rop2 1 forces black, 16 forces white and 4 inverts each channel; other values keep the pen
    // colour.
    switch (context.rop2) {
    case 1:
        color = Qt::black;
        break;
    case 16:
        color = Qt::white;
        break;
    case 4:
        color = QColor(255 - color.red(), 255 - color.green(), 255 - color.blue());
        break;
    default:
        break;
    }
    const double scale = context.logicalScale;
    // A cosmetic pen, or one of zero or negative width, draws one pixel wide with flat caps.
    const bool hairline = !lp.geometric || lp.width <= 0;
    // A pen a few times wider than the picture already covers all of it.
    const double widest
            = 4.0 * std::max(context.imageSize.width(), context.imageSize.height()) + 16;
    // Example: a geometric width of 5 at scale 2 gives 10, and on an 800x600 image the widest
    // allowed is 4*800+16 = 3216.
    const double width = hairline ? 1.0 : std::clamp(lp.width * scale, 1.0, widest);
    QPen pen(color, width);
    // The style packs the line style in the low nibble, the end cap in bits 8 to 11 and the join
    // in bits 12 to 15; a zero cap or join field means round.
    const quint32 style = lp.style & 0xF;
    const quint32 cap = lp.style & 0xF00;
    const quint32 join = lp.style & 0xF000;
    pen.setCapStyle(hairline       ? Qt::FlatCap
                    : cap == 0x100 ? Qt::SquareCap
                    : cap == 0x200 ? Qt::FlatCap
                                   : Qt::RoundCap);
    pen.setJoinStyle(join == 0x1000   ? Qt::BevelJoin
                     : join == 0x2000 ? Qt::MiterJoin
                                      : Qt::RoundJoin);
    pen.setMiterLimit(std::clamp(context.miterLimit, 1.0, 100.0));
    QVector<qreal> dashes;
    if (hairline) {
        // Qt measures dash patterns in pen widths, so one-pixel pens get longer patterns than wide
        // pens.
        switch (style) {
        case 1:
            dashes = {18, 6};
            break;
        case 2:
            dashes = {3, 3};
            break;
        case 3:
            dashes = {9, 6, 3, 6};
            break;
        case 4:
            dashes = {9, 3, 3, 3, 3, 3};
            break;
        case 8:
            dashes = {1, 1};
            break;
        default:
            break;
        }
    } else {
        switch (style) {
        case 1:
            dashes = {3, 1};
            break;
        case 2:
            dashes = {1, 1};
            break;
        case 3:
            dashes = {3, 1, 1, 1};
            break;
        case 4:
            dashes = {3, 1, 1, 1, 1, 1};
            break;
        default:
            break;
        }
    }
    if (style == 7 && !lp.userDashes.isEmpty()) {
        // User dashes are logical lengths. Multiplying by scale and dividing by the pen width
        // turns them into the pen-width units Qt expects, and each is kept within 0.05 to 10000.
        const double unit = hairline ? 1.0 : scale / width;
        for (double d : lp.userDashes)
            dashes.append(std::clamp(d * unit, 0.05, 1e4));
        // An odd list is doubled so that dashes and gaps alternate evenly: {2, 3, 4} becomes {2,
        // 3, 4, 2, 3, 4}.
        if (dashes.size() % 2)
            dashes += QVector<qreal>(dashes);
    }
    if (!dashes.isEmpty()) {
        pen.setDashPattern(dashes);
        // Flat caps stop the round default of a zero cap field from stretching each dash into its
        // gaps.
        if (hairline || cap == 0)
            pen.setCapStyle(Qt::FlatCap);
    }
    return pen;
}

namespace {

QBrush unplacedBrush(const LogBrush &lb, const PaintContext &context)
{
    QColor color = lb.color;
    switch (context.rop2) {
    case 1:
        // These mix modes return before the style is read, so even a null-style brush paints solid
        // black or white.
        return QBrush(Qt::black);
    case 16:
        return QBrush(Qt::white);
    case 4:
        color = QColor(255 - color.red(), 255 - color.green(), 255 - color.blue());
        break;
    default:
        break;
    }
    switch (lb.style) {
    case 1:
        return QBrush(Qt::NoBrush);
    case 2: {
        static const Qt::BrushStyle hatches[]
                = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                   Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
        // Hatch indexes 0 to 5 pick Qt patterns; any other value falls back to a solid fill.
        return QBrush(color, lb.hatch < 6 ? hatches[lb.hatch] : Qt::SolidPattern);
    }
    case 3:
    case 5:
    case 6:
        // A pattern brush without an image paints its plain colour.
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
    // Only tiled brushes are moved by the brush origin; a zero origin leaves the transform
    // untouched.
    if (tiled && !context.brushOrigin.isNull())
        brush.setTransform(
                QTransform::fromTranslate(context.brushOrigin.x(), context.brushOrigin.y()));
    return brush;
}

} // namespace metafile
