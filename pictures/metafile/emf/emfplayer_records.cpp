/*
 * Plays one EMF record onto the GdiCanvas by its type. Drawing records go straight to canvas
 * calls, setting records change the canvas's DcState, and object records fill or empty the
 * player's object table, which later selections and brush lookups read. Field offsets count from
 * the start of the record, header included, so the fields begin at 8. Many cases check with has()
 * that their fields lie inside the record and skip the record when they do not.
 */
#include "pictures/metafile/emf/emfplayer.h"

#include "pictures/metafile/emf/emfrecordtypes.h"
#include "pictures/metafile/gdi/gdicanvas.h"
#include "pictures/metafile/gdi/gdiconstants.h"

#include <algorithm>
#include <cmath>

namespace metafile {

void EmfPlayer::playRecord(quint32 type, const ByteReader &r)
{
    GdiCanvas &c = *m_canvas;
    DcState &s = c.state();
    // These are filled by readPoints or readPolyPoly for the polygon cases. Each case uses at most
    // one of them, and a failed read leaves the drawing call out.
    QVector<QPointF> pts;
    QVector<QVector<QPointF>> polys;
    switch (type) {
    case POLYBEZIER:
    case POLYBEZIER16:
        // The flag selects 16-bit point pairs for the ...16 variants, so both variants of a record
        // share one canvas call.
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
        // The point-type bytes are taken to follow the points, which start at 28, at 4 bytes per
        // 16-bit point or 8 per 32-bit one. Three 16-bit points put the types at 28 + 12 = 40, one
        // byte each.
        const qint64 typesAt = 28 + pts.size() * (type == POLYDRAW16 ? 4 : 8);
        // One type byte per point must be present, or nothing of the record is drawn.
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
        // All four fields are read first, and ok() is then checked once for all of them.
        const double xNum = r.s32(8), xDen = r.s32(12), yNum = r.s32(16), yDen = r.s32(20);
        if (!r.ok())
            break;
        if (type == SCALEWINDOWEXTEX)
            c.scaleWindowExt(xNum, xDen, yNum, yDen);
        else
            c.scaleViewportExt(xNum, xDen, yNum, yDen);
        break;
    }
    case SETBRUSHORGEX:
        // The origin is stored in the DC state rather than sent to the canvas.
        if (r.has(8, 8))
            s.brushOrigin = pointL(r, 8);
        break;
    case EXTFLOODFILL:
        // The colour goes through the selected palette. The last argument is true only when the
        // mode field equals the surface mode; any other value counts as the other mode.
        if (r.has(8, 16))
            c.floodFill(pointL(r, 8), colorFromRef(r.u32(16), s.palette),
                        r.u32(20) == gdi::floodfill::Surface);
        break;
    case PLGBLT:
        plgBlt(r);
        break;
    case SETPIXELV:
        if (r.has(8, 12))
            c.setPixel(pointL(r, 8), colorFromRef(r.u32(16), s.palette));
        break;
    case SETMAPMODE:
        c.setMapMode(int(r.u32(8)));
        break;
    case SETBKMODE:
        // These settings only change the DC state that later drawing reads, and their values are
        // stored as written.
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
    case SETTEXTJUSTIFICATION:
        if (r.has(8, 8)) {
            s.breakExtra = r.s32(8);
            // A negative break count is stored as 0, while the extra space keeps its sign.
            s.breakCount = std::max(0, r.s32(12));
        }
        break;
    case SETTEXTCOLOR:
        // Colour references are resolved against the palette selected at this point, and the
        // resolved colour is what gets stored.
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
        // The six floats of the transform, 24 bytes from offset 8, must be present.
        if (!r.has(8, 24))
            break;
        // QTransform takes the floats in the record's order: m11, m12, m21, m22, then the
        // translation dx, dy.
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
        // The palette entries start at 12, and the object is stored under the handle at 8.
        o.palette = readLogPalette(r, 12);
        m_objects.put(r.u32(8), o);
        break;
    }
    case SELECTPALETTE: {
        const quint32 ih = r.u32(8);
        // A stock handle drops the selected palette instead of looking it up in the object table.
        if (gdi::stock::isStock(ih))
            s.palette.clear(); // the default palette: colours stay as written
        else
            s.selectPalette(m_objects.get(ih));
        break;
    }
    case DELETEOBJECT:
        m_objects.remove(r.u32(8));
        break;
    case ANGLEARC:
        // This checks the centre point, the radius and the two float angles, 20 bytes from 8.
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
        // The 32 bytes from 8 hold the bounding rectangle followed by the start and end points.
        if (r.has(8, 32)) {
            // The four record types share one canvas call and differ only in the ArcKind passed.
            const ArcKind kind = type == ARC     ? ArcOnly
                                 : type == CHORD ? ArcChord
                                 : type == PIE   ? ArcPie
                                                 : ArcTo;
            c.arc(kind, rectL(r, 8), pointL(r, 24), pointL(r, 32));
        }
        break;
    case SETARCDIRECTION:
        // Any value other than the clockwise constant sets clockwiseArcs to false.
        s.clockwiseArcs = r.u32(8) == gdi::arcdirection::Clockwise;
        break;
    case SETMITERLIMIT: {
        const quint32 raw = r.u32(8);
        // Written as an integer by some producers and as a float by others.
        const double limit = raw > 0x00FFFFFF ? double(r.f32(8)) : double(raw);
        // A non-finite limit or one below 1 leaves the previous miter limit in place.
        if (std::isfinite(limit) && limit >= 1)
            s.miterLimit = limit;
        break;
    }
    case BEGINPATH:
        // The path records carry no fields and go straight to the canvas.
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
        // Region painting and clip selection share regionRecord, which reads the region data
        // itself.
        regionRecord(type, r);
        break;
    case BITBLT:
    case STRETCHBLT:
    case MASKBLT:
    case SETDIBITSTODEVICE:
    case STRETCHDIBITS:
    case ALPHABLEND:
    case TRANSPARENTBLT:
        // All bitmap transfer records go through bitmapRecord together with their type.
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
        // The string count is at 36, and each 40-byte text block follows from 40. The loop stops
        // at the first block not wholly inside the record, so 3 strings put the blocks at 40, 80
        // and 120. textOut still reads the string and advance offsets from the record's start.
        const qint64 strings = r.u32(36);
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

} // namespace metafile
