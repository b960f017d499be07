#pragma once

#include "pictures/metafile/bytereader.h"

#include <QByteArray>
#include <QPointF>
#include <QRectF>
#include <QVector>

#include <optional>

// The WMF record layouts both the player and the bounds scan read, each read
// by one function. Every function takes the record's parameters (after the
// six-byte record header) and gives nothing when they are too short for its
// layout. WMF stores y before x and height before width throughout.
namespace metafile {

// One record of the list: its function and its parameters.
struct WmfRecord
{
    quint16 function = 0;
    ByteReader params;
    qint64 size = 0; // in bytes, header included
};

// The record at off; nothing when it is damaged, cut short or the end
// record.
std::optional<WmfRecord> readWmfRecord(const ByteReader &data, qint64 off);

// A point (y, x): MOVETO, LINETO, the origins and their offsets.
std::optional<QPointF> readWmfPoint(const ByteReader &params);
// An extent (height, width): the window and viewport extents.
std::optional<QSizeF> readWmfExtent(const ByteReader &params);
// One word: SETTEXTALIGN, SELECTOBJECT, DELETEOBJECT.
std::optional<quint16> readWmfWord(const ByteReader &params);
// A rectangle (bottom, right, top, left): ELLIPSE, RECTANGLE and the clip
// rectangles.
std::optional<QRectF> readWmfRect(const ByteReader &params);

struct WmfRoundRect
{
    QSizeF corner;
    QRectF box;
};
std::optional<WmfRoundRect> readWmfRoundRect(const ByteReader &params);

// ARC, PIE and CHORD: the end point, the start point, then the box.
struct WmfArc
{
    QPointF end;
    QPointF start;
    QRectF box;
};
std::optional<WmfArc> readWmfArc(const ByteReader &params);

struct WmfSetPixel
{
    quint32 colorRef = 0;
    QPointF at;
};
std::optional<WmfSetPixel> readWmfSetPixel(const ByteReader &params);

// POLYGON and POLYLINE: a count, then the points; nothing when the count is
// negative, beyond one call's limit or more than the record holds.
std::optional<QVector<QPointF>> readWmfPoly(const ByteReader &params);

// POLYPOLYGON: the polygons up to the first one the record does not hold
// whole; nothing when even the counts are cut short.
std::optional<QVector<QVector<QPointF>>> readWmfPolyPolygon(const ByteReader &params);

// TEXTOUT: a byte count, the string padded to words, the reference point.
struct WmfTextOut
{
    QByteArray text;
    QPointF reference;
};
std::optional<WmfTextOut> readWmfTextOut(const ByteReader &params);

// EXTTEXTOUT: the reference point, a byte count, the options, a rectangle
// when the options ask for one and it is there, the string padded to
// words, then perhaps one advance a byte.
struct WmfExtTextOut
{
    QPointF reference;
    quint16 options = 0;
    bool hasRect = false;
    QRectF rect;
    QByteArray text;
    QVector<double> dx; // empty when the record has none
};
std::optional<WmfExtTextOut> readWmfExtTextOut(const ByteReader &params);

// CREATEFONTINDIRECT's LOGFONT; the fields a short record lacks are zero.
struct WmfLogFont
{
    int height = 0;
    int width = 0;
    int escapement = 0;
    int weight = 0;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    quint8 charset = 0;
    QByteArray face; // up to the first zero byte
};
WmfLogFont readWmfLogFont(const ByteReader &params);

} // namespace metafile
