#pragma once

#include "pictures/metafile/bytereader.h"
#include "pictures/metafile/emf/emfrecordtypes.h"
#include "pictures/metafile/emfplus/emfplusplayer.h"
#include "pictures/metafile/gdi/dibdecoder.h"
#include "pictures/metafile/gdi/gdiobjects.h"
#include "pictures/metafile/metafileheader.h"

#include <QImage>
#include <QPointF>
#include <QVector>

#include <optional>

namespace metafile {

class GdiCanvas;

// Plays the records of an enhanced metafile onto a canvas. EMF+ records
// hidden in comments are drawn in place of the GDI ones when the file has
// EMF+ drawing; the GDI records then draw only where the EMF+ records hand
// them the device (GetDC, and StrokeFillPath for the GDI path).
class EmfPlayer
{
public:
    EmfPlayer(const QByteArray &data, const MetafileInfo &info, GdiCanvas *canvas);
    bool play(QString *error);

private:
    void playRecord(quint32 type, const ByteReader &r);
    QPointF pointL(const ByteReader &r, qint64 off) const;
    QRectF rectL(const ByteReader &r, qint64 off) const;
    bool readPoints(const ByteReader &r, qint64 countAt, bool small, QVector<QPointF> *points);
    bool readPolyPoly(const ByteReader &r, bool small, QVector<QVector<QPointF>> *polys);
    void selectObject(quint32 index);
    // An object of the table, or a stock object for an index with the high
    // bit set.
    std::optional<GdiObject> object(quint32 index) const;
    void createPen(const ByteReader &r);
    void extCreatePen(const ByteReader &r);
    void createBrush(const ByteReader &r, quint32 type);
    void createFont(const ByteReader &r);
    // emrText: offset of the EMRTEXT in the record (ExtTextOut and PolyTextOut).
    void textOut(const ByteReader &r, bool wide, qint64 emrText = 36);
    void smallTextOut(const ByteReader &r);
    void bitmapRecord(quint32 type, const ByteReader &r);
    // Draws the background part of a MaskBlt and leaves in image the
    // foreground part; returns the foreground ROP3.
    quint32 maskBlt(const ByteReader &r, quint32 rop4, const QRectF &dest, const QRectF &src,
                    QImage *image);
    void plgBlt(const ByteReader &r);
    void gradientFill(const ByteReader &r);
    void regionRecord(quint32 type, const ByteReader &r);
    QImage dib(const ByteReader &r, qint64 offBmiAt, bool keepAlpha = false);
    void comment(const ByteReader &r);
    void playEmbeddedWmf();
    void scanEmfPlus();
    // Whether a GDI drawing record draws while EMF+ records are in charge.
    bool gdiDraws(quint32 type);
    // The EMF+ records of a comment; empty for other comments.
    ByteReader emfPlusRecords(const ByteReader &comment) const;

    ByteReader m_data;
    const MetafileInfo &m_info;
    GdiCanvas *m_canvas;
    ObjectTable m_objects;
    DibDecoder m_dibs;
    qint64 m_points = 0;
    qint64 m_textChars = 0;
    bool m_drew = false;
    QByteArray m_embeddedWmf;
    EmfPlusPlayer m_plus;
    bool m_plusActive = false;
};

} // namespace metafile
