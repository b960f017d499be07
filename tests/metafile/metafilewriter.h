#pragma once
#include "pictures/metafile/emfplus/emfplusconstants.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVector>

#include <initializer_list>

// Little record writers for building test pictures (and fuzz seeds) in code.
namespace testmf {

QByteArray le16s(std::initializer_list<int> values);
QByteArray le32s(std::initializer_list<qint64> values);
QByteArray floats(std::initializer_list<float> values);
quint32 colorRef(QColor c);
// A bottom-up 24-bit BITMAPINFO + bits for the image.
QByteArray dib24(const QImage &image);

// A WMF: placeable (with a box and units per inch) or bare.
class WmfWriter
{
public:
    WmfWriter() = default; // bare
    WmfWriter(QRect box, int unitsPerInch);

    // Parameters as 16-bit words, in file order.
    WmfWriter &add(quint16 function, std::initializer_list<int> words);
    WmfWriter &addRaw(quint16 function, const QByteArray &params);
    // Record with a size field that need not match the data.
    WmfWriter &addSized(quint32 sizeWords, quint16 function, const QByteArray &params);
    QByteArray finish(bool withEof = true) const;

private:
    bool m_placeable = false;
    QRect m_box;
    int m_inch = 1440;
    QByteArray m_records;
    int m_maxRecord = 0;
};

// An EMF with the given bounds (device pixels) and frame (0.01 mm).
class EmfWriter
{
public:
    EmfWriter(QRect bounds, QRect frame, QSize devicePixels = QSize(1000, 1000),
              QSize millimetres = QSize(250, 250));

    EmfWriter &add(quint32 type, const QByteArray &payload);
    EmfWriter &addSized(quint32 size, quint32 type, const QByteArray &payload);
    QByteArray finish(bool withEof = true) const;

private:
    QRect m_bounds, m_frame;
    QSize m_device, m_mm;
    QByteArray m_records;
    int m_count = 0;
};

// EMF+ text objects' data: a font (em size in a emfplus::Unit, style
// flags) and a string format (flags, string and line alignment).
QByteArray plusFont(float emSize, quint32 unit, quint32 style, const QString &family);
QByteArray plusStringFormat(quint32 flags, quint32 alignment, quint32 lineAlignment);

// EMF+ image objects: a bitmap of pixels in a pixel format (an indexed
// one gets the palette first), a compressed picture file, an embedded
// metafile of a kind; and a texture brush with a wrap mode around one.
QByteArray plusPixelImage(QSize size, qint64 stride, quint32 pixelFormat, const QByteArray &pixels,
                          const QVector<quint32> &palette = {});
// Rows of 32-bit ARGB pixels of the image, top-down.
QByteArray plusArgbImage(const QImage &image);
QByteArray plusCompressedImage(QSize size, const QByteArray &file);
QByteArray plusMetafileImage(quint32 kind, const QByteArray &metafile);
QByteArray plusTextureBrush(quint32 wrapMode, const QByteArray &imageObject);

} // namespace testmf
