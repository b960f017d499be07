#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// The floor a display of a JPEG is measured against: libjpeg-turbo alone
// decoding the file at the DCT scale the painted size needs (the smallest
// M/8 that is not smaller than the painted size). Returns the decoded size.
QSize decodeWithLibjpeg(const QString &path, QSize paintSize);

// The same, returning the decoded pixels (RGB32).
QImage decodeImageWithLibjpeg(const QString &path, QSize paintSize);
// The picture's size, from its header alone.
QSize jpegSizeWithLibjpeg(const QString &path);
