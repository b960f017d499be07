/*
 * Applies the flags in Qt's order: horizontal mirror, vertical flip, then a 90-degree clockwise
 * turn; with no flags the image is unchanged.
 */
#include "pictures/imageturn.h"

#include <QTransform>

QImage turned(QImage image, QImageIOHandler::Transformations turn)
{
    if (turn & QImageIOHandler::TransformationMirror)
        image = image.mirrored(true, false);
    if (turn & QImageIOHandler::TransformationFlip)
        image = image.mirrored(false, true);
    if (turn & QImageIOHandler::TransformationRotate90)
        image = image.transformed(QTransform().rotate(90));
    return image;
}
