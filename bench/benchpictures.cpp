/*
 * Makes the test pictures the benchmarks read. folder() hands out one temporary folder per
 * process, and photoJpeg() fills it with synthetic photo-like JPEGs whose names carry size, scan
 * mode and variant, so a repeated call returns the existing file without drawing or encoding
 * again.
 */
#include "benchpictures.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <cmath>

namespace benchpictures {

QString folder()
{
    // Created on the first call and shared by every later one; being static, it is removed when
    // the process exits.
    static QTemporaryDir dir;
    return dir.path();
}

QString photoJpeg(QSize size, bool progressive, int variant)
{
    const QString path = QDir(folder()).filePath(QStringLiteral("photo_%1x%2_%3_%4.jpg")
                                                         .arg(size.width())
                                                         .arg(size.height())
                                                         .arg(progressive ? "prog" : "base")
                                                         .arg(variant));
    if (QFileInfo::exists(path))
        return path;
    QImage image(size, QImage::Format_RGB32);
    // Each variant starts from its own seed, so variants differ in grain while one variant repeats
    // exactly.
    quint32 seed = 0x9e3779b9u * quint32(variant + 1);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        const double fy = double(y) / size.height();
        for (int x = 0; x < size.width(); ++x) {
            const double fx = double(x) / size.width();
            // Sky, a horizon and a textured ground, with grain everywhere.
            seed = seed * 1664525u + 1013904223u;
            // The seed's top four bits less 8 give grain from -8 to 7, added to all three
            // channels.
            const int grain = int(seed >> 28) - 8;
            // The horizon wavers between 50% and 60% of the height.
            const bool ground = fy > 0.55 + 0.05 * std::sin(fx * 12.0 + variant);
            int r, g, b;
            if (ground) {
                const int stripe = ((x / 7 + y / 5) % 3) * 12;
                r = 90 + int(60 * fx) + stripe;
                g = 110 + int(50 * (1 - fy)) + stripe;
                b = 40 + stripe;
            } else {
                r = 60 + int(100 * fy);
                g = 120 + int(80 * fy);
                b = 200 + int(40 * fx);
            }
            line[x] = qRgb(std::clamp(r + grain, 0, 255), std::clamp(g + grain, 0, 255),
                           std::clamp(b + grain, 0, 255));
        }
    }
    QImageWriter writer(path, "jpeg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(progressive);
    if (!writer.write(image))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

} // namespace benchpictures
