#pragma once

#include <QByteArray>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>

namespace metafile {

enum class Format { Unknown, Wmf, Emf };

// What the header (and for a bare WMF, a first look at the records) tells
// about a metafile: its format, where the records start and how large the
// picture is meant to be.
struct MetafileInfo
{
    Format format = Format::Unknown;
    QSize himetric; // natural size in 0.01 mm
    QSize pixelSize; // natural size at 96 dpi

    // WMF: the picture's rectangle in logical units and their size.
    QRect wmfBounds;
    double wmfUnitsPerInch = 1440;
    bool wmfPlaceable = false;
    qsizetype wmfRecordsOffset = 0;

    // EMF: the frame in reference-device pixels, and the device resolution.
    QRectF emfFrameDevice;
    double emfPixelsPerMmX = 1;
    double emfPixelsPerMmY = 1;
};

// Looks at the first bytes only (48 are enough).
Format sniffFormat(const QByteArray &head);

// Reads the header; false (and a reason) when the file is not usable.
bool readMetafileInfo(const QByteArray &data, MetafileInfo *info, QString *error);

// HIMETRIC to pixels at 96 dpi, rounded, at least 1.
int himetricToPixels(qint64 himetric);

} // namespace metafile
