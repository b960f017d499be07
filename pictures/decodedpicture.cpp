/*
 * Runs one picture read from opening the file to a finished DecodedPicture, and passes progressive
 * early passes to a callback on the way. Running out of memory anywhere throws away everything
 * gathered and leaves only an OutOfMemory failure. Any failure or stop leaves the image and facts
 * empty, so no partial picture is ever returned.
 */
#include "pictures/decodedpicture.h"

#include "pictures/metafile/cancel.h"
#include "pictures/painttarget.h"
#include "pictures/pictureloader.h"

#include <new>

DecodedPicture decodePicture(const QString &path, const PaintTarget &target,
                             const std::atomic<bool> *cancel, const EarlyPicture &early)
{
    DecodedPicture out;
    try {
        PictureFile picture(path, cancel);
        out.format = picture.format();
        if (picture.isOpen()) {
            out.himetric = picture.himetricSize();
            out.pixelSize = picture.pixelSize();
            const metafile::CancelScope scope(cancel);
            out.screenProfile = target.screen.id;
            std::function<void(QImage)> pass;
            if (early) {
                // The lambda reads out by reference, so the size, format and profile fields must
                // be set before decode runs.
                pass = [&out, &early](QImage image) {
                    DecodedPicture first;
                    first.image = std::move(image);
                    first.himetric = out.himetric;
                    first.pixelSize = out.pixelSize;
                    first.format = out.format;
                    first.screenProfile = out.screenProfile;
                    first.early = true;
                    early(std::move(first));
                };
            }
            out.image = picture.decode(target.paintPixels(out.himetric), target.screen, pass);
            // Facts are read from the same open device, and only after a decode that produced a
            // picture.
            if (!out.image.isNull())
                out.facts = readPictureFacts(*picture.device(), out.format, out.pixelSize);
        }
        out.failure = picture.failure();
        // Cut off by the flag: a reader may have made a picture of what it
        // had, or called the file damaged; neither is the truth.
        out.stopped = picture.stopped() || (picture.isVector() && cancel && cancel->load());
    } catch (const std::bad_alloc &) {
        // Resetting to a fresh value drops the sizes and format too, not just the image.
        out = DecodedPicture {};
        out.failure = Failure::of(FailureKind::OutOfMemory);
    }
    if (out.failure.failed() || out.stopped) {
        out.image = QImage();
        out.facts = PictureFacts {};
    }
    return out;
}
