#pragma once

#include "base/failure.h"
#include "pictures/colour/screenprofile.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class CancellableDevice;
namespace bmp {
struct UnsetArea;
}
struct IconChoice;
class QIODevice;
class QImageReader;

// The one way into a picture file, for every format. Opening reads only the
// header (natural size); decode() reads the pixels once, straight at the size
// they will be painted when that is smaller (or, for vector pictures, at any
// size). Every failure comes with its reason.
class PictureFile
{
public:
    // Pictures whose decoded pixels would need more memory than this are
    // refused rather than tried.
    // The same limit is handed to Qt's own readers, once, at start-up.
    static constexpr qint64 MaxDecodedBytes = qint64(256) * 1024 * 1024;
    // A drawing (WMF, EMF) is never refused for its size: one larger than
    // this many pixels, or than MaxDrawingSide on a side, is drawn smaller
    // and the box enlarges it.
    static constexpr qint64 MaxDrawingPixels = qint64(4096) * 4096;
    static constexpr int MaxDrawingSide = 16384;
    // A JPEG may declare at most this many pixels: each one is decoded,
    // even for a reduced picture (16384 x 16384).
    static constexpr qint64 MaxDeclaredPixels = qint64(16384) * 16384;
    // A JPEG of several scans may have at most this many, and its scans may
    // visit at most this many 8 x 8 blocks in all: the decoder walks every
    // block of a scan's components however little the scan holds. Real
    // photos have about ten scans, and visit a few million blocks (a 24
    // megapixel one about 2.3 million).
    static constexpr int MaxJpegScans = 300;
    // A JPEG may have at most this many comment, EXIF and ICC segments before
    // its first scan. Qt's reader, which reads the size and the EXIF
    // orientation, keeps each in a list it walks to the end for every new
    // one: 60,000 of them took it 4 s. Real photos have a handful (an ICC
    // profile is split over at most 255).
    static constexpr int MaxJpegKeptSegments = 4096;
    static constexpr qint64 MaxJpegScanBlocks = qint64(32) * 1024 * 1024;
    // How far past the start of a JPEG's first scan its scans are counted as
    // it is opened, before any is decoded; past it the decoder counts them as
    // it reads them. A slow share then sends a progressive photo's first
    // pass first, not the whole file.
    static constexpr qint64 JpegScansCountedWithin = qint64(64) * 1024;

    // cancel may be null: the read is never told to stop.
    explicit PictureFile(const QString &path, const std::atomic<bool> *cancel = nullptr);
    // The same from a file already open (tests hand in devices that hold
    // their reads).
    PictureFile(std::unique_ptr<CancellableDevice> device, const std::atomic<bool> *cancel);
    ~PictureFile();
    PictureFile(const PictureFile &) = delete;
    PictureFile &operator=(const PictureFile &) = delete;

    [[nodiscard]] bool isOpen() const { return !m_failure.failed(); }
    // Why the picture cannot be shown, none while all is well.
    [[nodiscard]] Failure failure() const { return m_failure; }
    // The same in words, empty while all is well.
    [[nodiscard]] QString error() const;
    // Upright size in pixels (an EXIF rotation applied, non-square pixels
    // made square).
    [[nodiscard]] QSize pixelSize() const { return m_pixelSize; }
    // Natural size in HIMETRIC (hundredths of a millimetre).
    [[nodiscard]] QSize himetricSize() const { return m_himetric; }
    [[nodiscard]] QByteArray format() const { return m_format; }
    [[nodiscard]] bool isVector() const;
    // The open file, for what else is read of it (the picture's facts);
    // null when it could not be opened.
    [[nodiscard]] QIODevice *device() const;

    // Decodes the picture for painting at paintSize device pixels. A raster
    // picture is decoded reduced when paintSize is smaller than its pixel size,
    // else at its own size (the painter stretches it), and converted from the
    // colours its file names to the screen's. Returns a null image and sets
    // error() on failure.
    //
    // A progressive JPEG is handed to early, when given, as its first passes
    // come in (at most two), made as the final picture is; on this thread,
    // while the rest of the file is still to be read.
    [[nodiscard]] QImage decode(QSize paintSize, const colour::ScreenProfile &screen = {},
                                const std::function<void(QImage)> &early = {});

    // The cancel flag cut the read short: error() and what decode() gave
    // are not to be believed.
    [[nodiscard]] bool stopped() const;

private:
    void open(std::unique_ptr<CancellableDevice> device);
    void fail(const Failure &failure);
    void openIcon(IconChoice icon);
    // A BMP's pixels with those the file does not give made black, at the
    // size the file stores.
    [[nodiscard]] QImage readUnsetBlack(const bmp::UnsetArea &unset);
    // The picture reduced to size, refused when it and its reduced copy
    // would take more than the limit together.
    [[nodiscard]] QImage reducedTo(QImage image, QSize size);
    // The picture in the screen's colours, unless the read was told to stop.
    [[nodiscard]] QImage shown(QImage image, const colour::ScreenProfile &screen);
    // The cancel flag is set (or a read was refused for it): the read is
    // marked stopped.
    [[nodiscard]] bool toldToStop();
    // An RLE BMP decoded twice, into memory set two ways: what differs is unset.
    [[nodiscard]] QImage readTwice();
    [[nodiscard]] QImage inScreenColours(QImage image, const colour::ScreenProfile &screen);

    std::unique_ptr<CancellableDevice> m_device; // before the reader, which reads from it
    std::unique_ptr<QImageReader> m_reader;
    Failure m_failure;
    QSize m_pixelSize;
    QSize m_storedSize; // as the file stores it, before square-pixel stretching
    QSize m_himetric;
    QByteArray m_format;
    QImage m_icon; // an icon's chosen image, decoded when opened
    const std::atomic<bool> *m_cancel = nullptr;
    bool m_stopped = false; // the decoder was told to stop
    qint64 m_workBytes = 0; // memory the decoder needs beside the pixels
    bool m_swapsAxes = false;
    int m_iconIndex = -1; // the icon or cursor image shown
};

// The format of a picture whose file begins with head ("jpeg", "png",
// "gif", "bmp", "ico", "cur", "wmf", "emf", "tiff", "webp", "heif", "avif",
// "jxl", or another Qt's own library reads), or empty.
[[nodiscard]] QByteArray pictureFormat(const QByteArray &head);


// Whether the format is one of the HEIF family (HEIC photos, AVIF), read
// by libheif.
[[nodiscard]] bool isHeif(const QByteArray &format);

// Whether pictures of the format are drawn rather than decoded (WMF, EMF):
// they are drawn at the size asked for, and stop between their records.
[[nodiscard]] bool isVectorFormat(const QByteArray &format);

// The most memory the pictures of one decode take at once: decoded at
// bytesPerDecodedPixel, then reduced (or stretched) to shown at four bytes
// a pixel beside it, with the decoder's workBytes on top.
[[nodiscard]] qint64 decodePeakBytes(QSize decoded, int bytesPerDecodedPixel, QSize shown,
                                     qint64 workBytes);

// The size a drawing asked for at wanted is drawn at: the same, or reduced
// in proportion (at least 1 x 1) to at most maxPixels and maxSide a side.
[[nodiscard]] QSize cappedDrawingSize(QSize wanted, qint64 maxPixels, int maxSide);

// Pixels at the screen's 96 per inch as HIMETRIC, rounded.
[[nodiscard]] QSize pixelsToHimetric(QSize pixels);
