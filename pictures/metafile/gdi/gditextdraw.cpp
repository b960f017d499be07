#include "pictures/metafile/gdi/gdicanvas.h"
#include "pictures/metafile/gdi/gdiconstants.h"
#include "pictures/metafile/gdi/gdisymbols.h"
#include "pictures/metafile/gdi/gditext.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QSet>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace metafile {

namespace {

// Longest string laid out in reading order; longer ones (never seen in
// real pictures) are drawn in stored order.
constexpr qsizetype MaxBidiChars = 4096;

// One stored character (or surrogate pair) and the room it takes.
struct Piece
{
    qsizetype at = 0; // in the drawn text
    qsizetype length = 1;
    double advance = 0; // text units
};

SymbolFont missingSymbolFont(const LogFont &lf)
{
    const SymbolFont symbol = symbolFontFor(lf.face);
    return symbol != SymbolFont::None && !QFontDatabase::hasFamily(lf.face) ? symbol
                                                                            : SymbolFont::None;
}

QString familyFor(const LogFont &lf, SymbolFont symbol)
{
    if (symbol != SymbolFont::None && symbol != SymbolFont::Symbol)
        return QStringLiteral("DejaVu Sans"); // most dingbats; Symbola the rest
    if (lf.face.isEmpty() || symbol == SymbolFont::Symbol)
        return QStringLiteral("Liberation Sans");
    return lf.face;
}

bool hasRightToLeft(const QString &text)
{
    for (QChar c : text) {
        const QChar::Direction d = c.direction();
        if (d == QChar::DirR || d == QChar::DirAL)
            return true;
    }
    return false;
}

// The drawn text and its pieces; symbol codes become Unicode here.
QString piecesOf(const QString &source, SymbolFont symbol, const QFont &font,
                 QVector<Piece> *pieces, QVector<qsizetype> *sourceAt)
{
    const QFontMetricsF fm(font);
    QString text;
    for (qsizetype i = 0; i < source.size(); ++i) {
        const qsizetype n = source[i].isHighSurrogate() && i + 1 < source.size() ? 2 : 1;
        Piece piece;
        piece.at = text.size();
        if (symbol != SymbolFont::None && n == 1) {
            const QString shown = symbolToUnicode(symbol, source[i].unicode());
            const char16_t lookAlike = symbolLookAlike(symbol, source[i].unicode());
            if (lookAlike && !fm.inFontUcs4(shown.toUcs4().value(0)))
                text += QChar(lookAlike);
            else
                text += shown;
        } else
            text += source.mid(i, n);
        piece.length = text.size() - piece.at;
        pieces->append(piece);
        sourceAt->append(i);
        i += n - 1;
    }
    return text;
}

// Draws pieces whose places are given in stored order, showing them in
// reading order: the text is shaped as a whole (so joined scripts keep
// their forms) and each piece's glyphs move to its cell.
void drawInReadingOrder(QPainter *p, const QFont &font, const QString &text,
                        const QVector<Piece> &pieces, QPointF origin, bool rtlBase)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(rtlBase ? Qt::RightToLeft : Qt::LeftToRight);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        return;
    }
    line.setLineWidth(1e6);
    layout.endLayout();

    const qsizetype n = pieces.size();
    QVector<QList<QGlyphRun>> runs(n);
    QVector<double> natural(n, 0);
    double last = 0;
    for (qsizetype i = 0; i < n; ++i) {
        runs[i] = layout.glyphRuns(int(pieces[i].at), int(pieces[i].length));
        double left = qInf();
        for (const QGlyphRun &run : runs[i])
            for (const QPointF &pos : run.positions())
                left = std::min(left, pos.x());
        natural[i] = std::isfinite(left) ? left : last;
        last = natural[i];
    }
    QVector<qsizetype> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return natural[a] < natural[b]; });
    QSet<QPair<quint32, qint64>> drawn; // a ligature is returned for each of its pieces
    double x = origin.x();
    const double dy = origin.y() - line.ascent();
    for (qsizetype i : order) {
        const double shift = x - natural[i];
        for (QGlyphRun run : runs[i]) {
            QVector<quint32> glyphs;
            QVector<QPointF> positions;
            for (qsizetype g = 0; g < run.glyphIndexes().size(); ++g) {
                const QPointF pos = run.positions().value(g);
                if (drawn.contains({run.glyphIndexes()[g], qRound64(pos.x() * 64)}))
                    continue;
                drawn.insert({run.glyphIndexes()[g], qRound64(pos.x() * 64)});
                glyphs.append(run.glyphIndexes()[g]);
                positions.append(pos + QPointF(shift, dy));
            }
            run.setGlyphIndexes(glyphs);
            run.setPositions(positions);
            p->drawGlyphRun(QPointF(0, 0), run);
        }
        x += pieces[i].advance;
    }
}

// The font a run is drawn in, at the size its logical font asks for in
// picture pixels: k and stretch scale its pixels to the exact size and width.
struct RunFont
{
    QFont font;
    SymbolFont symbol = SymbolFont::None;
    double k = 1;
    double stretch = 1;
};

// False when the text would be too small to see. sx and sy are picture
// pixels per logical unit across and down.
bool makeRunFont(const GdiCanvas &canvas, const LogFont &lf, bool byGlyph, double sx, double sy,
                 RunFont *out)
{
    // Font height: negative is the em size, positive the cell height.
    out->symbol = byGlyph ? SymbolFont::None : missingSymbolFont(lf);
    const double height
            = lf.height == 0 ? 16 / std::max(sy, 1e-9)
                                       * std::sqrt(std::abs(canvas.deviceToImage().determinant()))
                             : std::abs(double(lf.height));
    double px = height * sy;
    QFont font(familyFor(lf, out->symbol));
    font.setWeight(QFont::Weight(
            std::clamp(lf.weight == gdi::weight::DontCare ? gdi::weight::Normal : lf.weight,
                       gdi::weight::Thin, gdi::weight::Heavy)));
    font.setItalic(lf.italic);
    font.setUnderline(lf.underline);
    font.setStrikeOut(lf.strikeOut);
    font.setKerning(false);
    if (lf.height > 0) {
        QFont probe = font;
        probe.setPixelSize(100);
        const QFontMetricsF fm(probe);
        if (fm.height() > 0)
            px *= 100 / (fm.ascent() + fm.descent());
    }
    px = std::clamp(px, 0.0, 65536.0);
    if (px < 0.5)
        return false;
    const int pixelSize = std::max(1, qRound(px));
    font.setPixelSize(pixelSize);
    out->k = px / pixelSize;
    const QFontMetricsF fm(font);
    out->stretch = 1;
    if (lf.width > 0 && fm.averageCharWidth() > 0)
        out->stretch = std::clamp(lf.width * sx / (fm.averageCharWidth() * out->k), 0.05, 20.0);
    out->font = font;
    return true;
}

// A run laid out in text units: the characters with their advances (when
// placed one by one) or the glyphs with their positions, and the width.
struct RunLayout
{
    QString text;
    QVector<Piece> pieces;
    QRawFont raw;
    QVector<QPointF> glyphPositions;
    double total = 0;
    bool placed = false; // pieces carry their own advances
};

// toText: text units per logical unit.
RunLayout layoutRun(const TextRun &run, const DcState &s, const RunFont &f, double toText)
{
    RunLayout out;
    const QFontMetricsF fm(f.font);
    const bool hasDx = !run.dx.isEmpty();
    const double perBreak = s.breakCount > 0 ? s.breakExtra / s.breakCount : 0;
    if (run.options & gdi::eto::GlyphIndex) {
        out.raw = QRawFont::fromFont(f.font);
        QVector<quint32> glyphs(run.glyphs.begin(), run.glyphs.end());
        const QVector<QPointF> natural
                = out.raw.isValid() ? out.raw.advancesForGlyphIndexes(glyphs) : QVector<QPointF>();
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            out.glyphPositions.append(QPointF(out.total, 0));
            out.total += hasDx ? run.dx.value(i, 0) * toText : natural.value(i).x();
        }
        return out;
    }
    QVector<qsizetype> sourceAt;
    out.text = piecesOf(run.text, f.symbol, f.font, &out.pieces, &sourceAt);
    out.placed = hasDx || s.charExtra != 0 || perBreak != 0;
    if (!out.placed) {
        out.total = fm.horizontalAdvance(out.text);
        return out;
    }
    for (qsizetype i = 0; i < out.pieces.size(); ++i) {
        Piece &piece = out.pieces[i];
        const qsizetype src = sourceAt[i];
        if (hasDx) {
            piece.advance = run.dx.value(src, 0) * toText;
            if (piece.length == 2 && run.text[src].isHighSurrogate())
                piece.advance += run.dx.value(src + 1, 0) * toText;
        } else {
            piece.advance = fm.horizontalAdvance(out.text.mid(piece.at, piece.length))
                            + s.charExtra * toText;
            if (run.text[src] == QLatin1Char(' '))
                piece.advance += perBreak * toText;
        }
        out.total += piece.advance;
    }
    return out;
}

// Paints the laid-out run with its first character's origin at origin
// (text units, the painter already placed).
void paintRun(QPainter *p, const TextRun &run, const LogFont &lf, const RunFont &f,
              RunLayout &layout, QPointF origin)
{
    const bool rtlReading = run.options & gdi::eto::RtlReading;
    if (run.options & gdi::eto::GlyphIndex) {
        if (!layout.raw.isValid())
            return;
        QGlyphRun glyphRun;
        glyphRun.setRawFont(layout.raw);
        glyphRun.setGlyphIndexes(QVector<quint32>(run.glyphs.begin(), run.glyphs.end()));
        for (QPointF &pos : layout.glyphPositions)
            pos += origin;
        glyphRun.setPositions(layout.glyphPositions);
        glyphRun.setUnderline(lf.underline);
        glyphRun.setStrikeOut(lf.strikeOut);
        p->drawGlyphRun(QPointF(0, 0), glyphRun);
    } else if (!layout.placed) {
        p->setLayoutDirection(rtlReading ? Qt::RightToLeft : Qt::LeftToRight);
        p->drawText(origin, layout.text);
        p->setLayoutDirection(Qt::LeftToRight);
    } else if ((rtlReading || hasRightToLeft(layout.text)) && layout.text.size() <= MaxBidiChars) {
        drawInReadingOrder(p, f.font, layout.text, layout.pieces, origin, rtlReading);
    } else {
        double x = origin.x();
        for (const Piece &piece : std::as_const(layout.pieces)) {
            p->drawText(QPointF(x, origin.y()), layout.text.mid(piece.at, piece.length));
            x += piece.advance;
        }
    }
}

} // namespace

void drawTextRun(GdiCanvas &canvas, const TextRun &run)
{
    DcState &s = canvas.state();
    const bool opaque = run.options & gdi::eto::Opaque;
    const bool byGlyph = run.options & gdi::eto::GlyphIndex;
    const bool empty = byGlyph ? run.glyphs.isEmpty() : run.text.isEmpty();
    if (empty && !opaque)
        return;
    const QTransform t = canvas.transform();
    const QPointF origin = t.map(QPointF(0, 0));
    const QPointF ux = t.map(QPointF(1, 0)) - origin;
    const QPointF uy = t.map(QPointF(0, 1)) - origin;
    const double sx = std::hypot(ux.x(), ux.y());
    const double sy = std::hypot(uy.x(), uy.y());
    if (!std::isfinite(sx) || !std::isfinite(sy) || sx == 0 || sy == 0)
        return;

    QPainter *p = canvas.painter();
    const bool clipped = (run.options & gdi::eto::Clipped) && run.hasRect;
    const ClipArea savedClip = s.clip;
    if (clipped)
        canvas.intersectClipRect(run.rect);
    if (opaque && run.hasRect)
        canvas.fillLogicalRect(run.rect, s.bkColor);

    const bool updateCp = s.textAlign & gdi::ta::UpdateCp;
    const QPointF ref = updateCp ? s.currentPos : run.reference;
    const LogFont &lf = s.font;
    RunFont f;
    if (!empty && canvas.preparePainter(true) && makeRunFont(canvas, lf, byGlyph, sx, sy, &f)) {
        const QFontMetricsF fm(f.font);
        // Advances in text-space units (font pixels before k and stretch).
        const double toText = sx / (f.k * f.stretch);
        RunLayout layout = layoutRun(run, s, f, toText);

        // The escapement is the angle between the baseline and the device's
        // x-axis, counterclockwise as the device shows it (LOGFONT's
        // lfEscapement; the Font object of [MS-WMF] 2.2.1.2 and LogFont of
        // [MS-EMF] 2.2.13 say the same). In GM_COMPATIBLE, the mode of
        // every WMF, text is written left to right and right side up
        // whatever flips the window and viewport make ([MS-EMF] 2.1.16
        // GraphicsMode): a y-axis pointing up does not turn it the other
        // way. In GM_ADVANCED it fully conforms to the world-to-device
        // transform: turned in logical space and flipped with it.
        const QPointF at = t.map(ref);
        QTransform tt;
        if (run.advanced) {
            const QTransform linear(ux.x() / sx, ux.y() / sx, uy.x() / sy, uy.y() / sy, 0, 0);
            tt = QTransform::fromScale(f.k * f.stretch, f.k)
                 * QTransform().rotate(-lf.escapement / 10.0) * linear
                 * QTransform::fromTranslate(at.x(), at.y());
        } else {
            double angle = qRadiansToDegrees(std::atan2(ux.y(), ux.x()));
            if (t.determinant() < 0 && ux.x() < 0)
                angle += 180;
            angle -= lf.escapement / 10.0;
            tt.translate(at.x(), at.y());
            tt.rotate(angle);
            tt.scale(f.k * f.stretch, f.k);
        }

        // The reference point by the alignment.
        double x0 = 0;
        const quint32 h = s.textAlign & gdi::ta::HorizontalMask;
        if (h == gdi::ta::Center)
            x0 = -layout.total / 2;
        else if (h == gdi::ta::Right)
            x0 = -layout.total;
        double y0 = 0;
        const quint32 v = s.textAlign & gdi::ta::VerticalMask;
        if (v == gdi::ta::Top)
            y0 = fm.ascent();
        else if (v == gdi::ta::Bottom)
            y0 = -fm.descent();

        p->setTransform(tt);
        if (s.bkMode == gdi::bkmode::Opaque) {
            const QRectF box(x0, y0 - fm.ascent(), layout.total, fm.ascent() + fm.descent());
            p->fillRect(box, s.bkColor);
        }
        p->setFont(f.font);
        p->setPen(s.textColor);
        if (canvas.charge(tt.mapRect(QRectF(x0, y0 - fm.ascent(), layout.total, fm.height()))))
            paintRun(p, run, lf, f, layout, QPointF(x0, y0));
        p->setTransform(QTransform());
        if (updateCp) {
            const double logicalAdvance = layout.total / toText;
            s.currentPos = ref
                           + QPointF(h == gdi::ta::Right    ? -logicalAdvance
                                     : h == gdi::ta::Center ? 0
                                                            : logicalAdvance,
                                     0);
        }
    }

    if (clipped) {
        s.clip = savedClip;
        canvas.invalidateClip();
    }
}

} // namespace metafile
