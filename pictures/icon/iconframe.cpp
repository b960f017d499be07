#include "pictures/icon/iconframe.h"

#include <QFileInfo>
#include <QImageReader>
#include <QIODevice>
#include <QVector>

#include <algorithm>
#include <limits>

namespace {

constexpr int MaxDirectoryEntries = 4096;
constexpr int MaxDecodeTries = 4;

quint16 le16(const QByteArray &b, qsizetype at)
{
    return quint16(quint8(b[at]) | (quint8(b[at + 1]) << 8));
}

// 1 for an icon directory, 2 for a cursor one, 0 otherwise.
int iconDirectoryType(const QByteArray &head)
{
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
        return device && device->isOpen() ? device->peek(6 + 16 * MaxDirectoryEntries)
                                          : QByteArray();
    const qint64 pos = device->pos();
    QByteArray dir;
    if (device->seek(0))
        dir = device->read(6 + 16 * MaxDirectoryEntries);
    device->seek(pos);
    return dir;
}

// The true size and depth of a PNG entry, whose directory fields cannot
// say more than 256 and are often wrong; false when the entry is no PNG.
bool pngEntrySize(QIODevice *device, qint64 offset, QSize *size, int *depth)
{
    if (!device || device->isSequential() || offset <= 0 || offset > device->size() - 26)
        return false;
    const qint64 pos = device->pos();
    QByteArray head;
    if (device->seek(offset))
        head = device->read(26);
    device->seek(pos);
    if (head.size() < 26 || !head.startsWith("\x89PNG\r\n\x1a\n") || head.mid(12, 4) != "IHDR")
        return false;
    auto be32 = [&](int at) {
        return (quint32(quint8(head[at])) << 24) | (quint32(quint8(head[at + 1])) << 16)
               | (quint32(quint8(head[at + 2])) << 8) | quint32(quint8(head[at + 3]));
    };
    const quint32 w = be32(16), h = be32(20);
    if (w == 0 || h == 0 || w > 65536 || h > 65536)
        return false;
    *size = QSize(int(w), int(h));
    const int colourType = quint8(head[25]);
    *depth = colourType == 6 || colourType == 4 ? 32 : colourType == 2 ? 24 : 8;
    return true;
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
        return 24;
    case QImage::Format_Invalid:
        return 0;
    default:
        return 32;
    }
}

} // namespace

IconChoice chooseIconImage(QImageReader &reader, qint64 maxBytes)
{
    QByteArray format = reader.format().toLower();
    if (format.isEmpty())
        format = QFileInfo(reader.fileName()).suffix().toLower().toLatin1();
    const int count = reader.imageCount(); // opens the device
    if (format != "ico" && format != "cur") {
        QIODevice *device = reader.device();
        if (!device || !device->isOpen() || iconDirectoryType(readDirectory(device)) == 0)
            return {};
    }

    const QByteArray dir = readDirectory(reader.device());
    const int dirType = iconDirectoryType(dir);
    const int entries = dirType ? qMin<int>(le16(dir, 4), MaxDirectoryEntries) : 0;
    // Only entries the file really holds are looked at: a directory may
    // claim 65535 of them in a file of a hundred bytes.
    const int present = dirType ? qMin<int>(entries, int((dir.size() - 6) / 16)) : count;
    const int looked = qMax(qMin(count, present), 1);

    struct Candidate
    {
        int index;
        QSize size;
        qint64 area;
        int depth;
    };
    QVector<Candidate> candidates;
    for (int i = 0; i < looked; ++i) {
        if (count > 1 && !reader.jumpToImage(i))
            continue;
        QSize size = reader.size();
        int depth = depthOfFormat(reader.imageFormat());
        const qsizetype at = 6 + 16 * qsizetype(i);
        if (i < entries && at + 16 <= dir.size()) {
            if (!size.isValid()) {
                const int w = quint8(dir[at]) ? quint8(dir[at]) : 256;
                const int h = quint8(dir[at + 1]) ? quint8(dir[at + 1]) : 256;
                size = QSize(w, h);
            }
            // Cursors keep the hotspot where icons keep planes and depth.
            const int bitCount = le16(dir, at + 6);
            if (dirType == 1 && bitCount > 0 && bitCount <= 32)
                depth = bitCount;
            const qint64 offset = qint64(le16(dir, at + 12)) | (qint64(le16(dir, at + 14)) << 16);
            QSize pngSize;
            int pngDepth = 0;
            if (pngEntrySize(reader.device(), offset, &pngSize, &pngDepth)) {
                size = pngSize;
                depth = pngDepth;
            }
        }
        const qint64 area = size.isValid() ? qint64(size.width()) * size.height() : 0;
        candidates.append({i, size, area, depth});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate &a, const Candidate &b) {
                         return a.area != b.area ? a.area > b.area : a.depth > b.depth;
                     });
    IconChoice choice;
    if (!candidates.isEmpty()) {
        choice.index = candidates.first().index;
        choice.size = candidates.first().size;
    }
    // The largest image goes through the memory check before anything is
    // decoded: one too large is refused as such, not traded for a smaller.
    if (choice.size.isValid() && candidates.first().area * 4 > maxBytes) {
        reader.jumpToImage(choice.index);
        return choice;
    }
    // Damaged entries exist (broken PNG data, absurd depths): take the
    // largest one Qt can really decode.
    for (qsizetype k = 0; k < candidates.size() && k < MaxDecodeTries; ++k) {
        if (count > 1 && !reader.jumpToImage(candidates[k].index))
            continue;
        QImage image = reader.read();
        if (!image.isNull()) {
            choice.index = candidates[k].index;
            choice.size = candidates[k].size;
            choice.image = std::move(image);
            return choice;
        }
        if (count <= 1)
            break; // a single image cannot be read twice
    }
    reader.jumpToImage(choice.index);
    return choice;
}

int selectLargestIconImage(QImageReader &reader)
{
    if (reader.imageCount() <= 1)
        return 0;
    const IconChoice choice = chooseIconImage(reader, std::numeric_limits<qint64>::max());
    reader.jumpToImage(choice.index);
    return choice.index;
}
