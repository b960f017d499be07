/*
 * Builds EMF+ object data for geometry and for richer brushes and pens: region node trees, polygon
 * paths, compressed relative points, gradients, and compound or arrow-capped pens. Region nodes
 * nest by concatenation: regionOp writes its type followed by its two subtrees, and plusRegion
 * adds the header. continuedObject splits one object's data across several Object records. The
 * results are meant to be wrapped by plusRecord and plusComment.
 */
#include "plusgeomwriter.h"

#include "metafiletesting.h"
#include "pictures/metafile/emf/emfrecordtypes.h"
#include "pictures/metafile/emfplus/emfplusconstants.h"
#include "pictures/metafile/gdi/gdiconstants.h"
#include "pictures/metafile/wmf/wmfrecordtypes.h"

namespace testmf {

namespace ep = metafile::emfplus;

namespace {

constexpr qint64 PlusVersion = ep::GraphicsVersion;

QByteArray rectFloats(QRectF r)
{
    return floats({float(r.x()), float(r.y()), float(r.width()), float(r.height())});
}

} // namespace

QByteArray regionRect(QRectF r)
{
    // The node type is followed by x, y, width and height as floats.
    return le32s({ep::RegionRect}) + rectFloats(r);
}

QByteArray regionPath(const QByteArray &path)
{
    // The path's byte length comes before the path itself.
    return le32s({ep::RegionPath, path.size()}) + path;
}

QByteArray regionLeaf(quint32 type)
{
    return le32s({type});
}

QByteArray regionOp(quint32 op, const QByteArray &left, const QByteArray &right)
{
    // Prefix order: the operator, then the whole left subtree, then the right.
    return le32s({op}) + left + right;
}

QByteArray plusRegion(const QByteArray &nodes, int childCount)
{
    // childCount is written as given; it is not counted from the nodes.
    return le32s({PlusVersion, childCount}) + nodes;
}

QByteArray plusPolygonPath(const QVector<QPointF> &points)
{
    // The zero flags word leaves the points as floats.
    QByteArray out = le32s({PlusVersion, points.size(), 0});
    for (const QPointF &p : points)
        out += floats({float(p.x()), float(p.y())});
    for (qsizetype i = 0; i < points.size(); ++i) {
        quint8 type = i == 0 ? ep::PointStart : ep::PointLine;
        // The last point also closes the subpath. A single point gets start and close together.
        if (i == points.size() - 1)
            type |= ep::PointCloseSubpath;
        out.append(char(type));
    }
    return out;
}

QByteArray relativePoints(const QVector<QPoint> &points)
{
    QByteArray out;
    QPoint last(0, 0);
    auto value = [&](int v) {
        // Each coordinate is a delta from the previous point, starting at (0,0). -64 to 63 fit in
        // one byte: -1 gives 0x7F.
        if (v >= -64 && v < 64) {
            out.append(char(v & 0x7F));
        } else {
            // Larger deltas take two bytes with the top bit set, high part first. 200 gives 80 C8,
            // -100 gives FF 9C, and anything beyond 15 bits wraps.
            out.append(char(0x80 | ((v >> 8) & 0x7F)));
            out.append(char(v & 0xFF));
        }
    };
    for (const QPoint &p : points) {
        value(p.x() - last.x());
        value(p.y() - last.y());
        last = p;
    }
    return out;
}

QByteArray plusPathGradient(quint32 centre, QPointF at, quint32 surround,
                            const QVector<QPointF> &boundary)
{
    QByteArray out = le32s({PlusVersion, ep::PathGradientBrush, 0, ep::WrapClamp, centre})
                     + floats({float(at.x()), float(at.y())}) + le32s({1, surround})
                     + le32s({boundary.size()});
    for (const QPointF &p : boundary)
        out += floats({float(p.x()), float(p.y())});
    return out;
}

QByteArray plusLinearPreset(QRectF r, const QVector<float> &positions,
                            const QVector<quint32> &colors)
{
    QByteArray out = le32s({PlusVersion, ep::LinearGradientBrush, ep::brushdata::PresetColors,
                            ep::WrapClamp})
                     + rectFloats(r) + le32s({colors.first(), colors.last(), 0, 0})
                     + le32s({positions.size()});
    for (float p : positions)
        out += floats({p});
    for (quint32 c : colors)
        out += le32s({c});
    return out;
}

QByteArray plusCompoundPen(float width, quint32 argb, const QVector<float> &compound)
{
    QByteArray out = le32s({PlusVersion, 0, ep::pen::CompoundLine, ep::UnitWorld}) + floats({width})
                     + le32s({compound.size()});
    for (float f : compound)
        out += floats({f});
    return out + plusSolidBrush(argb);
}

QByteArray plusArrowPen(float width, quint32 argb, float arrowWidth, float arrowHeight)
{
    // Width, height, middle inset, fill state, line caps and join, miter
    // limit, width scale, two hot spots.
    const QByteArray cap = le32s({PlusVersion, ep::CustomCapArrow})
                           + floats({arrowWidth, arrowHeight, 0}) + le32s({1, 0, 0, 0})
                           + floats({10, 1, 0, 0, 0, 0});
    // The custom end cap's byte size comes before the cap itself.
    return le32s({PlusVersion, 0, ep::pen::CustomEndCap, ep::UnitWorld}) + floats({width})
           + le32s({cap.size()}) + cap + plusSolidBrush(argb);
}

QByteArray continuedObject(quint16 flags, const QByteArray &data, int parts, bool lastFlagged)
{
    QByteArray out;
    // Rounds up: 10 bytes in 3 parts gives steps of 4, that is 4, 4 and 2. 9 bytes in 4 parts
    // gives 3 records, not 4. parts must be at least 1, and empty data gives no records.
    const qsizetype step = (data.size() + parts - 1) / parts;
    for (qsizetype at = 0; at < data.size(); at += step) {
        const QByteArray part = data.mid(at, step);
        if (at + step < data.size() || lastFlagged)
            out += plusRecord(ep::Object, flags | ep::ObjectContinued, le32s({data.size()}) + part);
        else
            out += plusRecord(ep::Object, flags, part);
    }
    return out;
}

} // namespace testmf
