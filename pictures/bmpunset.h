#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QtGlobal>

// Pixels a damaged BMP does not give. Qt's reader leaves them as the memory
// it wrote into held: the rows a file cut short lacks, and the pixels an RLE
// stream skips over or never reaches. They are made black, the same on
// every decode; what the file gives is left as the reader made it.

namespace bmp {

// Where Qt's reader may leave pixels of a BMP unset.
struct UnsetArea
{
    bool runLengths = false; // anywhere (RLE): found by decoding twice
    int missingRows = 0; // rows the file is too short to give
    int partialPixels = 0; // of which the first keeps this many from the file
    bool topDown = false; // those rows are the bottom ones, else the top ones

    [[nodiscard]] bool any() const { return runLengths || missingRows > 0; }
};

// The area, from the file's headers (head, its first bytes) and its size;
// nothing unset for a file whose headers Qt's reader refuses.
[[nodiscard]] UnsetArea unsetArea(const QByteArray &head, qint64 fileSize);

// An image of the kind Qt's reader decodes an RLE BMP into (8-bit indexes),
// every pixel set to index: given it, the reader decodes into it.
[[nodiscard]] QImage filledIndexes(QSize size, uchar index);

// first, with black wherever second (the same file decoded into memory set
// another way) differs from it; first itself when they are the same.
[[nodiscard]] QImage blackWhereDiffering(const QImage &first, const QImage &second);

// image with the rows the area says are missing made black.
[[nodiscard]] QImage blackMissingRows(const QImage &image, const UnsetArea &area);

} // namespace bmp
