// libFuzzer entry: one input as a JPEG whose EXIF block is looked for, and
// the same bytes as an EXIF block of their own; the facts are then put into
// words as the status panel would.

#include "pictures/exif.h"
#include "pictures/picturefacts.h"

#include <QBuffer>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray block = exif::jpegExifBlock(buffer);
    for (const QByteArray &tiff : {block, bytes}) {
        PictureFacts facts;
        facts.pixelSize = QSize(1, 1);
        facts.format = "jpeg";
        facts.exif = exif::readExif(tiff);
        (void)factstext::panelText(facts, [](const QString &line) { return line.size() < 60; });
    }
    return 0;
}
