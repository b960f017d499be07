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
#include "pictures/icon/iconframe.h"
#include "pictures/imageturn.h"
#include "pictures/jpeg/jpegdecoder.h"
#include "pictures/jpeg/jpegframe.h"
#include "pictures/metafile/metafileheader.h"

#include <QBuffer>

#include <QFile>
#include <QImageIOHandler>
#include <QImageReader>
#include <QtEndian>

#include <array>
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

QByteArray pictureFormat(const QByteArray &head)
{
    struct Signature
    {
        QByteArrayView bytes;
        const char *format;
    };
    static constexpr std::array<Signature, 7> Signatures {{
            {QByteArrayView("\xff\xd8\xff", 3), "jpeg"},
            {QByteArrayView("\x89PNG\r\n\x1a\n", 8), "png"},
            {QByteArrayView("GIF87a", 6), "gif"},
            {QByteArrayView("GIF89a", 6), "gif"},
            {QByteArrayView("BM", 2), "bmp"},
            {QByteArrayView("\0\0\1\0", 4), "ico"},
            {QByteArrayView("\0\0\2\0", 4), "cur"},
    }};
    for (const Signature &signature : Signatures) {
        if (head.startsWith(signature.bytes))
            return QByteArray(signature.format);
    }
    switch (metafile::sniffFormat(head)) {
    case metafile::Format::Wmf:
        return QByteArrayLiteral("wmf");
    case metafile::Format::Emf:
        return QByteArrayLiteral("emf");
    case metafile::Format::Unknown:
        break;
    }
    // Another format Qt reads: its readers look at the head in memory.
    QBuffer buffer;
    buffer.setData(head);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader::imageFormat(&buffer);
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
    if (!isOpen())
        return {};

    // Decode at the painted size when that is smaller (vector pictures: at
    // any size, so they stay sharp). JPEG and our vector readers produce that
    // size directly; the others decode whole first and are reduced after.
    const bool wanted = paintSize.isValid() && !paintSize.isEmpty()
                        && (isVector()
                            || (paintSize.width() < m_pixelSize.width()
                                && paintSize.height() < m_pixelSize.height()));
    const QSize target = wanted ? paintSize : m_pixelSize;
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
    if (!fitsMemory(decoded)) {
        fail(Failure::tooLarge(m_pixelSize));
        return {};
    }
    // An RLE BMP is decoded twice as indexes before its colours are made.
    const bmp::UnsetArea unset = m_format == "bmp"
                                         ? bmp::unsetArea(m_device->head(), m_device->size())
                                         : bmp::UnsetArea {};
    const qint64 needed
            = qint64(decoded.width()) * decoded.height() * (unset.runLengths ? 6 : 4) + m_workBytes;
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
        if (jpeg.stopped) {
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
    if (m_format == "bmp" || m_format == "gif") {
        // Bit-field BMPs and GIFs whose still is several image blocks are
        // ours; the others go to Qt's reader.
        const qint64 readerAt = m_device->pos();
        OwnDecoding own = m_format == "bmp"
                                  ? ownDecoding(bmp::decodeBitFields(*m_device, MaxDecodedBytes,
                                                                     m_cancel))
                                  : ownDecoding(gif::decodeStill(*m_device, MaxDecodedBytes,
                                                                 m_cancel));
        if (own.stopped || m_device->stopped()) {
            m_stopped = true;
            fail(Failure::of(FailureKind::Stopped));
            return {};
        }
        if (!own.notHandled) {
            if (!own.image.isNull() && own.image.size() != stored)
                own.image = own.image.scaled(stored, Qt::IgnoreAspectRatio,
                                             Qt::SmoothTransformation);
            // Our readers say when memory ran short; a picture that could
            // not be reduced is short of it too.
            if (own.image.isNull()) {
                fail(own.failure.failed() ? own.failure : Failure::of(FailureKind::OutOfMemory));
                return {};
            }
            return inScreenColours(std::move(own.image), screen);
        }
        m_device->seek(readerAt); // where Qt's reader left it
    }
    if (!unset.any() && target != m_storedSize)
        m_reader->setScaledSize(stored);

    QImage image = unset.any() ? readUnsetBlack(unset, stored) : m_reader->read();
    if (image.isNull()) {
        // Qt's readers say only that they failed.
        fail(memoryAvailable(needed) ? readerFailure(*m_reader)
                                     : Failure::of(FailureKind::OutOfMemory));
        return {};
    }
    return inScreenColours(std::move(image), screen);
}

QImage PictureFile::readUnsetBlack(const bmp::UnsetArea &unset, QSize size)
{
    // Read whole and reduced after, so that what the file does not give can
    // be found: the rows it lacks, or the pixels that come out differently
    // when it is decoded twice, into memory set two ways.
    QImage image = unset.runLengths ? readTwice() : bmp::blackMissingRows(m_reader->read(), unset);
    if (!image.isNull() && image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage PictureFile::readTwice()
{
    QImage first = bmp::filledIndexes(m_storedSize, 0x00);
    QImage second = bmp::filledIndexes(m_storedSize, 0xFF);
    if (first.isNull() || second.isNull()) {
        fail(Failure::of(FailureKind::OutOfMemory));
        return {};
    }
    if (!m_reader->read(&first) || !m_device->seek(0))
        return {};
    m_reader = readerOf(m_device.get(), m_format);
    if (!m_reader->read(&second))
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
