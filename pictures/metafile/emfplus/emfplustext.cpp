/*
 * Plays the EMF+ text records that are handled here: DrawString is laid out with QTextLayout in
 * text pixels and drawn through one transform onto the picture, and the rendering hint sets text
 * antialiasing for later text. makeTextFont turns an EMF+ font and its em size in world units into
 * the drawn QFont, using other families when a symbol font is missing, and shownText maps that
 * font's codes to Unicode. Every string counts against the player's running character total, and
 * the inked area is charged to the canvas before anything is painted.
 */
#include "pictures/metafile/emfplus/emfplustext.h"

#include "pictures/metafile/emfplus/emfplusconstants.h"
#include "pictures/metafile/emfplus/emfplusplayer.h"
#include "pictures/metafile/gdi/gdicanvas.h"
#include "pictures/metafile/gdi/gdiconstants.h"
#include "pictures/metafile/gdi/gdisymbols.h"
#include "pictures/metafile/limits.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace metafile {

namespace ep = emfplus;
namespace tx = emfplus::text;

namespace {

constexpr qint64 DrawStringFixedSize = 28; // brush, format, length, layout rectangle
// Fonts larger than this many picture pixels come from damaged data.
constexpr double MaxTextPixels = 16384;
// Widest line laid out, in text pixels (Qt's layout counts in 26.6 fixed point).
constexpr double MaxLineWidth = 1e7;

// The string as laid out: CR LF, CR and LF break lines; a closing NUL ends it.
QString layoutText(const ByteReader &r, qint64 at, qint64 length)
{
    QString text;
    text.reserve(length);
    for (qint64 i = 0; i < length; ++i) {
        const char16_t c = r.u16(at + 2 * i);
        // A NUL ends the text before length characters, and the rest is dropped.
        if (c == 0)
            break;
        // A CR directly followed by LF is skipped so the LF alone makes the break; "a\r\nb" gives
        // a, one line separator, b.
        if (c == u'\r' && i + 1 < length && r.u16(at + 2 * i + 2) == u'\n')
            continue;
        text += (c == u'\r' || c == u'\n') ? QChar(QChar::LineSeparator) : QChar(c);
    }
    return text;
}

// The fraction of the spare space put before the text: Near and unknown values give 0, Center 0.5,
// Far 1. It is used across lines and down the box.
double alignmentFactor(quint32 alignment)
{
    return alignment == tx::Center ? 0.5 : alignment == tx::Far ? 1 : 0;
}

} // namespace

bool makeTextFont(const EmfPlusFont &f, double emWorld, double imagePerWorld, bool antiAlias,
                  TextFont *out)
{
    const double px = emWorld * imagePerWorld;
    // px is the em in picture pixels; under half a pixel the text would not show.
    if (!std::isfinite(px) || px < 0.5 || px > MaxTextPixels)
        return false;
    const SymbolFont symbol = symbolFontFor(f.family);
    // The symbol mapping is used only for a known symbol font that is not installed; an installed
    // one draws its own codes.
    out->symbol = symbol != SymbolFont::None && !QFontDatabase::hasFamily(f.family)
                          ? symbol
                          : SymbolFont::None;
    QString family = f.family;
    if (out->symbol != SymbolFont::None && out->symbol != SymbolFont::Symbol)
        family = QStringLiteral("DejaVu Sans"); // most dingbats; Symbola the rest
    else if (family.isEmpty() || out->symbol == SymbolFont::Symbol)
        family = QStringLiteral("Liberation Sans");
    // The size is rounded to at least one whole pixel and perWorld is taken from that size, so
    // layout maps back to world units exactly: an em of 10 world units at 1.26 pixels each gives
    // px 12.6, pixels 13 and perWorld 1.3.
    out->pixels = std::max(1, qRound(px));
    out->perWorld = out->pixels / emWorld;
    out->font = QFont(family);
    out->font.setPixelSize(out->pixels);
    out->font.setBold(f.style & tx::Bold);
    out->font.setItalic(f.style & tx::Italic);
    out->font.setUnderline(f.style & tx::Underline);
    out->font.setStrikeOut(f.style & tx::Strikeout);
    if (!antiAlias)
        out->font.setStyleStrategy(QFont::NoAntialias);
    return true;
}

QString shownText(const QString &source, const TextFont &tf)
{
    if (tf.symbol == SymbolFont::None)
        return source;
    const QFontMetricsF fm(tf.font);
    QString out;
    for (QChar c : source) {
        const QString shown = symbolToUnicode(tf.symbol, c.unicode());
        const char16_t lookAlike = symbolLookAlike(tf.symbol, c.unicode());
        // A mapped character missing from the drawn font is replaced by its look-alike when there
        // is one.
        if (lookAlike && !fm.inFontUcs4(shown.toUcs4().value(0)))
            out += QChar(lookAlike);
        else
            out += shown;
    }
    return out;
}

double EmfPlusPlayer::emInWorld(const EmfPlusFont &font) const
{
    if (font.unit == ep::UnitWorld)
        return font.emSize;
    // Sizes in device units stay that size whatever the page unit; the
    // world transform scales them as it does everything else.
    const double page = emfPlusUnitPixels(m_state.pageUnit, m_dpiY);
    // The size goes to device pixels, then to world units through the page's pixels per unit, a
    // page of 0 counting as 1: a size of 12 in a unit of 4/3 pixels is 16 pixels, or 8 world units
    // with a 2-pixel page unit and scale 1. A unit of 0 pixels gives 0, so nothing is drawn.
    const double em = font.emSize * emfPlusUnitPixels(font.unit, m_dpiY)
                      / ((page > 0 ? page : 1) * m_state.pageScale);
    return std::isfinite(em) && em > 0 ? em : 0;
}

void EmfPlusPlayer::playText(quint16 type, quint16 flags, const ByteReader &r)
{
    switch (type) {
    case ep::DrawString:
        drawString(flags, r);
        break;
    case ep::DrawDriverString:
        drawDriverString(flags, r);
        break;
    case ep::SetTextRenderingHint: {
        // The hint is the low byte of the flags; only the two single-bit-per-pixel hints turn
        // antialiasing off.
        const quint8 hint = flags & 0xFF;
        m_state.textAntiAlias
                = hint != tx::HintSingleBitPerPixelGridFit && hint != tx::HintSingleBitPerPixel;
        break;
    }
    default:
        break; // the text contrast has no counterpart here
    }
}

void EmfPlusPlayer::drawString(quint16 flags, const ByteReader &r)
{
    const quint8 fontId = ep::objectId(flags);
    const quint32 brushField = r.u32(0), formatId = r.u32(4);
    const qint64 length = r.u32(8);
    const QRectF rect = readEmfPlusRect(r, 12, false);
    // The running total rises only once the earlier checks pass, and stays raised when it then
    // goes over the limit, so every later string is refused too.
    if (!r.ok() || !object<EmfPlusFont>(fontId) || length == 0 || length > limits::MaxTextChars
        || !r.has(DrawStringFixedSize, 2 * length)
        || (m_textChars += length) > limits::MaxTextChars)
        return;
    // A zero width or height means no box in that direction, handled in the layout below.
    if (!std::isfinite(rect.x()) || !std::isfinite(rect.y()) || !std::isfinite(rect.width())
        || !std::isfinite(rect.height()) || rect.width() < 0 || rect.height() < 0)
        return;
    const EmfPlusStringFormat *given = object<EmfPlusStringFormat>(formatId);
    const EmfPlusStringFormat format = given ? *given : EmfPlusStringFormat();
    QBrush brush;
    bool inWorld = false;
    const double em = emInWorld(*object<EmfPlusFont>(fontId));
    const QTransform t = total();
    TextFont tf;
    // Picture pixels per world unit is the square root of the transform's area scale: a 2 by 3
    // scale gives about 2.45.
    if (!brushFor(flags, brushField, &brush, &inWorld) || em <= 0 || !finiteTransform(t)
        || !makeTextFont(*object<EmfPlusFont>(fontId), em, std::sqrt(std::abs(t.determinant())),
                         m_state.textAntiAlias, &tf))
        return;
    // A tracking of 1.2 sets letter spacing to 120 percent.
    if (format.tracking != 1)
        tf.font.setLetterSpacing(QFont::PercentageSpacing, format.tracking * 100);
    const QString text = shownText(layoutText(r, DrawStringFixedSize, length), tf);
    if (text.isEmpty())
        return;

    // Lines are laid out along the box's width and stack down its height;
    // a vertical format turns the box a quarter clockwise.
    const bool vertical = format.flags & tx::DirectionVertical;
    const bool rtl = format.flags & tx::DirectionRightToLeft;
    // u turns world units into text pixels; boxToWorld maps box text pixels into world units times
    // u. For vertical text the box's x runs down the world from the rect's right edge, so its
    // lines stack leftwards.
    const double u = tf.perWorld;
    const QSizeF box = (vertical ? QSizeF(rect.height(), rect.width()) : rect.size()) * u;
    const QTransform boxToWorld
            = vertical ? QTransform(0, 1, -1, 0, rect.right() * u, rect.top() * u)
                       : QTransform::fromTranslate(rect.x() * u, rect.y() * u);
    // Margins are fractions of the font's pixel size; the leading one sits on the left for
    // left-to-right text and on the right otherwise.
    const double lead = format.leadingMargin * tf.pixels;
    const double trail = format.trailingMargin * tf.pixels;
    const double left = rtl ? trail : lead, right = rtl ? lead : trail;
    const bool wrap = box.width() > 0 && !(format.flags & tx::NoWrap);
    // The width is clamped so margins wider than the box still leave a line: a box of 20 with
    // margins of 15 each gives 1.
    const double avail = std::clamp(box.width() - lead - trail, 1.0, MaxLineWidth);

    QTextLayout layout(text, tf.font);
    QTextOption option;
    option.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    // Lines are laid out at the absolute left even for right-to-left text; the loop below moves
    // each line to its alignment.
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    double height = 0;
    // First pass: lines stack from 0, leading included, so height is the whole block's.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(wrap ? avail : MaxLineWidth);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();

    // For right-to-left text the near edge is the right one, so Near becomes 1.
    const double f
            = rtl ? 1 - alignmentFactor(format.alignment) : alignmentFactor(format.alignment);
    const double g = alignmentFactor(format.lineAlignment);
    // Without a box height the block hangs off the rect's top by g of its height, so Center puts
    // its middle there.
    const double top = box.height() > 0 ? (box.height() - height) * g : -height * g;
    QRectF inked;
    for (int i = 0; i < layout.lineCount(); ++i) {
        QTextLine line = layout.lineAt(i);
        const QRectF natural = line.naturalTextRect();
        // A line's ink need not start at its position, so the line is moved by the difference to
        // put its ink at x.
        const double offset = natural.x() - line.position().x();
        double x;
        // Without a box width the line hangs off the point: Near starts at the left margin, Far
        // ends the right margin before it, and Center puts its middle there, so a width of 40
        // gives x = -20.
        if (box.width() > 0)
            x = left + (avail - natural.width()) * f;
        else
            x = (f == 0 ? left : f == 1 ? -right : 0) - natural.width() * f;
        line.setPosition(QPointF(x - offset, top + line.position().y()));
        inked |= line.naturalTextRect();
    }

    // Only what shows in the box costs, and only its lines are drawn.
    const bool clipped = !(format.flags & tx::NoClip) && box.width() > 0 && box.height() > 0;
    const QRectF boxRect(QPointF(0, 0), box);
    if (clipped)
        inked &= boxRect;
    // Box text pixels to world units times u, then to world units, then to picture pixels.
    const QTransform toImage = boxToWorld * QTransform::fromScale(1 / u, 1 / u) * t;
    // The canvas is charged for the ink's bounds in picture pixels before painting; a refused
    // charge or begin() draws nothing.
    if (inked.isEmpty() || !finiteTransform(toImage) || !m_canvas->charge(toImage.mapRect(inked))
        || !begin())
        return;
    QPainter *p = m_canvas->painter();
    if (clipped) {
        QPainterPath area;
        area.addRect(boxRect);
        // The box is mapped to picture pixels before the painter takes toImage, and narrows
        // whatever clip is set.
        p->setClipPath(toImage.map(area), Qt::IntersectClip);
    }
    if (inWorld)
        brush.setTransform(QTransform::fromScale(u, u) * boxToWorld.inverted());
    p->setTransform(toImage);
    // QTextLayout draws glyphs with the pen, so the brush goes into a cosmetic pen.
    p->setPen(QPen(brush, 0));
    p->setRenderHint(QPainter::TextAntialiasing, m_state.textAntiAlias);
    layout.draw(p, QPointF(0, 0), {}, clipped ? boxRect : QRectF());
    // The painter's transform is reset before end().
    p->setTransform(QTransform());
    end();
}

} // namespace metafile
