/*
 * Decodes the fixed WMF record layouts into Qt geometry and small structs, and checks each
 * layout's length before reading it. readWmfRecord frames the record stream: it doubles the word
 * count in the header into a byte size, and returns the parameters after the six-byte header as a
 * sub-reader together with that size. The layout readers build on three helpers. point and rect
 * read signed words in WMF's reversed order, and points reads x-first pairs under the per-call
 * limit.
 */
#include "pictures/metafile/wmf/wmfrecords.h"

#include "pictures/metafile/gdi/gdiconstants.h"
#include "pictures/metafile/limits.h"
#include "pictures/metafile/wmf/wmfrecordtypes.h"

namespace metafile {

namespace {

// LOGFONT: the face name follows 18 bytes of fields and holds up to 32.
constexpr qint64 FontFaceAt = 18, FontFaceBytes = 32;

QPointF point(const ByteReader &r, qint64 at)
{
    // The point is stored y first, so x is the second word.
    return QPointF(r.s16(at + 2), r.s16(at));
}

QRectF rect(const ByteReader &r, qint64 at)
{
    // The order is bottom, right, top, left: the words 100, 200, 10, 20 give left 20, top 10,
    // right 200 and bottom 100. The rectangle is built from its corners and is not normalised.
    const double bottom = r.s16(at), right = r.s16(at + 2), top = r.s16(at + 4),
                 left = r.s16(at + 6);
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// Points stored x, y, four bytes each.
std::optional<QVector<QPointF>> points(const ByteReader &r, qint64 at, qint64 count)
{
    // The count is checked against the limit and the record length before any memory is reserved.
    if (count < 0 || count > limits::MaxPointsPerCall || !r.has(at, count * 4))
        return std::nullopt;
    QVector<QPointF> out;
    out.reserve(count);
    for (qint64 i = 0; i < count; ++i)
        out.append(QPointF(r.s16(at + 4 * i), r.s16(at + 4 * i + 2)));
    return out;
}

} // namespace

std::optional<WmfRecord> readWmfRecord(const ByteReader &data, qint64 off)
{
    if (!data.has(off, wmf::RecordHeaderSize))
        return std::nullopt;
    // The header gives the size in 16-bit words, widened before doubling: 3 words make 6 bytes, a
    // record with no parameters.
    const qint64 size = qint64(data.u32(off)) * 2;
    const quint16 function = data.u16(off + 4);
    // A size smaller than the header, a size past the data, or the end function all end the list.
    if (size < wmf::RecordHeaderSize || !data.has(off, size) || function == wmf::EOF_)
        return std::nullopt;
    return WmfRecord {function,
                      data.sub(off + wmf::RecordHeaderSize, size - wmf::RecordHeaderSize), size};
}

std::optional<QPointF> readWmfPoint(const ByteReader &params)
{
    if (!params.has(0, 4))
        return std::nullopt;
    return point(params, 0);
}

std::optional<QSizeF> readWmfExtent(const ByteReader &params)
{
    if (!params.has(0, 4))
        return std::nullopt;
    // The height is stored before the width.
    return QSizeF(params.s16(2), params.s16(0));
}

std::optional<quint16> readWmfWord(const ByteReader &params)
{
    if (!params.has(0, 2))
        return std::nullopt;
    return params.u16(0);
}

std::optional<QRectF> readWmfRect(const ByteReader &params)
{
    if (!params.has(0, 8))
        return std::nullopt;
    return rect(params, 0);
}

std::optional<WmfRoundRect> readWmfRoundRect(const ByteReader &params)
{
    if (!params.has(0, 12))
        return std::nullopt;
    // The corner height and width come first, and the rectangle starts at 4.
    return WmfRoundRect {QSizeF(params.s16(2), params.s16(0)), rect(params, 4)};
}

std::optional<WmfArc> readWmfArc(const ByteReader &params)
{
    if (!params.has(0, 16))
        return std::nullopt;
    // The end point is at 0, the start point at 4 and the box at 8.
    return WmfArc {point(params, 0), point(params, 4), rect(params, 8)};
}

std::optional<WmfSetPixel> readWmfSetPixel(const ByteReader &params)
{
    if (!params.has(0, 8))
        return std::nullopt;
    // The colour reference comes first, then the point at 4.
    return WmfSetPixel {params.u32(0), point(params, 4)};
}

std::optional<QVector<QPointF>> readWmfPoly(const ByteReader &params)
{
    if (!params.has(0, 2))
        return std::nullopt;
    // The count is signed, so a negative value is refused by points().
    return points(params, 2, params.s16(0));
}

std::optional<QVector<QVector<QPointF>>> readWmfPolyPolygon(const ByteReader &params)
{
    const int count = params.u16(0);
    // The count is unsigned; a table of that many word counts must follow it in full.
    if (!params.ok() || !params.has(2, qint64(count) * 2))
        return std::nullopt;
    QVector<QVector<QPointF>> out;
    // The points start after the count table, and each polygon moves the offset by four bytes a
    // point.
    qint64 at = 2 + qint64(count) * 2;
    for (int i = 0; i < count; ++i) {
        const int n = params.u16(2 + 2 * i);
        std::optional<QVector<QPointF>> polygon = points(params, at, n);
        if (!polygon)
            break;
        out.append(std::move(*polygon));
        at += qint64(n) * 4;
    }
    return out;
}

std::optional<WmfTextOut> readWmfTextOut(const ByteReader &params)
{
    const int count = params.s16(0);
    if (count <= 0 || !params.has(2, count))
        return std::nullopt;
    // The string is padded to a word: a count of 5 takes 6 bytes, so the point is read at 8.
    const qint64 after = 2 + ((count + 1) & ~1);
    if (!params.has(after, 4))
        return std::nullopt;
    return WmfTextOut {QByteArray(params.data() + 2, count), point(params, after)};
}

std::optional<WmfExtTextOut> readWmfExtTextOut(const ByteReader &params)
{
    const ByteReader &r = params;
    if (!r.has(0, 8))
        return std::nullopt;
    WmfExtTextOut out;
    out.reference = point(r, 0);
    const int count = r.s16(4);
    out.options = r.u16(6);
    qint64 at = 8;
    // Some producers set the flags but leave the rectangle out.
    if ((out.options & (gdi::eto::Opaque | gdi::eto::Clipped)) && r.has(at, 8)
        && r.size() >= at + 8 + count) {
        const double left = r.s16(at), top = r.s16(at + 2), right = r.s16(at + 4),
                     bottom = r.s16(at + 6);
        out.rect = QRectF(QPointF(left, top), QPointF(right, bottom));
        out.hasRect = true;
        at += 8;
    }
    if (count < 0 || !r.has(at, count))
        return std::nullopt;
    out.text = QByteArray(r.data() + at, count);
    at += (count + 1) & ~1;
    // The advances are read only when a word for each byte fits; otherwise dx stays empty.
    if (count > 0 && r.has(at, qint64(count) * 2)) {
        out.dx.reserve(count);
        for (int i = 0; i < count; ++i)
            out.dx.append(r.s16(at + 2 * i));
    }
    return out;
}

WmfLogFont readWmfLogFont(const ByteReader &params)
{
    const ByteReader &r = params;
    WmfLogFont font;
    font.height = r.s16(0);
    font.width = r.s16(2);
    font.escapement = r.s16(4);
    // The orientation word at 6 is skipped.
    font.weight = r.s16(8);
    font.italic = r.u8(10);
    font.underline = r.u8(11);
    font.strikeOut = r.u8(12);
    font.charset = r.u8(13);
    // The face name is read up to the first zero byte, 32 bytes, or the end of the record,
    // whichever comes first.
    for (qint64 i = FontFaceAt; i < FontFaceAt + FontFaceBytes && r.has(i, 1); ++i) {
        const char c = char(r.u8(i));
        if (c == 0)
            break;
        font.face.append(c);
    }
    return font;
}

} // namespace metafile
