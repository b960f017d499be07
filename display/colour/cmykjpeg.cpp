/*
 * Decodes CMYK and YCCK JPEGs into screen colours. decodeCmykJpeg reads the whole device into
 * memory and puts its position back. decodeRaw then runs libjpeg at a reduced DCT scale into a
 * RawCmyk buffer, cmykToScreen converts that buffer through the profile, and the result is scaled
 * to the exact size asked for. libjpeg errors jump back through setjmp/longjmp into decodeRaw,
 * which then returns false.
 */
#include "display/colour/cmykjpeg.h"

#include "display/colour/colourtransform.h"
#include "display/colour/screenprofile.h"

#include <QIODevice>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace colour {

namespace {

constexpr int CmykBytes = 4;
// The memory a decoded CMYK picture may take before it is reduced.
constexpr qint64 MaxCmykBytes = qint64(256) * 1024 * 1024;

// `base` must come first: the library is given &base, and onError casts that pointer back to the
// whole struct to reach `jump`.
struct ErrorManager
{
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// Replaces the library's default error exit, which would end the program, with a jump back to
// decodeRaw's setjmp.
[[noreturn]] void onError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager *>(info->err)->jump, 1);
}

// Warnings and trace messages are dropped.
void onMessage(j_common_ptr, int) { }

struct RawCmyk
{
    int width = 0;
    int height = 0;
    bool inverted = false;
    std::vector<uchar> pixels;
};

// Decodes at the smallest scale of 1/8, 1/4, 1/2, 1 that still covers size.
// Kept free of C++ objects with destructors between setjmp and longjmp.
bool decodeRaw(const QByteArray &file, QSize size, RawCmyk *raw)
{
    jpeg_decompress_struct info {};
    ErrorManager errors {};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onError;
    errors.base.emit_message = onMessage;
    jpeg_create_decompress(&info);
    // Non-zero only after onError has jumped back here; the decompressor is then destroyed and the
    // picture is refused.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Decodes straight from the caller's bytes, which must stay alive until decompression ends.
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(file.constData()),
                 static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    if (info.jpeg_color_space != JCS_CMYK && info.jpeg_color_space != JCS_YCCK) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Asking for CMYK output makes libjpeg turn YCCK into CMYK itself.
    info.out_color_space = JCS_CMYK;
    info.scale_num = 1;
    // Example: a 4000×3000 file asked for at 600×450. At 1/8 it would be 500×375, too small; at
    // 1/4 it is 1000×750, so the loop stops. If no scale covers the size, the loop ends with the
    // last scale tried, 1/1.
    for (unsigned denom = 8; denom >= 1; denom /= 2) {
        info.scale_denom = denom;
        jpeg_calc_output_dimensions(&info);
        if (int(info.output_width) >= size.width() && int(info.output_height) >= size.height())
            break;
    }
    const qint64 bytes = qint64(info.output_width) * info.output_height * CmykBytes;
    // Refuses output with other than four components, and any buffer over 256 MiB.
    if (info.output_components != CmykBytes || bytes <= 0 || bytes > MaxCmykBytes) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    raw->width = int(info.output_width);
    raw->height = int(info.output_height);
    // Pixels of a file with Adobe's marker are treated as stored inverted.
    raw->inverted = info.saw_Adobe_marker;
    raw->pixels.resize(std::size_t(bytes));
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = raw->pixels.data()
                       + std::size_t(info.output_scanline) * info.output_width * CmykBytes;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

} // namespace

QImage decodeCmykJpeg(QIODevice &device, QSize size, const QByteArray &icc,
                      const ScreenProfile &screen, QString *why)
{
    // The whole file is read again from offset 0, which needs a device that is open and can seek.
    if (!device.isOpen() || device.isSequential() || size.isEmpty()) {
        *why = QStringLiteral("the picture cannot be read again");
        return {};
    }
    const qint64 pos = device.pos();
    QByteArray file;
    if (device.seek(0))
        file = device.readAll();
    // Puts the position back even when the seek to 0 failed.
    device.seek(pos);
    RawCmyk raw;
    if (file.isEmpty() || !decodeRaw(file, size, &raw)) {
        *why = QStringLiteral("the picture is no CMYK JPEG that can be read");
        return {};
    }
    // Frees the compressed bytes before the conversion allocates the image.
    file.clear();
    QImage image = cmykToScreen(raw.pixels.data(), raw.width, raw.height,
                                qsizetype(raw.width) * CmykBytes, raw.inverted, icc, screen, why);
    // A decode at scale 1/1 can already match the size exactly; otherwise the image is reduced
    // from the larger DCT output to the exact size.
    if (image.isNull() || image.size() == size)
        return image;
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace colour
