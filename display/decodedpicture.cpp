/*
 * Opens a picture and records its himetric size, pixel size and format. It then decodes the
 * picture at the size the target paints it, in the target screen's colours, noting that screen
 * profile's id. A failed open or decode leaves the picture's error in out.error.
 */
#include "display/decodedpicture.h"

#include "display/metafile/cancel.h"
#include "display/painttarget.h"
#include "display/pictureloader.h"

DecodedPicture decodePicture(const QString &path, const PaintTarget &target,
                             const std::atomic<bool> *cancel)
{
    DecodedPicture out;
    PictureFile picture(path);
    if (!picture.isOpen()) {
        out.error = picture.error();
        return out;
    }
    out.himetric = picture.himetricSize();
    out.pixelSize = picture.pixelSize();
    out.format = picture.format();
    const metafile::CancelScope scope(cancel);
    out.screenProfile = target.screen.id;
    out.image = picture.decode(target.paintPixels(out.himetric), target.screen);
    if (out.image.isNull())
        out.error = picture.error();
    return out;
}
