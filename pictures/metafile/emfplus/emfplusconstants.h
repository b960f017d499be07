#pragma once

#include <QtGlobal>

// Named EMF+ fields and flags: record and object types, flags words, units,
// brush, pen, path, image and text fields, as the format documentation
// names them (emfplus::pen::...). EMF+ records are GDI+ drawing carried in EMF
// comments.
namespace metafile::emfplus {
constexpr quint32 Signature = 0x2B464D45; // "EMF+"
// The graphics version objects and headers carry (GDI+ 1.1).
constexpr quint32 GraphicsVersion = 0xDBC01002;

// What a record's flags word holds for records naming an object (its low
// byte) and for the Object record (its type), or a clip combine mode.
constexpr quint8 objectId(quint16 flags)
{
    return quint8(flags & 0xFF);
}
constexpr quint8 objectType(quint16 flags)
{
    return quint8((flags >> 8) & 0x7F);
}
constexpr quint8 combineMode(quint16 flags)
{
    return quint8((flags >> 8) & 0xF);
}

enum Record : quint16 {
    Header = 0x4001,
    EndOfFile = 0x4002,
    Comment = 0x4003,
    GetDC = 0x4004,
    Object = 0x4008,
    Clear = 0x4009,
    FillRects = 0x400A,
    DrawRects = 0x400B,
    FillPolygon = 0x400C,
    DrawLines = 0x400D,
    FillEllipse = 0x400E,
    DrawEllipse = 0x400F,
    FillPie = 0x4010,
    DrawPie = 0x4011,
    DrawArc = 0x4012,
    FillRegion = 0x4013,
    FillPath = 0x4014,
    DrawPath = 0x4015,
    FillClosedCurve = 0x4016,
    DrawClosedCurve = 0x4017,
    DrawCurve = 0x4018,
    DrawBeziers = 0x4019,
    DrawImage = 0x401A,
    DrawImagePoints = 0x401B,
    DrawString = 0x401C,
    SetAntiAliasMode = 0x401E,
    SetTextRenderingHint = 0x401F,
    SetTextContrast = 0x4020,
    Save = 0x4025,
    Restore = 0x4026,
    BeginContainer = 0x4027,
    BeginContainerNoParams = 0x4028,
    EndContainer = 0x4029,
    SetWorldTransform = 0x402A,
    ResetWorldTransform = 0x402B,
    MultiplyWorldTransform = 0x402C,
    TranslateWorldTransform = 0x402D,
    ScaleWorldTransform = 0x402E,
    RotateWorldTransform = 0x402F,
    SetPageTransform = 0x4030,
    ResetClip = 0x4031,
    SetClipRect = 0x4032,
    SetClipPath = 0x4033,
    SetClipRegion = 0x4034,
    OffsetClip = 0x4035,
    DrawDriverString = 0x4036,
    StrokeFillPath = 0x4037,
    SetInterpolationMode = 0x4021,
};

// Record header: type, flags, size, data size.
constexpr qint64 RecordHeaderSize = 12;

// Record flags.
constexpr quint16 HeaderDual = 0x0001; // the GDI records draw the same picture
constexpr quint16 ColorBrush = 0x8000; // S: the brush field is an ARGB colour
constexpr quint16 Compressed = 0x4000; // C: points and rectangles as 16-bit integers
constexpr quint16 AppendTransform = 0x2000; // A: multiply after the current transform
constexpr quint16 ClosedLines = 0x2000; // L: DrawLines closes the figure
constexpr quint16 Relative = 0x0800; // R: points relative to the previous one
constexpr quint16 ObjectContinued = 0x8000;
constexpr quint16 AntiAlias = 0x0001;

// Object types (flags bits 8..14 of an Object record).
enum ObjectType : quint8 {
    BrushObject = 1,
    PenObject = 2,
    PathObject = 3,
    RegionObject = 4,
    ImageObject = 5,
    FontObject = 6,
    StringFormatObject = 7,
};
constexpr int MaxObjectId = 63;

// Brush types.
enum BrushType : quint32 {
    SolidBrush = 0,
    HatchBrush = 1,
    TextureBrush = 2,
    PathGradientBrush = 3,
    LinearGradientBrush = 4
};
// Hatch styles past the first six are drawn with one dense pattern.
constexpr quint32 BasicHatchStyles = 6;

// Line caps, joins and dash styles of pens.
enum LineCap : quint32 { CapFlat = 0, CapSquare = 1, CapRound = 2, CapTriangle = 3 };
enum LineJoin : quint32 { JoinMiter = 0, JoinBevel = 1, JoinRound = 2 };
enum DashStyle : quint32 {
    DashSolid = 0,
    DashDash = 1,
    DashDot = 2,
    DashDashDot = 3,
    DashDashDotDot = 4,
    DashCustom = 5
};

// Pen data flags, in the order their optional fields follow.
namespace pen {
constexpr quint32 Transform = 0x0001;
constexpr quint32 StartCap = 0x0002;
constexpr quint32 EndCap = 0x0004;
constexpr quint32 Join = 0x0008;
constexpr quint32 MiterLimit = 0x0010;
constexpr quint32 LineStyle = 0x0020;
constexpr quint32 DashedLineCap = 0x0040;
constexpr quint32 DashedLineOffset = 0x0080;
constexpr quint32 DashedLine = 0x0100;
constexpr quint32 NonCenter = 0x0200;
constexpr quint32 CompoundLine = 0x0400;
constexpr quint32 CustomStartCap = 0x0800;
constexpr quint32 CustomEndCap = 0x1000;
} // namespace pen

// Path point flags and types.
constexpr quint32 PathCompressed = 0x4000;
constexpr quint32 PathRelative = 0x0800;
constexpr quint8 PointTypeMask = 0x07;
constexpr quint8 PointStart = 0, PointLine = 1, PointBezier = 3;
constexpr quint8 PointCloseSubpath = 0x80;

// Units of the page transform.
enum Unit : quint8 {
    UnitWorld = 0,
    UnitDisplay,
    UnitPixel,
    UnitPoint,
    UnitInch,
    UnitDocument,
    UnitMillimeter
};

// Clip combine modes.
enum CombineMode : quint8 {
    CombineReplace = 0,
    CombineIntersect,
    CombineUnion,
    CombineXor,
    CombineExclude,
    CombineComplement
};
// Region node types of an EmfPlusRegion.
enum RegionNode : quint32 {
    RegionAnd = 1,
    RegionOr = 2,
    RegionXor = 3,
    RegionExclude = 4,
    RegionComplement = 5,
    RegionRect = 0x10000000,
    RegionPath = 0x10000001,
    RegionEmpty = 0x10000002,
    RegionInfinite = 0x10000003,
};

// FillClosedCurve: W, fill by the winding rule.
constexpr quint16 WindingFill = 0x2000;

// Gradient brush data flags, in the order their optional fields follow.
namespace brushdata {
constexpr quint32 Path = 0x0001; // path gradient boundary as a path
constexpr quint32 Transform = 0x0002;
constexpr quint32 PresetColors = 0x0004;
constexpr quint32 BlendFactorsH = 0x0008;
constexpr quint32 BlendFactorsV = 0x0010;
constexpr quint32 FocusScales = 0x0040;
} // namespace brushdata

// Custom line caps.
enum CustomCapType : quint32 { CustomCapDefault = 0, CustomCapArrow = 1 };
constexpr quint32 CapFillPath = 0x0001, CapLinePath = 0x0002;

// Text: font style, string format and driver string flags.
namespace text {
constexpr quint32 Bold = 0x1, Italic = 0x2, Underline = 0x4, Strikeout = 0x8;
// String format flags.
constexpr quint32 DirectionRightToLeft = 0x0001;
constexpr quint32 DirectionVertical = 0x0002;
constexpr quint32 NoWrap = 0x1000;
constexpr quint32 NoClip = 0x4000;
// String and line alignment.
enum Alignment : quint32 { Near = 0, Center = 1, Far = 2 };
// DrawDriverString options.
constexpr quint32 CmapLookup = 0x1; // code points, not glyph indices
constexpr quint32 Vertical = 0x2;
constexpr quint32 RealizedAdvance = 0x4; // only the first position is given
constexpr quint32 LimitSubpixel = 0x8;
// Text rendering hints that draw without anti-aliasing.
constexpr quint8 HintSingleBitPerPixelGridFit = 1, HintSingleBitPerPixel = 2;
} // namespace text

// Images: object types, bitmap kinds, pixel formats and metafile kinds.
enum ImageType : quint32 { ImageBitmap = 1, ImageMetafile = 2 };
enum BitmapType : quint32 { BitmapPixels = 0, BitmapCompressed = 1 };
namespace pixelformat {
constexpr quint32 Indexed = 0x00010000; // a palette precedes the pixels
constexpr quint32 Indexed1 = 0x00030101;
constexpr quint32 Indexed4 = 0x00030402;
constexpr quint32 Indexed8 = 0x00030803;
constexpr quint32 Gray16 = 0x00101004;
constexpr quint32 Rgb555 = 0x00021005;
constexpr quint32 Rgb565 = 0x00021006;
constexpr quint32 Argb1555 = 0x00061007;
constexpr quint32 Rgb24 = 0x00021808;
constexpr quint32 Rgb32 = 0x00022009;
constexpr quint32 Argb32 = 0x0026200A;
constexpr quint32 Pargb32 = 0x000E200B;
} // namespace pixelformat
constexpr quint32 PaletteHasAlpha = 0x0001;
enum MetafileType : quint32 {
    MetafileWmf = 1,
    MetafileWmfPlaceable = 2,
    MetafileEmf = 3,
    MetafileEmfPlusOnly = 4,
    MetafileEmfPlusDual = 5
};
// DrawImagePoints: the points form a parallelogram of three corners.
constexpr qint64 ImagePointCount = 3;
// Interpolation modes (SetInterpolationMode flags) that keep pixels sharp.
constexpr quint8 InterpolationNearestNeighbor = 5;
// Brush data flags and texture wrap modes.
constexpr quint32 BrushDataTransform = 0x0002;
enum WrapMode : quint32 { WrapTile = 0, WrapTileFlipX, WrapTileFlipY, WrapTileFlipXY, WrapClamp };
} // namespace metafile::emfplus
