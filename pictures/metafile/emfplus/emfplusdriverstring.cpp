/*
 * Draws a driver-string text record. The record holds glyph indexes or UTF-16 code units, and each
 * one has its own position, or else the first position is given and the pen moves on by each
 * glyph's advance. drawDriverString checks the record's size against the shared text budget and
 * builds a text font from the stored font's em size and the transform's scale. It then gathers
 * glyph indexes, pen positions, fallback strings for code points the font lacks, and underline and
 * strikeout rectangles, all in text pixels. Last it charges the canvas for a rough ink box and
 * paints everything through one transform from text pixels to the picture.
 */
#include "pictures/metafile/emfplus/emfplusplayer.h"

#include "pictures/metafile/emfplus/emfplusconstants.h"
#include "pictures/metafile/gdi/gdicanvas.h"
#include "pictures/metafile/gdi/gdiconstants.h"
#include "pictures/metafile/limits.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>

#include <cmath>

namespace metafile {

namespace ep = emfplus;
namespace tx = emfplus::text;

namespace {

constexpr qint64 DriverStringFixedSize = 16; // brush, options, matrix present, count
// Six 32-bit floats of the optional matrix, which comes after the positions.
constexpr qint64 MatrixSize = 24;

} // namespace

void EmfPlusPlayer::drawDriverString(quint16 flags, const ByteReader &r)
{
    const quint8 fontId = ep::objectId(flags);
    const quint32 brushField = r.u32(0), options = r.u32(4);
    const bool hasMatrix = r.u32(8) != 0;
    const qint64 count = r.u32(12);
    // After the fixed part, each character needs two bytes of code and eight of position, so 10
    // bytes. Three characters with a matrix need 16 + 30 + 24 bytes. m_textChars is only raised
    // once every earlier test passes, and it adds up over the whole play.
    if (!r.ok() || !object<EmfPlusFont>(fontId) || count == 0 || count > limits::MaxTextChars
        || !r.has(DriverStringFixedSize, 10 * count + (hasMatrix ? MatrixSize : 0))
        || (m_textChars += count) > limits::MaxTextChars)
        return;
    // Positions follow the codes at two bytes each, so with count 3 they start at byte 22.
    const qint64 positionsAt = DriverStringFixedSize + 2 * count;
    const QTransform matrix
            = hasMatrix ? readEmfPlusMatrix(r, positionsAt + 8 * count) : QTransform();
    // The record's own matrix applies first, then the player's world-to-picture transform.
    const QTransform t = matrix * total();
    const double em = emInWorld(*object<EmfPlusFont>(fontId));
    QBrush brush;
    bool inWorld = false;
    TextFont tf;
    // The scale passed to makeTextFont is the square root of the absolute determinant, so a
    // uniform scale of 2 gives 2.
    if (!finiteTransform(matrix) || !finiteTransform(t) || em <= 0
        || !brushFor(flags, brushField, &brush, &inWorld)
        || !makeTextFont(*object<EmfPlusFont>(fontId), em, std::sqrt(std::abs(t.determinant())),
                         m_state.textAntiAlias, &tf))
        return;
    // raw supplies the glyph indexes and advances, so a font Qt cannot turn into raw form draws
    // nothing.
    const QRawFont raw = QRawFont::fromFont(tf.font);
    if (!raw.isValid())
        return;
    const double u = tf.perWorld;
    const QFontMetricsF fm(tf.font);

    // Each glyph (or, for a code point the font lacks, the character drawn
    // with a fallback font) and where its baseline starts, in text pixels.
    QVector<quint32> glyphs;
    QVector<QPointF> positions;
    QVector<QPair<QString, QPointF>> fallbacks;
    QVector<QRectF> lines;
    // With CmapLookup the units are characters mapped through the font; without it they are glyph
    // indexes used as they stand.
    const bool byCode = options & tx::CmapLookup;
    const bool realized = options & tx::RealizedAdvance;
    // With realized advance only the first position is read, and the pen then moves by each
    // advance.
    QPointF pen = QPointF(r.f32(positionsAt), r.f32(positionsAt + 4)) * u;
    for (qint64 i = 0; i < count; ++i) {
        if (!realized)
            pen = QPointF(r.f32(positionsAt + 8 * i), r.f32(positionsAt + 8 * i + 4)) * u;
        // A non-finite position ends the record before anything is painted.
        if (!std::isfinite(pen.x()) || !std::isfinite(pen.y()))
            return;
        const char16_t unit = r.u16(DriverStringFixedSize + 2 * i);
        quint32 glyph = unit;
        QString shown;
        double advance = 0;
        if (byCode) {
            // Past the last unit next is 0, which is never a low surrogate, so a trailing high
            // surrogate stands alone.
            const char16_t next = i + 1 < count ? r.u16(DriverStringFixedSize + 2 * i + 2) : 0;
            shown = QChar(unit);
            if (QChar::isHighSurrogate(unit) && QChar::isLowSurrogate(next)) {
                shown += QChar(next);
                // A surrogate pair makes one character, so the low surrogate's own slot and
                // position are skipped.
                ++i;
            }
            shown = shownText(shown, tf);
            quint32 found[2] = {0, 0};
            int n = 2;
            // A mapping is kept only when the text gives exactly one glyph. Any other result, or
            // glyph 0, sends the text to the fallback list.
            glyph = shown.size() <= 2
                                    && raw.glyphIndexesForChars(shown.constData(),
                                                                int(shown.size()), found, &n)
                                    && n == 1
                            ? found[0]
                            : 0;
            // Fallback text is drawn later with drawText, and its advance comes from the font's
            // metrics.
            if (glyph == 0) {
                fallbacks.append({shown, pen});
                advance = fm.horizontalAdvance(shown);
            }
        }
        // Indexes given directly, including 0, are drawn as they are.
        if (!byCode || glyph != 0) {
            glyphs.append(glyph);
            positions.append(pen);
            advance = raw.advancesForGlyphIndexes(QVector<quint32> {glyph}).value(0).x();
        }
        // Underline and strikeout follow each glyph, wherever it is placed.
        if (tf.font.underline())
            lines.append(QRectF(pen.x(), pen.y() + fm.underlinePos(), advance, fm.lineWidth()));
        if (tf.font.strikeOut())
            lines.append(QRectF(pen.x(), pen.y() - fm.strikeOutPos(), advance, fm.lineWidth()));
        // Vertical text advances downward; other text advances to the right.
        if (realized)
            pen += (options & tx::Vertical) ? QPointF(0, advance) : QPointF(advance, 0);
    }

    // Each glyph gets a rough box, one text size left of and above its pen, three wide and two
    // high. The canvas is charged for the union of these boxes.
    QRectF inked;
    for (const QPointF &at : positions)
        inked |= QRectF(at.x() - tf.pixels, at.y() - tf.pixels, 3 * tf.pixels, 2 * tf.pixels);
    for (const auto &fallback : fallbacks)
        inked |= QRectF(fallback.second.x() - tf.pixels, fallback.second.y() - tf.pixels,
                        3 * tf.pixels, 2 * tf.pixels);
    // This maps text pixels back to world units, then to the picture: with u = 4, a pen at 40 text
    // pixels sits at 10 world units.
    const QTransform toImage = QTransform::fromScale(1 / u, 1 / u) * t;
    if (!finiteTransform(toImage) || !m_canvas->charge(toImage.mapRect(inked)) || !begin())
        return;
    QPainter *p = m_canvas->painter();
    // A brush given in world units is scaled into the text pixels the painter now uses.
    if (inWorld)
        brush.setTransform(QTransform::fromScale(u, u));
    p->setTransform(toImage);
    // A zero-width pen carrying the brush, for the fallback text drawn with drawText.
    p->setPen(QPen(brush, 0));
    p->setRenderHint(QPainter::TextAntialiasing, m_state.textAntiAlias);
    if (!glyphs.isEmpty()) {
        QGlyphRun run;
        run.setRawFont(raw);
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        p->drawGlyphRun(QPointF(0, 0), run);
    }
    // Fallbacks are drawn without underline and strikeout because those are already in lines and
    // would be drawn twice.
    QFont plain = tf.font;
    plain.setUnderline(false);
    plain.setStrikeOut(false);
    p->setFont(plain);
    for (const auto &fallback : fallbacks)
        p->drawText(fallback.second, fallback.first);
    for (const QRectF &line : lines)
        p->fillRect(line, brush);
    p->setTransform(QTransform());
    end();
}

} // namespace metafile
