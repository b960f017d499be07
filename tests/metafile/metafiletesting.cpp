/*
 * Helpers that record tests use to build EMF and EMF+ records and to judge how they are drawn. A
 * test fills an EmfWriter through helpers such as emfFont, emfTextOut and emfSolidBrush. Bitmap
 * records get their data from dib1 and withBitmaps, and EMF+ records are built by plusRecord and
 * plusComment. The finished bytes go to render, which decodes them through QImageReader.
 * probeMismatch, drawingMismatch, inkBounds and inkDifference then inspect the resulting image.
 * Dark means qGray below 128 everywhere in this file.
 */
#include "metafiletesting.h"

#include "pictures/metafile/emf/emfrecordtypes.h"
#include "pictures/metafile/emfplus/emfplusconstants.h"
#include "pictures/metafile/gdi/gdiconstants.h"
#include "pictures/metafile/wmf/wmfrecordtypes.h"

#include <QBuffer>
#include <QImageReader>

namespace testmf {

namespace mf = metafile;
namespace gdi = metafile::gdi;

EmfWriter emf400()
{
    // QRect(0,0,400,400) has right() 399, and finish writes right() and bottom() as given, so the
    // header bounds run from 0 to 399. The frame is built from two corners, so its right and
    // bottom are 9999.
    return EmfWriter(QRect(0, 0, 400, 400), QRect(QPoint(0, 0), QPoint(9999, 9999)));
}

QImage render(const QByteArray &data, QSize scaled)
{
    // The buffer is opened read-only before the reader is built, so decoding starts at byte 0.
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // An invalid size such as QSize() leaves the decoder at its own size.
    if (scaled.isValid())
        reader.setScaledSize(scaled);
    // A failed read gives a null image, and converting it keeps it null. Callers then see a 0x0
    // size, which drawingMismatch reports as "drawn 0x0".
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

bool near(QRgb a, QColor b, int tolerance)
{
    // Alpha is ignored, and each channel is checked on its own, inclusive of the tolerance. With
    // tolerance 40, red 200 against 240 passes and against 241 fails.
    return qAbs(qRed(a) - b.red()) <= tolerance && qAbs(qGreen(a) - b.green()) <= tolerance
           && qAbs(qBlue(a) - b.blue()) <= tolerance;
}

QString probeMismatch(const QImage &img, const QVector<Probe> &probes)
{
    for (const Probe &p : probes) {
        const QRgb got = img.pixel(p.at);
        if (!near(got, p.color))
            return QStringLiteral("pixel (%1,%2) is #%3, expected %4")
                    .arg(p.at.x())
                    .arg(p.at.y())
                    .arg(got & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                    .arg(p.color.name());
    }
    // An empty probe list also yields an empty string, that is, a match.
    return QString();
}

QString drawingMismatch(const QByteArray &data, const QVector<Probe> &probes, QSize size)
{
    const QImage img = render(data, size);
    // The size is checked first, so the probes never index a null or wrong-sized image.
    if (img.size() != size)
        return QStringLiteral("drawn %1x%2, expected %3x%4")
                .arg(img.width())
                .arg(img.height())
                .arg(size.width())
                .arg(size.height());
    return probeMismatch(img, probes);
}

QRect inkBounds(const QImage &img, QRect within)
{
    if (within.isNull())
        within = img.rect();
    // An area given by the caller is clipped to the image, so it may stick out of the image.
    within &= img.rect();
    QRect r;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            if (qGray(img.pixel(x, y)) < 128)
                r |= QRect(x, y, 1, 1);
    return r;
}

int inkDifference(const QImage &a, const QImage &b, QRect within)
{
    // Unlike inkBounds, a null area is not widened to the whole image. It intersects to empty and
    // the count is 0.
    within &= a.rect() & b.rect();
    int n = 0;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            n += (qGray(a.pixel(x, y)) < 128) != (qGray(b.pixel(x, y)) < 128);
    return n;
}

QByteArray utf16(const QString &s)
{
    QByteArray out;
    // One little-endian unit per QChar, with no terminator. A surrogate pair stays as two units.
    for (QChar c : s)
        out += le16s({c.unicode()});
    return out;
}

QVector<quint16> unitsOf(const QString &s)
{
    QVector<quint16> out;
    for (QChar c : s)
        out.append(c.unicode());
    return out;
}

void emfFont(EmfWriter &w, int handle, int height, const QString &face, int charset)
{
    QByteArray name = utf16(face);
    // Pads the face name to 64 bytes, which is 32 units. This holds only for faces of at most 32
    // characters.
    name.append(QByteArray(64 - name.size(), 0));
    // height, width, escapement, orientation, weight; italic, underline,
    // strike-out, charset; then precision, quality and pitch bytes.
    w.add(mf::EXTCREATEFONTINDIRECTW, le32s({handle, height, 0, 0, 0, gdi::weight::Normal})
                                              + QByteArray(3, 0) + QByteArray(1, char(charset))
                                              + QByteArray(4, 0) + name);
    // Selecting the font at once makes every following text record use this handle until another
    // object is selected.
    w.add(mf::SELECTOBJECT, le32s({handle}));
}

void emfTextOut(EmfWriter &w, QPoint at, const QVector<quint16> &units, quint32 options,
                const QVector<int> &dx, quint32 graphicsMode)
{
    const int n = int(units.size());
    // Rounds the string's byte count up to a multiple of 4: 3 units make 6 bytes, which becomes 8,
    // and 0 units stay 0.
    const int stringBytes = (2 * n + 3) & ~3;
    constexpr int StringAt = 76; // record header, bounds, mode, scales, EMRTEXT
    // The string offset 76 counts from the record start. With 3 units the advances start at 76 + 8
    // = 84, and an offset of 0 marks "no advances". Both rectangles are written as (0,0,-1,-1).
    QByteArray body = le32s({0, 0, -1, -1, graphicsMode}) + floats({1, 1})
                      + le32s({at.x(), at.y(), n, StringAt, options, 0, 0, -1, -1})
                      + le32s({dx.isEmpty() ? 0 : StringAt + stringBytes});
    QByteArray str;
    for (quint16 u : units)
        str += le16s({u});
    str.append(QByteArray(stringBytes - str.size(), 0));
    body += str;
    // One 32-bit advance is written per dx entry. The count is not checked against n.
    for (int d : dx)
        body += le32s({d});
    w.add(mf::EXTTEXTOUTW, body);
}

QByteArray dib1(const QVector<QVector<bool>> &rows)
{
    // The width is taken from the first row, so every row must be at least that long.
    const int h = int(rows.size()), w = h ? int(rows[0].size()) : 0;
    // Each row is rounded up to whole 32-bit words: width 10 gives 4 bytes and width 33 gives 8.
    const int stride = ((w + 31) / 32) * 4;
    // The positive height means bottom-up rows. Two palette entries follow the header, black then
    // white, so a set bit, which is index 1, is white.
    QByteArray out = le32s({gdi::dib::InfoHeaderSize, w, h}) + le16s({1, 1})
                     + le32s({gdi::dib::Rgb, stride * h, 0, 0, 2, 2}) + le32s({0x000000, 0xFFFFFF});
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row(stride, 0);
        for (int x = 0; x < w; ++x)
            if (rows[y][x])
                row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        out += row;
    }
    return out;
}

QByteArray withBitmaps(QByteArray fixed, const QVector<int> &bitmapFields,
                       const QVector<QByteArray> &dibs)
{
    constexpr int RecordHeader = 8; // the writer adds type and size
    for (qsizetype i = 0; i < dibs.size(); ++i) {
        // Byte 14 of the info header is the low byte of the bit count. Only 1-bit bitmaps get
        // their two 4-byte palette entries counted into the header, and all other depths are taken
        // to have no palette.
        const int header = 40 + (dibs[i].size() > 40 && dibs[i][14] == 1 ? 8 : 0);
        // Offsets count from the record start, which includes the 8 header bytes the writer adds
        // later, and they grow as earlier bitmaps are appended.
        const int at = RecordHeader + int(fixed.size());
        // The field positions also count from the record start, hence the subtraction.
        // bitmapFields needs an entry for every bitmap.
        fixed.replace(bitmapFields[i] - RecordHeader, 16,
                      le32s({at, header, at + header, dibs[i].size() - header}));
        fixed += dibs[i];
    }
    return fixed;
}

namespace ep = metafile::emfplus;

constexpr qint64 PlusVersion = ep::GraphicsVersion;

QByteArray plusRecord(quint16 type, quint16 flags, const QByteArray &data)
{
    QByteArray padded = data;
    // Pads the data to a multiple of 4: 5 bytes gain 3, and 8 bytes gain none.
    padded.append(QByteArray((4 - padded.size() % 4) % 4, 0));
    // The total size counts the header and the padding, while the data size keeps the unpadded
    // length.
    return le16s({type, flags}) + le32s({ep::RecordHeaderSize + padded.size(), data.size()})
           + padded;
}

QByteArray plusComment(const QByteArray &records)
{
    // The leading count covers the signature plus the records.
    return le32s({4 + records.size(), ep::Signature}) + records;
}

QByteArray plusHeader(bool dual, int dpi)
{
    return plusRecord(ep::Header, dual ? ep::HeaderDual : 0, le32s({PlusVersion, 0, dpi, dpi}));
}

QByteArray plusSolidBrush(quint32 argb)
{
    return le32s({PlusVersion, ep::SolidBrush, argb});
}

QByteArray plusPen(float width, quint32 argb, int lineStyle)
{
    // A negative lineStyle sets no flag and appends no style, so the brush follows the width
    // directly.
    const quint32 flags = lineStyle >= 0 ? ep::pen::LineStyle : 0;
    QByteArray out = le32s({PlusVersion, 0, flags, ep::UnitWorld}) + floats({width});
    if (lineStyle >= 0)
        out += le32s({lineStyle});
    return out + plusSolidBrush(argb);
}

void emfSolidBrush(EmfWriter &w, int handle, QColor color)
{
    w.add(mf::CREATEBRUSHINDIRECT, le32s({handle, gdi::brush::Solid, colorRef(color), 0}));
    w.add(mf::SELECTOBJECT, le32s({handle}));
    // Selecting the stock null pen through the stock flag leaves shapes filled with no outline.
    w.add(mf::SELECTOBJECT, le32s({gdi::stock::Flag | gdi::stock::NullPen}));
}

} // namespace testmf
