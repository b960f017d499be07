/*
 * Picks the image to show in an icon or cursor file. The ICONDIR header is read straight from the
 * device, with its position kept. It serves to recognise icon files whatever their name or format
 * says, and to fill in sizes and bit depths that Qt's reader leaves out. Images are then compared
 * by area, then by depth.
 */
#include "display/iconframe.h"

#include <QFileInfo>
#include <QIODevice>
#include <QImageReader>
#include <QVector>

namespace {

// Caps the entries looked at, so readDirectory asks for at most 6 + 16 × 4096 bytes.
constexpr int MaxDirectoryEntries = 4096;

quint16 le16(const QByteArray &b, qsizetype at)
{
    return quint16(quint8(b[at]) | (quint8(b[at + 1]) << 8));
}

// 1 for an icon directory, 2 for a cursor one, 0 otherwise.
int iconDirectoryType(const QByteArray &head)
{
    // The header is a reserved 0, the type, then the image count. A count of 0 is not taken as a
    // directory.
    if (head.size() < 6 || le16(head, 0) != 0 || le16(head, 4) == 0)
        return 0;
    const int type = le16(head, 2);
    return type == 1 || type == 2 ? type : 0;
}

// Reads the ICONDIR from the start of the device, leaving its position as
// it was. Empty when the device cannot be rewound or the data is short.
QByteArray readDirectory(QIODevice *device)
{
    if (!device || !device->isOpen() || device->isSequential())
        return device && device->isOpen() ? device->peek(6 + 16 * MaxDirectoryEntries) : QByteArray();
    const qint64 pos = device->pos();
    QByteArray dir;
    if (device->seek(0))
        dir = device->read(6 + 16 * MaxDirectoryEntries);
    device->seek(pos);
    return dir;
}

int depthOfFormat(QImage::Format format)
{
    switch (format) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        return 1;
    case QImage::Format_Indexed8:
        return 8;
    case QImage::Format_RGB32:
    case QImage::Format_RGB888:
        // RGB32 has no alpha, so it ranks below the 32 given to other formats.
        return 24;
    case QImage::Format_Invalid:
        return 0;
    default:
        return 32;
    }
}

} // namespace

int selectLargestIconImage(QImageReader &reader)
{
    QByteArray format = reader.format().toLower();
    if (format.isEmpty())
        format = QFileInfo(reader.fileName()).suffix().toLower().toLatin1();
    const int count = reader.imageCount(); // opens the device
    // For other names the header decides, so an icon saved under another suffix is still handled.
    if (format != "ico" && format != "cur") {
        QIODevice *device = reader.device();
        if (!device || !device->isOpen() || iconDirectoryType(readDirectory(device)) == 0)
            return 0;
    }
    if (count <= 1)
        return 0;

    const QByteArray dir = readDirectory(reader.device());
    const int dirType = iconDirectoryType(dir);
    const int entries = dirType ? qMin<int>(le16(dir, 4), MaxDirectoryEntries) : 0;

    int best = 0;
    // Starting at -1 lets the first image the reader reaches win, even one with no size.
    qint64 bestArea = -1;
    int bestDepth = -1;
    for (int i = 0; i < count; ++i) {
        if (!reader.jumpToImage(i))
            continue;
        QSize size = reader.size();
        int depth = depthOfFormat(reader.imageFormat());
        const qsizetype at = 6 + 16 * qsizetype(i);
        if (i < entries && at + 16 <= dir.size()) {
            if (!size.isValid()) {
                // A width or height byte of 0 stands for 256.
                const int w = quint8(dir[at]) ? quint8(dir[at]) : 256;
                const int h = quint8(dir[at + 1]) ? quint8(dir[at + 1]) : 256;
                size = QSize(w, h);
            }
            // Cursors keep the hotspot where icons keep planes and depth.
            const int bitCount = le16(dir, at + 6);
            if (dirType == 1 && bitCount > 0 && bitCount <= 32)
                depth = bitCount;
        }
        const qint64 area = size.isValid() ? qint64(size.width()) * size.height() : 0;
        // Ties on area go to the greater depth, then to the earlier image. For example, 48x48 at 8
        // bits (area 2304) beats 32x32 at 32 bits (area 1024).
        if (area > bestArea || (area == bestArea && depth > bestDepth)) {
            best = i;
            bestArea = area;
            bestDepth = depth;
        }
    }
    reader.jumpToImage(best);
    return best;
}
