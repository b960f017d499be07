#include "display/showcurrentimage.h"

#include "app/numbertext.h"
#include "app/viewerstate.h"
#include "display/failuretext.h"
#include "display/imagefit.h"
#include "display/picturebox.h"
#include "display/pictureloader.h"

#include <QLabel>

QString picturePath(const QString &folder, const QString &name)
{
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

bool ShowCurrentImage(ViewerState &state, const DisplayView &view)
{
    const QString name = state.nameAt(state.CurrentIndex);
    auto refuse = [&](const QString &shown, const QString &reason) {
        view.box->clearPicture();
        view.namePanel->setText(cannotShowText(shown, reason));
        return false;
    };
    if (name.isEmpty()) {
        return refuse(QStringLiteral("picture %1").arg(state.CurrentIndex + 1),
                      QStringLiteral("the file list has no file at that place"));
    }

    PictureFile picture(picturePath(view.folder, name));
    if (!picture.isOpen())
        return refuse(name, picture.error());

    state.ImageWidth = double(roundHalfEven(picture.himetricSize().width()));
    state.ImageHeight = double(roundHalfEven(picture.himetricSize().height()));
    ComputeImageFit(state, view.autoResize, state.ImageWidth, state.ImageHeight, state.ImageLeft,
                    state.ImageTop);

    view.box->clearPicture();
    const QImage image
            = picture.decode(view.box->devicePixelsFor(state.ImageWidth, state.ImageHeight));
    if (image.isNull())
        return refuse(name, picture.error());
    // The position goes through single precision, as the box's painter takes it.
    view.box->paintPicture(image, float(state.ImageLeft), float(state.ImageTop), state.ImageWidth,
                           state.ImageHeight);
    view.namePanel->setText(name);
    return true;
}
