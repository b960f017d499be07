#include "display/showcurrentimage.h"

#include "app/filenames.h"
#include "app/numbertext.h"
#include "app/viewerstate.h"
#include "display/decodedpicture.h"
#include "display/failuretext.h"
#include "display/imagefit.h"
#include "display/painttarget.h"
#include "display/picturebox.h"
#include "display/picturedisplay.h"
#include "display/pictureservice.h"

#include <QLabel>

namespace {

void refuse(const DisplayView &view, const QString &shown, const QString &reason)
{
    view.box->clearPicture();
    view.namePanel->setText(cannotShowText(shown, reason));
}

void refuseMissingName(const ViewerState &state, const DisplayView &view)
{
    refuse(view, QStringLiteral("picture %1").arg(state.CurrentIndex + 1),
           QStringLiteral("the file list has no file at that place"));
}

} // namespace

QString picturePath(const QString &folder, const QString &name)
{
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

PictureRequest pictureRequestFor(const ViewerState &state, const DisplayView &view,
                                 const QString &name)
{
    // The slideshow reduces large pictures whatever AutoResize says.
    const bool reduce = state.DisplayTarget == 1 || (state.DisplayTarget == 0 && view.autoResize);
    return PictureRequest {picturePath(view.folder, name),
                           view.box->paintTarget(fitBoxFor(state.DisplayTarget), reduce)};
}

bool paintDecodedPicture(ViewerState &state, const DisplayView &view, const QString &name,
                         const PaintTarget &target, const DecodedPicture &picture)
{
    if (picture.himetric.isValid()) {
        // The natural size in HIMETRIC, rounded, fitted as ComputeImageFit fits.
        const ImageFit fit = target.fitFor(picture.himetric);
        state.WidthRatio = fit.widthRatio;
        state.HeightRatio = fit.heightRatio;
        state.FitRatio = fit.fitRatio;
        state.ImageWidth = fit.width;
        state.ImageHeight = fit.height;
        state.ImageLeft = fit.left;
        state.ImageTop = fit.top;
    }
    if (!picture.ok()) {
        refuse(view, visibleFileName(name),
               picture.error.isEmpty() ? QStringLiteral("the picture could not be read")
                                       : picture.error);
        return false;
    }
    view.box->clearPicture();
    // The position goes through single precision, as the box's painter takes it.
    view.box->paintPicture(picture.image, float(state.ImageLeft), float(state.ImageTop),
                           state.ImageWidth, state.ImageHeight);
    view.namePanel->setText(visibleFileName(name));
    return true;
}

void ShowCurrentImage(ViewerState &state, const DisplayView &view)
{
    const QString name = state.nameAt(state.CurrentIndex);
    if (name.isEmpty()) {
        view.display->settle([&state, &view] { refuseMissingName(state, view); });
        return;
    }
    const PictureRequest request = pictureRequestFor(state, view, name);
    // The state outlives the windows; the view's widgets outlive their display.
    view.display->request(
            request, [&state, view, name, target = request.target](const DecodedPicture &picture) {
                paintDecodedPicture(state, view, name, target, picture);
            });
}

bool ShowCurrentImageNow(ViewerState &state, const DisplayView &view)
{
    const QString name = state.nameAt(state.CurrentIndex);
    if (name.isEmpty()) {
        refuseMissingName(state, view);
        return false;
    }
    const PictureRequest request = pictureRequestFor(state, view, name);
    return paintDecodedPicture(state, view, name, request.target,
                               decodePicture(request.path, request.target));
}
