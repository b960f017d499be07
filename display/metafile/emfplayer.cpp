/*
 * Plays an EMF record stream onto a GdiCanvas. play walks the records by their 8-byte type and
 * size header and stops at damage, EOF, the record limit or an exhausted canvas. It hands each
 * record to playRecord, which reads fields at fixed offsets and either calls a canvas method or
 * writes the canvas's DcState. Created pens, brushes, fonts and palettes are stored in m_objects
 * under the index given in the record, and selectObject later puts them into the state; an index
 * with the top bit set is looked up as a stock object instead. m_points and m_textChars add up
 * over the whole playback and are checked against limits, and a WMF found in a GDI comment is
 * played only when no drawing record was seen.
 */
#include "display/metafile/emfplayer.h"

#include "display/metafile/gdicanvas.h"
#include "display/metafile/gdiregion.h"
#include "display/metafile/gditext.h"
#include "display/metafile/limits.h"
#include "display/metafile/wmfplayer.h"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace metafile {

namespace {

// Record type codes; each name after an explicit value takes the next integer, so POLYBEZIER is 2,
// ANGLEARC 41, ABORTPATH 68, FILLRGN 71 and POLYTEXTOUTW 97, and the ranges in isDrawing depend on
// this order.
enum : quint32 {
    HEADER = 1,
    POLYBEZIER,
    POLYGON,
    POLYLINE,
    POLYBEZIERTO,
    POLYLINETO,
    POLYPOLYLINE,
    POLYPOLYGON,
    SETWINDOWEXTEX,
    SETWINDOWORGEX,
    SETVIEWPORTEXTEX,
    SETVIEWPORTORGEX,
    SETBRUSHORGEX,
    EOF_,
    SETPIXELV,
    SETMAPPERFLAGS,
    SETMAPMODE,
    SETBKMODE,
    SETPOLYFILLMODE,
    SETROP2,
    SETSTRETCHBLTMODE,
    SETTEXTALIGN,
    SETCOLORADJUSTMENT,
    SETTEXTCOLOR,
    SETBKCOLOR,
    OFFSETCLIPRGN,
    MOVETOEX,
    SETMETARGN,
    EXCLUDECLIPRECT,
    INTERSECTCLIPRECT,
    SCALEVIEWPORTEXTEX,
    SCALEWINDOWEXTEX,
    SAVEDC,
    RESTOREDC,
    SETWORLDTRANSFORM,
    MODIFYWORLDTRANSFORM,
    SELECTOBJECT,
    CREATEPEN,
    CREATEBRUSHINDIRECT,
    DELETEOBJECT,
    ANGLEARC,
    ELLIPSE,
    RECTANGLE,
    ROUNDRECT,
    ARC,
    CHORD,
    PIE,
    SELECTPALETTE,
    CREATEPALETTE,
    SETPALETTEENTRIES,
    RESIZEPALETTE,
    REALIZEPALETTE,
    EXTFLOODFILL,
    LINETO,
    ARCTO,
    POLYDRAW,
    SETARCDIRECTION,
    SETMITERLIMIT,
    BEGINPATH,
    ENDPATH,
    CLOSEFIGURE,
    FILLPATH,
    STROKEANDFILLPATH,
    STROKEPATH,
    FLATTENPATH,
    WIDENPATH,
    SELECTCLIPPATH,
    ABORTPATH,
    GDICOMMENT = 70,
    FILLRGN,
    FRAMERGN,
    INVERTRGN,
    PAINTRGN,
    EXTSELECTCLIPRGN,
    BITBLT,
    STRETCHBLT,
    MASKBLT,
    PLGBLT,
    SETDIBITSTODEVICE,
    STRETCHDIBITS,
    EXTCREATEFONTINDIRECTW,
    EXTTEXTOUTA,
    EXTTEXTOUTW,
    POLYBEZIER16,
    POLYGON16,
    POLYLINE16,
    POLYBEZIERTO16,
    POLYLINETO16,
    POLYPOLYLINE16,
    POLYPOLYGON16,
    POLYDRAW16,
    CREATEMONOBRUSH,
    CREATEDIBPATTERNBRUSHPT,
    EXTCREATEPEN,
    POLYTEXTOUTA,
    POLYTEXTOUTW,
    SMALLTEXTOUT = 108,
    ALPHABLEND = 114,
    TRANSPARENTBLT = 116,
    GRADIENTFILL = 118,
};

// Tells whether a record type can put marks on the page, for example ANGLEARC..PIE covers 41 to
// 47; play uses the answer only to decide whether the embedded WMF is needed.
bool isDrawing(quint32 type)
{
    return (type >= POLYBEZIER && type <= POLYPOLYGON) || type == SETPIXELV
           || (type >= ANGLEARC && type <= PIE) || (type >= EXTFLOODFILL && type <= POLYDRAW)
           || (type >= FILLPATH && type <= STROKEPATH) || (type >= FILLRGN && type <= PAINTRGN)
           || (type >= BITBLT && type <= STRETCHDIBITS)
           || (type >= EXTTEXTOUTA && type <= POLYDRAW16) || type == SMALLTEXTOUT
           || type == ALPHABLEND || type == TRANSPARENTBLT || type == GRADIENTFILL;
}

// Builds a colour from three 16-bit channels by keeping each high byte, so 0xFF00 gives 255 and
// 0x80FF gives 128.
QColor vertexColor(const ByteReader &r, qint64 off)
{
    return QColor(r.u16(off) >> 8, r.u16(off + 2) >> 8, r.u16(off + 4) >> 8);
}

} // namespace

// Only stores the bytes, the header info and the canvas pointer; nothing is read until play.
EmfPlayer::EmfPlayer(const QByteArray &data, const MetafileInfo &info, GdiCanvas *canvas)
    : m_data(data)
    , m_info(info)
    , m_canvas(canvas)
{ }

bool EmfPlayer::play(QString *error)
{
    // Set from the header before any record runs, so every record is played against the frame and
    // resolution that the header declares.
    m_canvas->setDeviceRect(m_info.emfFrameDevice);
    m_canvas->setDeviceResolution(m_info.emfPixelsPerMmX, m_info.emfPixelsPerMmY);

    qint64 off = 0;
    qint64 played = 0;
    // Each record starts with a 32-bit type and a 32-bit size that includes those 8 bytes; off
    // moves on by that size, so a size below 8 would stall or overlap and instead ends playback.
    while (m_data.has(off, 8)) {
        const quint32 type = m_data.u32(off);
        const qint64 size = m_data.u32(off + 4);
        if (size < 8 || !m_data.has(off, size))
            break; // damaged or truncated: keep what is drawn
        if (type == EOF_)
            break;
        // played counts records actually handed on, so MaxRecords caps the work on huge files, and
        // exhausted() lets the canvas end the loop when its own budget runs out.
        if (++played > limits::MaxRecords || m_canvas->exhausted())
            break;
        // Updated before playRecord, so a drawing record that then fails to parse still counts,
        // and once true it stays true.
        m_drew = m_drew || isDrawing(type);
        // sub hands playRecord a reader over just this record, so every handler offset counts from
        // the record start, with the type at 0 and the size at 4.
        playRecord(type, m_data.sub(off, size));
        off += size;
    }
    // The embedded WMF is a fallback, played only after the whole list and only when that list
    // drew nothing.
    if (!m_drew && !m_embeddedWmf.isEmpty())
        playEmbeddedWmf();
    Q_UNUSED(error); // an empty or damaged record list still makes a (blank) page
    return true;
}

QPointF EmfPlayer::pointL(const ByteReader &r, qint64 off) const
{
    return QPointF(r.s32(off), r.s32(off + 4));
}

// Builds the rectangle from two corners, left/top and right/bottom, so the last two values are
// coordinates, not a width and height.
QRectF EmfPlayer::rectL(const ByteReader &r, qint64 off) const
{
    return QRectF(QPointF(r.s32(off), r.s32(off + 4)), QPointF(r.s32(off + 8), r.s32(off + 12)));
}

// Reads a 32-bit count at countAt followed by that many points, each two 16-bit values when small
// and two 32-bit values otherwise; on failure false is returned and points is left empty.
bool EmfPlayer::readPoints(const ByteReader &r, qint64 countAt, bool small,
                           QVector<QPointF> *points)
{
    points->clear();
    const qint64 count = r.u32(countAt);
    const qint64 step = small ? 4 : 8;
    // The byte check uses count * step, for example 100 small points need 400 bytes after the
    // count; the per-call cap keeps that product bounded.
    if (!r.ok() || count > limits::MaxPointsPerCall || !r.has(countAt + 4, count * step))
        return false;
    // m_points adds up over the whole playback, so many medium records still reach MaxPointsTotal;
    // once past it, every later point record fails too.
    if ((m_points += count) > limits::MaxPointsTotal)
        return false;
    points->reserve(count);
    const qint64 base = countAt + 4;
    for (qint64 i = 0; i < count; ++i) {
        if (small)
            points->append(QPointF(r.s16(base + 4 * i), r.s16(base + 4 * i + 2)));
        else
            points->append(QPointF(r.s32(base + 8 * i), r.s32(base + 8 * i + 4)));
    }
    return true;
}

// Layout from 24: polygon count, total point count, then nPolys 32-bit per-polygon counts at 32,
// then all points packed together.
bool EmfPlayer::readPolyPoly(const ByteReader &r, bool small, QVector<QVector<QPointF>> *polys)
{
    polys->clear();
    const qint64 nPolys = r.u32(24);
    const qint64 total = r.u32(28);
    const qint64 step = small ? 4 : 8;
    if (!r.ok() || nPolys > limits::MaxPointsPerCall || total > limits::MaxPointsPerCall
        || !r.has(32, nPolys * 4 + total * step))
        return false;
    if ((m_points += total) > limits::MaxPointsTotal)
        return false;
    // at walks the packed points, which start after the per-polygon counts, so 2 polygons put the
    // first point at 40.
    qint64 at = 32 + nPolys * 4;
    qint64 used = 0;
    for (qint64 i = 0; i < nPolys; ++i) {
        const qint64 n = r.u32(32 + 4 * i);
        // Each polygon must fit in what is left of total, so the counts can never lead past the
        // bytes checked above; one mismatch rejects the whole record.
        if (n > total - used)
            return false;
        QVector<QPointF> poly;
        poly.reserve(n);
        for (qint64 k = 0; k < n; ++k, at += step) {
            if (small)
                poly.append(QPointF(r.s16(at), r.s16(at + 2)));
            else
                poly.append(QPointF(r.s32(at), r.s32(at + 4)));
        }
        used += n;
        polys->append(poly);
    }
    // r.ok() turns false if any read went out of range, and then the whole set is rejected.
    return r.ok();
}

void EmfPlayer::playRecord(quint32 type, const ByteReader &r)
{
    GdiCanvas &c = *m_canvas;
    // Setters below write into this state directly, so later drawing records pick the new values
    // up.
    DcState &s = c.state();
    QVector<QPointF> pts;
    QVector<QVector<QPointF>> polys;
    switch (type) {
    case POLYBEZIER:
    case POLYBEZIER16:
        // Point records keep their count at 24, after 16 bytes at 8 that are not read here.
        if (readPoints(r, 24, type == POLYBEZIER16, &pts))
            c.polyBezier(pts);
        break;
    case POLYGON:
    case POLYGON16:
        if (readPoints(r, 24, type == POLYGON16, &pts))
            c.polygon(pts);
        break;
    case POLYLINE:
    case POLYLINE16:
        if (readPoints(r, 24, type == POLYLINE16, &pts))
            c.polyline(pts);
        break;
    case POLYBEZIERTO:
    case POLYBEZIERTO16:
        if (readPoints(r, 24, type == POLYBEZIERTO16, &pts))
            c.polyBezierTo(pts);
        break;
    case POLYLINETO:
    case POLYLINETO16:
        if (readPoints(r, 24, type == POLYLINETO16, &pts))
            c.polylineTo(pts);
        break;
    case POLYPOLYLINE:
    case POLYPOLYLINE16:
        if (readPolyPoly(r, type == POLYPOLYLINE16, &polys))
            c.polyPolyline(polys);
        break;
    case POLYPOLYGON:
    case POLYPOLYGON16:
        if (readPolyPoly(r, type == POLYPOLYGON16, &polys))
            c.polyPolygon(polys);
        break;
    case POLYDRAW:
    case POLYDRAW16: {
        if (!readPoints(r, 24, type == POLYDRAW16, &pts))
            break;
        // The type bytes follow the points: 28 is the count at 24 plus its 4 bytes, so 3 small
        // points put them at 40, one byte per point.
        const qint64 typesAt = 28 + pts.size() * (type == POLYDRAW16 ? 4 : 8);
        if (!r.has(typesAt, pts.size()))
            break;
        QVector<quint8> types;
        for (qsizetype i = 0; i < pts.size(); ++i)
            types.append(r.u8(typesAt + i));
        c.polyDraw(pts, types);
        break;
    }
    case SETWINDOWEXTEX:
        c.setWindowExt(QSizeF(r.s32(8), r.s32(12)));
        break;
    case SETWINDOWORGEX:
        c.setWindowOrg(pointL(r, 8));
        break;
    case SETVIEWPORTEXTEX:
        c.setViewportExt(QSizeF(r.s32(8), r.s32(12)));
        break;
    case SETVIEWPORTORGEX:
        c.setViewportOrg(pointL(r, 8));
        break;
    case SCALEVIEWPORTEXTEX:
    case SCALEWINDOWEXTEX: {
        // The ratios scale the current extent, for example a width of 1000 with 3/2 becomes 1500;
        // a zero denominator or short record skips the change.
        const double xNum = r.s32(8), xDen = r.s32(12), yNum = r.s32(16), yDen = r.s32(20);
        if (!r.ok() || xDen == 0 || yDen == 0)
            break;
        if (type == SCALEWINDOWEXTEX)
            c.setWindowExt(
                    QSizeF(s.windowExt.width() * xNum / xDen, s.windowExt.height() * yNum / yDen));
        else
            c.setViewportExt(QSizeF(s.viewportExt.width() * xNum / xDen,
                                    s.viewportExt.height() * yNum / yDen));
        break;
    }
    case SETPIXELV:
        // An 8-byte point followed by a colour reference at 16; 12 bytes covers both.
        if (r.has(8, 12))
            c.setPixel(pointL(r, 8), colorFromRef(r.u32(16), s.palette));
        break;
    case SETMAPMODE:
        c.setMapMode(int(r.u32(8)));
        break;
    case SETBKMODE:
        s.bkMode = int(r.u32(8));
        break;
    case SETPOLYFILLMODE:
        s.polyFillMode = int(r.u32(8));
        break;
    case SETROP2:
        s.rop2 = int(r.u32(8));
        break;
    case SETTEXTALIGN:
        s.textAlign = r.u32(8);
        break;
    case SETTEXTCOLOR:
        // Colour references are resolved against the palette selected at this moment, so a later
        // palette change does not alter them.
        s.textColor = colorFromRef(r.u32(8), s.palette);
        break;
    case SETBKCOLOR:
        s.bkColor = colorFromRef(r.u32(8), s.palette);
        break;
    case OFFSETCLIPRGN:
        c.offsetClip(pointL(r, 8));
        break;
    case MOVETOEX:
        if (r.has(8, 8))
            c.moveTo(pointL(r, 8));
        break;
    case LINETO:
        if (r.has(8, 8))
            c.lineTo(pointL(r, 8));
        break;
    case EXCLUDECLIPRECT:
        if (r.has(8, 16))
            c.excludeClipRect(rectL(r, 8));
        break;
    case INTERSECTCLIPRECT:
        if (r.has(8, 16))
            c.intersectClipRect(rectL(r, 8));
        break;
    case SAVEDC:
        c.save();
        break;
    case RESTOREDC:
        c.restore(r.s32(8));
        break;
    case SETWORLDTRANSFORM:
    case MODIFYWORLDTRANSFORM: {
        if (!r.has(8, 24))
            break;
        // Six floats from 8 in QTransform's argument order; MODIFYWORLDTRANSFORM adds its mode at
        // 32.
        const QTransform t(r.f32(8), r.f32(12), r.f32(16), r.f32(20), r.f32(24), r.f32(28));
        if (type == SETWORLDTRANSFORM)
            c.setWorldTransform(t);
        else
            c.modifyWorldTransform(t, int(r.u32(32)));
        break;
    }
    case SELECTOBJECT:
        selectObject(r.u32(8));
        break;
    case CREATEPEN:
        createPen(r);
        break;
    case EXTCREATEPEN:
        extCreatePen(r);
        break;
    case CREATEBRUSHINDIRECT:
    case CREATEMONOBRUSH:
    case CREATEDIBPATTERNBRUSHPT:
        createBrush(r, type);
        break;
    case EXTCREATEFONTINDIRECTW:
        createFont(r);
        break;
    case CREATEPALETTE: {
        GdiObject o;
        o.kind = GdiObject::Palette;
        // Entries start at 16 and the 16-bit count comes from 14; a record of 16 bytes or fewer
        // still stores an empty palette under its index.
        if (r.size() > 16)
            o.palette = readPaletteEntries(r.data() + 16, r.size() - 16, r.u16(14));
        m_objects.put(r.u32(8), o);
        break;
    }
    case SELECTPALETTE: {
        const quint32 ih = r.u32(8);
        // A stock index never looks in m_objects and only clears the selected palette; a local
        // index that is missing or not a palette leaves the state as it was.
        const GdiObject *o = (ih & 0x80000000) ? nullptr : m_objects.get(ih);
        if (o && o->kind == GdiObject::Palette)
            s.palette = o->palette;
        else if (ih & 0x80000000)
            s.palette.clear(); // the default palette: colours stay as written
        break;
    }
    case DELETEOBJECT:
        m_objects.remove(r.u32(8));
        break;
    case ANGLEARC:
        // A centre point, a 32-bit value at 16 and two floats at 20 and 24; 20 bytes covers them
        // all.
        if (r.has(8, 20))
            c.angleArc(pointL(r, 8), r.u32(16), r.f32(20), r.f32(24));
        break;
    case ELLIPSE:
        if (r.has(8, 16))
            c.ellipse(rectL(r, 8));
        break;
    case RECTANGLE:
        if (r.has(8, 16))
            c.rectangle(rectL(r, 8));
        break;
    case ROUNDRECT:
        if (r.has(8, 24))
            c.roundRect(rectL(r, 8), QSizeF(r.s32(24), r.s32(28)));
        break;
    case ARC:
    case CHORD:
    case PIE:
    case ARCTO:
        // A rectangle at 8 and two points at 24 and 32; the record type picks the ArcKind handed
        // to the canvas.
        if (r.has(8, 32)) {
            const ArcKind kind = type == ARC     ? ArcOnly
                                 : type == CHORD ? ArcChord
                                 : type == PIE   ? ArcPie
                                                 : ArcTo;
            c.arc(kind, rectL(r, 8), pointL(r, 24), pointL(r, 32));
        }
        break;
    case SETARCDIRECTION:
        // Only the value 2 sets clockwise arcs; every other value, unknown ones included, clears
        // it.
        s.clockwiseArcs = r.u32(8) == 2;
        break;
    case SETMITERLIMIT: {
        const quint32 raw = r.u32(8);
        // Written as an integer by some producers and as a float by others.
        const double limit = raw > 0x00FFFFFF ? double(r.f32(8)) : double(raw);
        if (std::isfinite(limit) && limit >= 1)
            s.miterLimit = limit;
        break;
    }
    case BEGINPATH:
        c.beginPath();
        break;
    case ENDPATH:
        c.endPath();
        break;
    case CLOSEFIGURE:
        c.closeFigure();
        break;
    case FILLPATH:
        c.fillPath();
        break;
    case STROKEANDFILLPATH:
        c.strokeAndFillPath();
        break;
    case STROKEPATH:
        c.strokePath();
        break;
    case FLATTENPATH:
        c.flattenPath();
        break;
    case WIDENPATH:
        c.widenPath();
        break;
    case SELECTCLIPPATH:
        c.selectClipPath(int(r.u32(8)));
        break;
    case ABORTPATH:
        c.abortPath();
        break;
    case FILLRGN:
    case FRAMERGN:
    case INVERTRGN:
    case PAINTRGN:
    case EXTSELECTCLIPRGN:
        regionRecord(type, r);
        break;
    case BITBLT:
    case STRETCHBLT:
    case MASKBLT:
    case SETDIBITSTODEVICE:
    case STRETCHDIBITS:
    case ALPHABLEND:
    case TRANSPARENTBLT:
        bitmapRecord(type, r);
        break;
    case EXTTEXTOUTA:
        textOut(r, false);
        break;
    case EXTTEXTOUTW:
        textOut(r, true);
        break;
    case SMALLTEXTOUT:
        smallTextOut(r);
        break;
    case POLYTEXTOUTA:
    case POLYTEXTOUTW: {
        const qint64 strings = r.u32(36);
        // Text blocks of 40 bytes follow from 40 and the loop stops at the first one not fully
        // present, so a count of 3 in a 100-byte record plays only the first block.
        for (qint64 i = 0; i < strings && r.has(40 + 40 * i, 40); ++i)
            textOut(r, type == POLYTEXTOUTW, 40 + 40 * i);
        break;
    }
    case GRADIENTFILL:
        gradientFill(r);
        break;
    case GDICOMMENT:
        comment(r);
        break;
    default:
        break; // comments (EMF+ among them), palettes and unknown records
    }
}

// Resolves the index to a stock object built on the spot (top bit set) or an entry of m_objects,
// then writes its pen, brush or font into the current state; palettes, other kinds and unknown
// indices change nothing.
void EmfPlayer::selectObject(quint32 index)
{
    // Holds the stock object so that o can point into it until the function returns.
    std::optional<GdiObject> stock;
    const GdiObject *o = nullptr;
    if (index & 0x80000000) {
        stock = stockObject(index);
        if (stock)
            o = &*stock;
    } else {
        o = m_objects.get(index);
    }
    if (!o)
        return;
    DcState &s = m_canvas->state();
    switch (o->kind) {
    case GdiObject::Pen:
        s.pen = o->pen;
        break;
    case GdiObject::Brush:
        s.brush = o->brush;
        break;
    case GdiObject::Font:
        s.font = o->font;
        break;
    default:
        break;
    }
}

// Style at 12, width at 16, colour at 24, index at 8; a width above zero makes the pen geometric,
// and the object is stored only if every read succeeded.
void EmfPlayer::createPen(const ByteReader &r)
{
    GdiObject o;
    o.kind = GdiObject::Pen;
    o.pen.style = r.u32(12);
    o.pen.width = r.s32(16);
    o.pen.color = colorFromRef(r.u32(24), m_canvas->state().palette);
    o.pen.geometric = o.pen.width > 0;
    if (r.ok())
        m_objects.put(r.u32(8), o);
}

void EmfPlayer::extCreatePen(const ByteReader &r)
{
    GdiObject o;
    o.kind = GdiObject::Pen;
    o.pen.style = r.u32(28);
    // The pen type sits in bits 16 to 19 of the style; only the value 1 there makes the pen
    // geometric, and only a geometric pen keeps its width.
    o.pen.geometric = (o.pen.style & 0x000F0000) == 0x00010000;
    o.pen.width = o.pen.geometric ? double(r.u32(32)) : 0;
    const quint32 brushStyle = r.u32(36);
    o.pen.color = colorFromRef(r.u32(40), m_canvas->state().palette);
    if (brushStyle == 1) // BS_NULL
        o.pen.style = (o.pen.style & ~0xFu) | 5;
    const qint64 entries = r.u32(48);
    // Up to 64 dash lengths of 32 bits each from 52; a larger count or a short record drops the
    // dashes but keeps the pen.
    if (entries > 0 && entries <= 64 && r.has(52, entries * 4)) {
        for (qint64 i = 0; i < entries; ++i)
            o.pen.userDashes.append(r.u32(52 + 4 * i));
    }
    if (r.ok())
        m_objects.put(r.u32(8), o);
}

void EmfPlayer::createBrush(const ByteReader &r, quint32 type)
{
    GdiObject o;
    o.kind = GdiObject::Brush;
    // The solid or hatched brush reads style, colour and hatch, and a style above 8 falls back to
    // 0; the other two types carry a bitmap whose offsets start at 16 and get style 5.
    if (type == CREATEBRUSHINDIRECT) {
        o.brush.style = r.u32(12);
        o.brush.color = colorFromRef(r.u32(16), m_canvas->state().palette);
        o.brush.hatch = r.u32(20);
        if (o.brush.style > 8)
            o.brush.style = 0;
    } else {
        o.brush.style = 5;
        o.brush.pattern = dib(r, 16);
        o.brush.monochrome = type == CREATEMONOBRUSH;
    }
    if (r.ok())
        m_objects.put(r.u32(8), o);
}

void EmfPlayer::createFont(const ByteReader &r)
{
    GdiObject o;
    o.kind = GdiObject::Font;
    LogFont &f = o.font;
    f.height = r.s32(12);
    f.width = r.s32(16);
    f.escapement = r.s32(20);
    f.weight = r.s32(28);
    f.italic = r.u8(32);
    f.underline = r.u8(33);
    f.strikeOut = r.u8(34);
    f.charset = r.u8(35);
    // The face name is at most 32 UTF-16 units from 40 and ends at the first zero or at the record
    // end.
    for (qint64 i = 0; i < 32 && r.has(40 + 2 * i, 2); ++i) {
        const char16_t ch = r.u16(40 + 2 * i);
        if (!ch)
            break;
        f.face.append(QChar(ch));
    }
    f.face = f.face.trimmed();
    // Stored whenever the index is readable, even if some font fields lay past the record end.
    if (r.has(8, 4))
        m_objects.put(r.u32(8), o);
}

// emrText is where the text block starts: reference point, count at +8, string offset at +12,
// options at +16, rectangle at +20 and advance offset at +36; the string and advance offsets count
// from the record start, which lets POLYTEXTOUT blocks share one record.
void EmfPlayer::textOut(const ByteReader &r, bool wide, qint64 emrText)
{
    TextRun run;
    run.reference = pointL(r, emrText);
    const qint64 count = r.u32(emrText + 8);
    const qint64 offString = r.u32(emrText + 12);
    run.options = r.u32(emrText + 16);
    run.rect = rectL(r, emrText + 20);
    // A reversed rectangle such as left 10, right 5 is empty but has width -5, so it still counts;
    // a zero-width one does not.
    run.hasRect = !run.rect.isEmpty() || run.rect.width() != 0;
    const qint64 offDx = r.u32(emrText + 36);
    // A count above the cap is refused before being added; otherwise it is added, and once the
    // total passes MaxTextChars every later run is dropped as well.
    if (!r.ok() || count > limits::MaxTextChars || (m_textChars += count) > limits::MaxTextChars)
        return;
    if (run.options & 0x10) // glyph indices of a font we do not have
        return;
    const qint64 bytes = count * (wide ? 2 : 1);
    // With no readable string, the run is still drawn without text when option bit 2 is set, and
    // nothing happens otherwise.
    if (count == 0 || !r.has(offString, bytes)) {
        if (run.options & 2)
            drawTextRun(*m_canvas, run);
        return;
    }
    QVector<int> bytesPerChar;
    if (wide) {
        for (qint64 i = 0; i < count; ++i)
            run.text.append(QChar(char16_t(r.u16(offString + 2 * i))));
    } else {
        // Single-byte text is decoded with the selected font's charset, and bytesPerChar records
        // how many bytes each decoded character took.
        run.text = decodeText(QByteArray(r.data() + offString, count),
                              m_canvas->state().font.charset, &bytesPerChar);
    }
    const bool pdy = run.options & 0x2000;
    // An offset of 0 means no advances; with pdy set each entry is 8 bytes and only its first 4
    // are read, so 5 characters need 40 bytes instead of 20.
    if (offDx > 0 && r.has(offDx, count * (pdy ? 8 : 4))) {
        for (qint64 i = 0; i < count; ++i)
            run.dx.append(r.s32(offDx + (pdy ? 8 : 4) * i));
        if (!wide)
            run.dx = mergeAdvances(run.dx, bytesPerChar);
    }
    drawTextRun(*m_canvas, run);
}

// Reference point at 8, count at 16, options at 20, then the text at 36, or at 52 when a rectangle
// comes first; no advances are read.
void EmfPlayer::smallTextOut(const ByteReader &r)
{
    TextRun run;
    run.reference = pointL(r, 8);
    const qint64 count = r.u32(16);
    run.options = r.u32(20);
    qint64 off = 36;
    if (!(run.options & 0x100)) { // ETO_NO_RECT
        run.rect = rectL(r, off);
        run.hasRect = true;
        off += 16;
    }
    const bool narrow = run.options & 0x200; // ETO_SMALL_CHARS
    if (!r.ok() || count > limits::MaxTextChars || (m_textChars += count) > limits::MaxTextChars
        || !r.has(off, count * (narrow ? 1 : 2)))
        return;
    if (narrow)
        run.text = decodeText(QByteArray(r.data() + off, count), m_canvas->state().font.charset);
    else
        for (qint64 i = 0; i < count; ++i)
            run.text.append(QChar(char16_t(r.u16(off + 2 * i))));
    drawTextRun(*m_canvas, run);
}

void EmfPlayer::comment(const ByteReader &r)
{
    // Some converters wrap the original WMF in a public comment and write
    // few or no EMF records of their own; it is kept for that case.
    constexpr quint32 Gdic = 0x43494447, WindowsMetafile = 0x80000001;
    // Only the first matching comment is kept; later ones are ignored once m_embeddedWmf is set.
    if (r.u32(12) != Gdic || r.u32(16) != WindowsMetafile || !m_embeddedWmf.isEmpty())
        return;
    const qint64 size = r.u32(32);
    // The WMF bytes start at 36 with their length at 32, and a length of 18 or less is refused.
    if (r.ok() && size > 18 && r.has(36, size))
        m_embeddedWmf = QByteArray(r.data() + 36, size);
}

// The bytes must parse as a WMF; the state and clip are reset first so nothing set by the EMF
// records carries over, and the WMF's error text is discarded.
void EmfPlayer::playEmbeddedWmf()
{
    MetafileInfo info;
    QString error;
    if (!readMetafileInfo(m_embeddedWmf, &info, &error) || info.format != Format::Wmf)
        return;
    m_canvas->state() = DcState();
    m_canvas->resetClip();
    WmfPlayer(m_embeddedWmf, info, m_canvas).play(&error);
}

QImage EmfPlayer::dib(const ByteReader &r, qint64 offBmiAt, bool keepAlpha)
{
    // The usage field sits just before the bitmap offsets, except in
    // StretchDIBits / SetDIBitsToDevice, where it follows them.
    const quint32 usage = offBmiAt == 48 ? r.u32(64) : r.u32(offBmiAt - 4);
    // The usage flag and the current palette are handed to m_dibs before decode, so a palette
    // selected later does not change this bitmap.
    m_dibs.setColorSource(usage == 1, m_canvas->state().palette);
    const qint64 offBmi = r.u32(offBmiAt), cbBmi = r.u32(offBmiAt + 4);
    const qint64 offBits = r.u32(offBmiAt + 8), cbBits = r.u32(offBmiAt + 12);
    // A missing info block, or either block out of range, gives a null image, which callers take
    // as nothing to draw.
    if (!r.ok() || cbBmi == 0 || !r.has(offBmi, cbBmi) || !r.has(offBits, cbBits))
        return {};
    return m_dibs.decode(r.sub(offBmi, cbBmi), r.sub(offBits, cbBits), keepAlpha);
}

void EmfPlayer::bitmapRecord(quint32 type, const ByteReader &r)
{
    GdiCanvas &c = *m_canvas;
    QRectF dest, src;
    quint32 rop = 0x00CC0020;
    QImage image;
    bool bottomUpSource = false;
    double opacity = 1;
    switch (type) {
    case BITBLT:
    case STRETCHBLT:
    case MASKBLT:
    case ALPHABLEND:
    case TRANSPARENTBLT: {
        // The destination is x, y, width and height from 24 to 36, not two corners; the source
        // size equals the destination size unless the type stretches, in which case it is read at
        // 100 and 104.
        dest = QRectF(r.s32(24), r.s32(28), r.s32(32), r.s32(36));
        rop = r.u32(40);
        const bool stretch = type == STRETCHBLT || type == ALPHABLEND || type == TRANSPARENTBLT;
        const double cxSrc = stretch ? r.s32(100) : dest.width();
        const double cySrc = stretch ? r.s32(104) : dest.height();
        src = QRectF(r.s32(44), r.s32(48), cxSrc, cySrc);
        if (!r.ok())
            return;
        // 88 is the info-block size that dib reads at 84 + 4.
        if (r.u32(88) == 0 && (type == BITBLT || type == STRETCHBLT)) {
            c.patBlt(dest, rop); // no source: a pattern operation
            return;
        }
        if (type == ALPHABLEND) {
            // The field at 40 is not a raster operation here: byte 42 is a constant opacity, so
            // 128 gives about 0.5, and bit 0 of byte 43 tells dib to keep alpha.
            opacity = r.u8(42) / 255.0;
            image = dib(r, 84, r.u8(43) & 1);
            if (image.format() == QImage::Format_ARGB32) {
                // The source is premultiplied; keep it valid as such.
                for (int y = 0; y < image.height(); ++y) {
                    QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
                    for (int x = 0; x < image.width(); ++x) {
                        const int a = qAlpha(line[x]);
                        // Clamping each channel to the alpha, so alpha 100 with red 200 becomes
                        // red 100, keeps every pixel valid once the format is reinterpreted as
                        // premultiplied.
                        line[x] = qRgba(std::min(qRed(line[x]), a), std::min(qGreen(line[x]), a),
                                        std::min(qBlue(line[x]), a), a);
                    }
                }
                image.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
            }
            rop = 0x00CC0020;
        } else if (type == TRANSPARENTBLT) {
            image = dib(r, 84);
            if (!image.isNull()) {
                // Here the field at 40 is a colour key: pixels with the same RGB become fully
                // transparent, whatever their alpha.
                const QRgb key = colorFromRef(rop).rgb();
                image = image.convertToFormat(QImage::Format_ARGB32);
                for (int y = 0; y < image.height(); ++y) {
                    QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
                    for (int x = 0; x < image.width(); ++x)
                        if ((line[x] & 0xFFFFFF) == (key & 0xFFFFFF))
                            line[x] = 0;
                }
            }
            rop = 0x00CC0020;
        } else {
            image = dib(r, 84);
        }
        break;
    }
    case SETDIBITSTODEVICE:
        // The size at 40 and 44 is shared by destination and source, so no stretching takes place.
        dest = QRectF(r.s32(24), r.s32(28), r.s32(40), r.s32(44));
        src = QRectF(r.s32(32), r.s32(36), r.s32(40), r.s32(44));
        image = dib(r, 48);
        // Known only once dib has decoded, so it is read right after that call.
        bottomUpSource = m_dibs.lastWasBottomUp();
        break;
    case STRETCHDIBITS:
        // The destination size at 72 and 76 can differ from the source size at 40 and 44, so the
        // image is stretched; the raster operation is at 68.
        dest = QRectF(r.s32(24), r.s32(28), r.s32(72), r.s32(76));
        src = QRectF(r.s32(32), r.s32(36), r.s32(40), r.s32(44));
        rop = r.u32(68);
        image = dib(r, 48);
        bottomUpSource = m_dibs.lastWasBottomUp();
        break;
    default:
        return;
    }
    if (image.isNull() || !r.ok())
        return;
    if (bottomUpSource) // the source rectangle counts from the bottom row
        src.moveTop(image.height() - src.top() - src.height());
    // The opacity covers just this draw and is set back to 1 so later drawing is unaffected.
    c.painter()->setOpacity(opacity);
    const bool blit = type == BITBLT || type == MASKBLT || type == SETDIBITSTODEVICE;
    c.drawImage(dest, image, src, rop, blit);
    c.painter()->setOpacity(1);
}

void EmfPlayer::gradientFill(const ByteReader &r)
{
    // Vertices are 16 bytes each from 36, followed by index entries of 12 bytes for triangles
    // (mode 2) or 8 bytes otherwise; capping both counts at 100000 keeps the size check from
    // overflowing.
    const qint64 nVer = r.u32(24), nTri = r.u32(28);
    const quint32 mode = r.u32(32);
    if (!r.ok() || nVer > 100000 || nTri > 100000
        || !r.has(36, nVer * 16 + nTri * (mode == 2 ? 12 : 8)))
        return;
    GdiCanvas &c = *m_canvas;
    const QTransform t = c.transform();
    auto vertex = [&](quint32 i) {
        return pointL(r, 36 + 16 * qint64(i));
    };
    auto color = [&](quint32 i) {
        return vertexColor(r, 36 + 16 * qint64(i) + 8);
    };
    const qint64 base = 36 + nVer * 16;
    for (qint64 k = 0; k < nTri; ++k) {
        if (mode == 2) {
            const quint32 a = r.u32(base + 12 * k), b = r.u32(base + 12 * k + 4),
                          d = r.u32(base + 12 * k + 8);
            // An index past the vertex list skips only that triangle.
            if (a >= nVer || b >= nVer || d >= nVer)
                continue;
            // Triangles take the mean of their corner colours.
            const QColor ca = color(a), cb = color(b), cd = color(d);
            // For example red corners of 255, 0 and 0 give 85.
            const QColor mean((ca.red() + cb.red() + cd.red()) / 3,
                              (ca.green() + cb.green() + cd.green()) / 3,
                              (ca.blue() + cb.blue() + cd.blue()) / 3);
            QPainterPath path;
            path.addPolygon(QPolygonF({vertex(a), vertex(b), vertex(d)}));
            path.closeSubpath();
            c.fillImagePath(t.map(path), mean);
        } else {
            const quint32 a = r.u32(base + 8 * k), b = r.u32(base + 8 * k + 4);
            if (a >= nVer || b >= nVer)
                continue;
            const QPointF pa = vertex(a), pb = vertex(b);
            QPainterPath path;
            path.addRect(QRectF(pa, pb).normalized());
            const QPointF ia = t.map(pa);
            // Mode 0 runs the gradient along x to pb's x at pa's height, other modes along y; both
            // ends go through the same transform as the path, so the gradient lines up with it.
            const QPointF ib = t.map(mode == 0 ? QPointF(pb.x(), pa.y()) : QPointF(pa.x(), pb.y()));
            QLinearGradient gradient(ia, ib);
            gradient.setColorAt(0, color(a));
            gradient.setColorAt(1, color(b));
            c.fillImagePath(t.map(path), gradient);
        }
    }
}

void EmfPlayer::regionRecord(quint32 type, const ByteReader &r)
{
    GdiCanvas &c = *m_canvas;
    QVector<QRectF> rects;
    if (type == EXTSELECTCLIPRGN) {
        const qint64 cb = r.u32(8);
        const int mode = int(r.u32(12));
        // An empty or out-of-range region resets the clip only in RgnCopy mode; any other mode
        // leaves it alone.
        if (cb == 0 || !r.has(16, cb)) {
            if (mode == RgnCopy)
                c.resetClip();
            return;
        }
        if (readRegionData(r.sub(16, cb), &rects))
            c.setClipRects(rects, mode);
        return;
    }
    const qint64 cb = r.u32(24);
    // The region size is at 24 for all three types; the data follows the fields each type needs,
    // at 28 for INVERTRGN and PAINTRGN, 32 after the brush index for FILLRGN and 40 for FRAMERGN.
    const qint64 dataAt = type == FRAMERGN ? 40 : type == FILLRGN ? 32 : 28;
    if (!r.ok() || !r.has(dataAt, cb) || !readRegionData(r.sub(dataAt, cb), &rects))
        return;
    QPainterPath logical;
    for (const QRectF &rect : rects)
        logical.addRect(rect);
    // Winding fill lets overlapping rectangles fill as one area.
    logical.setFillRule(Qt::WindingFill);
    const QPainterPath area = c.transform().map(logical);
    // PAINTRGN and INVERTRGN use the current brush; FILLRGN and FRAMERGN name their own brush at
    // 28 and draw nothing without one.
    QBrush brush = c.qbrush(c.state().brush);
    if (type == FILLRGN || type == FRAMERGN) {
        const GdiObject *b = nullptr;
        std::optional<GdiObject> stock;
        const quint32 ih = r.u32(28);
        if (ih & 0x80000000) {
            stock = stockObject(ih);
            b = stock ? &*stock : nullptr;
        } else {
            b = m_objects.get(ih);
        }
        if (!b || b->kind != GdiObject::Brush)
            return;
        brush = c.qbrush(b->brush);
    }
    if (type == FRAMERGN) {
        // The frame width at 32 is scaled from logical units; the value at 36 is not read.
        c.frameImagePath(area, brush, r.s32(32) * c.logicalScale());
    } else if (type == INVERTRGN) {
        // NotDestination inverts whatever is already painted, so the black fill colour does not
        // matter; nothing is drawn unless the painter is ready and charge accepts the bounding
        // rectangle.
        if (c.preparePainter() && c.charge(area.controlPointRect())) {
            c.painter()->setCompositionMode(QPainter::RasterOp_NotDestination);
            c.painter()->fillPath(area, Qt::black);
        }
    } else {
        c.fillImagePath(area, brush);
    }
}

} // namespace metafile
