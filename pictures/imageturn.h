#pragma once

#include <QImage>
#include <QImageIOHandler>

// The picture turned upright as its file says (EXIF orientation): mirrored,
// flipped, then a quarter turn, as Qt's readers apply it.
[[nodiscard]] QImage turned(QImage image, QImageIOHandler::Transformations turn);
