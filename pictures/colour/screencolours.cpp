#include "pictures/colour/screencolours.h"

#include "pictures/colour/colourtransform.h"
#include "pictures/colour/embeddedprofile.h"
#include "pictures/colour/screenprofile.h"

#include <QColorSpace>

namespace colour {

namespace {

constexpr int CmykBytes = 4;
constexpr int Full = 255;

void tell(QString *why, const QString &text)
{
    if (why)
        *why = text;
}

// The share of white an ink leaves, stored inverted or not, times another.
int product(int a, int b)
{
    return (a * b + Full / 2) / Full;
}

QImage plainCmyk(const uchar *cmyk, int width, int height, qsizetype stride, bool inverted)
{
    QImage out(width, height, QImage::Format_RGB32);
    if (out.isNull())
        return out;
    // Inverted bytes are already the share of white left; plain ones are ink.
    const int flip = inverted ? 0 : Full;
    for (int y = 0; y < height; ++y) {
        const uchar *in = cmyk + y * stride;
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < width; ++x, in += CmykBytes) {
            const int k = in[3] ^ flip;
            line[x] = qRgb(product(in[0] ^ flip, k), product(in[1] ^ flip, k),
                           product(in[2] ^ flip, k));
        }
    }
    return out;
}

} // namespace

QImage cmykToScreenColours(const uchar *cmyk, int width, int height, qsizetype stride,
                           bool inverted, const PictureSource &source, const ScreenProfile &screen,
                           QString *why)
{
    tell(why, {});
    const EmbeddedProfile profile = source.file
                                            ? embeddedProfile(*source.file, source.format,
                                                              source.iconIndex)
                                            : EmbeddedProfile {};
    if (!profile.reason.isEmpty())
        tell(why, profile.reason);
    if (profile.found()) {
        QString failure
                = QStringLiteral("the colour profile does not describe the picture's colours");
        if (profileColourSpace(profile.icc) == QByteArrayLiteral("CMYK")) {
            QImage managed = cmykToScreen(cmyk, width, height, stride, inverted, profile.icc,
                                          screen, &failure);
            if (!managed.isNull())
                return managed;
        }
        tell(why, failure);
        return plainCmyk(cmyk, width, height, stride, inverted);
    }
    QImage plain = plainCmyk(cmyk, width, height, stride, inverted);
    const QString failure = convertToScreen(plain, {}, screen);
    if (!failure.isEmpty())
        tell(why, failure);
    return plain;
}

QImage toScreenColours(QImage image, const PictureSource &source, const ScreenProfile &screen,
                       QString *why)
{
    tell(why, {});
    if (image.isNull() || !source.file)
        return image;
    EmbeddedProfile profile = embeddedProfile(*source.file, source.format, source.iconIndex);
    // TIFF, WebP, HEIF and JPEG XL profiles are found by the library that
    // decodes them.
    static const QByteArrayList ReaderTagged {"tiff", "webp", "heif", "avif", "jxl"};
    if (!profile.found() && profile.reason.isEmpty() && ReaderTagged.contains(source.format)
        && image.colorSpace().isValid())
        profile = readerProfile(image.colorSpace().iccProfile());
    if (!profile.reason.isEmpty())
        tell(why, profile.reason);
    if (!profile.found() && screen.isSrgb())
        return image; // sRGB on an sRGB screen: nothing to do

    // Left as it is when the profile cannot be used (a CMYK one among
    // them: CMYK pictures come through cmykToScreenColours as decoded).
    const QString failure = convertToScreen(image, profile.icc, screen);
    if (!failure.isEmpty())
        tell(why, failure);
    return image;
}

} // namespace colour
