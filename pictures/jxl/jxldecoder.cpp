/*
 * Decodes JPEG XL pictures through libjxl, either reading the header alone for the upright size or
 * decoding the first frame into 8-bit RGBA pixels, reduced to a target size. Both paths create a
 * decoder subscribed to the events they need and loop on JxlDecoderProcessInput. Whenever libjxl
 * asks for input, a Feed hands it the next 64 KiB block from the device. decode sizes and
 * allocates the pixel buffer when the basic info arrives, records the colour profile, and lends
 * that buffer to libjxl. It can pass one early progressive pass to a callback before returning the
 * full image, and it checks a cancel flag before each step.
 */
#include "pictures/jxl/jxldecoder.h"

#include <QColorSpace>
#include <QIODevice>

#include <jxl/decode.h>

#include <memory>

namespace jxl {

namespace {

constexpr qint64 BlockBytes = 64 * 1024;
// Four bytes per pixel. It is both the channel count of the pixel format handed to libjxl and the
// factor in the memory estimate checked against maxBytes.
constexpr int RgbaBytes = 4;
// EXIF orientations from 5 on turn the picture a quarter: its sides swap.
constexpr uint32_t FirstQuarterTurn = 5;

// Lets a unique_ptr destroy the decoder on every return path of readHeader and decode.
struct DecoderFree
{
    void operator()(JxlDecoder *d) const { JxlDecoderDestroy(d); }
};
using Decoder = std::unique_ptr<JxlDecoder, DecoderFree>;

// A null flag never stops a decode; only a flag that is given and set does.
bool told(const std::atomic<bool> *cancel)
{
    return cancel && cancel->load();
}

// Feeds libjxl the file from the device, a block at a time, keeping the
// bytes it has not used yet.
class Feed
{
public:
    Feed(JxlDecoder *decoder, QIODevice &device)
        : m_decoder(decoder)
        , m_device(device)
    { }

    // More of the file for the decoder; false at its end or when the read fails.
    bool more()
    {
        // ReleaseInput gives the count of bytes at the tail of the last input that libjxl did not
        // consume, and only that tail is kept. For example, with 65536 bytes held and 100 unused,
        // the first 65436 are removed and the new block is appended after the remaining 100, so
        // libjxl sees the unconsumed bytes again, contiguous with the new ones.
        const size_t unused = JxlDecoderReleaseInput(m_decoder);
        m_bytes.remove(0, m_bytes.size() - qsizetype(unused));
        const QByteArray block = m_device.read(BlockBytes);
        // An empty read means the device is at its end or failed. Closing the input tells libjxl
        // no more will come, and the false return makes both callers report damage.
        if (block.isEmpty()) {
            JxlDecoderCloseInput(m_decoder);
            return false;
        }
        m_bytes.append(block);
        // The append may move m_bytes, so the input pointer is set again after each append. libjxl
        // reads that memory until the next more() releases it.
        return JxlDecoderSetInput(m_decoder, reinterpret_cast<const uint8_t *>(m_bytes.constData()),
                                  size_t(m_bytes.size()))
               == JXL_DEC_SUCCESS;
    }

private:
    JxlDecoder *m_decoder;
    QIODevice &m_device;
    QByteArray m_bytes;
};

// Seeks to the start so each decode begins at the first byte, even after an earlier readHeader on
// the same device. A failed seek, creation or subscription gives a null decoder, which both
// callers report as OutOfMemory.
Decoder started(QIODevice &device, int events)
{
    if (!device.seek(0))
        return {};
    Decoder decoder(JxlDecoderCreate(nullptr));
    if (decoder && JxlDecoderSubscribeEvents(decoder.get(), events) != JXL_DEC_SUCCESS)
        decoder.reset();
    return decoder;
}

// Each side is clamped to INT_MAX, and the sides are swapped for orientations of 5 and above. For
// example, a stored 4000x3000 picture with orientation 6 becomes 3000x4000.
QSize uprightSize(const JxlBasicInfo &info)
{
    const QSize stored(int(std::min<uint32_t>(info.xsize, INT_MAX)),
                       int(std::min<uint32_t>(info.ysize, INT_MAX)));
    return info.orientation >= FirstQuarterTurn ? stored.transposed() : stored;
}

// Asks for the size of the profile of the decoded data, then fills a buffer of that size. A failed
// call or a zero size yields a default-constructed QColorSpace.
QColorSpace coloursOf(JxlDecoder *decoder)
{
    size_t size = 0;
    if (JxlDecoderGetICCProfileSize(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &size)
                != JXL_DEC_SUCCESS
        || size == 0)
        return {};
    QByteArray icc(qsizetype(size), '\0');
    if (JxlDecoderGetColorAsICCProfile(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA,
                                       reinterpret_cast<uint8_t *>(icc.data()), size)
        != JXL_DEC_SUCCESS)
        return {};
    return QColorSpace::fromIccProfile(icc);
}

// Always returns a separate image: a deep copy when the size already matches, otherwise a smooth
// scale to exactly wanted, ignoring aspect ratio. The copy matters for the early pass, because
// libjxl keeps writing into the source buffer afterwards.
QImage reduced(const QImage &image, QSize wanted, const QColorSpace &colours)
{
    QImage out = image.size() == wanted
                         ? image.copy()
                         : image.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    out.setColorSpace(colours);
    return out;
}

} // namespace

// Subscribes only to basic info, so the first event other than a request for more input must be
// that info; any other event counts as damage.
Header readHeader(QIODevice &device)
{
    Header header;
    const Decoder decoder = started(device, JXL_DEC_BASIC_INFO);
    if (!decoder) {
        header.failure = Failure::of(FailureKind::OutOfMemory);
        return header;
    }
    Feed feed(decoder.get(), device);
    for (;;) {
        const JxlDecoderStatus status = JxlDecoderProcessInput(decoder.get());
        if (status == JXL_DEC_NEED_MORE_INPUT) {
            if (!feed.more()) {
                header.failure = Failure::of(FailureKind::Damaged);
                return header;
            }
            continue;
        }
        if (status != JXL_DEC_BASIC_INFO) {
            header.failure = Failure::of(FailureKind::Damaged);
            return header;
        }
        JxlBasicInfo info {};
        if (JxlDecoderGetBasicInfo(decoder.get(), &info) != JXL_DEC_SUCCESS) {
            header.failure = Failure::of(FailureKind::Damaged);
            return header;
        }
        header.size = uprightSize(info);
        // A zero side gives an empty size and a Damaged failure, with the size still set.
        if (header.size.isEmpty())
            header.failure
                    = Failure::of(FailureKind::Damaged, QStringLiteral("its size cannot be read"));
        return header;
    }
}

Decoding decode(QIODevice &device, QSize target, const std::atomic<bool> *cancel, qint64 maxBytes,
                const std::function<void(QImage)> &early)
{
    Decoding result;
    // Frame progression is subscribed only when early is given, so without a callback the decoder
    // never pauses for passes.
    const int events = JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_FULL_IMAGE
                       | (early ? JXL_DEC_FRAME_PROGRESSION : 0);
    const Decoder decoder = started(device, events);
    if (!decoder) {
        result.failure = Failure::of(FailureKind::OutOfMemory);
        return result;
    }
    // Asks libjxl to report progression at the DC level, which gives the first pass that is
    // flushed below.
    if (early)
        JxlDecoderSetProgressiveDetail(decoder.get(), kDC);
    Feed feed(decoder.get(), device);
    // Four 8-bit channels, native endian, and 0 for row alignment, so rows are tightly packed. The
    // check at the image-out buffer confirms that this matches the QImage's byte count.
    const JxlPixelFormat format {RgbaBytes, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    QImage pixels;
    QSize wanted;
    QColorSpace colours;
    bool passShown = false;
    for (;;) {
        // Checked before every ProcessInput, so a stop takes effect at the next event or block.
        if (told(cancel)) {
            result.stopped = true;
            return result;
        }
        const JxlDecoderStatus status = JxlDecoderProcessInput(decoder.get());
        switch (status) {
        case JXL_DEC_NEED_MORE_INPUT:
            if (!feed.more()) {
                // A read cut short by a stop also ends as damage; stopped tells the caller that
                // the stop caused it.
                result.stopped = told(cancel);
                result.failure = Failure::of(FailureKind::Damaged);
                return result;
            }
            break;
        case JXL_DEC_BASIC_INFO: {
            JxlBasicInfo info {};
            JxlDecoderGetBasicInfo(decoder.get(), &info);
            const QSize size = uprightSize(info);
            // The byte estimate is computed in 64 bits. For example, 8000x6000 needs 192,000,000
            // bytes and is refused when maxBytes is smaller.
            if (size.isEmpty() || size.width() > MaxSide || size.height() > MaxSide
                || qint64(size.width()) * size.height() * RgbaBytes > maxBytes) {
                result.failure = Failure::tooLarge(size);
                return result;
            }
            // Target is used only when it is strictly smaller on both sides. For a 4000x3000
            // picture, a target of 800x600 is used, while 800x4000 keeps 4000x3000.
            wanted = target.isValid() && target.width() < size.width()
                                     && target.height() < size.height()
                             ? target
                             : size;
            // Both formats are four bytes per pixel, matching the format handed to libjxl; RGBX is
            // chosen when the file has no alpha bits.
            pixels = QImage(size, info.alpha_bits > 0 ? QImage::Format_RGBA8888
                                                      : QImage::Format_RGBX8888);
            if (pixels.isNull()) {
                result.failure = Failure::of(FailureKind::OutOfMemory);
                return result;
            }
            // Pixels that libjxl has not yet written read as black, so an early pass never shows
            // uninitialised memory.
            pixels.fill(Qt::black);
            break;
        }
        case JXL_DEC_COLOR_ENCODING:
            colours = coloursOf(decoder.get());
            break;
        // libjxl writes straight into the QImage's memory, so the size it asks for must equal
        // sizeInBytes exactly. A request that arrives before basic info has allocated pixels
        // counts as damage.
        case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
            size_t needed = 0;
            if (pixels.isNull()
                || JxlDecoderImageOutBufferSize(decoder.get(), &format, &needed) != JXL_DEC_SUCCESS
                || needed != size_t(pixels.sizeInBytes())
                || JxlDecoderSetImageOutBuffer(decoder.get(), &format, pixels.bits(), needed)
                           != JXL_DEC_SUCCESS) {
                result.failure = Failure::of(FailureKind::Damaged);
                return result;
            }
            break;
        }
        case JXL_DEC_FRAME_PROGRESSION:
            // Only the first pass is shown. The flush writes what has been decoded so far into
            // pixels, which are then reduced to the same size as the final image.
            if (!passShown && JxlDecoderFlushImage(decoder.get()) == JXL_DEC_SUCCESS) {
                passShown = true;
                early(reduced(pixels, wanted, colours));
            }
            break;
        case JXL_DEC_FULL_IMAGE:
            // The first frame is the still; an animation's others are not read.
            if (pixels.size() == wanted) {
                result.image = std::move(pixels);
                result.image.setColorSpace(colours);
            } else {
                result.image = reduced(pixels, wanted, colours);
            }
            // A null image here means the copy or scale could not allocate.
            if (result.image.isNull())
                result.failure = Failure::of(FailureKind::OutOfMemory);
            return result;
        // Success before a full image means the input ended without a frame. Errors and
        // unsubscribed events count as damage too.
        case JXL_DEC_SUCCESS:
        default:
            result.failure = Failure::of(FailureKind::Damaged);
            return result;
        }
    }
}

} // namespace jxl
