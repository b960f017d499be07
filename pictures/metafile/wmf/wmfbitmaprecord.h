#pragma once

#include "pictures/metafile/bytereader.h"

#include <QRectF>

#include <optional>

namespace metafile {

// The fields of WMF's bitmap records (BITBLT, STRETCHBLT, their DIB forms,
// STRETCHDIB and SETDIBTODEV), read by one function for the player and the
// bounds scan.
struct WmfBitmapRecord
{
    quint32 rop = 0;
    QRectF source; // in the bitmap's pixels; empty without a bitmap
    QRectF dest; // in logical units
    quint16 colorUsage = 0; // STRETCHDIB and SETDIBTODEV
    // Where the bitmap starts in the parameters; 0 when the record has
    // none and paints the brush over dest.
    qint64 bitmapAt = 0;
};

// Nothing for another function or parameters too short for its layout.
std::optional<WmfBitmapRecord> readWmfBitmapRecord(quint16 function, const ByteReader &params);

} // namespace metafile
