/*
 * Measures how far a decoded picture is from its reference. loadReference reads the reference and
 * moves it into sRGB. differenceFrom then scales it to the shown picture's size and averages the
 * per-channel distance over every pixel.
 */
#include "imagecompare.h"

#include <QColorSpace>
#include <QImageReader>

#include <algorithm>
#include <cstdlib>

QImage loadReference(const QString &path)
{
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull())
        return image;
    // An image whose colour space is not valid is left as read, and is taken to be sRGB already.
    if (image.colorSpace().isValid() && image.colorSpace() != QColorSpace::SRgb)
        image.convertToColorSpace(QColorSpace::SRgb);
    return image;
}

Difference differenceFrom(const QImage &shown, QImage reference)
{
    if (shown.isNull() || reference.isNull())
        return {};
    if (reference.size() != shown.size())
        reference = reference.scaled(shown.size(), Qt::IgnoreAspectRatio,
                                     Qt::SmoothTransformation);
    // Premultiplied: what shows over black.
    const QImage a = shown.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage b = reference.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    qint64 sum = 0;
    int max = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *pa = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *pb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            for (const int d : {std::abs(qRed(pa[x]) - qRed(pb[x])),
                                std::abs(qGreen(pa[x]) - qGreen(pb[x])),
                                std::abs(qBlue(pa[x]) - qBlue(pb[x]))}) {
                sum += d;
                max = std::max(max, d);
            }
        }
    }
    // Mean over every channel sample. Example: a 2x1 pair differing by 30 in one channel gives 30
    // / 6 = 5.00, with max 30. An empty image gives 0.
    const qint64 samples = qint64(a.width()) * a.height() * 3;
    return Difference {samples > 0 ? double(sum) / double(samples) : 0.0, max};
}
