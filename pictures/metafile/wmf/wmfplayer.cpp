#include "pictures/metafile/wmf/wmfplayer.h"

#include "pictures/metafile/gdi/gdicanvas.h"
#include "pictures/metafile/gdi/gdiconstants.h"
#include "pictures/metafile/gdi/gdiregion.h"
#include "pictures/metafile/gdi/gditext.h"
#include "pictures/metafile/limits.h"
#include "pictures/metafile/wmf/wmfbitmaprecord.h"
#include "pictures/metafile/wmf/wmfrecordtypes.h"

#include <algorithm>

namespace metafile {

WmfPlayer::WmfPlayer(const QByteArray &data, const MetafileInfo &info, GdiCanvas *canvas)
    : m_data(data)
    , m_info(info)
    , m_canvas(canvas)
{ }

bool WmfPlayer::play(QString *error)
{
    // The picture rectangle is both the device and, until the records set
    // their own, the window: a placeable file's box fills the picture.
    const QRectF bounds(m_info.wmfBounds);
    m_canvas->setDeviceRect(bounds);
    m_canvas->setDeviceResolution(m_info.wmfUnitsPerInch / 25.4, m_info.wmfUnitsPerInch / 25.4);
    m_canvas->setMapMode(gdi::mapmode::Anisotropic);
    m_canvas->setWindowOrg(bounds.topLeft());
    m_canvas->setWindowExt(bounds.size());
    m_canvas->setViewportOrg(bounds.topLeft());
    m_canvas->setViewportExt(bounds.size());

    qint64 off = m_info.wmfRecordsOffset;
    qint64 played = 0;
    while (m_data.has(off, wmf::RecordHeaderSize)) {
        const qint64 words = m_data.u32(off);
        const quint16 function = m_data.u16(off + 4);
        if (words * 2 < wmf::RecordHeaderSize || !m_data.has(off, words * 2))
            break; // damaged or truncated: keep what is drawn
        if (function == wmf::EOF_)
            break;
        if (!m_canvas->mayPlay(++played))
            break;
        playRecord(function,
                   m_data.sub(off + wmf::RecordHeaderSize, words * 2 - wmf::RecordHeaderSize));
        off += words * 2;
    }
    Q_UNUSED(error); // an empty or damaged record list still makes a (blank) page
    return true;
}

QPointF WmfPlayer::point(const ByteReader &r, qint64 off) const
{
    return QPointF(r.s16(off + 2), r.s16(off));
}

QRectF WmfPlayer::rect(const ByteReader &r, qint64 off) const
{
    const double bottom = r.s16(off), right = r.s16(off + 2), top = r.s16(off + 4),
                 left = r.s16(off + 6);
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

bool WmfPlayer::readPoints(const ByteReader &r, qint64 off, qint64 count, QVector<QPointF> *points)
{
    points->clear();
    if (count < 0 || count > limits::MaxPointsPerCall || !r.has(off, count * 4))
        return false;
    m_points += count;
    if (m_points > limits::MaxPointsTotal)
        return false;
    points->reserve(count);
    for (qint64 i = 0; i < count; ++i)
        points->append(QPointF(r.s16(off + 4 * i), r.s16(off + 4 * i + 2)));
    return true;
}

void WmfPlayer::playRecord(quint16 function, const ByteReader &r)
{
    GdiCanvas &c = *m_canvas;
    DcState &s = c.state();
    QVector<QPointF> pts;
    switch (function) {
    case wmf::SETBKCOLOR:
        s.bkColor = colorFromRef(r.u32(0), s.palette);
        break;
    case wmf::SETBKMODE:
        s.bkMode = r.u16(0);
        break;
    case wmf::SETMAPMODE: {
        // Players set MM_ANISOTROPIC around a placed metafile; MM_TEXT in
        // the records would only throw away the window the file sets.
        const int mode = r.u16(0);
        if (mode != gdi::mapmode::Text)
            c.setMapMode(mode);
        break;
    }
    case wmf::SETROP2:
        s.rop2 = r.u16(0);
        break;
    case wmf::SETPOLYFILLMODE:
        s.polyFillMode = r.u16(0);
        break;
    case wmf::SETTEXTCHAREXTRA:
        s.charExtra = r.s16(0);
        break;
    case wmf::SETTEXTJUSTIFICATION:
        if (r.has(0, 4)) {
            s.breakCount = std::max(0, int(r.s16(0)));
            s.breakExtra = r.s16(2);
        }
        break;
    case wmf::SETTEXTCOLOR:
        s.textColor = colorFromRef(r.u32(0), s.palette);
        break;
    case wmf::SETTEXTALIGN:
        s.textAlign = r.u16(0);
        break;
    case wmf::SETWINDOWORG:
        c.setWindowOrg(point(r, 0));
        break;
    case wmf::SETWINDOWEXT:
        c.setWindowExt(QSizeF(r.s16(2), r.s16(0)));
        break;
    case wmf::SETVIEWPORTORG:
        c.setViewportOrg(point(r, 0));
        break;
    case wmf::SETVIEWPORTEXT:
        c.setViewportExt(QSizeF(r.s16(2), r.s16(0)));
        break;
    case wmf::OFFSETWINDOWORG:
        c.setWindowOrg(s.windowOrg + point(r, 0));
        break;
    case wmf::OFFSETVIEWPORTORG:
        c.setViewportOrg(s.viewportOrg + point(r, 0));
        break;
    case wmf::SCALEWINDOWEXT:
    case wmf::SCALEVIEWPORTEXT: {
        const double yDen = r.s16(0), yNum = r.s16(2), xDen = r.s16(4), xNum = r.s16(6);
        if (!r.ok())
            break;
        if (function == wmf::SCALEWINDOWEXT)
            c.scaleWindowExt(xNum, xDen, yNum, yDen);
        else
            c.scaleViewportExt(xNum, xDen, yNum, yDen);
        break;
    }
    case wmf::MOVETO:
        c.moveTo(point(r, 0));
        break;
    case wmf::LINETO:
        if (r.has(0, 4))
            c.lineTo(point(r, 0));
        break;
    case wmf::EXCLUDECLIPRECT:
        if (r.has(0, 8))
            c.excludeClipRect(rect(r, 0));
        break;
    case wmf::INTERSECTCLIPRECT:
        if (r.has(0, 8))
            c.intersectClipRect(rect(r, 0));
        break;
    case wmf::OFFSETCLIPRGN:
        c.offsetClip(point(r, 0));
        break;
    case wmf::ARC:
    case wmf::PIE:
    case wmf::CHORD:
        if (r.has(0, 16))
            c.arc(function == wmf::ARC   ? ArcOnly
                  : function == wmf::PIE ? ArcPie
                                         : ArcChord,
                  rect(r, 8), point(r, 4), point(r, 0));
        break;
    case wmf::ELLIPSE:
        if (r.has(0, 8))
            c.ellipse(rect(r, 0));
        break;
    case wmf::RECTANGLE:
        if (r.has(0, 8))
            c.rectangle(rect(r, 0));
        break;
    case wmf::ROUNDRECT:
        if (r.has(0, 12))
            c.roundRect(rect(r, 4), QSizeF(r.s16(2), r.s16(0)));
        break;
    case wmf::SETPIXEL:
        if (r.has(0, 8))
            c.setPixel(point(r, 4), colorFromRef(r.u32(0), s.palette));
        break;
    case wmf::POLYGON:
    case wmf::POLYLINE:
        if (readPoints(r, 2, r.s16(0), &pts)) {
            if (function == wmf::POLYGON)
                c.polygon(pts);
            else
                c.polyline(pts);
        }
        break;
    case wmf::POLYPOLYGON: {
        const int count = r.u16(0);
        if (!r.has(2, qint64(count) * 2))
            break;
        QVector<QVector<QPointF>> polys;
        qint64 off = 2 + qint64(count) * 2;
        for (int i = 0; i < count; ++i) {
            const int n = r.u16(2 + 2 * i);
            if (!readPoints(r, off, n, &pts))
                break;
            polys.append(pts);
            off += qint64(n) * 4;
        }
        c.polyPolygon(polys);
        break;
    }
    case wmf::SAVEDC:
        c.save();
        break;
    case wmf::RESTOREDC:
        c.restore(r.s16(0));
        break;
    case wmf::SELECTOBJECT:
        selectObject(r.u16(0));
        break;
    case wmf::SELECTPALETTE:
        s.selectPalette(m_objects.get(r.u16(0)));
        break;
    case wmf::SELECTCLIPREGION: {
        const GdiObject *o = m_objects.get(r.u16(0));
        if (o && o->kind == GdiObject::Region)
            c.selectClipRegion(o->region);
        else
            c.resetClip();
        break;
    }
    case wmf::DELETEOBJECT:
        m_objects.remove(r.u16(0));
        break;
    case wmf::CREATEPENINDIRECT:
        createObject(GdiObject::Pen, r, function);
        break;
    case wmf::CREATEBRUSHINDIRECT:
    case wmf::DIBCREATEPATTERNBRUSH:
    case wmf::CREATEPATTERNBRUSH:
        createObject(GdiObject::Brush, r, function);
        break;
    case wmf::CREATEFONTINDIRECT:
        createObject(GdiObject::Font, r, function);
        break;
    case wmf::CREATEPALETTE:
        createObject(GdiObject::Palette, r, function);
        break;
    case wmf::CREATEREGION:
        createObject(GdiObject::Region, r, function);
        break;
    case wmf::FILLREGION:
    case wmf::PAINTREGION:
    case wmf::FRAMEREGION:
    case wmf::INVERTREGION: {
        const GdiObject *region = m_objects.get(r.u16(0));
        if (!region || region->kind != GdiObject::Region)
            break;
        QBrush brush = c.qbrush(s.brush);
        if (function == wmf::FILLREGION || function == wmf::FRAMEREGION) {
            const GdiObject *b = m_objects.get(r.u16(2));
            if (!b || b->kind != GdiObject::Brush)
                break;
            brush = c.qbrush(b->brush);
        }
        using How = GdiCanvas::RegionPaint;
        const How how = function == wmf::FRAMEREGION    ? How::Frame
                        : function == wmf::INVERTREGION ? How::Invert
                                                        : How::Fill;
        c.paintRegion(how, region->region, brush, r.s16(6));
        break;
    }
    case wmf::FLOODFILL:
        // Colour, y, x; some writers put a mode word first, as in
        // EXTFLOODFILL. Both end with the colour and the point.
        if (r.size() >= 8)
            c.floodFill(point(r, r.size() - 4), colorFromRef(r.u32(r.size() - 8), s.palette),
                        false);
        break;
    case wmf::EXTFLOODFILL:
        if (r.has(0, 10))
            c.floodFill(point(r, 6), colorFromRef(r.u32(2), s.palette),
                        r.u16(0) == gdi::floodfill::Surface);
        break;
    case wmf::PATBLT:
        if (r.has(0, 12)) {
            const quint32 rop = r.u32(0);
            const double h = r.s16(4), w = r.s16(6);
            const QPointF at = point(r, 8);
            c.patBlt(QRectF(at, QSizeF(w, h)), rop);
        }
        break;
    case wmf::TEXTOUT:
        textOut(r);
        break;
    case wmf::EXTTEXTOUT:
        extTextOut(r);
        break;
    case wmf::BITBLT:
    case wmf::STRETCHBLT:
    case wmf::DIBBITBLT:
    case wmf::DIBSTRETCHBLT:
    case wmf::STRETCHDIB:
    case wmf::SETDIBTODEV:
        bitmapRecord(function, r);
        break;
    default:
        break; // unknown or without visible effect
    }
}

void WmfPlayer::createObject(GdiObject::Kind kind, const ByteReader &r, quint16 function)
{
    GdiObject o;
    o.kind = kind;
    switch (function) {
    case wmf::CREATEPENINDIRECT:
        o.pen.style = r.u16(0);
        o.pen.width = r.s16(2);
        o.pen.color = colorFromRef(r.u32(6), m_canvas->state().palette);
        o.pen.geometric = o.pen.width > 0;
        break;
    case wmf::CREATEBRUSHINDIRECT:
        o.brush = logBrush(r.u16(0), colorFromRef(r.u32(2), m_canvas->state().palette), r.u16(6));
        break;
    case wmf::DIBCREATEPATTERNBRUSH: {
        o.brush.style = gdi::brush::DibPattern;
        m_dibs.setColorSource(r.u16(2) == gdi::colorusage::Palette, m_canvas->state().palette);
        o.brush.pattern = m_dibs.decodePacked(r.sub(4, r.size() - 4));
        if (r.u16(0) == gdi::brush::Pattern && !o.brush.pattern.isNull()) { // a monochrome bitmap
            o.brush.monochrome = o.brush.pattern.depth() == 1 || o.brush.pattern.allGray();
        }
        break;
    }
    case wmf::CREATEPATTERNBRUSH: {
        // Bitmap16 (type, width, height, widthBytes, planes, bitsPixel, 4 bytes),
        // 18 reserved bytes, then the bits.
        const int w = r.s16(2), h = r.s16(4), stride = r.s16(6);
        const int bpp = r.u8(9);
        o.brush.style = gdi::brush::Pattern;
        if (w > 0 && h > 0 && w <= 64 && h <= 64 && bpp == 1 && stride > 0
            && r.has(32, qint64(stride) * h)) {
            QImage img(w, h, QImage::Format_Mono);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w && x / 8 < stride; ++x)
                    img.setPixel(x, y, (r.u8(32 + y * stride + x / 8) >> (7 - x % 8)) & 1);
            o.brush.pattern = img;
            o.brush.monochrome = true;
        }
        break;
    }
    case wmf::CREATEFONTINDIRECT: {
        o.font.height = r.s16(0);
        o.font.width = r.s16(2);
        o.font.escapement = r.s16(4);
        o.font.weight = r.s16(8);
        o.font.italic = r.u8(10);
        o.font.underline = r.u8(11);
        o.font.strikeOut = r.u8(12);
        o.font.charset = r.u8(13);
        QByteArray face;
        for (qint64 i = 18; i < 18 + 32 && r.has(i, 1); ++i) {
            const char ch = char(r.u8(i));
            if (!ch)
                break;
            face.append(ch);
        }
        o.font.face = decodeText(face, o.font.charset).trimmed();
        break;
    }
    case wmf::CREATEPALETTE:
        o.palette = readLogPalette(r, 0);
        break;
    case wmf::CREATEREGION: {
        QVector<QRectF> rects;
        if (readWmfRegion(r, &rects))
            o.region = regionPath(rects);
        break;
    }
    default:
        break;
    }
    m_objects.addToFreeSlot(o);
}

void WmfPlayer::selectObject(quint32 index)
{
    const GdiObject *o = m_objects.get(index);
    if (!o)
        return;
    if (!m_canvas->state().select(*o) && o->kind == GdiObject::Region)
        m_canvas->selectClipRegion(o->region);
}

void WmfPlayer::textOut(const ByteReader &r)
{
    const int count = r.s16(0);
    if (count <= 0 || !r.has(2, count) || (m_textChars += count) > limits::MaxTextChars)
        return;
    const qint64 after = 2 + ((count + 1) & ~1);
    if (!r.has(after, 4))
        return;
    TextRun run;
    run.text = decodeText(QByteArray(r.data() + 2, count), m_canvas->state().font.charset);
    run.reference = point(r, after);
    drawTextRun(*m_canvas, run);
}

void WmfPlayer::extTextOut(const ByteReader &r)
{
    if (!r.has(0, 8))
        return;
    TextRun run;
    run.reference = point(r, 0);
    const int count = r.s16(4);
    run.options = r.u16(6);
    qint64 off = 8;
    // Some producers set the flags but leave the rectangle out.
    if ((run.options & (gdi::eto::Opaque | gdi::eto::Clipped)) && r.has(off, 8)
        && r.size() >= off + 8 + count) {
        const double l = r.s16(off), t = r.s16(off + 2), rr = r.s16(off + 4), b = r.s16(off + 6);
        run.rect = QRectF(QPointF(l, t), QPointF(rr, b));
        run.hasRect = true;
        off += 8;
    }
    if (count < 0 || !r.has(off, count) || (m_textChars += count) > limits::MaxTextChars)
        return;
    QVector<int> bytesPerChar;
    run.text = decodeText(QByteArray(r.data() + off, count), m_canvas->state().font.charset,
                          &bytesPerChar);
    off += (count + 1) & ~1;
    if (count > 0 && r.has(off, qint64(count) * 2)) {
        QVector<double> dx;
        for (int i = 0; i < count; ++i)
            dx.append(r.s16(off + 2 * i));
        run.dx = mergeAdvances(dx, bytesPerChar);
    }
    drawTextRun(*m_canvas, run);
}

void WmfPlayer::bitmapRecord(quint16 function, const ByteReader &r)
{
    GdiCanvas &c = *m_canvas;
    const std::optional<WmfBitmapRecord> record = readWmfBitmapRecord(function, r);
    if (!record)
        return;
    if (record->bitmapAt == 0) {
        // Records without a bitmap paint the brush.
        c.patBlt(record->dest, record->rop);
        return;
    }
    const bool oldBitmap = function == wmf::BITBLT || function == wmf::STRETCHBLT;
    const ByteReader bitmap = r.sub(record->bitmapAt, r.size() - record->bitmapAt);
    m_dibs.setColorSource(record->colorUsage == gdi::colorusage::Palette, c.state().palette);
    const QImage image = oldBitmap ? m_dibs.decodeBitmap16(bitmap) : m_dibs.decodePacked(bitmap);
    if (image.isNull())
        return;
    QRectF src = record->source;
    // StretchDIBits-style source rectangles count from the bottom row of a
    // bottom-up bitmap; blits take rows as shown.
    if ((function == wmf::STRETCHDIB || function == wmf::SETDIBTODEV) && m_dibs.lastWasBottomUp())
        src.moveTop(image.height() - src.top() - src.height());
    const bool blit
            = function == wmf::DIBBITBLT || function == wmf::BITBLT || function == wmf::SETDIBTODEV;
    c.drawImage(record->dest, image, src, record->rop, blit);
}

} // namespace metafile
