#pragma once

#include "base/failure.h"
#include "pictures/picturefacts.h"

#include <QByteArray>
#include <QImage>
#include <QMetaType>
#include <QSize>
#include <QString>

#include <atomic>
#include <functional>

struct PaintTarget;

// A picture read for painting, as a value that may cross threads: the pixels
// at the size they are painted, the natural size, the format, its facts, and
// why it failed when it did.
struct DecodedPicture
{
    QImage image;
    // Natural size in HIMETRIC and in pixels.
    QSize himetric;
    QSize pixelSize;
    QByteArray format;
    // Why it cannot be shown; none when all is well.
    Failure failure;
    // The read was told to stop and did: what it holds is not the picture,
    // to be neither shown nor kept.
    bool stopped = false;
    // An early pass of a picture still being read (a progressive JPEG's):
    // painted until the picture itself comes, never kept. It has no facts.
    bool early = false;
    // The id of the screen profile its colours were converted to.
    quint64 screenProfile = 0;
    // Its size, format, file size and how it was taken, read from the same
    // open file; empty when it cannot be shown.
    PictureFacts facts;

    [[nodiscard]] bool ok() const { return !failure.failed() && !image.isNull() && !stopped; }
};

// Takes an early pass of a picture, on the reading thread.
using EarlyPicture = std::function<void(DecodedPicture)>;

// Reads the picture at path through the one loader: its natural size first,
// then its pixels at the size target paints that size at. Safe on any
// thread; touches no widget. A set cancel flag makes every further read of
// the file fail and stops a metafile between its records; the result then
// says it stopped. A progressive JPEG's first passes go to early, when
// given, while the rest of it is read (marked early).
[[nodiscard]] DecodedPicture decodePicture(const QString &path, const PaintTarget &target,
                                           const std::atomic<bool> *cancel = nullptr,
                                           const EarlyPicture &early = {});

Q_DECLARE_METATYPE(DecodedPicture)
