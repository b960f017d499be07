#pragma once

#include "pictures/metafile/bytereader.h"
#include "pictures/metafile/emfplus/emfplustext.h"
#include "pictures/metafile/emfplus/objects/emfplusobject.h"
#include "pictures/metafile/limits.h"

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

// What a first look over the EMF+ records of a file found.
struct EmfPlusScan
{
    bool header = false;
    bool drawing = false; // records that draw
};

// Device pixels per EMF+ unit at the given resolution; 0 for the world
// unit, which depends on the transforms, and for units that do not exist.
double emfPlusUnitPixels(quint32 unit, double dpi);

// Plays the EMF+ records found in EMF comments onto the canvas's picture,
// with their own object table (objects/), transforms, page units and clip:
// shapes, paths, curves and regions filled and stroked with every brush
// kind, dashed, compound and capped pens, text (strings and driver strings)
// and images, bitmaps or embedded metafiles. scan() tells which files have
// EMF+ drawing. A few records hand the drawing to the GDI records that
// follow them: GetDC, and StrokeFillPath for the GDI path.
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
    // After a StrokeFillPath record, the next GDI StrokeAndFillPath record
    // up to the next EMF+ comment draws the GDI path with the GDI pen and
    // brush on the same canvas; the EMF+ state stays as it was. True once
    // for each such record.
    bool takeStrokeFillPath();
    // Whether the EMF+ header was played: GDI records before it draw, as
    // they cannot stand in for EMF+ records.
    bool started() const { return m_started; }

private:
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
    // The object of the table at id when it is a T, else null.
    template<typename T> const T *object(quint32 id) const
    {
        return id < m_objects.size() ? std::get_if<T>(&m_objects[id]) : nullptr;
    }
    // What decoded image pixels may still take: one picture's worth for
    // the images alive in the table, and what is left of the total.
    qint64 imageBudget() const;
    // Makes a texture brush's QBrush from its image; false when it cannot
    // be drawn.
    bool makeTexture(EmfPlusBrush *brush);
    bool readPoints(const ByteReader &data, qint64 at, qint64 count, quint16 flags,
                    QVector<QPointF> *points);

    QTransform total() const; // world units to picture pixels
    // The brush a fill names: a colour or an object; a path gradient's
    // boundary (world units) limits what it paints.
    bool brushFor(quint16 flags, quint32 field, QBrush *brush, bool *inWorld,
                  QPainterPath *boundary = nullptr) const;
    void fill(const QPainterPath &world, quint16 flags, quint32 brushField);
    void stroke(const QPainterPath &world, quint32 penId);
    // Picture pixels per unit of a pen's width in that unit.
    double penScale(quint32 unit) const;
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
    void strokeExtras(const QPainterPath &image, const EmfPlusPen &pen, const QPen &scaled);
    // Images (emfplusimagedraw.cpp)
    void imageRecord(quint16 type, quint16 flags, const ByteReader &data);
    // Gathers an object spread over records; true with the whole object in
    // *whole (pointing into *store or at data) once it is complete.
    bool gatherObject(quint16 flags, const ByteReader &data, QByteArray *store, ByteReader *whole);
    // Draws the part src (in srcUnit) of the image onto the parallelogram
    // of corners dest (top-left, top-right, bottom-left) in world units.
    void drawImage(const EmfPlusImage &image, QRectF src, quint32 srcUnit,
                   const QPointF (&dest)[3]);

    GdiCanvas *m_canvas;
    std::array<EmfPlusObject, 64> m_objects;
    State m_state;
    QHash<quint32, State> m_saved;
    double m_dpiX = 96, m_dpiY = 96;
    bool m_getDc = false;
    qint64 m_strokeFillPaths = 0; // StrokeFillPath records not yet drawn
    bool m_started = false;
    qint64 m_points = 0;
    qint64 m_textChars = 0;
    QByteArray m_continued; // the parts of an object spread over records
    quint16 m_continuedFlags = 0;
    qint64 m_continuedTotal = 0;
    qint64 m_imagePixels = limits::MaxBitmapPixelsTotal; // still to decode
};

} // namespace metafile
