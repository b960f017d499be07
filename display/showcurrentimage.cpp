#include "display/showcurrentimage.h"

#include "app/statuspanel.h"
#include "app/viewerstate.h"
#include "base/filenames.h"
#include "display/picturebox.h"
#include "display/picturedisplay.h"
#include "display/pictureservice.h"
#include "pictures/decodedpicture.h"
#include "pictures/failuretext.h"
#include "pictures/painttarget.h"

#include <QLabel>

namespace {

// The facts as much of them as the panel has room for on its line, all of
// them after it; empty facts clear it.
void showFacts(const DisplayView &view, const PictureFacts &facts)
{
    StatusPanel *panel = view.factsPanel;
    if (!panel)
        return;
    panel->setText(factstext::panelText(
            facts, [panel](const QString &line) { return panel->fits(line); }));
}

void refuse(const DisplayView &view, const QString &shown, const Failure &reason)
{
    view.box->clearPicture();
    view.namePanel->setText(cannotShowText(shown, reason));
    showFacts(view, {});
}

} // namespace

PaintTarget DisplayView::paintTarget() const
{
    return box->paintTarget(fitBox, reduce);
}

QString picturePath(const QString &folder, const QString &name)
{
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

PictureRequest pictureRequestFor(const DisplayView &view, const QString &name)
{
    return PictureRequest {picturePath(view.folder, name), view.paintTarget()};
}

void showMissingPicture(const DisplayView &view, qint64 index)
{
    refuse(view, QStringLiteral("picture %1").arg(index + 1),
           Failure::of(FailureKind::NoFileThere));
}

std::optional<ImageFit> paintDecodedPicture(const DisplayView &view, const QString &name,
                                            const PaintTarget &target,
                                            const DecodedPicture &picture)
{
    if (!picture.ok()) {
        refuse(view, visibleFileName(name),
               picture.failure.failed() ? picture.failure : Failure::of(FailureKind::Unreadable));
        return std::nullopt;
    }
    // The natural size in HIMETRIC, rounded, fitted as ComputeImageFit fits.
    const ImageFit fit = target.fitFor(picture.himetric);
    view.box->clearPicture();
    // The position goes through single precision, as the box's painter takes it.
    view.box->paintPicture(picture.image, float(fit.left), float(fit.top), fit.width, fit.height);
    view.namePanel->setText(visibleFileName(name));
    showFacts(view, picture.facts);
    return fit;
}

void paintEarlyPass(const DisplayView &view, const PaintTarget &target,
                    const DecodedPicture &picture)
{
    if (!picture.ok())
        return;
    const ImageFit fit = target.fitFor(picture.himetric);
    view.box->clearPicture();
    view.box->paintPicture(picture.image, float(fit.left), float(fit.top), fit.width, fit.height);
}

void ShowCurrentImage(const ViewerState &state, const DisplayView &view)
{
    const QString name = state.nameAt(state.CurrentIndex);
    if (name.isEmpty()) {
        view.display->settle(
                [view, index = state.CurrentIndex] { showMissingPicture(view, index); });
        return;
    }
    ShowNamedImage(view, name);
}

void ShowNamedImage(const DisplayView &view, const QString &name)
{
    const PictureRequest request = pictureRequestFor(view, name);
    // The view's widgets outlive their display, which drops these when it
    // goes. A picture slow to come is named at once: the panel no longer
    // names the one before while the box still shows it, and the facts of
    // the one before go, so that they never stand beside the new name.
    view.display->request(
            request,
            [view, name, target = request.target](const DecodedPicture &picture) {
                paintDecodedPicture(view, name, target, picture);
            },
            [view, name] {
                view.namePanel->setText(visibleFileName(name));
                showFacts(view, {});
            },
            [view, target = request.target](const DecodedPicture &picture) {
                paintEarlyPass(view, target, picture);
            });
}

std::optional<ImageFit> ShowCurrentImageNow(const ViewerState &state, const DisplayView &view)
{
    const QString name = state.nameAt(state.CurrentIndex);
    if (name.isEmpty()) {
        showMissingPicture(view, state.CurrentIndex);
        return std::nullopt;
    }
    const PictureRequest request = pictureRequestFor(view, name);
    return paintDecodedPicture(view, name, request.target,
                               decodePicture(request.path, request.target));
}
