#include "display/colour/screencolours.h"

#include "display/colour/cmykjpeg.h"
#include "display/colour/colourtransform.h"
#include "display/colour/embeddedprofile.h"
#include "display/colour/screenprofile.h"
#include "display/imageturn.h"

namespace colour {

namespace {

constexpr int CmykComponents = 4;

// Qt's order for an EXIF turn: mirror and flip first, then a quarter turn.
void tell(QString *why, const QString &text)
{
    if (why)
        *why = text;
}

} // namespace

QImage toScreenColours(QImage image, const PictureSource &source, const ScreenProfile &screen,
                       QString *why)
{
    tell(why, {});
    if (image.isNull() || !source.file)
        return image;
    const EmbeddedProfile profile = embeddedProfile(*source.file, source.format, source.iconIndex);
    if (!profile.reason.isEmpty())
        tell(why, profile.reason);
    if (!profile.found() && screen.isSrgb())
        return image; // sRGB on an sRGB screen: nothing to do

    const bool cmykProfile = profileColourSpace(profile.icc) == QByteArrayLiteral("CMYK");
    if (cmykProfile || (profile.components == CmykComponents && profile.found())) {
        // Qt's reader inverts CMYK naively; a CMYK profile does better.
        if (!(profile.components == CmykComponents && cmykProfile)) {
            tell(why, QStringLiteral("the colour profile does not describe the picture's colours"));
            return image;
        }
        const bool quarterTurn = source.turn & QImageIOHandler::TransformationRotate90;
        const QSize stored = quarterTurn ? image.size().transposed() : image.size();
        QString failure;
        QImage managed = decodeCmykJpeg(*source.file, stored, profile.icc, screen, &failure);
        if (managed.isNull()) {
            tell(why, failure);
            return image;
        }
        managed.setDevicePixelRatio(image.devicePixelRatio());
        return turned(managed, source.turn);
    }

    // Left as it is when the profile cannot be used.
    const QString failure = convertToScreen(image, profile.icc, screen);
    if (!failure.isEmpty())
        tell(why, failure);
    return image;
}

} // namespace colour
