/*
 * Decodes JPEGs with libjpeg directly as the reference a display is timed against. The image
 * decoder asks for a DCT downscale and writes each scanline straight into a QImage row; the size
 * reader stops after the header.
 */
#include "libjpegfloor.h"

#include <QFile>

#include <cmath>
#include <cstdio>

#include <jpeglib.h>

QImage decodeImageWithLibjpeg(const QString &path, QSize paintSize)
{
    FILE *file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file)
        return {};
    jpeg_decompress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    const double f = std::min(double(info.image_width) / paintSize.width(),
                              double(info.image_height) / paintSize.height());
    // Picks the smallest eighth that still covers the painted size: 6000 x 4000 painted at 1000 x
    // 600 gives f = 6, ceil(8/6) = 2, so 2/8 and a 1500 x 1000 decode; f below 1 keeps full size.
    info.scale_num = f >= 1.0 ? std::clamp(int(std::ceil(8.0 / f)), 1, 8) : 8;
    info.scale_denom = 8;
    info.out_color_space = JCS_EXT_BGRX; // the layout a QImage holds
    jpeg_start_decompress(&info);
    QImage pixels(int(info.output_width), int(info.output_height), QImage::Format_RGB32);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels.scanLine(int(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return pixels;
}

QSize decodeWithLibjpeg(const QString &path, QSize paintSize)
{
    return decodeImageWithLibjpeg(path, paintSize).size();
}

QSize jpegSizeWithLibjpeg(const QString &path)
{
    FILE *file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file)
        return {};
    jpeg_decompress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    const QSize size(int(info.image_width), int(info.image_height));
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return size;
}
