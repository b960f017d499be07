#pragma once

#include <QByteArray>
#include <QPointF>
#include <QRectF>
#include <QVector>

// EMF+ objects and point lists for the region, curve, gradient and pen
// tests (and the fuzz seeds).
namespace testmf {

// Region nodes, written root first: a leaf, or an operation on two nodes.
QByteArray regionRect(QRectF r);
QByteArray regionPath(const QByteArray &path);
QByteArray regionLeaf(quint32 type); // empty or infinite
QByteArray regionOp(quint32 op, const QByteArray &left, const QByteArray &right);
// A region object holding nodes (the root with its children).
QByteArray plusRegion(const QByteArray &nodes, int childCount);
// An EmfPlusPath object of straight lines closed at the end.
QByteArray plusPolygonPath(const QVector<QPointF> &points);
// Points relative to the previous one, 7 or 15 bits each.
QByteArray relativePoints(const QVector<QPoint> &points);
// A path gradient over a polygon: centre colour and point, one surround
// colour.
QByteArray plusPathGradient(quint32 centre, QPointF at, quint32 surround,
                            const QVector<QPointF> &boundary);
// A linear gradient over r with preset colours at positions.
QByteArray plusLinearPreset(QRectF r, const QVector<float> &positions,
                            const QVector<quint32> &colors);
// A solid pen with a compound array, and one with an arrow end cap.
QByteArray plusCompoundPen(float width, quint32 argb, const QVector<float> &compound);
QByteArray plusArrowPen(float width, quint32 argb, float arrowWidth, float arrowHeight);
// An Object record split into parts (the continued flag on all but the
// last, or on all).
QByteArray continuedObject(quint16 flags, const QByteArray &data, int parts,
                           bool lastFlagged = false);

} // namespace testmf
