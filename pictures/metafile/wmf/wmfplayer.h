#pragma once

#include "pictures/metafile/bytereader.h"
#include "pictures/metafile/gdi/dibdecoder.h"
#include "pictures/metafile/gdi/gdiobjects.h"
#include "pictures/metafile/metafileheader.h"

#include <QPointF>
#include <QVector>

namespace metafile {

class GdiCanvas;

// Plays the records of a Windows metafile (16-bit) onto a canvas.
class WmfPlayer
{
public:
    WmfPlayer(const QByteArray &data, const MetafileInfo &info, GdiCanvas *canvas);
    // False only when not a single record could be played.
    bool play(QString *error);

private:
    void playRecord(quint16 function, const ByteReader &params);
    QPointF point(const ByteReader &r, qint64 off) const; // y, x order
    // Adds to the points drawn so far; false past the picture's limit.
    bool countPoints(qint64 count);
    void createObject(GdiObject::Kind kind, const ByteReader &r, quint16 function);
    void selectObject(quint32 index);
    void textOut(const ByteReader &r);
    void extTextOut(const ByteReader &r);
    void bitmapRecord(quint16 function, const ByteReader &r);

    ByteReader m_data;
    const MetafileInfo &m_info;
    GdiCanvas *m_canvas;
    ObjectTable m_objects;
    DibDecoder m_dibs;
    qint64 m_points = 0;
    qint64 m_textChars = 0;
};

} // namespace metafile
