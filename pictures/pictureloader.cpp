#include "pictures/pictureloader.h"

#include "base/numbertext.h"
#include "base/safeopen.h"
#include "pictures/bmpbitfields.h"
#include "pictures/bmpunset.h"
#include "pictures/builtinformats.h"
#include "pictures/cancellabledevice.h"
#include "pictures/colour/screencolours.h"
#include "pictures/failuretext.h"
#include "pictures/gifstill.h"
#include "pictures/heif/heifdecoder.h"
#include "pictures/icon/iconframe.h"
#include "pictures/imageturn.h"
#include "pictures/jpeg/jpegdecoder.h"
#include "pictures/jpeg/jpegframe.h"
#include "pictures/jxl/jxldecoder.h"
#include "pictures/metafile/metafileheader.h"

#include <QBuffer>

#include <QFile>
#include <QImageIOHandler>
#include <QImageReader>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// Qt's readers refuse images past their own allocation limit; ours is the
// one limit for both, so a picture we accept is not refused there. The
// setting is the whole process's: made once, as the program loads, before
// any thread reads a picture.
const bool ReadersLimited = [] {
    QImageReader::setAllocationLimit(int(PictureFile::MaxDecodedBytes / (1024 * 1024)));
    return true;
}();

// Whether bytes more memory can be had now. Asked before decoding, and after
// a failed decode to tell a lack of memory from damaged data (the readers
// say only that they failed).
bool memoryAvailable(qint64 bytes)
{
    void *block = std::malloc(size_t(std::max<qint64>(bytes, 1)));
    std::free(block);
    return block != nullptr;
}

// Qt's reader for the file on device, told its format.
std::unique_ptr<QImageReader> readerOf(QIODevice *device, const QByteArray &format)
{
    auto reader = std::make_unique<QImageReader>(device, format);
    reader->setAutoDetectImageFormat(false);
    reader->setDecideFormatFromContent(false);
    reader->setAutoTransform(true);
    return reader;
}

Failure readerFailure(const QImageReader &reader)
{
    switch (reader.error()) {
    case QImageReader::FileNotFoundError:
        return Failure::of(FailureKind::FileMissing);
    case QImageReader::DeviceError:
        return Failure::of(FailureKind::CannotRead);
    case QImageReader::UnsupportedFormatError:
        return Failure::of(FailureKind::NotAPicture);
    case QImageReader::InvalidDataError:
        return Failure::of(FailureKind::Damaged);
    case QImageReader::UnknownError:
        break;
    }
    return Failure::of(FailureKind::Unreadable, reader.errorString());
}

// The widest picture a QImage holds at 32 bits a pixel: it keeps a line's
// bits in an int. One pixel wider is refused as too large, not taken for a
// lack of memory when the image cannot be made.
constexpr qint64 MaxImageWidth = (qint64(std::numeric_limits<int>::max()) - 31) / 32;

bool fitsMemory(QSize size)
{
    return size.isValid() && size.width() <= MaxImageWidth
           && qint64(size.width()) * size.height() * 4 <= PictureFile::MaxDecodedBytes;
}

qint64 pixelBytes(QSize size, int bytesPerPixel)
{
    return qint64(size.width()) * size.height() * bytesPerPixel;
}

bool cancelled(const std::atomic<bool> *cancel)
{
    return cancel && cancel->load(std::memory_order_relaxed);
}

// The formats Qt scales as they are; any other is converted first, into a
// copy of the whole picture unless the conversion keeps the depth.
QImage::Format scalingFormat(const QImage &image)
{
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64_Premultiplied:
        return image.format();
    case QImage::Format_RGBA64:
    case QImage::Format_Grayscale16:
        return QImage::Format_RGBA64_Premultiplied;
    default:
        return image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    }
}

// Every pixel a JPEG declares is entropy-decoded even when the picture is
// reduced, a file of several scans keeps all its coefficients in memory,
// and each scan walks all the blocks of its components.
JpegLimits jpegLimits()
{
    return JpegLimits {PictureFile::MaxDeclaredPixels, PictureFile::MaxDecodedBytes,
                       PictureFile::MaxJpegScans, PictureFile::MaxJpegScanBlocks,
                       PictureFile::MaxDecodedBytes};
}

// Why a JPEG cannot be decoded within our bounds, or nothing, as the file is
// opened: libjpeg's reading of its headers, then a first look along its
// markers for the scans to come. The decoder checks the same limits again
// on every scan libjpeg itself reads. workBytes gets the memory of the
// coefficients.
Failure jpegRefusal(QIODevice *device, qint64 *workBytes)
{
    const JpegLimits limits = jpegLimits();
    if (const Failure why = jpegHeaderRefusal(*device, limits); why.failed())
        return why;
    const std::optional<JpegFrame> frame
            = readJpegFrame(device, limits, PictureFile::JpegScansCountedWithin);
    if (!frame)
        return {};
    const QSize declared(frame->width, frame->height);
    if (qint64(frame->width) * frame->height > limits.pixels
        || (frame->multiScan && frame->coefficientBytes > limits.coefficientBytes))
        return Failure::tooLarge(declared);
    if (frame->scans > limits.scans || frame->scanBlocks > limits.scanBlocks)
        return Failure::of(FailureKind::TooManyScans);
    if (frame->keptSegments > PictureFile::MaxJpegKeptSegments)
        return Failure::of(FailureKind::TooManyMarkers);
    *workBytes = frame->multiScan ? frame->coefficientBytes : 0;
    return {};
}

QSize parseSize(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('x'));
    if (parts.size() != 2)
        return {};
    bool okW = false;
    bool okH = false;
    const int w = parts.at(0).trimmed().toInt(&okW);
    const int h = parts.at(1).trimmed().toInt(&okH);
    return (okW && okH && w > 0 && h > 0) ? QSize(w, h) : QSize();
}

// Reads the first `size` bytes of the file, leaving the device where it was.
bool readHead(QIODevice *device, char *data, qint64 size)
{
    if (!device || device->isSequential())
        return false;
    const qint64 at = device->pos();
    const bool ok = device->seek(0) && device->read(data, size) == size;
    device->seek(at);
    return ok;
}

// A BMP whose pixels are not square (its header gives other densities across
// and down) is shown stretched so that they are, as the picture was meant;
// never shrunk. Densities far apart are taken as a damaged header.
QSize squarePixels(QSize size, QIODevice *device)
{
    constexpr int InfoHeaderSizeAt = 14;
    constexpr int DensityAcrossAt = 38;
    constexpr int DensityDownAt = 42;
    std::array<char, DensityDownAt + 4> head {};
    if (!readHead(device, head.data(), qint64(head.size()))
        || qFromLittleEndian<quint32>(head.data() + InfoHeaderSizeAt) < 40)
        return size;
    const qint64 across = qFromLittleEndian<qint32>(head.data() + DensityAcrossAt);
    const qint64 down = qFromLittleEndian<qint32>(head.data() + DensityDownAt);
    if (across <= 0 || down <= 0 || across == down || across > 4 * down || down > 4 * across)
        return size;
    if (across > down)
        return QSize(size.width(), int(roundHalfEven(double(size.height()) * across / down)));
    return QSize(int(roundHalfEven(double(size.width()) * down / across)), size.height());
}

// A GIF is shown at the size of its logical screen, which Qt's reader
// allocates whole for the first frame, whatever size that frame has.
QSize gifScreenSize(QIODevice *device)
{
    constexpr int ScreenWidthAt = 6; // after "GIF87a" or "GIF89a"
    constexpr int ScreenHeightAt = 8;
    std::array<char, ScreenHeightAt + 2> head {};
    if (!readHead(device, head.data(), qint64(head.size())))
        return {};
    const int width = qFromLittleEndian<quint16>(head.data() + ScreenWidthAt);
    const int height = qFromLittleEndian<quint16>(head.data() + ScreenHeightAt);
    return width > 0 && height > 0 ? QSize(width, height) : QSize();
}

// RIFF's form type, after its tag and size.
constexpr int WebpFormAt = 8;

// ISO media files (HEIF, AVIF): a "ftyp" box first, its major brand, a
// version, then compatible brands.
constexpr int IsoBoxTypeAt = 4;
constexpr int IsoMajorBrandAt = 8;
constexpr int IsoBrandsAt = 16;
constexpr int IsoBrandBytes = 4;

// "avif" or "heif" for an ISO media file that holds a still picture or a
// picture sequence, else empty.
QByteArray isoMediaPicture(const QByteArray &head)
{
    if (head.size() < IsoBrandsAt || head.mid(IsoBoxTypeAt, 4) != "ftyp")
        return {};
    const qint64 boxSize = qFromBigEndian<quint32>(head.constData());
    const qint64 end = std::min<qint64>(std::max<qint64>(boxSize, IsoBrandsAt), head.size());
    QByteArrayList brands {head.mid(IsoMajorBrandAt, IsoBrandBytes)};
    for (qint64 at = IsoBrandsAt; at + IsoBrandBytes <= end; at += IsoBrandBytes)
        brands << head.mid(at, IsoBrandBytes);
    if (brands.contains("avif") || brands.contains("avis"))
        return QByteArrayLiteral("avif");
    static const QByteArrayList Heif {"heic", "heix", "heim", "heis", "hevc",
                                      "hevx", "hevm", "hevs", "mif1", "msf1"};
    for (const QByteArray &brand : brands) {
        if (Heif.contains(brand))
            return QByteArrayLiteral("heif");
    }
    return {};
}

// HEIF and JPEG XL pictures: the size their header gives, or why not.
struct LibraryHeader
{
    QSize size;
    Failure failure;
};

LibraryHeader libraryHeader(QIODevice &device, const QByteArray &format)
{
    if (format == "jxl") {
        const jxl::Header header = jxl::readHeader(device);
        return {header.size, header.failure};
    }
    const heif::Header header = heif::readHeader(device);
    return {header.size, header.failure};
}

static_assert(heif::MaxSide == jxl::MaxSide);
constexpr int LibraryMaxSide = heif::MaxSide;

// What one of our own readers gave.
struct OwnDecoding
{
    QImage image;
    Failure failure;
    bool stopped = false;
    bool notHandled = false;
};

template<typename Decoding>
OwnDecoding ownDecoding(Decoding decoding)
{
    return OwnDecoding {std::move(decoding.image), decoding.failure, decoding.stopped,
                        decoding.notHandled};
}

} // namespace

qint64 decodePeakBytes(QSize decoded, int bytesPerDecodedPixel, QSize shown, qint64 workBytes)
{
    const qint64 decoding = pixelBytes(decoded, bytesPerDecodedPixel);
    if (decoded == shown)
        return decoding + workBytes;
    // The decoded picture, as four bytes a pixel, beside its reduced copy.
    return std::max(decoding, pixelBytes(decoded, 4) + pixelBytes(shown, 4)) + workBytes;
}

QByteArray pictureFormat(const QByteArray &head)
{
    struct Signature
    {
        QByteArrayView bytes;
        const char *format;
    };
    static constexpr std::array<Signature, 13> Signatures {{
            {QByteArrayView("\xff\xd8\xff", 3), "jpeg"},
            {QByteArrayView("\x89PNG\r\n\x1a\n", 8), "png"},
            {QByteArrayView("GIF87a", 6), "gif"},
            {QByteArrayView("GIF89a", 6), "gif"},
            {QByteArrayView("BM", 2), "bmp"},
            {QByteArrayView("\0\0\1\0", 4), "ico"},
            {QByteArrayView("\0\0\2\0", 4), "cur"},
            {QByteArrayView("II*\0", 4), "tiff"},
            {QByteArrayView("MM\0*", 4), "tiff"},
            {QByteArrayView("II+\0", 4), "tiff"}, // BigTIFF
            {QByteArrayView("MM\0+", 4), "tiff"},
            {QByteArrayView("\xff\x0a", 2), "jxl"}, // a bare codestream
            {QByteArrayView("\0\0\0\x0cJXL \r\n\x87\n", 12), "jxl"}, // in boxes
    }};
    for (const Signature &signature : Signatures) {
        if (head.startsWith(signature.bytes))
            return QByteArray(signature.format);
    }
    if (head.startsWith("RIFF") && head.mid(WebpFormAt, 4) == "WEBP")
        return QByteArrayLiteral("webp");
    if (const QByteArray brand = isoMediaPicture(head); !brand.isEmpty())
        return brand;
    switch (metafile::sniffFormat(head)) {
    case metafile::Format::Wmf:
        return QByteArrayLiteral("wmf");
    case metafile::Format::Emf:
        return QByteArrayLiteral("emf");
    case metafile::Format::Unknown:
        break;
    }
    // Another format Qt's own library reads: its readers look at the head
    // in memory. Formats of its other readers (TGA, WBMP...) guess from a
    // few bytes and are not this program's.
    QBuffer buffer;
    buffer.setData(head);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray guessed = QImageReader::imageFormat(&buffer);
    static const QByteArrayList BuiltIntoQt {"pbm", "pgm", "ppm", "xbm", "xpm"};
    return BuiltIntoQt.contains(guessed) ? guessed : QByteArray();
}


bool isHeif(const QByteArray &format)
{
    return format == "heif" || format == "avif";
}

QSize cappedDrawingSize(QSize wanted, qint64 maxPixels, int maxSide)
{
    if (wanted.isEmpty())
        return wanted;
    const double w = wanted.width(), h = wanted.height();
    const double scale = std::min({1.0, std::sqrt(double(maxPixels) / (w * h)), maxSide / w,
                                   maxSide / h});
    if (scale >= 1)
        return wanted;
    return QSize(std::clamp(int(std::floor(w * scale)), 1, maxSide),
                 std::clamp(int(std::floor(h * scale)), 1, maxSide));
}

bool isVectorFormat(const QByteArray &format)
{
    return format == "wmf" || format == "emf";
}

QSize pixelsToHimetric(QSize pixels)
{
    return QSize(int(roundHalfEven(pixels.width() * 2540.0 / 96.0)),
                 int(roundHalfEven(pixels.height() * 2540.0 / 96.0)));
}

PictureFile::PictureFile(const QString &path, const std::atomic<bool> *cancel)
    : m_cancel(cancel)
{
    OpenedFile opened = openRegularFile(path);
    if (!opened.file || opened.size == 0) {
        fail(opened.file ? Failure::of(FailureKind::EmptyFile) : opened.failure);
        return;
    }
    open(std::make_unique<CancellableDevice>(std::move(opened.file), cancel));
}

PictureFile::PictureFile(std::unique_ptr<CancellableDevice> device,
                         const std::atomic<bool> *cancel)
    : m_cancel(cancel)
{
    open(std::move(device));
}

void PictureFile::open(std::unique_ptr<CancellableDevice> device)
{
    registerBuiltInImageFormats();
    m_device = std::move(device);
    // The format is chosen here, from the head read into memory: Qt's readers
    // are picked under one lock for the whole process, and a reader that
    // looked at a file on a dead share while holding it would hold up every
    // other picture. Told the format, they look at nothing there.
    if (!m_device->readHead()) {
        fail(Failure::of(m_device->stopped() ? FailureKind::Stopped : FailureKind::CannotRead));
        return;
    }
    m_format = pictureFormat(m_device->head());
    if (m_format.isEmpty()) {
        fail(Failure::of(FailureKind::NotAPicture));
        return;
    }
    m_reader = readerOf(m_device.get(), m_format);
    if (isHeif(m_format) || m_format == "jxl") {
        const LibraryHeader header = libraryHeader(*m_device, m_format);
        if (header.failure.failed()) {
            fail(m_device->stopped() ? Failure::of(FailureKind::Stopped) : header.failure);
            return;
        }
        if (header.size.width() > LibraryMaxSide || header.size.height() > LibraryMaxSide
            || !fitsMemory(header.size)) {
            fail(Failure::tooLarge(header.size));
            return;
        }
        m_pixelSize = header.size;
        m_storedSize = header.size;
        m_himetric = pixelsToHimetric(header.size);
        return;
    }
    if (!m_reader->canRead()) {
        // The signature is there and the rest is not: the reader says
        // nothing more.
        fail(m_reader->error() == QImageReader::UnknownError ? Failure::of(FailureKind::NotAPicture)
                                                             : readerFailure(*m_reader));
        return;
    }
    IconChoice icon = chooseIconImage(*m_reader, MaxDecodedBytes);
    m_iconIndex = icon.index;
    if (m_format == "ico" || m_format == "cur") {
        openIcon(std::move(icon));
        return;
    }

    if (m_format == "jpeg") {
        const Failure refused = jpegRefusal(m_reader->device(), &m_workBytes);
        if (refused.failed()) {
            fail(refused);
            return;
        }
    }

    QSize stored = m_reader->size();
    // A top-down BMP reports its height negative.
    if (m_format == "bmp" && stored.height() < 0)
        stored.setHeight(-stored.height());
    if (m_format == "bmp" && !stored.isValid())
        stored = bmp::bitFieldSize(*m_device);
    if (m_format == "gif") {
        const QSize screen = gifScreenSize(m_reader->device());
        if (screen.isValid())
            stored = screen;
    }
    if (!stored.isValid()) {
        // The readers give no size for a header they reject; decoding it
        // anyway could take any amount of memory.
        fail(Failure::of(FailureKind::Damaged, QStringLiteral("its size cannot be read")));
        return;
    }
    m_swapsAxes = m_reader->transformation().testFlag(QImageIOHandler::TransformationRotate90);
    m_pixelSize = m_swapsAxes ? stored.transposed() : stored;
    m_storedSize = m_pixelSize;
    if (m_format == "bmp")
        m_pixelSize = squarePixels(m_pixelSize, m_reader->device());

    const QSize himetric = parseSize(m_reader->text(QStringLiteral("HimetricSize")));
    m_himetric = himetric.isValid() ? himetric : pixelsToHimetric(m_pixelSize);
}

PictureFile::~PictureFile() = default;

void PictureFile::openIcon(IconChoice icon)
{
    // An icon's directory may state another size than its image has (a
    // 512-pixel PNG entry is listed as 256): its PNG header tells the truth,
    // and it is checked before anything is decoded. Icons are small as a
    // rule, so the chosen image was decoded when it was chosen.
    if (icon.image.isNull()) {
        if (icon.size.isValid() && !fitsMemory(icon.size))
            fail(Failure::tooLarge(icon.size));
        else if (icon.size.isValid()
                 && !memoryAvailable(qint64(icon.size.width()) * icon.size.height() * 4))
            fail(Failure::of(FailureKind::OutOfMemory));
        else
            fail(readerFailure(*m_reader));
        return;
    }
    m_icon = std::move(icon.image);
    m_pixelSize = m_icon.size();
    m_storedSize = m_pixelSize;
    m_himetric = pixelsToHimetric(m_pixelSize);
}

bool PictureFile::stopped() const
{
    return m_stopped || (m_device && m_device->stopped());
}

bool PictureFile::isVector() const
{
    return isVectorFormat(m_format);
}

QIODevice *PictureFile::device() const
{
    return m_device.get();
}

QString PictureFile::error() const
{
    return m_failure.failed() ? failureText(m_failure) : QString();
}

void PictureFile::fail(const Failure &failure)
{
    if (!m_failure.failed())
        m_failure = failure;
}

QImage PictureFile::decode(QSize paintSize, const colour::ScreenProfile &screen,
                           const std::function<void(QImage)> &early)
{
    if (!isOpen() || toldToStop())
        return {};

    // Decode at the painted size when that is smaller (vector pictures: at
    // any size, so they stay sharp). JPEG and our vector readers produce that
    // size directly; the others decode whole first and are reduced after.
    const bool wanted = paintSize.isValid() && !paintSize.isEmpty()
                        && (isVector()
                            || (paintSize.width() < m_pixelSize.width()
                                && paintSize.height() < m_pixelSize.height()));
    QSize target = wanted ? paintSize : m_pixelSize;
    if (isVector())
        target = cappedDrawingSize(target, MaxDrawingPixels, MaxDrawingSide);
    if (!m_icon.isNull()) {
        // Reduced here, so that only what is painted is kept.
        if (target == m_icon.size())
            return inScreenColours(m_icon, screen);
        QImage reduced = m_icon.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (reduced.isNull()) {
            fail(Failure::of(FailureKind::OutOfMemory));
            return {};
        }
        return inScreenColours(std::move(reduced), screen);
    }
    const bool reducesWhileDecoding = isVector() || m_format == "jpeg";
    const QSize decoded = reducesWhileDecoding ? target : m_storedSize;
    // An RLE BMP is decoded twice as indexes before its colours are made.
    const bmp::UnsetArea unset = m_format == "bmp"
                                         ? bmp::unsetArea(m_device->head(), m_device->size())
                                         : bmp::UnsetArea {};
    // Every picture held at once counts: the decoded one, its reduced copy
    // (a BMP's pixels made square are such a copy, larger than what the
    // file stores), the decoder's own memory.
    // (A JPEG's coefficients have a limit of their own, checked as it is
    // opened.)
    const qint64 pictures = decodePeakBytes(decoded, unset.runLengths ? 6 : 4, target, 0);
    const qint64 needed = pictures + m_workBytes;
    if (!fitsMemory(decoded) || !fitsMemory(target) || pictures > MaxDecodedBytes) {
        fail(Failure::tooLarge(m_pixelSize));
        return {};
    }
    if (!memoryAvailable(needed)) {
        fail(Failure::of(FailureKind::OutOfMemory));
        return {};
    }
    const QSize stored = m_swapsAxes ? target.transposed() : target;
    if (m_format == "jpeg") {
        // Our own decoder, for every JPEG: it stops as soon as it is told
        // to, even once the whole file is read. CMYK is made into the
        // screen's colours before the picture is reduced.
        const colour::PictureSource source {m_device.get(), m_format, m_iconIndex,
                                            m_reader->transformation()};
        const auto cmykToRgb = [&source, &screen](const CmykPixels &cmyk) {
            return colour::cmykToScreenColours(cmyk.bits, cmyk.width, cmyk.height, cmyk.stride,
                                               cmyk.inverted, source, screen);
        };
        // Early passes go the final picture's way: turned upright, in the
        // screen's colours.
        JpegPass onPass;
        if (early) {
            onPass = [this, &early, &screen](QImage pass, bool fromCmyk) {
                QImage upright = turned(std::move(pass), m_reader->transformation());
                early(fromCmyk ? std::move(upright) : inScreenColours(std::move(upright), screen));
            };
        }
        JpegDecoding jpeg
                = decodeJpeg(*m_device, stored, m_cancel, jpegLimits(), cmykToRgb, onPass);
        if (jpeg.stopped || toldToStop()) {
            m_stopped = true;
            fail(Failure::of(FailureKind::Stopped));
            return {};
        }
        if (jpeg.image.isNull()) {
            fail(jpeg.failure);
            return {};
        }
        QImage upright = turned(std::move(jpeg.image), m_reader->transformation());
        return jpeg.fromCmyk ? upright : inScreenColours(std::move(upright), screen);
    }
    if (isHeif(m_format) || m_format == "jxl") {
        // Turned upright by their libraries; early, a thumbnail a HEIF file
        // holds or a JPEG XL file's first pass.
        std::function<void(QImage)> onPass;
        if (early) {
            onPass = [this, &early, &screen](QImage pass) {
                early(inScreenColours(std::move(pass), screen));
            };
        }
        OwnDecoding own;
        if (m_format == "jxl") {
            jxl::Decoding d = jxl::decode(*m_device, target, m_cancel, MaxDecodedBytes, onPass);
            own = OwnDecoding {std::move(d.image), d.failure, d.stopped, false};
        } else {
            heif::Decoding d = heif::decode(*m_device, target, m_cancel, MaxDecodedBytes, onPass);
            own = OwnDecoding {std::move(d.image), d.failure, d.stopped, false};
        }
        if (own.stopped || m_device->stopped()) {
            m_stopped = true;
            fail(Failure::of(FailureKind::Stopped));
            return {};
        }
        if (own.image.isNull()) {
            fail(own.failure.failed() ? own.failure : Failure::of(FailureKind::OutOfMemory));
            return {};
        }
        return inScreenColours(std::move(own.image), screen);
    }
    if (m_format == "bmp" || m_format == "gif") {
        // Bit-field BMPs and GIFs whose still is several image blocks are
        // ours; the others go to Qt's reader. What the reduced copy takes
        // is kept back from what they may use.
        const qint64 readerAt = m_device->pos();
        const qint64 ownBytes
                = MaxDecodedBytes - (target == m_storedSize ? 0 : pixelBytes(target, 4));
        OwnDecoding own = m_format == "bmp"
                                  ? ownDecoding(bmp::decodeBitFields(*m_device, ownBytes, m_cancel))
                                  : ownDecoding(gif::decodeStill(*m_device, ownBytes, m_cancel));
        if (own.stopped || toldToStop()) {
            m_stopped = true;
            fail(Failure::of(FailureKind::Stopped));
            return {};
        }
        if (!own.notHandled) {
            // Our readers say when memory ran short; a picture that could
            // not be reduced is short of it too.
            if (own.image.isNull()) {
                fail(own.failure.failed() ? own.failure : Failure::of(FailureKind::OutOfMemory));
                return {};
            }
            return shown(reducedTo(std::move(own.image), target), screen);
        }
        m_device->seek(readerAt); // where Qt's reader left it
    }

    // A reader that cannot decode reduced is read whole and reduced here:
    // Qt would reduce a picture with straight alpha through a premultiplied
    // copy of the whole of it.
    if (!unset.any() && target != m_storedSize
        && m_reader->supportsOption(QImageIOHandler::ScaledSize))
        m_reader->setScaledSize(stored);
    QImage image = unset.any() ? readUnsetBlack(unset) : m_reader->read();
    if (toldToStop())
        return {};
    if (image.isNull()) {
        // Qt's readers say only that they failed.
        fail(memoryAvailable(needed) ? readerFailure(*m_reader)
                                     : Failure::of(FailureKind::OutOfMemory));
        return {};
    }
    // Turned upright as it was read.
    return shown(reducedTo(std::move(image), target), screen);
}

QImage PictureFile::shown(QImage image, const colour::ScreenProfile &screen)
{
    if (image.isNull() || toldToStop())
        return {};
    QImage coloured = inScreenColours(std::move(image), screen);
    if (toldToStop())
        return {};
    return coloured;
}

QImage PictureFile::reducedTo(QImage image, QSize size)
{
    if (image.isNull() || image.size() == size)
        return image;
    if (toldToStop())
        return {};
    // Scaled in a format Qt scales as it is; converted to it here, in place
    // where the depth stays, so that no other copy is made on the way.
    const QImage::Format format = scalingFormat(image);
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    const qint64 converted = format == image.format() || depth == image.depth()
                                     ? 0
                                     : pixelBytes(image.size(), depth / 8);
    const qint64 reduced = pixelBytes(size, depth / 8);
    const qint64 held = qint64(image.sizeInBytes());
    if (std::max(held + converted, (converted ? converted : held) + reduced) > MaxDecodedBytes) {
        fail(Failure::tooLarge(m_pixelSize));
        return {};
    }
    image.convertTo(format);
    if (image.isNull() || toldToStop()) {
        fail(Failure::of(FailureKind::OutOfMemory));
        return {};
    }
    QImage smaller = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (smaller.isNull())
        fail(Failure::of(FailureKind::OutOfMemory));
    return smaller;
}

bool PictureFile::toldToStop()
{
    if (!cancelled(m_cancel) && !(m_device && m_device->stopped()))
        return false;
    m_stopped = true;
    fail(Failure::of(FailureKind::Stopped));
    return true;
}

QImage PictureFile::readUnsetBlack(const bmp::UnsetArea &unset)
{
    // Read whole, so that what the file does not give can be found: the
    // rows it lacks, or the pixels that come out differently when it is
    // decoded twice, into memory set two ways.
    return unset.runLengths ? readTwice() : bmp::blackMissingRows(m_reader->read(), unset);
}

QImage PictureFile::readTwice()
{
    // The flag is looked at around every large block made and filled.
    QImage first = bmp::filledIndexes(m_storedSize, 0x00);
    if (toldToStop())
        return {};
    QImage second = bmp::filledIndexes(m_storedSize, 0xFF);
    if (first.isNull() || second.isNull()) {
        fail(Failure::of(FailureKind::OutOfMemory));
        return {};
    }
    if (toldToStop() || !m_reader->read(&first) || toldToStop() || !m_device->seek(0))
        return {};
    m_reader = readerOf(m_device.get(), m_format);
    if (!m_reader->read(&second) || toldToStop())
        return {};
    QImage image = bmp::blackWhereDiffering(first, second);
    if (image.isNull())
        fail(Failure::of(FailureKind::OutOfMemory));
    return image;
}

QImage PictureFile::inScreenColours(QImage image, const colour::ScreenProfile &screen)
{
    return colour::toScreenColours(std::move(image),
                                   colour::PictureSource {m_device.get(), m_format, m_iconIndex,
                                                          m_reader->transformation()},
                                   screen);
}
