/*
 * Checks and evaluates EMF+ region node trees. readEmfPlusRegion keeps a copy of the bytes and
 * walks the tree once without output, only to refuse damaged or oversized trees. regionOutline
 * later walks the same bytes again, with the transform and picture size of that moment, to build a
 * QPainterPath. evaluate reads the header, and the recursive regionNode then consumes nodes in
 * order through one shared offset. RegionWork counts nodes, and the path elements fed to boolean
 * operations, across the whole walk.
 */
#include "pictures/metafile/emfplus/objects/emfplusregion.h"

#include "pictures/metafile/emfplus/emfplusconstants.h"
#include "pictures/metafile/emfplus/objects/emfpluspath.h"
#include "pictures/metafile/limits.h"

#include <cmath>

namespace metafile {

namespace ep = emfplus;

namespace {

// Path elements the boolean operations of one region may take in all:
// their cost grows faster than the paths' size.
constexpr qint64 MaxOperandElements = 100'000;

// One instance is shared by the whole recursion, so its limits apply to the entire tree rather
// than to each branch.
struct RegionWork
{
    int nodes = 0;
    qint64 elements = 0; // path elements that boolean operations took
};

bool regionNode(const ByteReader &r, qint64 *at, int depth, const QTransform &t, QSizeF picture,
                QPainterPath *out, RegionWork *work);

// With a null out, only checks that the node tree is well formed.
bool evaluate(const QByteArray &region, const QTransform &t, QSizeF picture, QPainterPath *out)
{
    // Version, count of nodes below the root, the root node.
    const ByteReader r(region);
    // The count follows a four-byte version. With the root that makes count + 1 nodes, which need
    // at least (count + 1) * 4 bytes from offset 8; for example, a count of 2 needs 12 bytes.
    const qint64 count = r.u32(4);
    // Every node takes at least its four type bytes.
    if (!r.ok() || count >= limits::MaxRegionNodes || !r.has(8, (count + 1) * 4))
        return false;
    qint64 at = 8;
    RegionWork work;
    QPainterPath result;
    // The result is built in a local path, so out is written only when the whole tree succeeds.
    if (!regionNode(r, &at, 0, t, picture, out ? &result : nullptr, &work))
        return false;
    if (out)
        *out = result;
    return true;
}

bool regionNode(const ByteReader &r, qint64 *at, int depth, const QTransform &t, QSizeF picture,
                QPainterPath *out, RegionWork *work)
{
    // depth limits nesting, and nodes counts every node in the tree, so a wide but shallow tree
    // also stops at the node limit.
    if (depth > limits::MaxRegionDepth || ++work->nodes > limits::MaxRegionNodes)
        return false;
    const quint32 type = r.u32(*at);
    if (!r.ok())
        return false;
    *at += 4;
    switch (type) {
    case ep::RegionRect: {
        // A rectangle node is four floats (x, y, width, height), hence 16 bytes; normalized()
        // turns a negative width or height into the same area.
        const QRectF rect = readEmfPlusRect(r, *at, false);
        *at += 16;
        if (!r.ok() || !std::isfinite(rect.width()) || !std::isfinite(rect.height())
            || !std::isfinite(rect.x()) || !std::isfinite(rect.y()))
            return false;
        if (out)
            out->addRect(rect.normalized());
        return true;
    }
    case ep::RegionPath: {
        // A path node carries its byte length. The path is parsed from exactly that slice, and the
        // offset then skips past it.
        const qint64 length = r.u32(*at);
        if (!r.ok() || !r.has(*at + 4, length))
            return false;
        const Parsed<EmfPlusPath> path = readEmfPlusPath(r.sub(*at + 4, length));
        if (!path)
            return false;
        *at += 4 + length;
        // The check pass still parses the path, so a damaged path fails the read as well as the
        // outline.
        if (out)
            *out = path->path;
        return true;
    }
    case ep::RegionEmpty:
        return true;
    case ep::RegionInfinite:
        // A non-invertible t fails the outline. The area is the picture plus two pixels on each
        // side, mapped back into world units.
        if (out) {
            // The picture and a margin, in world units.
            bool invertible = false;
            const QTransform back = t.inverted(&invertible);
            if (!invertible)
                return false;
            out->addPolygon(back.map(QRectF(QPointF(-2, -2), picture + QSizeF(4, 4))));
            out->closeSubpath();
        }
        return true;
    case ep::RegionAnd:
    case ep::RegionOr:
    case ep::RegionXor:
    case ep::RegionExclude:
    case ep::RegionComplement: {
        QPainterPath left, right;
        // The left child is read first and then the right, each moving the shared offset forward.
        if (!regionNode(r, at, depth + 1, t, picture, out ? &left : nullptr, work)
            || !regionNode(r, at, depth + 1, t, picture, out ? &right : nullptr, work))
            return false;
        if (!out)
            return true;
        // Operand element counts add up over the whole tree. The check pass never charges them,
        // because it builds no paths.
        work->elements += left.elementCount() + right.elementCount();
        if (work->elements > MaxOperandElements)
            return false;
        switch (type) {
        case ep::RegionAnd:
            *out = left.intersected(right);
            break;
        case ep::RegionOr:
            *out = left.united(right);
            break;
        case ep::RegionXor:
            *out = left.united(right).subtracted(left.intersected(right));
            break;
        case ep::RegionExclude:
            *out = left.subtracted(right);
            break;
        // Complement is the right operand minus the left.
        default:
            *out = right.subtracted(left);
            break;
        }
        return true;
    }
    default:
        return false;
    }
}

} // namespace

Parsed<EmfPlusRegion> readEmfPlusRegion(const ByteReader &r)
{
    // Copying the bytes lets the region be evaluated after the reader's buffer is gone.
    EmfPlusRegion region {QByteArray(r.data(), r.size())};
    // The check uses an identity transform, an empty picture and no output.
    if (!evaluate(region.data, QTransform(), QSizeF(), nullptr))
        return readFailure("region damaged or too complex");
    return region;
}

bool regionOutline(const EmfPlusRegion &region, const QTransform &t, QSizeF picture,
                   QPainterPath *out)
{
    return evaluate(region.data, t, picture, out);
}

} // namespace metafile
