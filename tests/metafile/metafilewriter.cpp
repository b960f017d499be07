/*
 * Encodes little-endian numbers and assembles WMF, EMF and EMF+ test data byte by byte. WmfWriter
 * and EmfWriter collect records through add, addRaw or addSized. finish then builds the header
 * from the collected size and count, places it before the records, and can append an end record.
 * finish is const and works on a copy, so it can be called again and gives the same bytes. The
 * EMF+ builders return object data for the callers to wrap in records themselves.
 */
#include "metafilewriter.h"

#include "pictures/metafile/emf/emfrecordtypes.h"
#include "pictures/metafile/emfplus/emfplusconstants.h"
#include "pictures/metafile/gdi/gdiconstants.h"
#include "pictures/metafile/wmf/wmfrecordtypes.h"

#include <QtEndian>

#include <cstring>

namespace testmf {

namespace mf = metafile;
namespace wmf = metafile::wmf;

QByteArray le16s(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values) {
        const quint16 u = quint16(v);
        // Keeps only the low 16 bits: -1 gives FF FF, and 70000 (0x11170) gives 70 11.
        out.append(char(u & 0xFF)).append(char(u >> 8));
    }
    return out;
}

// qint64 lets both negatives and values up to 0xFFFFFFFF be passed. Each is truncated to 32 bits,
// so -1 gives FF FF FF FF.
QByteArray le32s(std::initializer_list<qint64> values)
{
    QByteArray out;
    for (qint64 v : values) {
        const quint32 u = quint32(v);
        for (int i = 0; i < 4; ++i)
            out.append(char((u >> (8 * i)) & 0xFF));
    }
    return out;
}

QByteArray floats(std::initializer_list<float> values)
{
    QByteArray out;
    for (float f : values) {
        quint32 u;
        // Copies the float's bit pattern without converting its value, so 1.0f is written as 00 00
        // 80 3F.
        std::memcpy(&u, &f, 4);
        out += le32s({u});
    }
    return out;
}

quint32 colorRef(QColor c)
{
    // Red goes in the low byte, so QColor(255,0,0) gives 0x0000FF. Alpha is dropped.
    return quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16);
}

QByteArray dib24(const QImage &image)
{
    const int w = image.width(), h = image.height();
    // Rows are padded to 4 bytes: width 3 needs 9 bytes and gets 12.
    const int stride = (w * 3 + 3) & ~3;
    QByteArray out = le32s({mf::gdi::dib::InfoHeaderSize, w, h}) + le16s({1, 24})
                     + le32s({mf::gdi::dib::Rgb, stride * h, 0, 0, 0, 0});
    // Rows are written last first to match the positive, bottom-up height. Each pixel is stored
    // blue, green, red.
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row;
        for (int x = 0; x < w; ++x) {
            const QRgb p = image.pixel(x, y);
            row.append(char(qBlue(p))).append(char(qGreen(p))).append(char(qRed(p)));
        }
        row.append(QByteArray(stride - row.size(), 0));
        out += row;
    }
    return out;
}

WmfWriter::WmfWriter(QRect box, int unitsPerInch)
    : m_placeable(true)
    , m_box(box)
    , m_inch(unitsPerInch)
{ }

WmfWriter &WmfWriter::add(quint16 function, std::initializer_list<int> words)
{
    return addRaw(function, le16s(words));
}

WmfWriter &WmfWriter::addRaw(quint16 function, const QByteArray &params)
{
    QByteArray p = params;
    // An odd byte count gets a zero byte so the size in words is whole. 5 bytes become 6, which
    // gives 3 + 3 = 6 words.
    if (p.size() % 2)
        p.append('\0');
    return addSized(quint32(3 + p.size() / 2), function, p);
}

WmfWriter &WmfWriter::addSized(quint32 sizeWords, quint16 function, const QByteArray &params)
{
    m_records += le32s({sizeWords}) + le16s({function}) + params;
    // The largest claimed size is tracked, even one given to addSized that does not match the
    // data.
    m_maxRecord = qMax<int>(m_maxRecord, int(sizeWords));
    return *this;
}

QByteArray WmfWriter::finish(bool withEof) const
{
    QByteArray records = m_records;
    if (withEof)
        records += le32s({wmf::RecordHeaderSize / 2}) + le16s({wmf::EOF_});
    // The total counts the standard header and the records. It does not count the placeable
    // prefix.
    const qint64 totalWords = (wmf::HeaderSize + records.size()) / 2;
    QByteArray out;
    if (m_placeable) {
        QByteArray p = le32s({wmf::PlaceableKey})
                       + le16s({0, m_box.left(), m_box.top(), m_box.left() + m_box.width(),
                                m_box.top() + m_box.height(), m_inch})
                       + le32s({0});
        quint16 sum = 0;
        // The checksum XORs the ten 16-bit words that make up the 20 bytes before it.
        for (int i = 0; i < 10; ++i)
            sum ^= quint16(quint8(p[2 * i]) | (quint8(p[2 * i + 1]) << 8));
        out = p + le16s({sum});
    }
    out += le16s({wmf::MemoryMetafile, wmf::HeaderWords, wmf::Version300}) + le32s({totalWords})
           + le16s({16}) + le32s({qMax(3, m_maxRecord)}) + le16s({0});
    return out + records;
}

EmfWriter::EmfWriter(QRect bounds, QRect frame, QSize devicePixels, QSize millimetres)
    : m_bounds(bounds)
    , m_frame(frame)
    , m_device(devicePixels)
    , m_mm(millimetres)
{ }

EmfWriter &EmfWriter::add(quint32 type, const QByteArray &payload)
{
    QByteArray p = payload;
    while (p.size() % 4)
        p.append('\0');
    return addSized(quint32(mf::emf::RecordHeaderSize + p.size()), type, p);
}

EmfWriter &EmfWriter::addSized(quint32 size, quint32 type, const QByteArray &payload)
{
    // The type comes before the size. m_count counts every record added.
    m_records += le32s({type, size}) + payload;
    ++m_count;
    return *this;
}

QByteArray EmfWriter::finish(bool withEof) const
{
    QByteArray records = m_records;
    // A 20-byte end record.
    if (withEof)
        records += le32s({mf::EOF_, 20, 0, 0, 20});
    constexpr int headerSize = int(mf::emf::HeaderMinSize);
    QByteArray h
            = le32s({mf::HEADER, headerSize, m_bounds.left(), m_bounds.top(), m_bounds.right(),
                     m_bounds.bottom(), m_frame.left(), m_frame.top(), m_frame.right(),
                     m_frame.bottom(), mf::emf::Signature, mf::emf::Version,
                     headerSize + records.size(), m_count + 2})
              + le16s({64, 0})
              + le32s({0, 0, 0, m_device.width(), m_device.height(), m_mm.width(), m_mm.height()});
    return h + records;
}

QByteArray plusFont(float emSize, quint32 unit, quint32 style, const QString &family)
{
    constexpr quint32 Version = metafile::emfplus::GraphicsVersion;
    // The name length is counted in UTF-16 units and the name is written with no terminator or
    // padding.
    QByteArray out = le32s({Version}) + floats({emSize}) + le32s({unit, style, 0, family.size()});
    for (QChar c : family)
        out += le16s({c.unicode()});
    return out;
}

QByteArray plusStringFormat(quint32 flags, quint32 alignment, quint32 lineAlignment)
{
    constexpr quint32 Version = metafile::emfplus::GraphicsVersion;
    // Language, digit substitution and language, first tab, hotkey prefix,
    // margins of 1/6 em, tracking 1, trimming, no tab stops or ranges.
    return le32s({Version, flags, 0, alignment, lineAlignment, 0, 0}) + floats({0}) + le32s({0})
           + floats({1.0f / 6, 1.0f / 6, 1}) + le32s({0, 0, 0});
}

namespace {
namespace ep = metafile::emfplus;
constexpr qint64 PlusObjectVersion = metafile::emfplus::GraphicsVersion;
} // namespace

QByteArray plusPixelImage(QSize size, qint64 stride, quint32 pixelFormat, const QByteArray &pixels,
                          const QVector<quint32> &palette)
{
    QByteArray out = le32s({PlusObjectVersion, ep::ImageBitmap, size.width(), size.height(), stride,
                            pixelFormat, ep::BitmapPixels});
    if (!palette.isEmpty()) {
        // With a palette, a zero and the entry count come before the entries. The pixels are
        // appended as given and are not checked against the stride or the height.
        out += le32s({0, palette.size()});
        for (quint32 c : palette)
            out += le32s({c});
    }
    return out + pixels;
}

QByteArray plusArgbImage(const QImage &image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QByteArray rows;
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            rows += le32s({argb.pixel(x, y)});
    return plusPixelImage(argb.size(), 4 * argb.width(), ep::pixelformat::Argb32, rows);
}

QByteArray plusCompressedImage(QSize size, const QByteArray &file)
{
    // Stride and pixel format are 0, and the file bytes follow verbatim.
    return le32s({PlusObjectVersion, ep::ImageBitmap, size.width(), size.height(), 0, 0,
                  ep::BitmapCompressed})
           + file;
}

QByteArray plusMetafileImage(quint32 kind, const QByteArray &metafile)
{
    return le32s({PlusObjectVersion, ep::ImageMetafile, kind, metafile.size()}) + metafile;
}

QByteArray plusTextureBrush(quint32 wrapMode, const QByteArray &imageObject)
{
    // The brush data is followed directly by the whole image object.
    return le32s({PlusObjectVersion, ep::TextureBrush, 0, wrapMode}) + imageObject;
}

} // namespace testmf
