#include "pictures/jpeg/jpegdecoder.h"

#include "pictures/failuretext.h"
#include "pictures/jpeg/coefficientmemory.h"

#include <QIODevice>

#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <new>
#include <utility>

#include <jpeglib.h>
// After jpeglib.h: the message codes.
#include <jerror.h>

namespace {

// Bytes asked of the device at a time.
constexpr std::size_t SourceBufferBytes = 16 * 1024;
// libjpeg reduces by M/8 while decoding, M from 1 to 8.
constexpr int ScaleDenominator = 8;
// Two bytes libjpeg takes for the end of the picture where a file ends early.
constexpr JOCTET MarkerPrefix = 0xFF;
constexpr JOCTET EndOfImage = JPEG_EOI;
constexpr int CmykBytes = 4;
// A picture of several scans keeps every 8 x 8 block's coefficients.
constexpr qint64 BytesPerBlock = qint64(DCTSIZE2) * qint64(sizeof(JCOEF));
// What libjpeg may take beside those coefficients: its tables and row
// buffers, a few megabytes for the widest picture.
constexpr qint64 WorkingBytes = qint64(64) * 1024 * 1024;
// The start-of-frame codes of lossless JPEGs; libjpeg refuses these and the
// hierarchical ones (C5-C7, CD-CF).
constexpr int LosslessFrame = 0xC3;
constexpr int LosslessArithmeticFrame = 0xCB;

enum class Stop {
    None,
    Cancelled,
    ReadFailed,
    Damaged,
    OutOfMemory,
    TooLarge,
    TooManyScans,
    Unsupported
};

// What kind of JPEG libjpeg declined, for the reason.
enum class Kind { Unknown, Precision, Frame, Arithmetic, Colours };

struct Session
{
    jpeg_error_mgr errors {};
    jpeg_source_mgr source {};
    jpeg_progress_mgr progress {};
    std::jmp_buf jump {};
    QIODevice *device = nullptr;
    const std::atomic<bool> *cancel = nullptr;
    JpegLimits limits;
    bool takesCmyk = false;
    bool headerOnly = false; // stop once the frame and first scan are checked
    Stop stop = Stop::None;
    Kind kind = Kind::Unknown;
    int detail = 0; // the precision, frame code or component count declined
    int scans = 0;
    qint64 scanBlocks = 0;
    // Takes the pixels of an early pass of a progressive picture; none when
    // only the final one is wanted.
    std::function<void(const QImage &)> pass;
    int passesShown = 0;
    std::array<JOCTET, SourceBufferBytes> buffer {};
};

Session &sessionOf(j_common_ptr info)
{
    return *static_cast<Session *>(info->client_data);
}

Session &sessionOf(j_decompress_ptr info)
{
    return sessionOf(reinterpret_cast<j_common_ptr>(info));
}

[[noreturn]] void leave(j_common_ptr info, Stop why)
{
    Session &session = sessionOf(info);
    if (session.stop == Stop::None)
        session.stop = why;
    std::longjmp(session.jump, 1);
}

[[noreturn]] void leave(j_decompress_ptr info, Stop why)
{
    leave(reinterpret_cast<j_common_ptr>(info), why);
}

[[noreturn]] void decline(j_common_ptr info, Kind kind, int detail)
{
    Session &session = sessionOf(info);
    session.kind = kind;
    session.detail = detail;
    leave(info, Stop::Unsupported);
}

bool cancelled(const Session &session)
{
    return session.cancel && session.cancel->load(std::memory_order_relaxed);
}

[[noreturn]] void onError(j_common_ptr info)
{
    const jpeg_error_mgr &errors = *info->err;
    switch (errors.msg_code) {
    case JERR_OUT_OF_MEMORY:
        leave(info, Stop::OutOfMemory);
    case JERR_NO_BACKING_STORE: // it wanted more memory than it may have
    case JERR_IMAGE_TOO_BIG:
        leave(info, Stop::TooLarge);
    case JERR_BAD_PRECISION:
        decline(info, Kind::Precision, errors.msg_parm.i[0]);
    case JERR_SOF_UNSUPPORTED:
        decline(info, Kind::Frame, errors.msg_parm.i[0]);
    case JERR_ARITH_NOTIMPL:
        decline(info, Kind::Arithmetic, 0);
    case JERR_NOT_COMPILED:
        decline(info, Kind::Unknown, 0);
    default:
        leave(info, Stop::Damaged);
    }
}

void onMessage(j_common_ptr, int) { }

void onProgress(j_common_ptr info)
{
    if (cancelled(sessionOf(info)))
        leave(info, Stop::Cancelled);
}

void initSource(j_decompress_ptr) { }

boolean fillInput(j_decompress_ptr info)
{
    Session &session = sessionOf(info);
    if (cancelled(session))
        leave(info, Stop::Cancelled);
    const qint64 got = session.device->read(reinterpret_cast<char *>(session.buffer.data()),
                                            qint64(session.buffer.size()));
    if (got < 0)
        leave(info, cancelled(session) ? Stop::Cancelled : Stop::ReadFailed);
    if (got == 0) {
        // The file ends early: end the picture here, the rest stays grey.
        session.buffer[0] = MarkerPrefix;
        session.buffer[1] = EndOfImage;
        session.source.bytes_in_buffer = 2;
    } else {
        session.source.bytes_in_buffer = std::size_t(got);
    }
    session.source.next_input_byte = session.buffer.data();
    return TRUE;
}

// What is skipped past the buffer is not read: the device moves on.
void skipInput(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr &source = *info->src;
    if (std::size_t(count) <= source.bytes_in_buffer) {
        source.next_input_byte += count;
        source.bytes_in_buffer -= std::size_t(count);
        return;
    }
    QIODevice &device = *sessionOf(info).device;
    const qint64 to = device.pos() + (count - qint64(source.bytes_in_buffer));
    source.bytes_in_buffer = 0;
    if (!device.seek(std::min(to, device.size())))
        leave(info, Stop::ReadFailed);
}

void termSource(j_decompress_ptr) { }

qint64 roundUp(qint64 value, qint64 step)
{
    return (value + step - 1) / step * step;
}

// The 8 x 8 blocks libjpeg keeps of a component, and walks in each scan of it.
qint64 blocksOf(const jpeg_component_info &component)
{
    return roundUp(component.width_in_blocks, component.h_samp_factor)
           * roundUp(component.height_in_blocks, component.v_samp_factor);
}

// The frame as libjpeg has read it, before it allocates anything for it:
// every declared pixel is entropy-decoded even for a reduced picture, and a
// picture of several scans keeps all its coefficients.
void checkFrame(j_decompress_ptr info, bool multiScan)
{
    const JpegLimits &limits = sessionOf(info).limits;
    if (qint64(info->image_width) * info->image_height > limits.pixels)
        leave(info, Stop::TooLarge);
    if (!multiScan)
        return;
    qint64 coefficients = 0;
    for (int i = 0; i < info->num_components; ++i)
        coefficients += blocksOf(info->comp_info[i]) * BytesPerBlock;
    if (coefficients > limits.coefficientBytes)
        leave(info, Stop::TooLarge);
}

// Called as each scan's header is read, before its data is: the decoder
// walks every block of the scan's components however little it holds.
void countScan(j_decompress_ptr info)
{
    Session &session = sessionOf(info);
    ++session.scans;
    for (int i = 0; i < info->comps_in_scan; ++i)
        session.scanBlocks += blocksOf(*info->cur_comp_info[i]);
    if (session.scans > session.limits.scans || session.scanBlocks > session.limits.scanBlocks)
        leave(info, Stop::TooManyScans);
}

// What libjpeg is asked to give for the file's colours, JCS_UNKNOWN for
// colours not shown.
J_COLOR_SPACE outputFor(J_COLOR_SPACE stored)
{
    switch (stored) {
    case JCS_GRAYSCALE:
        return JCS_GRAYSCALE;
    case JCS_YCbCr:
    case JCS_RGB:
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        return JCS_EXT_BGRX;
#else
        return JCS_EXT_XRGB;
#endif
    case JCS_CMYK:
    case JCS_YCCK:
        return JCS_CMYK;
    default:
        return JCS_UNKNOWN;
    }
}

// The smallest M of M/8 whose output still covers size.
unsigned int scaleNumerator(const jpeg_decompress_struct &info, QSize size)
{
    const double factor = std::min(double(info.image_width) / size.width(),
                                   double(info.image_height) / size.height());
    return unsigned(std::clamp(int(std::ceil(ScaleDenominator / factor)), 1, ScaleDenominator));
}

void readRows(j_decompress_ptr info, QImage *image)
{
    while (info->output_scanline < info->output_height) {
        JSAMPROW row = image->scanLine(int(info->output_scanline));
        jpeg_read_scanlines(info, &row, 1);
    }
}

// Whether every component has had the coefficients from 0 to last (in
// zigzag order) at some precision.
bool coefficientsIn(const jpeg_decompress_struct &info, int last)
{
    for (int c = 0; c < info.num_components; ++c) {
        for (int k = 0; k <= last; ++k) {
            if (info.coef_bits[c][k] < 0)
                return false;
        }
    }
    return true;
}

// Whether the scans read so far make an early picture worth painting: the
// first once every component's DC is in, the second once every coefficient
// is (an eighth of the size, the DC alone, has no second).
bool passDue(const jpeg_decompress_struct &info, const Session &session)
{
    if (!session.pass || !info.progressive_mode || !info.coef_bits)
        return false;
    if (session.passesShown == 0)
        return coefficientsIn(info, 0);
    if (session.passesShown == 1 && info.scale_num > 1)
        return coefficientsIn(info, DCTSIZE2 - 1);
    return false;
}

// The picture as the scans up to scan make it, in the image the final one
// is read into, handed on. libjpeg's smoothing of blocks whose coefficients
// are not all in yet only costs time at an eighth of the size, where the DC
// is all that is shown.
void showPass(j_decompress_ptr info, int scan, QImage *image)
{
    Session &session = sessionOf(info);
    info->do_block_smoothing = info->scale_num > 1;
    jpeg_start_output(info, scan);
    readRows(info, image);
    jpeg_finish_output(info);
    info->do_block_smoothing = TRUE;
    ++session.passesShown;
    session.pass(*image);
}

// Reads every scan of a picture of several into libjpeg's coefficients,
// counting them as they come. A progressive picture is shown early along
// the way, as a scan completes one of its passes.
void absorbScans(j_decompress_ptr info, QImage *image)
{
    Session &session = sessionOf(info);
    int due = 0; // the scan whose picture is shown once another begins
    for (;;) {
        if (cancelled(session))
            leave(info, Stop::Cancelled);
        const int status = jpeg_consume_input(info);
        if (status == JPEG_REACHED_EOI || status == JPEG_SUSPENDED)
            return;
        if (status == JPEG_REACHED_SOS) {
            countScan(info);
            if (due != 0)
                showPass(info, std::exchange(due, 0), image);
        }
        if (status == JPEG_SCAN_COMPLETED && passDue(*info, session)) {
            // The first pass at once: the scan of the DC is never a
            // picture's last. A later one waits to see that more follows.
            if (session.passesShown == 0)
                showPass(info, info->input_scan_number, image);
            else
                due = info->input_scan_number;
        }
    }
}

// Kept free of C++ objects with destructors between setjmp and longjmp: the
// image is made outside, and only assigned here.
bool decodeInto(jpeg_decompress_struct &info, Session &session, QSize size, QImage *image)
{
    if (setjmp(session.jump))
        return false;
    jpeg_create_decompress(&info);
    info.client_data = &session;
    info.src = &session.source;
    info.progress = &session.progress;
    // Past this libjpeg refuses to allocate (it has no disk to spill to).
    info.mem->max_memory_to_use = long(session.limits.coefficientBytes + WorkingBytes);
    jpeg_read_header(&info, TRUE);

    // A picture of one scan is decoded row by row as it is read; one of
    // several is read whole into libjpeg's coefficients first.
    const bool multiScan = jpeg_has_multiple_scans(&info);
    checkFrame(&info, multiScan);
    countScan(&info);
    info.out_color_space = outputFor(info.jpeg_color_space);
    const bool cmyk = info.out_color_space == JCS_CMYK;
    if (info.out_color_space == JCS_UNKNOWN || (cmyk && !session.takesCmyk))
        decline(reinterpret_cast<j_common_ptr>(&info), Kind::Colours, info.num_components);
    if (session.headerOnly)
        return true;
    info.scale_num = scaleNumerator(info, size);
    info.scale_denom = ScaleDenominator;
    jpeg_calc_output_dimensions(&info);
    // CMYK is made into RGB beside it.
    const qint64 outputBytes
            = qint64(info.output_width) * info.output_height * CmykBytes * (cmyk ? 2 : 1);
    if (outputBytes > session.limits.outputBytes)
        leave(&info, Stop::TooLarge);
    const QImage::Format format = info.out_color_space == JCS_GRAYSCALE ? QImage::Format_Grayscale8
                                  : cmyk ? QImage::Format_RGBA8888 // four bytes a pixel, as given
                                         : QImage::Format_RGB32;
    *image = QImage(int(info.output_width), int(info.output_height), format);
    if (image->isNull())
        leave(&info, Stop::OutOfMemory);

    if (multiScan) {
        info.buffered_image = TRUE;
        jpeg_start_decompress(&info);
        absorbScans(&info, image);
        jpeg_start_output(&info, info.input_scan_number);
        readRows(&info, image);
        jpeg_finish_output(&info);
    } else {
        jpeg_start_decompress(&info);
        readRows(&info, image);
    }
    // Not finished: whatever follows the last row is never read.
    return true;
}

QString unsupportedKind(const Session &session)
{
    switch (session.kind) {
    case Kind::Precision:
        return QStringLiteral("%1-bit").arg(session.detail);
    case Kind::Frame:
        return session.detail == LosslessFrame || session.detail == LosslessArithmeticFrame
                       ? QStringLiteral("lossless")
                       : QStringLiteral("hierarchical");
    case Kind::Arithmetic:
        return QStringLiteral("arithmetic coding");
    case Kind::Colours:
        return session.detail == CmykBytes
                       ? QStringLiteral("CMYK")
                       : QStringLiteral("%1 colour components").arg(session.detail);
    case Kind::Unknown:
        break;
    }
    return {};
}

Failure reasonFor(const Session &session, const jpeg_decompress_struct &info)
{
    switch (session.stop) {
    case Stop::ReadFailed:
        return Failure::of(FailureKind::CannotRead);
    case Stop::OutOfMemory:
        return Failure::of(FailureKind::OutOfMemory);
    case Stop::TooLarge:
        return Failure::tooLarge(QSize(int(info.image_width), int(info.image_height)));
    case Stop::TooManyScans:
        return Failure::of(FailureKind::TooManyScans);
    case Stop::Unsupported:
        return Failure::of(FailureKind::UnsupportedJpeg, unsupportedKind(session));
    case Stop::None:
    case Stop::Cancelled:
    case Stop::Damaged:
        break;
    }
    return Failure::of(FailureKind::Damaged);
}

void prepare(jpeg_decompress_struct &info, Session &session)
{
    info.err = jpeg_std_error(&session.errors);
    session.errors.error_exit = onError;
    session.errors.emit_message = onMessage;
    info.client_data = &session; // the error handler finds the session through it
    session.source.init_source = initSource;
    session.source.fill_input_buffer = fillInput;
    session.source.skip_input_data = skipInput;
    session.source.resync_to_restart = jpeg_resync_to_restart;
    session.source.term_source = termSource;
    session.progress.progress_monitor = onProgress;
}

} // namespace

Failure jpegHeaderRefusal(QIODevice &device, const JpegLimits &limits)
{
    const qint64 start = device.pos();
    if (!device.isOpen() || !device.seek(0))
        return Failure::of(FailureKind::CannotRead);
    Session session;
    session.device = &device;
    session.limits = limits;
    session.takesCmyk = true;
    session.headerOnly = true;
    jpeg_decompress_struct info {};
    prepare(info, session);
    QImage none;
    const bool taken = decodeInto(info, session, QSize(1, 1), &none);
    const Failure why = taken ? Failure() : reasonFor(session, info);
    jpeg_destroy_decompress(&info);
    device.seek(start);
    return why;
}

JpegDecoding decodeJpeg(QIODevice &device, QSize size, const std::atomic<bool> *cancel,
                        const JpegLimits &limits, const CmykToRgb &cmykToRgb,
                        const JpegPass &onPass)
{
    JpegDecoding result;
    if (!device.isOpen() || size.isEmpty() || !device.seek(0)) {
        result.failure = Failure::of(FailureKind::CannotRead);
        return result;
    }
    Session session;
    session.device = &device;
    session.cancel = cancel;
    session.limits = limits;
    session.takesCmyk = bool(cmykToRgb);
    jpeg_decompress_struct info {};
    prepare(info, session);
    if (onPass) {
        // Made as the final picture is below, into images of its own: the
        // decoder goes on writing into the one it was read into.
        session.pass = [&info, &onPass, &cmykToRgb, size](const QImage &pixels) {
            try {
                const bool cmyk = info.out_color_space == JCS_CMYK;
                QImage picture = cmyk ? cmykToRgb(CmykPixels {
                                         pixels.constBits(), pixels.width(), pixels.height(),
                                         pixels.bytesPerLine(), bool(info.saw_Adobe_marker)})
                                      : pixels;
                if (!picture.isNull() && picture.size() != size)
                    picture = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                else if (picture.constBits() == pixels.constBits())
                    picture = pixels.copy();
                if (!picture.isNull())
                    onPass(std::move(picture), cmyk);
            } catch (const std::bad_alloc &) {
                // Short of memory: no early picture, the final one may still come.
            }
        };
    }

    QImage image;
    const bool done = decodeInto(info, session, size, &image);
    const bool cmyk = done && info.out_color_space == JCS_CMYK;
    const bool inverted = info.saw_Adobe_marker;
    if (!done) {
        result.stopped = session.stop == Stop::Cancelled;
        if (!result.stopped)
            result.failure = reasonFor(session, info);
    }
    // libjpeg's own memory (all the coefficients) goes before the colours
    // are made.
    jpeg_destroy_decompress(&info);
    if (!done)
        return result;
    if (cmyk) {
        if (cancelled(session)) {
            result.stopped = true;
            return result;
        }
        QImage rgb = cmykToRgb(CmykPixels {image.constBits(), image.width(), image.height(),
                                           image.bytesPerLine(), inverted});
        image = std::move(rgb);
        result.fromCmyk = true;
    }
    if (!image.isNull() && image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (image.isNull())
        result.failure = Failure::of(FailureKind::OutOfMemory);
    result.image = std::move(image);
    return result;
}

// libjpeg's allocation of large objects, found by the dynamic linker ahead of
// the library's own. Neither is asked to zero.
extern "C" {

void *jpeg_get_large(j_common_ptr, std::size_t bytes)
{
    return coefficientmemory::take(bytes);
}

void jpeg_free_large(j_common_ptr, void *block, std::size_t bytes)
{
    coefficientmemory::give(block, bytes);
}

} // extern "C"
