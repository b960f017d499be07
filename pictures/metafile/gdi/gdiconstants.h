#pragma once

#include "pictures/metafile/gdi/gdistyles.h"

#include <QtGlobal>

// Named GDI fields and flags shared by both players, the canvas, the tests
// and the fuzz seeds. Record types live with their format
// (emf/emfrecordtypes.h: metafile::POLYGON, wmf/wmfrecordtypes.h:
// metafile::wmf::POLYGON), EMF+ names in emfplus/emfplusconstants.h; modes,
// styles and raster operations in gdistyles.h. Each group is a scoped
// namespace so the names read as they do in the format documentation
// (gdi::eto::GlyphIndex).
namespace metafile::gdi {

// ExtTextOut options (ETO_*).
namespace eto {
constexpr quint32 Opaque = 0x0002;
constexpr quint32 Clipped = 0x0004;
constexpr quint32 GlyphIndex = 0x0010;
constexpr quint32 RtlReading = 0x0080;
constexpr quint32 NoRect = 0x0100;
constexpr quint32 SmallChars = 0x0200;
constexpr quint32 Pdy = 0x2000;
} // namespace eto

// Font character sets (*_CHARSET) that change how text is read.
namespace charset {
constexpr quint8 Ansi = 0;
constexpr quint8 Default = 1;
constexpr quint8 Symbol = 2;
constexpr quint8 Mac = 77;
constexpr quint8 ShiftJis = 128;
constexpr quint8 Hangul = 129;
constexpr quint8 Johab = 130;
constexpr quint8 Gb2312 = 134;
constexpr quint8 ChineseBig5 = 136;
constexpr quint8 Greek = 161;
constexpr quint8 Turkish = 162;
constexpr quint8 Vietnamese = 163;
constexpr quint8 Hebrew = 177;
constexpr quint8 Arabic = 178;
constexpr quint8 Baltic = 186;
constexpr quint8 Russian = 204;
constexpr quint8 Thai = 222;
constexpr quint8 EastEurope = 238;
constexpr quint8 Oem = 255;
} // namespace charset

// Font weights (FW_*).
namespace weight {
constexpr int DontCare = 0;
constexpr int Thin = 100;
constexpr int Normal = 400;
constexpr int Bold = 700;
constexpr int Heavy = 900;
} // namespace weight

// Device-independent bitmaps: header sizes and compressions (BI_*).
namespace dib {
constexpr qint64 CoreHeaderSize = 12; // BITMAPCOREHEADER
constexpr qint64 InfoHeaderSize = 40; // BITMAPINFOHEADER; masks follow it
constexpr quint32 Rgb = 0;
constexpr quint32 Rle8 = 1;
constexpr quint32 Rle4 = 2;
constexpr quint32 Bitfields = 3;
constexpr quint32 Jpeg = 4;
constexpr quint32 Png = 5;
constexpr quint32 AlphaBitfields = 6;
} // namespace dib

// AlphaBlend's BLENDFUNCTION: the source has alpha of its own (AC_SRC_ALPHA).
namespace blend {
constexpr quint8 SrcAlpha = 0x01;
} // namespace blend

// ExtFloodFill modes.
namespace floodfill {
constexpr quint32 Border = 0; // fill up to the given colour
constexpr quint32 Surface = 1; // fill where the given colour is
} // namespace floodfill

// GradientFill modes.
namespace gradient {
constexpr quint32 RectH = 0;
constexpr quint32 RectV = 1;
constexpr quint32 Triangle = 2;
} // namespace gradient

} // namespace metafile::gdi
