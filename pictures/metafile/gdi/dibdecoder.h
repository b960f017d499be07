#pragma once

#include "pictures/metafile/bytereader.h"

#include <QImage>
#include <QVector>

namespace metafile {

// Decodes the device-independent bitmaps that metafiles embed: 1, 4, 8,
// 16, 24 and 32 bits, RLE4/RLE8, bit fields, and JPEG/PNG payloads.
class DibDecoder
{
public:
    // Size of the BITMAPINFO (header, masks and colour table), or -1.
    // Bitmaps marked DIB_PAL_COLORS hold 16-bit palette indices as colours.
    qint64 infoSize(const ByteReader &info) const;

    // The logical palette and whether the next bitmaps index into it
    // (DIB_PAL_COLORS) rather than carry their own colours.
    void setColorSource(bool paletteIndices, const QVector<QRgb> &palette)
    {
        m_paletteIndices = paletteIndices;
        m_logicalPalette = palette;
    }

    // info holds BITMAPINFO, bits the pixel data. keepAlpha keeps the
    // fourth byte of 32-bit pixels (for alpha blending). Returns a null image
    // on damaged data or when the bitmap exceeds the budget.
    QImage decode(const ByteReader &info, const ByteReader &bits, bool keepAlpha = false);
    // A packed DIB: BITMAPINFO immediately followed by the bits.
    QImage decodePacked(const ByteReader &dib, bool keepAlpha = false);

    // A device-dependent Bitmap16 of old WMF blits: header and top-down rows.
    QImage decodeBitmap16(const ByteReader &bitmap);

    // Whether the last decoded bitmap was stored bottom-up; source
    // rectangles of StretchDIBits count from its bottom row then.
    bool lastWasBottomUp() const { return m_lastBottomUp; }

private:
    qint64 m_pixelsDecoded = 0;
    bool m_paletteIndices = false;
    QVector<QRgb> m_logicalPalette;
    bool m_lastBottomUp = false;
};

} // namespace metafile
