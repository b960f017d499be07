#pragma once

#include <QtGlobal>

// Named GDI modes, styles and raster operations: how the device context
// draws. Included by gdiconstants.h, the one header to include.
namespace metafile::gdi {

// Binary raster operations (SetROP2, R2_*): pen and brush against the page.
namespace rop2 {
constexpr int Black = 1;
constexpr int NotMergePen = 2;
constexpr int MaskNotPen = 3;
constexpr int NotCopyPen = 4;
constexpr int MaskPenNot = 5;
constexpr int Not = 6;
constexpr int XorPen = 7;
constexpr int NotMaskPen = 8;
constexpr int MaskPen = 9;
constexpr int NotXorPen = 10;
constexpr int Nop = 11;
constexpr int MergeNotPen = 12;
constexpr int CopyPen = 13;
constexpr int MergePenNot = 14;
constexpr int MergePen = 15;
constexpr int White = 16;
} // namespace rop2

// Ternary raster operations (ROP3) and the parts of a ROP4.
namespace rop3 {
constexpr quint32 SrcCopy = 0x00CC0020;
constexpr quint32 SrcPaint = 0x00EE0086;
constexpr quint32 SrcAnd = 0x008800C6;
constexpr quint32 SrcInvert = 0x00660046;
constexpr quint32 SrcErase = 0x00440328;
constexpr quint32 NotSrcCopy = 0x00330008;
constexpr quint32 NotSrcErase = 0x001100A6;
constexpr quint32 MergePaint = 0x00BB0226;
constexpr quint32 PatCopy = 0x00F00021;
constexpr quint32 PatInvert = 0x005A0049;
constexpr quint32 DstInvert = 0x00550009;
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
constexpr quint32 foreground(quint32 rop4)
{
    return rop4 & 0x00FFFFFF;
}
// The ROP4 that applies foreground where the mask is 1, background elsewhere.
constexpr quint32 rop4(quint32 foreground, quint32 background)
{
    return (quint32(index(background)) << 24) | foreground;
}
// A ROP3 with its operation index only, as a ROP4's background part gives.
constexpr quint32 fromIndex(quint8 index)
{
    return quint32(index) << 16;
}
} // namespace rop3

// Brush styles (BS_*).
namespace brush {
constexpr quint32 Solid = 0;
constexpr quint32 Null = 1;
constexpr quint32 Hatched = 2;
constexpr quint32 Pattern = 3;
constexpr quint32 Indexed = 4;
constexpr quint32 DibPattern = 5;
constexpr quint32 DibPatternPt = 6;
constexpr quint32 Pattern8x8 = 7;
constexpr quint32 DibPattern8x8 = 8;
// Styles past this one are not brushes GDI knows; they paint solid.
constexpr quint32 LastKnown = DibPattern8x8;
} // namespace brush

// Hatch styles (HS_*).
namespace hatch {
constexpr quint32 Horizontal = 0;
constexpr quint32 Vertical = 1;
constexpr quint32 FDiagonal = 2;
constexpr quint32 BDiagonal = 3;
constexpr quint32 Cross = 4;
constexpr quint32 DiagCross = 5;
constexpr quint32 Count = 6;
} // namespace hatch

// Pen styles (PS_*): the dash style, end cap, join and type fields.
namespace pen {
constexpr quint32 Solid = 0;
constexpr quint32 Dash = 1;
constexpr quint32 Dot = 2;
constexpr quint32 DashDot = 3;
constexpr quint32 DashDotDot = 4;
constexpr quint32 Null = 5;
constexpr quint32 InsideFrame = 6;
constexpr quint32 UserStyle = 7;
constexpr quint32 Alternate = 8;
constexpr quint32 StyleMask = 0x0000000F;
constexpr quint32 EndCapRound = 0x00000000;
constexpr quint32 EndCapSquare = 0x00000100;
constexpr quint32 EndCapFlat = 0x00000200;
constexpr quint32 EndCapMask = 0x00000F00;
constexpr quint32 JoinRound = 0x00000000;
constexpr quint32 JoinBevel = 0x00001000;
constexpr quint32 JoinMiter = 0x00002000;
constexpr quint32 JoinMask = 0x0000F000;
constexpr quint32 Cosmetic = 0x00000000;
constexpr quint32 Geometric = 0x00010000;
constexpr quint32 TypeMask = 0x000F0000;
// ExtCreatePen's user dashes beyond this many are damaged data.
constexpr qint64 MaxUserDashes = 64;
} // namespace pen

// Text alignment (TA_*): update of the current position, horizontal and
// vertical placement of the reference point.
namespace ta {
constexpr quint32 UpdateCp = 0x0001;
constexpr quint32 Left = 0x0000;
constexpr quint32 Right = 0x0002;
constexpr quint32 Center = 0x0006;
constexpr quint32 HorizontalMask = 0x0006;
constexpr quint32 Top = 0x0000;
constexpr quint32 Bottom = 0x0008;
constexpr quint32 Baseline = 0x0018;
constexpr quint32 VerticalMask = 0x0018;
constexpr quint32 RtlReading = 0x0100;
} // namespace ta

// Background modes (SetBkMode).
namespace bkmode {
constexpr int Transparent = 1;
constexpr int Opaque = 2;
} // namespace bkmode

// Polygon fill modes (SetPolyFillMode).
namespace polyfill {
constexpr int Alternate = 1;
constexpr int Winding = 2;
} // namespace polyfill

// Map modes (MM_*).
namespace mapmode {
constexpr int Text = 1;
constexpr int LoMetric = 2;
constexpr int HiMetric = 3;
constexpr int LoEnglish = 4;
constexpr int HiEnglish = 5;
constexpr int Twips = 6;
constexpr int Isotropic = 7;
constexpr int Anisotropic = 8;
} // namespace mapmode

// Graphics modes (GM_*) the EMF text records carry.
namespace graphicsmode {
constexpr quint32 Compatible = 1;
constexpr quint32 Advanced = 2;
} // namespace graphicsmode

// Region combine modes (RGN_*) of clipping.
namespace rgn {
constexpr int And = 1;
constexpr int Or = 2;
constexpr int Xor = 3;
constexpr int Diff = 4;
constexpr int Copy = 5;
} // namespace rgn

// ModifyWorldTransform modes (MWT_*).
namespace mwt {
constexpr int Identity = 1;
constexpr int LeftMultiply = 2;
constexpr int RightMultiply = 3;
constexpr int Set = 4;
} // namespace mwt

// SetArcDirection.
namespace arcdirection {
constexpr quint32 CounterClockwise = 1;
constexpr quint32 Clockwise = 2;
} // namespace arcdirection

// PolyDraw point types (PT_*).
namespace pt {
constexpr quint8 CloseFigure = 0x01;
constexpr quint8 LineTo = 0x02;
constexpr quint8 BezierTo = 0x04;
constexpr quint8 MoveTo = 0x06;
} // namespace pt

// Stock objects, selected in EMF by their index with the high bit set.
namespace stock {
constexpr quint32 Flag = 0x80000000;
constexpr quint32 WhiteBrush = 0;
constexpr quint32 LtGrayBrush = 1;
constexpr quint32 GrayBrush = 2;
constexpr quint32 DkGrayBrush = 3;
constexpr quint32 BlackBrush = 4;
constexpr quint32 NullBrush = 5;
constexpr quint32 WhitePen = 6;
constexpr quint32 BlackPen = 7;
constexpr quint32 NullPen = 8;
constexpr quint32 OemFixedFont = 10;
constexpr quint32 AnsiFixedFont = 11;
constexpr quint32 AnsiVarFont = 12;
constexpr quint32 SystemFont = 13;
constexpr quint32 DeviceDefaultFont = 14;
constexpr quint32 DefaultPalette = 15;
constexpr quint32 SystemFixedFont = 16;
constexpr quint32 DefaultGuiFont = 17;
constexpr quint32 DcBrush = 18;
constexpr quint32 DcPen = 19;
constexpr bool isStock(quint32 index)
{
    return index & Flag;
}
} // namespace stock

// How a DIB's colour table is read (DIB_*_COLORS).
namespace colorusage {
constexpr quint32 Rgb = 0;
constexpr quint32 Palette = 1; // 16-bit indices into the selected palette
} // namespace colorusage

// LOGPALETTE.
namespace palette {
constexpr quint16 Version = 0x0300;
} // namespace palette

// COLORREF: 0x00bbggrr, or an index into the palette (PALETTEINDEX).
namespace colorref {
constexpr quint32 PaletteIndexFlag = 0x01;
constexpr quint32 flags(quint32 ref)
{
    return ref >> 24;
}
} // namespace colorref

} // namespace metafile::gdi
