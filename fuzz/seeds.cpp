// Writes small WMF and EMF files that exercise most record kinds, pictures
// of every format the loader reads, and a few texts, as starting corpora for
// the fuzzers: fotrina_seeds WMF_DIR EMF_DIR [LOADER_DIR TEXT_DIR [EXIF_DIR]]

#include "craftedprofile.h"
#include "exifbytes.h"
#include "hostilepictures.h"
#include "libjpegwriter.h"
#include "metafiletesting.h"
#include "metafilewriter.h"
#include "pictures/metafile/emf/emfrecordtypes.h"
#include "pictures/metafile/emfplus/emfplusconstants.h"
#include "pictures/metafile/gdi/gdiconstants.h"
#include "pictures/metafile/wmf/wmfrecordtypes.h"
#include "plusgeomwriter.h"
#include "samplepictures.h"
#include "testsupport.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QtEndian>

#include <utility>
#include <vector>

#include <lcms2.h>

using namespace testmf;
namespace mf = metafile;
namespace wmf = metafile::wmf;
namespace gdi = metafile::gdi;

namespace {

// Creates the folder, with any missing parents, before opening the file. If the file cannot be
// opened, nothing is written and nothing is reported, so that seed is simply absent from the
// corpus.
void save(const QString &dir, const QString &name, const QByteArray &data)
{
    // The result is ignored. A folder that cannot be made shows up only as the open below failing.
    QDir().mkpath(dir);
    QFile f(dir + QLatin1Char('/') + name);
    if (f.open(QIODevice::WriteOnly))
        f.write(data);
}

// Both variants carry the same records. The placeable one is built with a bounding rectangle of
// 1000 by 800 and a second constructor value; the bare one uses the writer's defaults.
QByteArray wmfSeed(bool placeable)
{
    WmfWriter w = placeable ? WmfWriter(QRect(0, 0, 1000, 800), 1440) : WmfWriter();
    // Anisotropic mapping with window extent 800,1000 and viewport extent 400,500. Each axis is
    // scaled by 400/800 = 500/1000 = 0.5, so drawing coordinates up to 1000 land inside a 500-unit
    // viewport.
    w.add(wmf::SETMAPMODE, {gdi::mapmode::Anisotropic})
            .add(wmf::SETWINDOWORG, {0, 0})
            .add(wmf::SETWINDOWEXT, {800, 1000})
            .add(wmf::SETVIEWPORTEXT, {400, 500})
            .add(wmf::SETVIEWPORTORG, {0, 0});
    // Paired with the RESTOREDC of -1 further down, which pops this saved state again.
    w.add(wmf::SAVEDC, {});
    // Objects take table slots in creation order, so this pen is slot 0: the index the following
    // SELECTOBJECT names. The brush, font and pattern brush below become slots 1, 2 and 3 in turn.
    w.add(wmf::CREATEPENINDIRECT,
          {gdi::pen::JoinMiter | gdi::pen::EndCapFlat | gdi::pen::Dash, 20, 0, 0x00FF, 0})
            .add(wmf::SELECTOBJECT, {0});
    // A hatched brush, which becomes slot 1.
    w.add(wmf::CREATEBRUSHINDIRECT, {gdi::brush::Hatched, 0xFF00, 0, gdi::hatch::BDiagonal})
            .add(wmf::SELECTOBJECT, {1});
    // The font record is assembled by hand: five 16-bit words with a negative height first, then
    // eight bytes of further fields, then the face name null-padded to 32 bytes ("Arial" plus 27
    // zeros).
    QByteArray font = le16s({-120, 0, 450, 0, gdi::weight::Bold})
                      + QByteArray("\x01\x01\x00\x00\x00\x00\x00\x00", 8)
                      + QByteArray("Arial").leftJustified(32, '\0');
    // addRaw is used because the payload is raw bytes rather than a list of 16-bit words. The font
    // takes slot 2.
    w.addRaw(wmf::CREATEFONTINDIRECT, font).add(wmf::SELECTOBJECT, {2});
    // Each colour is given as two 16-bit words. Opaque background mode makes the text below fill
    // its cell with the background colour.
    w.add(wmf::SETBKCOLOR, {0xFFFF, 0x00})
            .add(wmf::SETTEXTCOLOR, {0x00FF, 0})
            .add(wmf::SETBKMODE, {gdi::bkmode::Opaque})
            .add(wmf::SETTEXTALIGN, {gdi::ta::Center | gdi::ta::Baseline});
    w.add(wmf::RECTANGLE, {400, 400, 100, 100})
            .add(wmf::ELLIPSE, {700, 900, 300, 500})
            .add(wmf::ROUNDRECT, {50, 50, 600, 300, 450, 50});
    // ARC and CHORD share the same eight values, so the two record kinds reach the arc geometry
    // with identical input.
    w.add(wmf::ARC, {100, 900, 700, 600, 780, 980, 520, 520})
            .add(wmf::PIE, {0, 0, 10, 10, 200, 200, 0, 0});
    w.add(wmf::CHORD, {100, 900, 700, 600, 780, 980, 520, 520});
    // The first word of each record is the point count: 4 points as 8 values for the polygon, 3
    // points as 6 values for the polyline.
    w.add(wmf::POLYGON, {4, 10, 10, 200, 40, 150, 300, 20, 200})
            .add(wmf::POLYLINE, {3, 0, 0, 500, 500, 1000, 0});
    // Two polygons with counts 3 and 3, then 12 values giving the 6 points in order.
    w.add(wmf::POLYPOLYGON, {2, 3, 3, 0, 0, 100, 0, 0, 100, 50, 50, 80, 50, 50, 80});
    w.add(wmf::MOVETO, {500, 10})
            .add(wmf::LINETO, {600, 900})
            .add(wmf::SETPIXEL, {0xFF, 0, 20, 20});
    // The string length is 5, but the bytes are padded with a NUL to 6. This keeps the following
    // position words aligned on 16 bits. The explicit length keeps the NUL, which the constructor
    // would otherwise stop at.
    w.addRaw(wmf::TEXTOUT, le16s({5}) + QByteArray("Hello\0", 6) + le16s({300, 100}));
    // A position, the character count 4 and the option flags come first. Opaque and Clipped are
    // both set, so a rectangle follows. Then come the four characters and four spacing values, one
    // per character.
    w.addRaw(wmf::EXTTEXTOUT,
             le16s({500, 500, 4, gdi::eto::Opaque | gdi::eto::Clipped, 450, 460, 700, 560})
                     + QByteArray("Text") + le16s({30, 30, 30, 30}));
    // Shrinks the clip twice, once by intersecting and once by excluding a rectangle, so later
    // drawing runs under a non-rectangular clip.
    w.add(wmf::INTERSECTCLIPRECT, {700, 900, 50, 50})
            .add(wmf::EXCLUDECLIPRECT, {300, 300, 200, 200});
    // A 3 by 2 picture with one pixel set apart. A flipped row order or a swapped colour channel
    // therefore changes where or how that pixel appears.
    QImage img(3, 2, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    img.setPixel(1, 1, qRgb(255, 128, 0));
    // The same picture goes through two different stretch records, each with a copy raster
    // operation ahead of its coordinate words.
    w.addRaw(wmf::STRETCHDIB,
             le32s({gdi::rop3::SrcCopy}) + le16s({0, 2, 3, 0, 0, 200, 300, 500, 600}) + dib24(img));
    w.addRaw(wmf::DIBSTRETCHBLT,
             le32s({gdi::rop3::SrcCopy}) + le16s({2, 3, 0, 0, 100, 100, 50, 50}) + dib24(img));
    // The flood fill some writers give a mode word first.
    w.add(wmf::FLOODFILL, {gdi::floodfill::Border, 0, 0, 150, 150});
    // The pattern brush is built from that same picture and becomes slot 3, since slots 0 to 2 are
    // still held.
    w.addRaw(wmf::DIBCREATEPATTERNBRUSH,
             le16s({gdi::brush::DibPattern, gdi::colorusage::Rgb}) + dib24(img))
            .add(wmf::SELECTOBJECT, {3});
    // PATBLT paints with whatever brush is selected, here the pattern brush just chosen.
    w.addRaw(wmf::PATBLT, le32s({gdi::rop3::PatCopy}) + le16s({100, 100, 0, 0}));
    // Pops the state saved earlier, then deletes pen 0 and the pattern brush in slot 3, freeing
    // those slots.
    w.add(wmf::RESTOREDC, {-1}).add(wmf::DELETEOBJECT, {0}).add(wmf::DELETEOBJECT, {3});
    // The region is created after slot 0 was freed, so it takes slot 0. That is the index
    // SELECTCLIPREGION then selects.
    w.addRaw(wmf::CREATEREGION,
             le16s({0, 6, 0, 0, 40, 1, 10, 0, 0, 100, 100, 2, 0, 100, 0, 100, 2}));
    w.add(wmf::SELECTCLIPREGION, {0});
    return w.finish();
}

// The header's bounds are 400 by 300 and its frame runs 0 to 9999 by 0 to 7499. Both scale by 25
// (10000/400 = 7500/300), so the two agree on a 4:3 shape.
QByteArray emfSeed()
{
    EmfWriter w(QRect(0, 0, 400, 300), QRect(QPoint(0, 0), QPoint(9999, 7499)));
    // Window 800 by 600 onto viewport 400 by 300: half scale on both axes.
    w.add(mf::SETMAPMODE, le32s({gdi::mapmode::Anisotropic}))
            .add(mf::SETWINDOWEXTEX, le32s({800, 600}))
            .add(mf::SETVIEWPORTEXTEX, le32s({400, 300}));
    w.add(mf::SAVEDC, {});
    // Six floats give a world transform with a small shear of 0.2 each way and an offset of 10,5.
    // Every shape that follows is drawn skewed.
    w.add(mf::SETWORLDTRANSFORM, floats({1, 0.2f, -0.2f, 1, 10, 5}));
    // The leading 1 is the object index that the SELECTOBJECT below and the later DELETEOBJECT
    // name. The trailing count of 2 is followed by two style lengths, 20 and 10, as UserStyle
    // asks.
    w.add(mf::EXTCREATEPEN, le32s({1, 0, 0, 0, 0,
                                   gdi::pen::Geometric | gdi::pen::EndCapSquare
                                           | gdi::pen::JoinMiter | gdi::pen::UserStyle,
                                   8, gdi::brush::Solid, 0xFF, 0, 2, 20, 10}));
    w.add(mf::SELECTOBJECT, le32s({1}));
    // The brush record carries its own index 2 first, matching the SELECTOBJECT that follows.
    w.add(mf::CREATEBRUSHINDIRECT, le32s({2, gdi::brush::Hatched, 0x00FF00, gdi::hatch::DiagCross}))
            .add(mf::SELECTOBJECT, le32s({2}));
    // Builds the face name as UTF-16 code units. "Liberation Serif" is 16 characters, 32 bytes,
    // padded with zeros to the 64 bytes the record reserves.
    QByteArray face;
    for (QChar c : QStringLiteral("Liberation Serif"))
        face += le16s({c.unicode()});
    // Font index 3 with a negative height of 30. Eight zero bytes of further fields separate the
    // leading values from the face name.
    w.add(mf::EXTCREATEFONTINDIRECTW, le32s({3, -30, 0, 300, 0, gdi::weight::Normal})
                                              + QByteArray(8, 0) + face.leftJustified(64, '\0'))
            .add(mf::SELECTOBJECT, le32s({3}));
    w.add(mf::RECTANGLE, le32s({10, 10, 200, 100}))
            .add(mf::ELLIPSE, le32s({100, 100, 300, 250}))
            .add(mf::ROUNDRECT, le32s({5, 5, 100, 100, 20, 20}));
    w.add(mf::ARC, le32s({0, 0, 200, 200, 200, 100, 100, 0}))
            .add(mf::PIE, le32s({0, 0, 200, 200, 0, 100, 100, 200}));
    // Arc direction switches to clockwise just before CHORD, which reuses the ARC values. The same
    // input is thus drawn both ways round.
    w.add(mf::SETARCDIRECTION, le32s({gdi::arcdirection::Clockwise}))
            .add(mf::CHORD, le32s({0, 0, 200, 200, 200, 100, 100, 0}))
            .add(mf::SETMITERLIMIT, le32s({4}));
    // A path is opened, then a curve added from the current point. The 16-bit curve record gives
    // four zero bounds values, the count 3, and then three 16-bit points.
    w.add(mf::BEGINPATH, {})
            .add(mf::MOVETOEX, le32s({10, 10}))
            .add(mf::POLYBEZIERTO16, le32s({0, 0, 0, 0, 3}) + le16s({100, 0, 200, 200, 300, 50}));
    // The figure is closed, then the path is both stroked and filled; the four zeros fill the
    // bounds field.
    w.add(mf::CLOSEFIGURE, {}).add(mf::ENDPATH, {}).add(mf::STROKEANDFILLPATH, le32s({0, 0, 0, 0}));
    // A second path, a triangle, becomes the clip combined with And.
    w.add(mf::BEGINPATH, {})
            .add(mf::POLYGON16, le32s({0, 0, 0, 0, 3}) + le16s({0, 0, 50, 0, 0, 50}))
            .add(mf::ENDPATH, {})
            .add(mf::SELECTCLIPPATH, le32s({gdi::rgn::And}));
    w.add(mf::POLYLINE16, le32s({0, 0, 0, 0, 3}) + le16s({0, 0, 300, 300, 600, 0}));
    w.add(mf::POLYPOLYLINE16,
          le32s({0, 0, 0, 0, 2, 4, 2, 2}) + le16s({0, 0, 10, 10, 20, 0, 30, 30}));
    w.add(mf::POLYBEZIER, le32s({0, 0, 0, 0, 4, 0, 0, 100, 200, 200, -100, 300, 100}));
    // Centre 200,200, radius 50, then start angle 30 and sweep 270 as floats.
    w.add(mf::ANGLEARC, le32s({200, 200, 50}) + floats({30, 270}));
    w.add(mf::SETTEXTALIGN, le32s({gdi::ta::Center | gdi::ta::Baseline}))
            .add(mf::SETBKMODE, le32s({gdi::bkmode::Opaque}))
            .add(mf::SETTEXTCOLOR, le32s({0xFF0000}))
            .add(mf::SETBKCOLOR, le32s({0xCCCCCC}));
    QByteArray text;
    for (QChar c : QStringLiteral("Wide text"))
        text += le16s({c.unicode()});
    // Offsets count from the record start, including its 8-byte header. The fixed part ends at
    // byte 76, so the string starts there. "Wide text" is 9 UTF-16 units (18 bytes), padded to 20,
    // so the spacing array begins at 76+20 with one value per character.
    w.add(mf::EXTTEXTOUTW, le32s({0, 0, 0, 0, 1}) + floats({1, 1})
                                   + le32s({150, 150, 9, 76, gdi::eto::Opaque | gdi::eto::Clipped,
                                            100, 120, 300, 170, 76 + 20})
                                   + text.leftJustified(20, '\0')
                                   + le32s({12, 12, 12, 12, 12, 12, 12, 12, 12}));
    // A 2 by 2 picture shared by the two bitmap records below.
    QImage img(2, 2, QImage::Format_RGB32);
    img.fill(Qt::magenta);
    const QByteArray dib = dib24(img);
    // The fixed part of this record is 80 bytes, so the 40-byte bitmap header starts at 80 and the
    // pixels at 120 = 80+40. The pixel byte count is the DIB's length less that header. The
    // picture is stretched from 2 by 2 to 100 by 80.
    w.add(mf::STRETCHDIBITS, le32s({0, 0, 0, 0, 20, 20, 0, 0, 2, 2, 80, 40, 120, dib.size() - 40,
                                    gdi::colorusage::Rgb, gdi::rop3::SrcCopy, 100, 80})
                                     + dib);
    // Here the fixed part, including the six-float transform, runs to byte 108. So the bitmap
    // header sits at 108 and the pixels at 148 = 108+40; the same 2 by 2 source is blended into a
    // 40 by 40 box.
    w.add(mf::ALPHABLEND, le32s({0, 0, 0, 0, 50, 50, 40, 40, 0x00800000, 0, 0})
                                  + floats({1, 0, 0, 1, 0, 0})
                                  + le32s({0, 0, 108, 40, 148, dib.size() - 40, 2, 2}) + dib);
    // Two vertices and one rectangle with a horizontal gradient. Each vertex is two 32-bit
    // coordinates followed by four 16-bit colour words, and the closing pair 0,1 names the
    // rectangle's two vertices.
    w.add(mf::GRADIENTFILL, le32s({0, 0, 0, 0, 2, 1, gdi::gradient::RectH, 0, 0})
                                    + le16s({0xFF00, 0, 0, 0}) + le32s({300, 200})
                                    + le16s({0, 0, 0xFF00, 0}) + le32s({0, 1}));
    // The region data is 48 bytes: a 32-byte header stating one rectangle of 16 bytes, with bounds
    // 0,0 to 300,300, followed by that single rectangle.
    w.add(mf::EXTSELECTCLIPRGN, le32s({48, gdi::rgn::And}) + le32s({32, 1, 1, 16, 0, 0, 300, 300})
                                        + le32s({0, 0, 300, 300}));
    w.add(mf::INTERSECTCLIPRECT, le32s({5, 5, 390, 290}))
            .add(mf::EXCLUDECLIPRECT, le32s({100, 100, 120, 120}))
            .add(mf::OFFSETCLIPRGN, le32s({3, 3}));
    // The restore returns to the state before SAVEDC. Pen 1 is then deleted and a stock pen
    // selected by setting the stock flag on its index.
    w.add(mf::RESTOREDC, le32s({-1}))
            .add(mf::DELETEOBJECT, le32s({1}))
            .add(mf::SELECTOBJECT, le32s({gdi::stock::Flag | gdi::stock::BlackPen}));
    // A comment whose 8 data bytes begin with the EMF+ tag. That leaves too few bytes after the
    // tag for an EMF+ record header, so a short EMF+ comment gets tested.
    w.add(mf::GDICOMMENT, le32s({8}) + QByteArray("EMF+\x01\x40\x00\x00", 8));
    return w.finish();
}

// EMF+ records of the kinds the player draws, in a dual file whose GDI
// side is handed back by GetDC once and drawn for a StrokeFillPath once.
QByteArray emfPlusSeed()
{
    namespace ep = metafile::emfplus;
    EmfWriter w(QRect(0, 0, 400, 300), QRect(QPoint(0, 0), QPoint(9999, 7499)));
    // A path object holding four float points, followed by one type byte per point. It starts
    // once, draws three lines, and closes the subpath on the last point.
    QByteArray path
            = le32s({ep::GraphicsVersion, 4, 0}) + floats({10, 10, 200, 10, 200, 150, 10, 150});
    path.append(char(ep::PointStart)).append(char(ep::PointLine)).append(char(ep::PointLine));
    path.append(char(ep::PointLine | ep::PointCloseSubpath));
    QByteArray records = plusHeader(true);
    records += plusRecord(ep::SetPageTransform, ep::UnitMillimeter, floats({0.5f}));
    // Object flags carry the object kind in the high byte and the slot in the low byte. The
    // brushes go to slots 0 to 2, the pen to slot 3 and the path to slot 4.
    records += plusRecord(ep::Object, ep::BrushObject << 8, plusSolidBrush(0xFF336699));
    records += plusRecord(ep::Object, (ep::BrushObject << 8) | 1,
                          le32s({ep::GraphicsVersion, ep::HatchBrush, 4, 0xFF000000, 0xFFFFFFFF}));
    records += plusRecord(ep::Object, (ep::BrushObject << 8) | 2,
                          le32s({ep::GraphicsVersion, ep::LinearGradientBrush, 0, 0})
                                  + floats({0, 0, 100, 50}) + le32s({0xFFFF0000, 0xFF0000FF}));
    records += plusRecord(ep::Object, (ep::PenObject << 8) | 3, plusPen(2, 0xFF000000, 3));
    records += plusRecord(ep::Object, (ep::PathObject << 8) | 4, path);
    records += plusRecord(ep::SetAntiAliasMode, ep::AntiAlias, {});
    // Save with state id 1, matched by the Restore with the same id further down. The transform
    // and clip set between them are undone there.
    records += plusRecord(ep::Save, 0, le32s({1}));
    records += plusRecord(ep::MultiplyWorldTransform, ep::AppendTransform,
                          floats({1, 0.1f, 0, 1, 5, 5}));
    // The combine mode sits in the high byte of the flags.
    records += plusRecord(ep::SetClipRect, ep::CombineIntersect << 8, floats({0, 0, 150, 120}));
    // With flags 0 the first data word is a brush slot, here 0; the count 2 is followed by two
    // float rectangles.
    records += plusRecord(ep::FillRects, 0, le32s({0, 2}) + floats({0, 0, 50, 50, 60, 0, 30, 30}));
    // Compressed flag: the single rectangle is given as 16-bit values instead of floats, drawn
    // with pen 3 named in the low byte.
    records += plusRecord(ep::DrawRects, ep::Compressed | 3, le32s({1}) + le16s({5, 5, 40, 40}));
    records += plusRecord(ep::FillEllipse, 1, le32s({1}) + floats({20, 20, 80, 40}));
    records += plusRecord(ep::DrawEllipse, 3, floats({20, 20, 80, 40}));
    // With ColorBrush set, the first data word is a colour instead of a brush slot. Start angle 0
    // and sweep 90 come before the rectangle.
    records += plusRecord(ep::FillPie, ep::ColorBrush,
                          le32s({0xFF00FF00}) + floats({0, 90, 0, 0, 60, 60}));
    records += plusRecord(ep::DrawArc, 3, floats({45, 180, 10, 10, 60, 60}));
    records += plusRecord(ep::Restore, 0, le32s({1}));
    records += plusRecord(ep::FillPolygon, 2, le32s({2, 3}) + floats({0, 0, 100, 0, 50, 80}));
    records += plusRecord(ep::DrawLines, ep::ClosedLines | 3,
                          le32s({3}) + floats({0, 0, 100, 0, 50, 80}));
    records += plusRecord(ep::DrawBeziers, 3,
                          le32s({4}) + floats({0, 0, 30, 90, 60, -30, 100, 50}));
    records += plusRecord(ep::FillPath, 0, le32s({0}));
    records += plusRecord(ep::DrawPath, 4, le32s({3}));
    // A container with id 2, closed by the EndContainer of the same id. The rotation and exclusion
    // clip inside it end there.
    records += plusRecord(ep::BeginContainerNoParams, 0, le32s({2}));
    records += plusRecord(ep::RotateWorldTransform, 0, floats({30}));
    records += plusRecord(ep::SetClipPath, (ep::CombineExclude << 8) | 4, {});
    records += plusRecord(ep::FillRects, ep::ColorBrush,
                          le32s({0x80FF0000, 1}) + floats({0, 0, 300, 300}));
    records += plusRecord(ep::EndContainer, 0, le32s({2}));
    // GetDC closes this comment's records. The GDI records that follow are drawn, which is the
    // once-only GDI side the description above mentions.
    records += plusRecord(ep::GetDC, 0, {});
    w.add(mf::GDICOMMENT, plusComment(records));
    w.add(mf::CREATEBRUSHINDIRECT, le32s({1, gdi::brush::Solid, 0x0000FF, 0}))
            .add(mf::SELECTOBJECT, le32s({1}))
            .add(mf::RECTANGLE, le32s({10, 10, 100, 100}));
    // A second EMF+ comment resets the clip and asks for StrokeFillPath. The GDI path records
    // after it supply the path that request draws.
    w.add(mf::GDICOMMENT,
          plusComment(plusRecord(ep::ResetClip, 0, {}) + plusRecord(ep::StrokeFillPath, 0, {})));
    w.add(mf::BEGINPATH, {})
            .add(mf::ELLIPSE, le32s({150, 20, 250, 120}))
            .add(mf::ENDPATH, {})
            .add(mf::STROKEANDFILLPATH, le32s({150, 20, 250, 120}));
    // EndOfFile ends the EMF+ stream, and one more GDI rectangle follows it.
    w.add(mf::GDICOMMENT, plusComment(plusRecord(ep::EndOfFile, 0, {})));
    w.add(mf::RECTANGLE, le32s({200, 200, 300, 300}));
    return w.finish();
}

// EMF+ text: fonts in several units (one a symbol font), string formats,
// strings laid out in boxes and glyphs placed one by one.
QByteArray emfPlusTextSeed()
{
    namespace ep = metafile::emfplus;
    namespace tx = metafile::emfplus::text;
    EmfWriter w(QRect(0, 0, 400, 300), QRect(QPoint(0, 0), QPoint(9999, 7499)));
    // Encodes a string as UTF-16 units without a terminator, the form the string records hold.
    auto text = [](const QString &s) {
        QByteArray out;
        for (QChar c : s)
            out += le16s({c.unicode()});
        return out;
    };
    QByteArray records = plusHeader(true);
    records += plusRecord(
            ep::Object, (ep::FontObject << 8) | 1,
            plusFont(24, ep::UnitPixel, tx::Bold | tx::Underline, QStringLiteral("Arial")));
    records += plusRecord(ep::Object, (ep::FontObject << 8) | 2,
                          plusFont(12, ep::UnitPoint, tx::Italic, QStringLiteral("Wingdings")));
    records += plusRecord(ep::Object, (ep::StringFormatObject << 8) | 3,
                          plusStringFormat(tx::DirectionRightToLeft, tx::Center, tx::Far));
    records += plusRecord(
            ep::Object, (ep::StringFormatObject << 8) | 4,
            plusStringFormat(tx::DirectionVertical | tx::NoClip, tx::Far, tx::Center));
    records += plusRecord(ep::Object, (ep::BrushObject << 8) | 5, plusSolidBrush(0xFF0000FF));
    records += plusRecord(ep::SetTextRenderingHint, 4, {});
    records += plusRecord(ep::SetTextContrast, 1200, {});
    // Two lines separated by CR LF, ending in two Hebrew letters. It is drawn with the
    // right-to-left format in slot 3.
    const QString words = QStringLiteral("EMF+ text\r\nwraps at words \u05D0\u05D1");
    // ColorBrush with font 1. The data holds the colour, format slot 3, the length in UTF-16 units
    // (QString::size), the layout box, and then the characters.
    records += plusRecord(ep::DrawString, ep::ColorBrush | 1,
                          le32s({0xFF202020, 3, words.size()}) + floats({10, 10, 150, 80})
                                  + text(words));
    records += plusRecord(ep::SetTextRenderingHint, 2, {});
    // Without ColorBrush the first word is a brush slot (5). Format 4 sets vertical text in a
    // tall, narrow 60 by 120 box.
    records += plusRecord(ep::DrawString, 1,
                          le32s({5, 4, 4}) + floats({200, 10, 60, 120})
                                  + text(QStringLiteral("Down")));
    records += plusRecord(ep::SetPageTransform, ep::UnitMillimeter, floats({1}));
    // A layout box of zero width and height with the symbol font in slot 2. The three characters
    // are written directly as UTF-16 bytes, with an explicit length because they contain NULs.
    records += plusRecord(ep::DrawString, ep::ColorBrush | 2,
                          le32s({0xFF008000, 9, 3}) + floats({5, 50, 0, 0})
                                  + QByteArray("J\0K\0\xFE\0", 6));
    // Three glyphs looked up through the character map. With RealizedAdvance only the first
    // position, 20,60, counts and the remaining pairs are zeros; the 1 announces the trailing
    // six-float matrix.
    records += plusRecord(ep::DrawDriverString, ep::ColorBrush | 1,
                          le32s({0xFF800000, tx::CmapLookup | tx::RealizedAdvance, 1, 3})
                                  + le16s({'A', 'b', 0x05D0}) + floats({20, 60, 0, 0, 0, 0})
                                  + floats({1, 0.2f, 0, 1, 5, 5}));
    // Options 0 and no matrix: each of the two glyphs is placed at its own given position.
    records += plusRecord(ep::DrawDriverString, 1,
                          le32s({5, 0, 0, 2}) + le16s({36, 68}) + floats({30, 70, 45, 70}));
    // Appending EndOfFile closes the EMF+ stream inside the one comment.
    w.add(70, plusComment(records + plusRecord(ep::EndOfFile, 0, {})));
    w.add(43, le32s({10, 10, 100, 100}));
    return w.finish();
}

// EMF+ regions, curves, relative points, path gradients, compound and
// capped pens and an object continued over records.
QByteArray emfPlusGeometrySeed()
{
    namespace ep = metafile::emfplus;
    EmfWriter w(QRect(0, 0, 400, 300), QRect(QPoint(0, 0), QPoint(9999, 7499)));
    const QByteArray triangle = plusPolygonPath({{20, 20}, {200, 40}, {90, 180}});
    // A region tree: the infinite region minus the triangle, combined by Xor with a rectangle
    // complemented against an empty leaf.
    const QByteArray region = plusRegion(
            regionOp(ep::RegionXor,
                     regionOp(ep::RegionExclude, regionLeaf(ep::RegionInfinite),
                              regionPath(triangle)),
                     regionOp(ep::RegionComplement, regionRect(QRectF(10, 10, 100, 100)),
                              regionLeaf(ep::RegionEmpty))),
            6);
    QByteArray records = plusHeader(false);
    // The region object is split over 3 records marked as continued.
    records += continuedObject((ep::RegionObject << 8) | 1, region, 3);
    records += plusRecord(ep::Object, (ep::BrushObject << 8) | 2,
                          plusPathGradient(0xFFFF0000, {100, 100}, 0xFF0000FF,
                                           {{0, 0}, {200, 0}, {200, 200}, {0, 200}}));
    records += plusRecord(ep::Object, (ep::BrushObject << 8) | 3,
                          plusLinearPreset(QRectF(0, 0, 300, 50), {0, 0.4f, 1},
                                           {0xFFFF0000, 0xFF00FF00, 0xFF0000FF}));
    records += plusRecord(ep::Object, (ep::PenObject << 8) | 4,
                          plusCompoundPen(12, 0xFF000000, {0, 0.25f, 0.5f, 0.75f}));
    records += plusRecord(ep::Object, (ep::PenObject << 8) | 5, plusArrowPen(3, 0xFF000080, 3, 4));
    records += plusRecord(ep::FillRegion, 1, le32s({3}));
    records += plusRecord(ep::SetClipRegion, (ep::CombineIntersect << 8) | 1, {});
    // Winding fill with brush slot 2, tension 0.7 and four float points forming a closed curve.
    records += plusRecord(ep::FillClosedCurve, ep::WindingFill,
                          le32s({2}) + floats({0.7f}) + le32s({4})
                                  + floats({20, 100, 100, 20, 180, 100, 100, 180}));
    records += plusRecord(ep::ResetClip, 0, {});
    // Pen 5 with tension 0.5. Offset 0 and 3 segments draw through all four points.
    records += plusRecord(ep::DrawCurve, 5,
                          floats({0.5f}) + le32s({0, 3, 4})
                                  + floats({10, 250, 100, 200, 200, 260, 300, 210}));
    // Relative flag: the helper stores each point as an offset, so the reader must accumulate
    // them.
    records += plusRecord(ep::DrawClosedCurve, 4 | ep::Relative,
                          floats({0.5f}) + le32s({4})
                                  + relativePoints({{250, 50}, {350, 60}, {330, 150}, {240, 140}}));
    records += plusRecord(ep::DrawLines, 4 | ep::Relative,
                          le32s({3}) + relativePoints({{20, 280}, {200, 270}, {380, 290}}));
    w.add(70, plusComment(records + plusRecord(ep::EndOfFile, 0, {})));
    return w.finish();
}

// EMF+ images: a small bitmap of pixels, a PNG, an embedded EMF (which
// embeds an image itself), a placeable WMF padded as GDI+ writes it whose
// bitmap is blitted with SRCAND, and a texture brush, one object continued
// over two records, drawn by DrawImage and DrawImagePoints.
QByteArray emfPlusImageSeed()
{
    namespace ep = metafile::emfplus;
    // A 3 by 2 picture with one pixel set apart. It is reused as a PNG, as a raw bitmap and as DIB
    // pixels below.
    QImage picture(3, 2, QImage::Format_ARGB32);
    picture.fill(0x80FF8000);
    picture.setPixel(1, 1, 0xFF0000FF);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    const QByteArray bitmap = plusArgbImage(picture);

    // An inner EMF with its own image object and DrawImage. It is embedded as image slot 3, so an
    // image sits inside an image.
    EmfWriter inner(QRect(0, 0, 100, 100), QRect(QPoint(0, 0), QPoint(2499, 2499)));
    inner.add(mf::GDICOMMENT,
              plusComment(plusHeader(false) + plusRecord(ep::Object, ep::ImageObject << 8, bitmap)
                          + plusRecord(ep::DrawImage, 0,
                                       le32s({0, ep::UnitPixel}) + floats({0, 0, 3, 2})
                                               + floats({0, 0, 100, 100}))));
    QByteArray records = plusHeader(false);
    records += plusRecord(ep::SetInterpolationMode, ep::InterpolationNearestNeighbor, {});
    // The image in slot 0 is split in two. The first record, marked continued, carries the total
    // size and the first 20 bytes; the second carries the rest.
    records += plusRecord(ep::Object, ep::ImageObject << 8 | ep::ObjectContinued,
                          le32s({bitmap.size()}) + bitmap.left(20));
    records += plusRecord(ep::Object, ep::ImageObject << 8, bitmap.mid(20));
    // A 4-bit indexed image, 4 by 2, with a row stride of 4 bytes. It holds two rows of four bytes
    // and a four-colour palette.
    records += plusRecord(ep::Object, ep::ImageObject << 8 | 1,
                          plusPixelImage(QSize(4, 2), 4, ep::pixelformat::Indexed4,
                                         QByteArray::fromHex("0123 0000 3210 0000"),
                                         {0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF}));
    records += plusRecord(ep::Object, ep::ImageObject << 8 | 2,
                          plusCompressedImage(QSize(3, 2), png));
    records += plusRecord(ep::Object, ep::ImageObject << 8 | 3,
                          plusMetafileImage(ep::MetafileEmfPlusOnly, inner.finish()));
    records += plusRecord(ep::Object, ep::BrushObject << 8 | 4,
                          plusTextureBrush(ep::WrapTileFlipXY, bitmap));
    // The whole 3 by 2 source in pixel units, drawn into the float rectangle 10,10 to 90 by 60.
    records += plusRecord(ep::DrawImage, 0,
                          le32s({0, ep::UnitPixel}) + floats({0, 0, 3, 2})
                                  + floats({10, 10, 90, 60}));
    records += plusRecord(ep::DrawImage, ep::Compressed | 1,
                          le32s({0, ep::UnitPixel}) + floats({0, 0, 4, 2})
                                  + le16s({100, 10, 80, 40}));
    // Three points give the destination's upper-left, upper-right and lower-left corners. The
    // picture is therefore drawn as a parallelogram.
    records += plusRecord(ep::DrawImagePoints, 2,
                          le32s({0, ep::UnitPixel}) + floats({0, 0, 3, 2}) + le32s({3})
                                  + floats({200, 10, 280, 40, 180, 90}));
    // Compressed points in 16-bit values, with the source rectangle in points rather than pixels.
    records += plusRecord(ep::DrawImagePoints, ep::Compressed | 3,
                          le32s({0, ep::UnitPoint}) + floats({0, 0, 75, 75}) + le32s({3})
                                  + le16s({10, 120, 110, 120, 10, 220}));
    records += plusRecord(ep::FillRects, 4, le32s({4, 1}) + floats({150, 150, 200, 100}));
    WmfWriter scan(QRect(0, 0, 300, 200), 576);
    scan.add(wmf::SETMAPMODE, {gdi::mapmode::Anisotropic}).add(wmf::SETWINDOWEXT, {200, 300});
    // The blit uses SrcAnd, so its result depends on what was painted before it.
    scan.addRaw(wmf::DIBSTRETCHBLT, le32s({gdi::rop3::SrcAnd}) + le16s({2, 3, 0, 0, 200, 300, 0, 0})
                                            + dib24(picture.convertToFormat(QImage::Format_RGB32)));
    QByteArray padded = scan.finish();
    // Zero padding is inserted right after the placeable header, the layout the description above
    // gives for GDI+ output.
    padded.insert(wmf::PlaceableHeaderSize, wmf::PlaceablePadding, '\0');
    records += plusRecord(ep::Object, ep::ImageObject << 8 | 5,
                          plusMetafileImage(ep::MetafileWmfPlaceable, padded));
    records += plusRecord(ep::DrawImagePoints, 5,
                          le32s({0, ep::UnitPixel}) + floats({0, 0, 300, 200}) + le32s({3})
                                  + floats({220, 160, 380, 160, 220, 280}));
    EmfWriter w(QRect(0, 0, 400, 300), QRect(QPoint(0, 0), QPoint(9999, 7499)));
    w.add(mf::GDICOMMENT, plusComment(records));
    return w.finish();
}

// Pictures carrying colour profiles: a JPEG (APP2), a PNG icon (iCCP), a
// GIF (an ICCRGBG1012 extension) and a V5 BMP with an embedded profile.
QByteArray encoded(const QImage &image, const char *format)
{
    // A save that fails leaves the returned bytes empty.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A small CMYK output profile: a table of 3 points a side from inks to
// Lab, each ink taking its share of white away.
int inksToLab(const cmsUInt16Number in[], cmsUInt16Number out[], void *)
{
    cmsCIELab lab;
    // The fourth ink, K, removes white: K at 65535 gives L = 0 whatever the other inks. With all
    // inks 0, L = 100 and a = b = 0.
    const double white = 1.0 - in[3] / 65535.0;
    // L falls with the average of the first three inks. For example, each at half strength with K
    // at 0 gives L = 100 × 1 × 0.5 = 50.
    lab.L = 100.0 * white * (1.0 - (in[0] + in[1] + in[2]) / (3.0 * 65535.0));
    lab.a = 40.0 * (in[1] - in[2]) / 65535.0;
    lab.b = 40.0 * (in[2] - in[0]) / 65535.0;
    // Encodes Lab in the version 2 form, to match the profile version set below.
    cmsFloat2LabEncodedV2(out, &lab);
    // Returning TRUE lets the sampler go on to the next grid node.
    return TRUE;
}

QByteArray cmykProfileSeed()
{
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(profile, 2.1);
    cmsSetDeviceClass(profile, cmsSigOutputClass);
    cmsSetColorSpace(profile, cmsSigCmykData);
    cmsSetPCS(profile, cmsSigLabData);
    // Four inputs and three outputs. The table has 3 grid points per input, so the sampler calls
    // inksToLab 3^4 = 81 times.
    cmsPipeline *lut = cmsPipelineAlloc(nullptr, 4, 3);
    cmsStage *table = cmsStageAllocCLut16bit(nullptr, 3, 4, 3, nullptr);
    cmsStageSampleCLut16bit(table, inksToLab, nullptr, 0);
    cmsPipelineInsertStage(lut, cmsAT_END, table);
    // The tag is written from the pipeline, which is freed right after.
    cmsWriteTag(profile, cmsSigAToB0Tag, lut);
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsPipelineFree(lut);
    cmsUInt32Number size = 0;
    // The first call with no buffer only reports the size; the second fills a buffer of exactly
    // that size.
    cmsSaveProfileToMem(profile, nullptr, &size);
    QByteArray icc(qsizetype(size), '\0');
    cmsSaveProfileToMem(profile, icc.data(), &size);
    cmsCloseProfile(profile);
    return icc;
}

std::vector<std::pair<QString, QByteArray>> colourSeeds()
{
    // The gradient stays in range: x×10 reaches 230, y×15 reaches 225, and 200−x×5 goes down to
    // 85.
    QImage image(24, 16, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 10, y * 15, 200 - x * 5));
    const QByteArray icc = QColorSpace(QColorSpace::AdobeRgb).iccProfile();
    QImage tagged = image;
    tagged.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));

    QByteArray png = encoded(tagged, "png");
    // The 22 bytes are the 6-byte icon directory plus one 16-byte entry. The entry gives the image
    // type, count 1, 24 by 16, 32 bits, the PNG's length, and offset 22, so the PNG follows
    // straight after.
    QByteArray ico(22, '\0');
    qToLittleEndian<quint16>(1, ico.data() + 2);
    qToLittleEndian<quint16>(1, ico.data() + 4);
    ico[6] = char(image.width());
    ico[7] = char(image.height());
    qToLittleEndian<quint16>(32, ico.data() + 12);
    qToLittleEndian<quint32>(quint32(png.size()), ico.data() + 14);
    qToLittleEndian<quint32>(22, ico.data() + 18);

    // A GIF of two colours with the profile in front of its image.
    QByteArray extension("\x21\xff\x0bICCRGBG1012", 14);
    // The profile is split into sub-blocks of at most 255 bytes, each prefixed by its length. A
    // 560-byte profile would give 255, 255 and 50.
    for (qsizetype at = 0; at < icc.size(); at += 255)
        extension.append(char(qMin<qsizetype>(255, icc.size() - at))).append(icc.mid(at, 255));
    // A zero-length sub-block ends the extension.
    extension.append('\0');
    QByteArray gif = testsupport::gifOfColour(QSize(6, 4), QColor(200, 40, 30));
    gif.insert(13 + 6, extension); // after the header and its two-colour table

    // A V5 BMP, 24 bits, its profile after the pixels.
    const int rowBytes = (image.width() * 3 + 3) & ~3;
    // A 14-byte file header, a 124-byte V5 header, and the pixels; the profile is appended later.
    QByteArray bmp(14 + 124 + rowBytes * image.height(), '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    // The pixels start at 138, straight after both headers.
    qToLittleEndian<quint32>(14 + 124, bmp.data() + 10);
    qToLittleEndian<quint32>(124, bmp.data() + 14);
    qToLittleEndian<qint32>(image.width(), bmp.data() + 18);
    qToLittleEndian<qint32>(image.height(), bmp.data() + 22);
    qToLittleEndian<quint16>(1, bmp.data() + 26);
    qToLittleEndian<quint16>(24, bmp.data() + 28);
    qToLittleEndian<quint32>(0x4D424544u, bmp.data() + 14 + 56); // embedded profile
    // The profile offset counts from the start of the V5 header: 124 plus the pixel bytes lands on
    // the append below.
    qToLittleEndian<quint32>(quint32(124 + rowBytes * image.height()), bmp.data() + 14 + 112);
    qToLittleEndian<quint32>(quint32(icc.size()), bmp.data() + 14 + 116);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // The height is positive, so the first stored row is the picture's bottom row.
            const QRgb p = image.pixel(x, image.height() - 1 - y);
            char *at = bmp.data() + 14 + 124 + y * rowBytes + 3 * x;
            // Pixels are stored blue, green, red.
            at[0] = char(qBlue(p));
            at[1] = char(qGreen(p));
            at[2] = char(qRed(p));
        }
    bmp.append(icc);
    // The file size is written last, once the profile has been appended.
    qToLittleEndian<quint32>(quint32(bmp.size()), bmp.data() + 2);

    // A JPEG whose profile is out of all proportion: thousands of shared
    // multi-process elements.
    const QByteArray crafted = craftedprofile::manyElementProfile(2000);
    // 18 bytes: the marker, a length to be filled in, the profile identifier, and sequence 1 of 1.
    // The explicit length keeps the embedded NULs.
    QByteArray app2("\xff\xe2\0\0ICC_PROFILE\0\x01\x01", 18);
    // The segment length counts its own two bytes, the 12-byte identifier and the 2 sequence
    // bytes, hence 16 plus the profile.
    qToBigEndian(quint16(crafted.size() + 16), app2.data() + 2);
    QByteArray craftedJpeg = encoded(image, "jpeg");
    // Inserted at offset 2, just after the start-of-image marker.
    craftedJpeg.insert(2, app2 + crafted);

    return {{QStringLiteral("seed-icc.jpg"), encoded(tagged, "jpeg")},
            {QStringLiteral("seed-icc-crafted.jpg"), craftedJpeg},
            {QStringLiteral("seed-icc.ico"), ico + png},
            {QStringLiteral("seed-icc.gif"), gif},
            {QStringLiteral("seed-icc-v5.bmp"), bmp}};
}

// Every tag the reader takes, with a text, shorts and both kinds of
// fraction.
QByteArray exifSeed(bool bigEndian)
{
    using namespace exifbytes;
    // Text tags, shorts and fractions. The extra flag on the one negative value picks the signed
    // kind of fraction.
    return Writer(bigEndian).block(
            {ascii(0x010F, "Maker"), ascii(0x0110, "Model 1"), ascii(0x0131, "Editor"),
             ascii(0x013B, "Someone"), ascii(0x8298, "(c) Someone")},
            {rational(0x829A, 1, 250), rational(0x829D, 28, 10), shortValue(0x8827, 200),
             ascii(0x9003, "2024:05:01 14:03:22"), ascii(0x9004, "2024:05:01 14:03:23"),
             rational(0x9202, 3, 1), rational(0x9204, -1, 3, true), shortValue(0x9209, 1),
             rational(0x920A, 35, 1), shortValue(0xA405, 52), ascii(0xA434, "Lens 35mm")});
}

} // namespace

int main(int argc, char **argv)
{
    // The two metafile folders are required; without them the run fails.
    if (argc < 3)
        return 1;
    const QString wmfDir = QString::fromLocal8Bit(argv[1]),
                  emfDir = QString::fromLocal8Bit(argv[2]);
    save(wmfDir, QStringLiteral("seed-placeable.wmf"), wmfSeed(true));
    save(wmfDir, QStringLiteral("seed-bare.wmf"), wmfSeed(false));
    save(emfDir, QStringLiteral("seed.emf"), emfSeed());
    save(emfDir, QStringLiteral("seed-emfplus.emf"), emfPlusSeed());
    save(emfDir, QStringLiteral("seed-emfplus-text.emf"), emfPlusTextSeed());
    save(emfDir, QStringLiteral("seed-emfplus-geometry.emf"), emfPlusGeometrySeed());
    save(emfDir, QStringLiteral("seed-emfplus-images.emf"), emfPlusImageSeed());
    // With only the metafile folders given, the loader, text and EXIF corpora are skipped.
    if (argc < 5)
        return 0;
    const QString loaderDir = QString::fromLocal8Bit(argv[3]),
                  textDir = QString::fromLocal8Bit(argv[4]);
    for (const testpictures::Sample &sample : testpictures::samples())
        save(loaderDir, sample.name, sample.bytes);
    // The metafile seeds are also copied into the loader corpus, which opens them through the
    // general loader.
    save(loaderDir, QStringLiteral("seed-placeable.wmf"), wmfSeed(true));
    save(loaderDir, QStringLiteral("seed.emf"), emfSeed());
    // Progressive JPEGs of many scans, within the limit and past it.
    save(loaderDir, QStringLiteral("seed-scans.jpg"), hostile::progressiveJpegWithScans(40));
    save(loaderDir, QStringLiteral("seed-too-many-scans.jpg"),
         hostile::progressiveJpegWithScans(400));
    // Headers libjpeg takes that a strict reader of the markers gives up
    // on, in front of pictures past the limits; kinds libjpeg does not
    // decode; CMYK with a profile of its own.
    using hostile::JpegDetour;
    save(loaderDir, QStringLiteral("seed-zero-length-comment.jpg"),
         hostile::jpegWithDetour(hostile::progressiveJpegDeclaring(32000),
                                 JpegDetour::ZeroLengthComment));
    save(loaderDir, QStringLiteral("seed-stray-byte.jpg"),
         hostile::jpegWithDetour(hostile::baselineJpegDeclaring(60000), JpegDetour::StrayByte));
    save(loaderDir, QStringLiteral("seed-stray-byte-scans.jpg"),
         hostile::jpegWithDetour(hostile::progressiveJpegWithScans(400), JpegDetour::StrayByte));
    const QByteArray small = testpictures::jpegOf(testpictures::pattern(QSize(16, 16)), false);
    save(loaderDir, QStringLiteral("seed-12-bit.jpg"), hostile::jpegWithPrecision(small, 12));
    save(loaderDir, QStringLiteral("seed-lossless.jpg"), hostile::jpegWithFrameCode(small, 0xC3));
    testpictures::CmykJpegOptions tagged = testpictures::CmykJpegOptions::kept(true, true);
    // The CMYK JPEG carries the profile built from inksToLab.
    tagged.icc = cmykProfileSeed();
    save(loaderDir, QStringLiteral("seed-ycck-icc.jpg"),
         testpictures::cmykJpegOf(testpictures::inksOf(testpictures::pattern(QSize(24, 16))),
                                  tagged));
    // Icons holding a PNG, whose header gives the true size.
    save(loaderDir, QStringLiteral("seed-png.ico"),
         hostile::iconHoldingPng(hostile::pngOfZeros(300, 200)));
    save(loaderDir, QStringLiteral("seed-large-png.ico"),
         hostile::iconHoldingPng(hostile::pngOfZeros(2000, 2000)));
    for (const auto &[name, bytes] : colourSeeds())
        save(loaderDir, name, bytes);
    // The text ends without a line end, for the reader to complete.
    save(textDir, QStringLiteral("crlf.txt"), "How to\r\n\r\nStep one\r\nStep two");
    // Lone CR, lone LF, CR LF and doubled CR in one file.
    save(textDir, QStringLiteral("mixed.txt"), "a\rb\nc\r\n\r\rd");
    save(textDir, QStringLiteral("utf8.txt"), "caf\xc3\xa9 \xe2\x82\xac\n");
    // Bytes that are not valid UTF-8, so the reader has to fall back to a single-byte decoding.
    save(textDir, QStringLiteral("cp1252.txt"), "caf\xe9 \x80 \x93quoted\x94\r\n");
    // UTF-16 with a little-endian byte order mark. The explicit length of 10 keeps the NUL bytes
    // the literal contains.
    save(textDir, QStringLiteral("utf16.txt"), QByteArray("\xff\xfeh\0i\0\r\0\n\0", 10));
    // A photo's EXIF block in each byte order, alone and in a JPEG.
    const QByteArray littleExif = exifSeed(false);
    const QByteArray photo = exifbytes::jpegWithExif(
            testpictures::jpegOf(testpictures::pattern(QSize(24, 16)), false), littleExif);
    save(loaderDir, QStringLiteral("seed-exif.jpg"), photo);
    // The EXIF folder is optional: without a sixth argument the blocks go only into the loader
    // corpus inside the JPEG.
    if (argc < 6)
        return 0;
    const QString exifDir = QString::fromLocal8Bit(argv[5]);
    save(exifDir, QStringLiteral("little.tiff"), littleExif);
    // The big-endian block is written only here, not into the loader corpus.
    save(exifDir, QStringLiteral("big.tiff"), exifSeed(true));
    save(exifDir, QStringLiteral("photo.jpg"), photo);
    return 0;
}
