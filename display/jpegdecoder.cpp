/*
 * Decodes a JPEG from a QIODevice with libjpeg at a reduced scale. A Session carries what
 * libjpeg's callbacks need: the device and read buffer, the cancel flag, the jump target and why
 * decoding stopped. Each failure longjmps back into decodeInto, whether it comes from libjpeg's
 * error exit, a failed read, or the cancel flag seen in the source or progress callbacks.
 * decodeJpeg then turns the recorded Stop into a reason.
 */
#include "display/jpegdecoder.h"

#include <QIODevice>

#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace {

// Bytes asked of the device at a time.
constexpr std::size_t SourceBufferBytes = 16 * 1024;
// libjpeg reduces by M/8 while decoding, M from 1 to 8.
constexpr int ScaleDenominator = 8;
// Two bytes libjpeg takes for the end of the picture where a file ends early.
constexpr JOCTET MarkerPrefix = 0xFF;
constexpr JOCTET EndOfImage = JPEG_EOI;

enum class Stop { None, Cancelled, ReadFailed, Damaged };

struct Session
{
    jpeg_error_mgr errors {};
    jpeg_source_mgr source {};
    jpeg_progress_mgr progress {};
    std::jmp_buf jump {};
    QIODevice *device = nullptr;
    const std::atomic<bool> *cancel = nullptr;
    Stop stop = Stop::None;
    std::array<JOCTET, SourceBufferBytes> buffer {};
};

Session &sessionOf(j_common_ptr info)
{
    return *static_cast<Session *>(info->client_data);
}

// Keeps the first reason given; later jumps cannot overwrite it.
[[noreturn]] void leave(j_common_ptr info, Stop why)
{
    Session &session = sessionOf(info);
    if (session.stop == Stop::None)
        session.stop = why;
    std::longjmp(session.jump, 1);
}

bool cancelled(const Session &session)
{
    return session.cancel && session.cancel->load(std::memory_order_relaxed);
}

[[noreturn]] void onError(j_common_ptr info)
{
    leave(info, Stop::Damaged);
}

// Warnings and trace messages are dropped rather than printed.
void onMessage(j_common_ptr, int) { }

void onProgress(j_common_ptr info)
{
    // libjpeg calls this over the whole decode, including after all input has been read. A cancel
    // is therefore noticed here as well as in reads.
    if (cancelled(sessionOf(info)))
        leave(info, Stop::Cancelled);
}

void initSource(j_decompress_ptr) { }

boolean fillInput(j_decompress_ptr info)
{
    Session &session = sessionOf(reinterpret_cast<j_common_ptr>(info));
    if (cancelled(session))
        leave(reinterpret_cast<j_common_ptr>(info), Stop::Cancelled);
    const qint64 got = session.device->read(reinterpret_cast<char *>(session.buffer.data()),
                                            qint64(session.buffer.size()));
    if (got < 0) {
        leave(reinterpret_cast<j_common_ptr>(info),
              cancelled(session) ? Stop::Cancelled : Stop::ReadFailed);
    }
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

// Refills as often as needed to skip count bytes across buffer ends.
void skipInput(j_decompress_ptr info, long count)
{
    jpeg_source_mgr &source = *info->src;
    while (count > 0) {
        if (source.bytes_in_buffer == 0)
            fillInput(info);
        const std::size_t step = std::min(source.bytes_in_buffer, std::size_t(count));
        source.next_input_byte += step;
        source.bytes_in_buffer -= step;
        count -= long(step);
    }
}

void termSource(j_decompress_ptr) { }

// The smallest M of M/8 whose output still covers size.
unsigned int scaleNumerator(const jpeg_decompress_struct &info, QSize size)
{
    // Example: a 4000 x 3000 file for 1100 x 800 gives a factor of 3.64, and 8 / 3.64 = 2.2,
    // rounded up to 3. libjpeg then decodes at 3/8, giving 1500 x 1125. A size larger than the
    // file clamps to 8, which is full size.
    const double factor = std::min(double(info.image_width) / size.width(),
                                   double(info.image_height) / size.height());
    return unsigned(std::clamp(int(std::ceil(ScaleDenominator / factor)), 1, ScaleDenominator));
}

// Kept free of C++ objects with destructors between setjmp and longjmp: the
// image is made before the jump point is set.
bool decodeInto(jpeg_decompress_struct &info, Session &session, QSize size, QImage *image,
                bool *notHandled)
{
    // setjmp returns nonzero when a callback longjmps here; the caller still destroys info.
    if (setjmp(session.jump))
        return false;
    jpeg_create_decompress(&info);
    info.client_data = &session;
    // These are set after jpeg_create_decompress, which clears the struct's other fields.
    info.src = &session.source;
    info.progress = &session.progress;
    jpeg_read_header(&info, TRUE);
    const bool grey = info.jpeg_color_space == JCS_GRAYSCALE;
    if (!grey && info.jpeg_color_space != JCS_YCbCr && info.jpeg_color_space != JCS_RGB) {
        *notHandled = true;
        return false;
    }
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    // Four bytes a pixel, in the order QImage::Format_RGB32 keeps in memory on this byte order, so
    // rows go straight into the image.
    info.out_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGRX;
#else
    info.out_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_XRGB;
#endif
    info.scale_num = scaleNumerator(info, size);
    info.scale_denom = ScaleDenominator;
    jpeg_calc_output_dimensions(&info);
    *image = QImage(int(info.output_width), int(info.output_height),
                    grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    if (image->isNull())
        return false;
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image->scanLine(int(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    return true;
}

} // namespace

JpegDecoding decodeJpeg(QIODevice &device, QSize size, const std::atomic<bool> *cancel)
{
    JpegDecoding result;
    if (!device.isOpen() || size.isEmpty() || !device.seek(0)) {
        result.reason = QStringLiteral("the file cannot be read");
        return result;
    }
    Session session;
    session.device = &device;
    session.cancel = cancel;
    jpeg_decompress_struct info {};
    // jpeg_std_error fills in defaults. The two handlers replaced below stop libjpeg from exiting
    // the program or printing.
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

    QImage image;
    const bool done = decodeInto(info, session, size, &image, &result.notHandled);
    // Runs whether or not decoding finished, so libjpeg's memory is freed after a jump too.
    jpeg_destroy_decompress(&info);
    if (!done) {
        // A cancel gives no reason. notHandled also leaves the reason empty, for Qt's reader to
        // try.
        result.stopped = session.stop == Stop::Cancelled;
        if (session.stop == Stop::ReadFailed)
            result.reason = QStringLiteral("the file cannot be read");
        else if (!result.notHandled && !result.stopped)
            result.reason = QStringLiteral("the picture is damaged or incomplete");
        return result;
    }
    // The scaled output rarely equals size (1500 x 1125 for 1100 x 800), so it is brought to size
    // exactly.
    if (image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // scaled gives a null image when it cannot allocate.
    if (image.isNull())
        result.reason = QStringLiteral("not enough memory to show it");
    result.image = std::move(image);
    return result;
}
