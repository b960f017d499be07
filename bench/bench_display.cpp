// Showing a large photo: our loader decodes straight at the painted size;
// the plain way decodes every pixel and scales afterwards.

#include "display/pictureloader.h"

#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// A 24-megapixel photo-like JPEG, made once.
const QString &bigPhoto()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        QImage image(6000, 4000, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = qRgb((x * 7 + y) & 0xff, (y * 3) & 0xff, ((x ^ y) * 5) & 0xff);
        }
        const QString file = dir.filePath(QStringLiteral("big.jpg"));
        QImageWriter writer(file, "jpg");
        writer.setQuality(90);
        writer.write(image);
        return file;
    }();
    return path;
}

// The main box's drawing area for a 3:2 photo: 638 x 425 pixels.
const QSize PaintSize(638, 425);

void BM_LoaderDecodesAtPaintSize(benchmark::State &state)
{
    const QString &path = bigPhoto();
    for (auto _ : state) {
        PictureFile picture(path);
        QImage image = picture.decode(PaintSize);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_LoaderDecodesAtPaintSize)->Unit(benchmark::kMillisecond);

void BM_FullDecodeThenScale(benchmark::State &state)
{
    const QString &path = bigPhoto();
    for (auto _ : state) {
        QImageReader reader(path);
        reader.setAllocationLimit(0);
        const QImage full = reader.read();
        QImage image = full.scaled(PaintSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_FullDecodeThenScale)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
