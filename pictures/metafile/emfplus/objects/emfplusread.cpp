/*
 * Reads the EMF+ fields that several objects and records share: rectangles in float or 16-bit
 * form, a six-float matrix, and runs of relative points. The rectangle and matrix readers do not
 * check for errors themselves; a read past the end shows in the ByteReader's ok() state, which
 * callers check afterwards. decodeRelativePoints reports failure itself. It calls relativeValue
 * for each coordinate, and relativeValue moves a shared offset forward by one or two bytes.
 */
#include "pictures/metafile/emfplus/objects/emfplusread.h"

#include "pictures/metafile/limits.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace metafile {

namespace {

// One coordinate of a relative point: 7 bits signed in one byte, or with
// the top bit set, 15 bits signed in two bytes, high byte first.
bool relativeValue(const ByteReader &r, qint64 *at, double *value)
{
    const quint8 first = r.u8(*at);
    if (!r.ok())
        return false;
    // With the top bit clear, bit 6 is the sign, so 0x3F gives 63 and 0x7F gives -1.
    if (!(first & 0x80)) {
        *value = (first & 0x40) ? int(first) - 0x80 : int(first);
        *at += 1;
        return true;
    }
    const quint8 second = r.u8(*at + 1);
    if (!r.ok())
        return false;
    // These are the low 15 bits, and bit 14 is the sign, so the bytes 0xFF 0xFF give 0x7FFF, which
    // becomes -1.
    const int raw = ((first & 0x7F) << 8) | second;
    *value = (raw & 0x4000) ? raw - 0x8000 : raw;
    *at += 2;
    return true;
}

} // namespace

QRectF readEmfPlusRect(const ByteReader &r, qint64 at, bool compressed)
{
    if (compressed)
        return QRectF(r.s16(at), r.s16(at + 2), r.s16(at + 4), r.s16(at + 6));
    return QRectF(r.f32(at), r.f32(at + 4), r.f32(at + 8), r.f32(at + 12));
}

QTransform readEmfPlusMatrix(const ByteReader &r, qint64 at)
{
    return QTransform(r.f32(at), r.f32(at + 4), r.f32(at + 8), r.f32(at + 12), r.f32(at + 16),
                      r.f32(at + 20));
}

bool finiteTransform(const QTransform &t)
{
    const double v[] = {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()};
    // Besides finiteness, any entry of magnitude 1e9 or more is refused.
    return std::all_of(std::begin(v), std::end(v),
                       [](double x) { return std::isfinite(x) && std::abs(x) < 1e9; });
}

bool decodeRelativePoints(const ByteReader &r, qint64 at, qint64 count, QVector<QPointF> *points,
                          qint64 *end)
{
    // Each point needs at least two bytes.
    if (count > limits::MaxPointsPerCall || !r.has(at, count * 2))
        return false;
    points->clear();
    points->reserve(count);
    // Each step is taken from the previous point, and the first starts at the origin, so the first
    // point is its own offset.
    QPointF last(0, 0);
    for (qint64 i = 0; i < count; ++i) {
        double dx = 0, dy = 0;
        // A coordinate cut short fails the whole run, but the points already appended stay in the
        // vector.
        if (!relativeValue(r, &at, &dx) || !relativeValue(r, &at, &dy))
            return false;
        last += QPointF(dx, dy);
        points->append(last);
    }
    *end = at;
    return true;
}

} // namespace metafile
