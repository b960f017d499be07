#pragma once

#include <QtGlobal>

// Named GDI fields and flags shared by the players, the canvas, the tests
// and the fuzz seeds. Each group is a scoped namespace so the names read as
// they do in the format documentation (gdi::eto::GlyphIndex).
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

// Font character sets that change how text is read.
namespace charset {
constexpr quint8 Symbol = 2;
} // namespace charset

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

// Brush styles (BS_*).
namespace brush {
constexpr quint32 Solid = 0;
constexpr quint32 Null = 1;
constexpr quint32 Hatched = 2;
constexpr quint32 Pattern = 3;
constexpr quint32 DibPattern = 5;
constexpr quint32 DibPatternPt = 6;
} // namespace brush

// Ternary raster operations (ROP3) and the parts of a ROP4.
namespace rop3 {
constexpr quint32 SrcCopy = 0x00CC0020;
constexpr quint32 SrcPaint = 0x00EE0086;
constexpr quint32 SrcAnd = 0x008800C6;
constexpr quint32 SrcInvert = 0x00660046;
constexpr quint32 Dest = 0x00AA0029; // leaves the destination
constexpr quint32 Blackness = 0x00000042;
constexpr quint32 Whiteness = 0x00FF0062;
// The operation index (the byte that names a ROP3) of a full code.
constexpr quint8 index(quint32 rop)
{
    return quint8(rop >> 16);
}
// MaskBlt's ROP4: the foreground ROP3 applies where the mask is 1, the
// background one (its index in the top byte) where it is 0.
constexpr quint8 backgroundIndex(quint32 rop4)
{
    return quint8(rop4 >> 24);
}
} // namespace rop3

// EMF record types this vocabulary adds beyond the player's own list.
namespace emr {
constexpr quint32 SetTextJustification = 120;
} // namespace emr

// WMF record functions this vocabulary adds beyond the player's own list.
namespace meta {
constexpr quint16 SetTextJustification = 0x020A;
constexpr quint16 FloodFill = 0x0419;
constexpr quint16 ExtFloodFill = 0x0548;
} // namespace meta

} // namespace metafile::gdi
