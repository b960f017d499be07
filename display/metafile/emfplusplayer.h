#pragma once

#include "display/metafile/bytereader.h"
#include "display/metafile/emfplustext.h"
#include "display/metafile/limits.h"

#include <QBrush>
#include <QGradient>
#include <QHash>
#include <QPainterPath>
#include <QPen>
#include <QTransform>
#include <QVector>

#include <array>
#include <memory>

namespace metafile {

class GdiCanvas;
struct EmfPlusImage;

// What a first look over the EMF+ records of a file found.
struct EmfPlusScan
{
    bool header = false;
    bool dual = false; // the GDI records draw the picture as well
    bool drawing = false; // records that draw
    bool unsupported = false; // drawing this player leaves out
};

// Device pixels per EMF+ unit at the given resolution; 0 for the world
// unit, which depends on the transforms, and for units that do not exist.
double emfPlusUnitPixels(quint32 unit, double dpi);

// Plays the EMF+ records found in EMF comments onto the canvas's picture,
// with their own objects, transforms and clip. Only a first set is drawn
// (rectangles, ellipses, pies, arcs, polygons, lines, beziers, paths and
// images with solid, hatch, linear-gradient and texture brushes and pens);
// scan() tells which files hold more.
class EmfPlusPlayer
{
public:
    explicit EmfPlusPlayer(GdiCanvas *canvas);

    // Adds what the records of one comment (after the signature) hold.
    static void scan(const ByteReader &records, EmfPlusScan *result);
    void play(const ByteReader &records);
    // After a GetDC record, the GDI records up to the next EMF+ comment
    // draw too.
    bool inGetDc() const { return m_getDc; }
    // Whether the EMF+ header was played: GDI records before it draw, as
    // they cannot stand in for EMF+ records.
    bool started() const { return m_started; }

private:
    struct Object
    {
        quint8 type = 0;
        QBrush brush;
        bool gradientInWorld = false; // brush geometry in world units
        QPen pen; // width in world units
        QPainterPath path;
        EmfPlusFont font;
        EmfPlusStringFormat format;
        QByteArray region; // EmfPlusRegion data, evaluated when used
        QVector<qreal> compound; // pairs of fractions across a pen's width
        QPainterPath startCap, endCap; // filled cap outlines in pen widths
        std::shared_ptr<const EmfPlusImage> image;
    };
    struct State
    {
        QTransform world, base;
        double pageScale = 1;
        quint8 pageUnit = 0;
        bool hasClip = false;
        QPainterPath clip;
        bool antiAlias = false;
        bool textAntiAlias = true;
        bool smoothImages = true;
    };

    void playRecord(quint16 type, quint16 flags, const ByteReader &data);
    void readObject(quint16 flags, const ByteReader &data);
    bool readBrush(const ByteReader &data, qint64 at, Object *object) const;
    bool readPen(const ByteReader &data, Object *object) const;
    bool readPath(const ByteReader &data, QPainterPath *path) const;
    bool readPoints(const ByteReader &data, qint64 at, qint64 count, quint16 flags,
                    QVector<QPointF> *points);
    QRectF readRect(const ByteReader &data, qint64 at, bool compressed) const;
    QTransform readMatrix(const ByteReader &data, qint64 at) const;

    static bool finiteTransform(const QTransform &t);
    QTransform total() const; // world units to picture pixels
    bool brushFor(quint16 flags, quint32 field, QBrush *brush, bool *inWorld) const;
    void fill(const QPainterPath &world, quint16 flags, quint32 brushField);
    void stroke(const QPainterPath &world, quint32 penId);
    bool begin(); // painter set for EMF+ drawing; false when nothing may be drawn
    void end();
    void setClip(const QPainterPath &world, quint8 mode);
    void push(quint32 index);
    void pop(quint32 index);
    // Text records (emfplustext.cpp).
    void playText(quint16 type, quint16 flags, const ByteReader &data);
    void drawString(quint16 flags, const ByteReader &data);
    void drawDriverString(quint16 flags, const ByteReader &data);
    double emInWorld(const EmfPlusFont &font) const; // 0 when not drawable

    // Regions, curves, relative points, path gradients, compound pens and
    // custom caps.
    void playGeometry(quint16 type, quint16 flags, const ByteReader &data);
    bool readRelativePoints(const ByteReader &data, qint64 at, qint64 count,
                            QVector<QPointF> *points);
    // Relative points, and where the bytes after them start.
    static bool decodeRelativePoints(const ByteReader &data, qint64 at, qint64 count,
                                     QVector<QPointF> *points, qint64 *end);
    bool regionPath(const QByteArray &region, const QTransform &t, QPainterPath *out) const;
    struct RegionWork
    {
        int nodes = 0;
        qint64 elements = 0; // path elements that boolean operations took
    };
    bool regionNode(const ByteReader &data, qint64 *at, int depth, const QTransform &t,
                    QPainterPath *out, RegionWork *work) const;
    bool readPathGradient(const ByteReader &data, qint64 at, Object *object) const;
    bool readGradientBlend(const ByteReader &data, qint64 *at, quint32 brushFlags,
                           const QColor &from, const QColor &to, QGradientStops *stops) const;
    bool readCustomCap(const ByteReader &data, QPainterPath *cap) const;
    void strokeExtras(const QPainterPath &image, const Object &pen, const QPen &scaled);
    // Images (emfplusimagedraw.cpp)
    void imageRecord(quint16 type, quint16 flags, const ByteReader &data);
    // Gathers an object spread over records; true with the whole object in
    // *whole (pointing into *store or at data) once it is complete.
    bool gatherObject(quint16 flags, const ByteReader &data, QByteArray *store, ByteReader *whole);
    bool readImage(const ByteReader &data, Object *object) const;
    bool readTextureBrush(const ByteReader &data, qint64 at, Object *object) const;
    // Draws the part src (in srcUnit) of the image onto the parallelogram
    // of corners dest (top-left, top-right, bottom-left) in world units.
    void drawImage(const EmfPlusImage &image, QRectF src, quint32 srcUnit,
                   const QPointF (&dest)[3]);

    GdiCanvas *m_canvas;
    std::array<Object, 64> m_objects;
    State m_state;
    QHash<quint32, State> m_saved;
    double m_dpiX = 96, m_dpiY = 96;
    bool m_getDc = false;
    bool m_started = false;
    qint64 m_points = 0;
    qint64 m_textChars = 0;
    QByteArray m_continued; // the parts of an object spread over records
    quint16 m_continuedFlags = 0;
    qint64 m_continuedTotal = 0;
    mutable qint64 m_imagePixels = limits::MaxBitmapPixelsTotal; // still to decode
};

} // namespace metafile
