/*
 * Decodes metafile text bytes into Unicode and draws text runs on a GdiCanvas with the font,
 * colours, alignment and background of its current DC state. decodeText uses iconv for the listed
 * code pages and a built-in Windows-1252 table otherwise. It can report how many bytes formed each
 * character, so that mergeAdvances can fold per-byte advances into per-character ones. drawTextRun
 * sizes a Qt font from the logical font and the canvas transform, rotates and stretches it, and
 * positions it by the text alignment. It draws the text whole or character by character, narrows
 * the clip only for the run, and may move the current position.
 */
#include "display/metafile/gditext.h"

#include "display/metafile/gdicanvas.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include <iconv.h>

namespace metafile {

namespace {

constexpr quint8 SymbolCharset = 2;

// Windows-1252 differs from Latin-1 in 0x80..0x9F.
constexpr char16_t Cp1252High[32]
        = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
           0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
           0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The Symbol font's letters and signs, from 0x20; 0 keeps the code.
constexpr char16_t SymbolLow[96]
        = {0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B, 0x0028, 0x0029, 0x2217,
           0x002B, 0x002C, 0x2212, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035,
           0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x2245,
           0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393, 0x0397, 0x0399, 0x03D1, 0x039A,
           0x039B, 0x039C, 0x039D, 0x039F, 0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2,
           0x03A9, 0x039E, 0x03A8, 0x0396, 0x005B, 0x2234, 0x005D, 0x22A5, 0x005F, 0x203E, 0x03B1,
           0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3, 0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB,
           0x03BC, 0x03BD, 0x03BF, 0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9,
           0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D, 0x223C, 0};
constexpr char16_t SymbolHigh[96]
        = {0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663, 0x2666, 0x2665, 0x2660,
           0x2194, 0x2190, 0x2191, 0x2192, 0x2193, 0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D,
           0x2202, 0x2022, 0x00F7, 0x2260, 0x2261, 0x2248, 0x2026, 0x23D0, 0x23AF, 0x21B5, 0x2135,
           0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229, 0x222A, 0x2283, 0x2287, 0x2284,
           0x2282, 0x2286, 0x2208, 0x2209, 0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A,
           0x22C5, 0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3, 0x25CA, 0x2329,
           0x00AE, 0x00A9, 0x2122, 0x2211, 0x239B, 0x239C, 0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7,
           0x23A8, 0x23A9, 0x23AA, 0,      0x232A, 0x222B, 0x2320, 0x23AE, 0x2321, 0x239E, 0x239F,
           0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC, 0x23AD, 0};

bool isSymbolFont(const LogFont &font)
{
    // Both the charset and the face name must match; a Symbol face in another charset is drawn as
    // ordinary text.
    return font.charset == SymbolCharset
           && font.face.compare(QLatin1String("Symbol"), Qt::CaseInsensitive) == 0;
}

QString mapSymbol(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        char16_t u = c.unicode();
        // Private-use codes 0xF020 to 0xF0FF are folded onto 0x20 to 0xFF before the lookup.
        if (u >= 0xF020 && u <= 0xF0FF)
            u -= 0xF000;
        char16_t mapped = 0;
        if (u >= 0x20 && u < 0x80)
            mapped = SymbolLow[u - 0x20];
        else if (u >= 0xA0 && u <= 0xFF)
            mapped = SymbolHigh[u - 0xA0];
        // A zero entry, or a code outside both tables, leaves the character as it was, in its
        // private-use form if it had one.
        if (mapped)
            c = QChar(mapped);
    }
    return out;
}

// Code pages of the GDI character sets that are not Windows-1252.
const char *codePageFor(quint8 charset)
{
    switch (charset) {
    case 77:
        return "MACINTOSH";
    case 128:
        return "CP932";
    case 129:
        return "CP949";
    case 130:
        return "JOHAB";
    case 134:
        return "CP936";
    case 136:
        return "CP950";
    case 161:
        return "CP1253";
    case 162:
        return "CP1254";
    case 163:
        return "CP1258";
    case 177:
        return "CP1255";
    case 178:
        return "CP1256";
    case 186:
        return "CP1257";
    case 204:
        return "CP1251";
    case 222:
        return "CP874";
    case 238:
        return "CP1250";
    case 255:
        return "CP437";
    default:
        return nullptr;
    }
}

bool isDoubleByte(quint8 charset)
{
    // Only these charsets have lead bytes, so only for them may decodeText read two bytes as one
    // character.
    return charset == 128 || charset == 129 || charset == 130 || charset == 134 || charset == 136;
}

QString familyFor(const QString &face)
{
    // An empty face or a Symbol face is drawn with Liberation Sans.
    if (face.isEmpty() || face.compare(QLatin1String("Symbol"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Sans");
    return face;
}

} // namespace

QString decodeText(const QByteArray &bytes, quint8 charset, QVector<int> *bytesPerChar)
{
    // When bytesPerChar is given, it gets one entry per UTF-16 unit written: the bytes consumed
    // for the first unit, and 0 for any extra unit of the same character.
    if (bytesPerChar)
        bytesPerChar->clear();
    const char *codec = codePageFor(charset);
    QString out;
    if (codec) {
        iconv_t cd = iconv_open("UTF-16LE", codec);
        if (cd != iconv_t(-1)) {
            const bool dbcs = isDoubleByte(charset);
            for (qsizetype i = 0; i < bytes.size();) {
                const quint8 b = quint8(bytes[i]);
                // In a double-byte charset, a byte from 0x81 up, other than 0xFF, leads a two-byte
                // character unless it is the last byte. Example in CP932: bytes 82 A0 41 give two
                // characters with bytesPerChar {2, 1}.
                const qsizetype n = dbcs && b >= 0x81 && b != 0xFF && i + 1 < bytes.size() ? 2 : 1;
                char in[2] = {bytes[i], n == 2 ? bytes[i + 1] : char(0)};
                char16_t buf[4];
                char *inPtr = in;
                char *outPtr = reinterpret_cast<char *>(buf);
                size_t inLeft = size_t(n), outLeft = sizeof buf;
                // The converter state is reset before each character, so a failed sequence cannot
                // carry into the next one.
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
                const qsizetype units = (sizeof buf - outLeft) / 2;
                // An unconvertible character becomes U+FFFD but still accounts for its bytes,
                // which keeps the advances aligned.
                if (rc == size_t(-1) || units == 0) {
                    out.append(QChar(0xFFFD));
                    if (bytesPerChar)
                        bytesPerChar->append(int(n));
                } else {
                    for (qsizetype u = 0; u < units; ++u) {
                        out.append(QChar(buf[u]));
                        if (bytesPerChar)
                            bytesPerChar->append(u == 0 ? int(n) : 0);
                    }
                }
                i += n;
            }
            iconv_close(cd);
            return out;
        }
    }
    // Without a code page, or when iconv cannot open it, each byte is one character. Bytes 0x80 to
    // 0x9F go through the Windows-1252 table except in the Symbol charset, and every other byte
    // keeps its Latin-1 value.
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const quint8 b = quint8(ch);
        if (charset != SymbolCharset && b >= 0x80 && b < 0xA0)
            out.append(QChar(Cp1252High[b - 0x80]));
        else
            out.append(QChar(b));
        if (bytesPerChar)
            bytesPerChar->append(1);
    }
    return out;
}

QVector<double> mergeAdvances(const QVector<double> &perByte, const QVector<int> &bytesPerChar)
{
    QVector<double> out;
    qsizetype at = 0;
    // Sums the per-byte advances of the bytes behind each character, and a missing value counts as
    // 0. With perByte {10, 0, 8} and bytesPerChar {2, 1}, the result is {10, 8}. A 0 entry gives a
    // 0 advance to the second unit of a surrogate pair.
    for (int n : bytesPerChar) {
        double sum = 0;
        for (int k = 0; k < n; ++k)
            sum += perByte.value(at++, 0);
        out.append(sum);
    }
    return out;
}

void drawTextRun(GdiCanvas &canvas, const TextRun &run)
{
    DcState &s = canvas.state();
    // Empty text is still handled when option 2 (opaque) asks for the rectangle to be filled.
    if (run.text.isEmpty() && !(run.options & 2))
        return;
    const QTransform t = canvas.transform();
    const QPointF origin = t.map(QPointF(0, 0));
    const QPointF ux = t.map(QPointF(1, 0)) - origin;
    const QPointF uy = t.map(QPointF(0, 1)) - origin;
    // sx and sy are the device lengths of one logical unit along x and y; a degenerate or
    // non-finite transform draws nothing.
    const double sx = std::hypot(ux.x(), ux.y());
    const double sy = std::hypot(uy.x(), uy.y());
    if (!std::isfinite(sx) || !std::isfinite(sy) || sx == 0 || sy == 0)
        return;

    QPainter *p = canvas.painter();
    const bool clipped = (run.options & 4) && run.hasRect;
    // The clip is saved by value so that the narrowing for the clipped option can be undone once
    // the run is drawn.
    const ClipArea savedClip = s.clip;
    if (clipped)
        canvas.intersectClipRect(run.rect);
    if ((run.options & 2) && run.hasRect)
        canvas.fillLogicalRect(run.rect, s.bkColor);

    // Bit 1 of the alignment makes the text start at the current position, and move it, instead of
    // using the run's reference point.
    const bool updateCp = s.textAlign & 1;
    const QPointF ref = updateCp ? s.currentPos : run.reference;

    if (!run.text.isEmpty() && canvas.preparePainter(true)) {
        // Font height: negative is the em size, positive the cell height.
        const LogFont &lf = s.font;
        // A zero height makes px come out as 16 times the square root of the deviceToImage
        // determinant.
        double height
                = lf.height == 0
                          ? 16 / std::max(sy, 1e-9)
                                    * std::sqrt(std::abs(canvas.deviceToImage().determinant()))
                          : std::abs(double(lf.height));
        double px = height * sy;
        QFont font(familyFor(lf.face));
        font.setWeight(QFont::Weight(std::clamp(lf.weight == 0 ? 400 : lf.weight, 100, 900)));
        font.setItalic(lf.italic);
        font.setUnderline(lf.underline);
        font.setStrikeOut(lf.strikeOut);
        font.setKerning(false);
        // A positive height is the cell height. A probe at 100 pixels measures ascent plus
        // descent, and the size is scaled to match, so if they total 115 the em size becomes
        // px*100/115.
        if (lf.height > 0) {
            QFont probe = font;
            probe.setPixelSize(100);
            const QFontMetricsF fm(probe);
            if (fm.height() > 0)
                px *= 100 / (fm.ascent() + fm.descent());
        }
        px = std::clamp(px, 0.0, 65536.0);
        // Text smaller than half a pixel is skipped, though the clip is still restored below.
        if (px >= 0.5) {
            const int pixelSize = std::max(1, qRound(px));
            font.setPixelSize(pixelSize);
            // Qt takes integer pixel sizes, so k carries the remaining fraction through the
            // transform. Example: px 12.6 gives pixelSize 13 and k of about 0.969.
            const double k = px / pixelSize;
            const QFontMetricsF fm(font);
            double stretch = 1;
            if (lf.width > 0 && fm.averageCharWidth() > 0)
                stretch = std::clamp(lf.width * sx / (fm.averageCharWidth() * k), 0.05, 20.0);
            const QString text = isSymbolFont(lf) ? mapSymbol(run.text) : run.text;

            // Advances in text-space units (font pixels before k and stretch).
            const double toText = sx / (k * stretch);
            QVector<double> advances;
            double total = 0;
            // Example: with sx 2, k 1 and stretch 1, a dx of 5 logical units becomes 10.
            // Characters past the end of dx advance by 0.
            if (!run.dx.isEmpty()) {
                for (qsizetype i = 0; i < text.size(); ++i) {
                    const double a = run.dx.value(i, 0) * toText;
                    advances.append(a);
                    total += a;
                }
            } else {
                // Without dx, the run width is the font's own advance plus charExtra after each
                // character.
                total = fm.horizontalAdvance(text) + s.charExtra * toText * text.size();
            }

            double angle = qRadiansToDegrees(std::atan2(ux.y(), ux.x()));
            // When a mirrored transform flips x, the baseline angle is near 180; adding 180
            // degrees turns it back to point right.
            if (t.determinant() < 0 && ux.x() < 0)
                angle += 180;
            // Escapement is in tenths of a degree.
            angle -= lf.escapement / 10.0;

            QTransform tt;
            tt.translate(t.map(ref).x(), t.map(ref).y());
            tt.rotate(angle);
            // Glyphs are drawn at the integer pixel size and then scaled by k, with the stretch
            // applied along the baseline only.
            tt.scale(k * stretch, k);

            double x0 = 0;
            // Alignment bits 2 and 4: 6 centres the run on the reference, 2 ends it there, and any
            // other value starts it there.
            const quint32 h = s.textAlign & 6;
            if (h == 6)
                x0 = -total / 2;
            else if (h == 2)
                x0 = -total;
            double y0 = 0;
            // Bits 8 and 16: 0 puts the top of the text at the reference, 8 the bottom, and any
            // other value the baseline.
            const quint32 v = s.textAlign & 24;
            if (v == 0)
                y0 = fm.ascent();
            else if (v == 8)
                y0 = -fm.descent();

            p->setTransform(tt);
            // Background mode 2 fills the text box with the background colour before the glyphs
            // are drawn.
            if (s.bkMode == 2) {
                const QRectF box(x0, y0 - fm.ascent(), total, fm.ascent() + fm.descent());
                p->fillRect(box, s.bkColor);
            }
            p->setFont(font);
            p->setPen(s.textColor);
            // Nothing is drawn unless canvas.charge accepts the device bounds of the text.
            if (canvas.charge(tt.mapRect(QRectF(x0, y0 - fm.ascent(), total, fm.height())))) {
                // The string is drawn in one call only when no advances or extra spacing have to
                // be applied.
                if (advances.isEmpty() && s.charExtra == 0) {
                    p->drawText(QPointF(x0, y0), text);
                } else {
                    double x = x0;
                    for (qsizetype i = 0; i < text.size(); ++i) {
                        qsizetype n = 1;
                        // A surrogate pair is drawn as one glyph but advances by the entries of
                        // both its units.
                        if (text[i].isHighSurrogate() && i + 1 < text.size())
                            n = 2;
                        p->drawText(QPointF(x, y0), text.mid(i, n));
                        for (qsizetype j = 0; j < n; ++j)
                            x += advances.isEmpty() ? fm.horizontalAdvance(text.mid(i, n)) / n
                                                              + s.charExtra * toText
                                                    : advances[i + j];
                        i += n - 1;
                    }
                }
            }
            // The painter transform is reset so that later canvas drawing does not inherit the
            // text transform.
            p->setTransform(QTransform());
            if (updateCp) {
                // The advance is converted back to logical units. Right-aligned text moves the
                // position left, and centred text leaves it where it was.
                const double logicalAdvance = total / toText;
                s.currentPos = ref
                               + QPointF(h == 2   ? -logicalAdvance
                                         : h == 6 ? 0
                                                  : logicalAdvance,
                                         0);
            }
        }
    }

    // Restores the clip saved before the run and tells the canvas that its clip changed.
    if (clipped) {
        s.clip = savedClip;
        canvas.invalidateClip();
    }
}

} // namespace metafile
