/*
 * Plays the records of a 16-bit Windows metafile onto a GdiCanvas. play() first sets up a device
 * and an identity window-to-viewport mapping from the picture rectangle. It then walks the record
 * list with readWmfRecord and hands each record to playRecord, which switches on the function.
 * Attribute records write the canvas's DcState directly, while mapping, clipping and drawing
 * records go through canvas calls. Create records fill the object table and select records take
 * objects from it. The object table, the shared DIB decoder and running totals of points and text
 * characters live across records, so the order of records matters throughout.
 */
#include "pictures/metafile/wmf/wmfplayer.h"

#include "pictures/metafile/gdi/gdicanvas.h"
#include "pictures/metafile/gdi/gdiconstants.h"
#include "pictures/metafile/gdi/gdiregion.h"
#include "pictures/metafile/gdi/gditext.h"
#include "pictures/metafile/limits.h"
#include "pictures/metafile/wmf/wmfbitmaprecord.h"
#include "pictures/metafile/wmf/wmfrecords.h"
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
    // The resolution is given per millimetre: 1440 units per inch gives 1440 / 25.4, about 56.7.
    m_canvas->setDeviceResolution(m_info.wmfUnitsPerInch / 25.4, m_info.wmfUnitsPerInch / 25.4);
    // Window and viewport are both set to the bounds, so the starting mapping is identity;
    // anisotropic mode lets a later window extent scale x and y apart.
    m_canvas->setMapMode(gdi::mapmode::Anisotropic);
    m_canvas->setWindowOrg(bounds.topLeft());
    m_canvas->setWindowExt(bounds.size());
    m_canvas->setViewportOrg(bounds.topLeft());
    m_canvas->setViewportExt(bounds.size());

    qint64 off = m_info.wmfRecordsOffset;
    qint64 played = 0;
    // Up to the end record; a damaged or truncated one keeps what is drawn.
    while (const std::optional<WmfRecord> record = readWmfRecord(m_data, off)) {
        // The count is raised before the record plays, so the first record asks with 1; once the
        // canvas refuses, the rest of the list is skipped.
        if (!m_canvas->mayPlay(++played))
            break;
        playRecord(record->function, record->params);
        // readWmfRecord never returns a size below the six-byte header, so the offset always moves
        // forward and the loop ends.
        off += record->size;
    }
    Q_UNUSED(error); // an empty or damaged record list still makes a (blank) page
    return true;
}

QPointF WmfPlayer::point(const ByteReader &r, qint64 off) const
{
    // The parameters store y before x, so x comes from the second word.
    return QPointF(r.s16(off + 2), r.s16(off));
}

bool WmfPlayer::countPoints(qint64 count)
{
    // The total runs over the whole picture and only grows, so once it passes the limit every
    // later poly record is refused as well.
    m_points += count;
    return m_points <= limits::MaxPointsTotal;
}

void WmfPlayer::playRecord(quint16 function, const ByteReader &r)
{
    GdiCanvas &c = *m_canvas;
    DcState &s = c.state();
    switch (function) {
    case wmf::SETBKCOLOR:
        // Colour references are resolved against the palette selected at the time, so a palette
        // selected later does not change this colour.
        s.bkColor = colorFromRef(r.u32(0), s.palette);
        break;
    case wmf::SETBKMODE:
        s.bkMode = r.u16(0);
        break;
    case wmf::SETMAPMODE: {
        // Players set MM_ANISOTROPIC around a placed metafile; MM_TEXT in
        // the records would only throw away the window the file sets.
        const int mode = r.u16(0);
        // Any mode other than MM_TEXT, including values the canvas may not know, is passed on
        // unchanged.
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
            // Both words are needed; a negative break count becomes zero.
            s.breakCount = std::max(0, int(r.s16(0)));
            s.breakExtra = r.s16(2);
        }
        break;
    case wmf::SETTEXTCOLOR:
        s.textColor = colorFromRef(r.u32(0), s.palette);
        break;
    case wmf::SETTEXTALIGN:
        // A record too short for its word leaves the alignment as it was; the same holds for the
        // origin, extent and object records below.
        if (const auto align = readWmfWord(r))
            s.textAlign = *align;
        break;
    case wmf::SETWINDOWORG:
        if (const auto org = readWmfPoint(r))
            c.setWindowOrg(*org);
        break;
    case wmf::SETWINDOWEXT:
        if (const auto ext = readWmfExtent(r))
            c.setWindowExt(*ext);
        break;
    case wmf::SETVIEWPORTORG:
        if (const auto org = readWmfPoint(r))
            c.setViewportOrg(*org);
        break;
    case wmf::SETVIEWPORTEXT:
        if (const auto ext = readWmfExtent(r))
            c.setViewportExt(*ext);
        break;
    case wmf::OFFSETWINDOWORG:
        // The offset is added to the current origin: a window origin of (10, 20) offset by (5, -5)
        // becomes (15, 15).
        if (const auto by = readWmfPoint(r))
            c.setWindowOrg(s.windowOrg + *by);
        break;
    case wmf::OFFSETVIEWPORTORG:
        if (const auto by = readWmfPoint(r))
            c.setViewportOrg(s.viewportOrg + *by);
        break;
    case wmf::SCALEWINDOWEXT:
    case wmf::SCALEVIEWPORTEXT: {
        // The record stores the y pair before the x pair, each with the denominator first; all
        // four words are read before ok() decides whether the record is used at all.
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
        if (const auto to = readWmfPoint(r))
            c.moveTo(*to);
        break;
    case wmf::LINETO:
        if (const auto to = readWmfPoint(r))
            c.lineTo(*to);
        break;
    case wmf::EXCLUDECLIPRECT:
        if (const auto rect = readWmfRect(r))
            c.excludeClipRect(*rect);
        break;
    case wmf::INTERSECTCLIPRECT:
        if (const auto rect = readWmfRect(r))
            c.intersectClipRect(*rect);
        break;
    case wmf::OFFSETCLIPRGN:
        if (const auto by = readWmfPoint(r))
            c.offsetClip(*by);
        break;
    case wmf::ARC:
    case wmf::PIE:
    case wmf::CHORD:
        if (const auto arc = readWmfArc(r))
            c.arc(function == wmf::ARC   ? ArcOnly
                  : function == wmf::PIE ? ArcPie
                                         : ArcChord,
                  arc->box, arc->start, arc->end);
        break;
    case wmf::ELLIPSE:
        if (const auto box = readWmfRect(r))
            c.ellipse(*box);
        break;
    case wmf::RECTANGLE:
        if (const auto box = readWmfRect(r))
            c.rectangle(*box);
        break;
    case wmf::ROUNDRECT:
        if (const auto round = readWmfRoundRect(r))
            c.roundRect(round->box, round->corner);
        break;
    case wmf::SETPIXEL:
        if (const auto pixel = readWmfSetPixel(r))
            c.setPixel(pixel->at, colorFromRef(pixel->colorRef, s.palette));
        break;
    case wmf::POLYGON:
    case wmf::POLYLINE: {
        const auto points = readWmfPoly(r);
        // The points are counted even when the limit refuses them.
        if (!points || !countPoints(points->size()))
            break;
        if (function == wmf::POLYGON)
            c.polygon(*points);
        else
            c.polyline(*points);
        break;
    }
    case wmf::POLYPOLYGON:
        if (const auto polygons = readWmfPolyPolygon(r)) {
            QVector<QVector<QPointF>> drawn;
            // Polygons are kept until the running total passes the limit; those before it are
            // still drawn, while the polygon that crosses it is dropped but stays counted.
            for (const QVector<QPointF> &polygon : *polygons) {
                if (!countPoints(polygon.size()))
                    break;
                drawn.append(polygon);
            }
            c.polyPolygon(drawn);
        }
        break;
    case wmf::SAVEDC:
        c.save();
        break;
    case wmf::RESTOREDC:
        c.restore(r.s16(0));
        break;
    case wmf::SELECTOBJECT:
        if (const auto index = readWmfWord(r))
            selectObject(*index);
        break;
    case wmf::SELECTPALETTE:
        s.selectPalette(m_objects.get(r.u16(0)));
        break;
    case wmf::SELECTCLIPREGION: {
        // An empty slot or a non-region object resets the clip instead of leaving it unchanged.
        const GdiObject *o = m_objects.get(r.u16(0));
        if (o && o->kind == GdiObject::Region)
            c.selectClipRegion(o->region);
        else
            c.resetClip();
        break;
    }
    case wmf::DELETEOBJECT:
        if (const auto index = readWmfWord(r))
            m_objects.remove(*index);
        break;
    case wmf::CREATEPENINDIRECT:
        // Creation is handed to createObject, which reads the parameters by function; all three
        // brush records make a Brush.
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
        // The region index is the first word. FILLREGION and FRAMEREGION also need a brush index
        // in the second word and are skipped when it names no brush, while PAINTREGION and
        // INVERTREGION use the selected brush.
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
    // The layout is read from the end: with 8 bytes the colour is at 0 and the point at 4, and
    // with 10 bytes they move to 2 and 6, past the mode word.
    case wmf::FLOODFILL:
        // Colour, y, x; some writers put a mode word first, as in
        // EXTFLOODFILL. Both end with the colour and the point.
        if (r.size() >= 8)
            c.floodFill(point(r, r.size() - 4), colorFromRef(r.u32(r.size() - 8), s.palette),
                        false);
        break;
    case wmf::EXTFLOODFILL:
        // The layout is the mode word, the colour at 2 and the point (y, x) at 6; the mode only
        // decides between surface and border fill.
        if (r.has(0, 10))
            c.floodFill(point(r, 6), colorFromRef(r.u32(2), s.palette),
                        r.u16(0) == gdi::floodfill::Surface);
        break;
    case wmf::PATBLT:
        // The layout is the 32-bit raster operation, then the height, the width and the point, for
        // 12 bytes in all.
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
        // All six bitmap records share one reader and one path in bitmapRecord.
        bitmapRecord(function, r);
        break;
    default:
        break; // unknown or without visible effect
    }
}

void WmfPlayer::createObject(GdiObject::Kind kind, const ByteReader &r, quint16 function)
{
    // Fields the function does not set keep their defaults, so a short or unknown create record
    // still makes an object of the given kind.
    GdiObject o;
    o.kind = kind;
    switch (function) {
    case wmf::CREATEPENINDIRECT:
        // The style comes first, then the width as the x of a point whose y word at 4 is skipped,
        // then the colour at 6; a width of 0 leaves the pen not geometric.
        o.pen.style = r.u16(0);
        o.pen.width = r.s16(2);
        o.pen.color = colorFromRef(r.u32(6), m_canvas->state().palette);
        o.pen.geometric = o.pen.width > 0;
        break;
    case wmf::CREATEBRUSHINDIRECT:
        // The three values are the style word, the colour at 2 and the hatch word at 6.
        o.brush = logBrush(r.u16(0), colorFromRef(r.u32(2), m_canvas->state().palette), r.u16(6));
        break;
    case wmf::DIBCREATEPATTERNBRUSH: {
        o.brush.style = gdi::brush::DibPattern;
        // The decoder is shared, so its colour source is set before each decode; palette-indexed
        // bitmaps take their colours from the current palette.
        m_dibs.setColorSource(r.u16(2) == gdi::colorusage::Palette, m_canvas->state().palette);
        // The packed DIB starts after the style and colour-usage words.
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
        // Only 1-bit patterns up to 64 by 64 whose bits fit in the record are decoded; any other
        // keeps the Pattern style with an empty image.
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
        const WmfLogFont font = readWmfLogFont(r);
        o.font.height = font.height;
        o.font.width = font.width;
        o.font.escapement = font.escapement;
        o.font.weight = font.weight;
        o.font.italic = font.italic;
        o.font.underline = font.underline;
        o.font.strikeOut = font.strikeOut;
        o.font.charset = font.charset;
        // The face name is decoded with the font's own charset, not the selected font's.
        o.font.face = decodeText(font.face, font.charset).trimmed();
        break;
    }
    case wmf::CREATEPALETTE:
        o.palette = readLogPalette(r, 0);
        break;
    case wmf::CREATEREGION: {
        QVector<QRectF> rects;
        // A region that fails to read stays empty but is still stored.
        if (readWmfRegion(r, &rects))
            o.region = regionPath(rects);
        break;
    }
    default:
        break;
    }
    // The object is stored even when its parameters failed to read, so each create record still
    // takes a slot and later object indices refer to the slots the file expects.
    m_objects.addToFreeSlot(o);
}

void WmfPlayer::selectObject(quint32 index)
{
    const GdiObject *o = m_objects.get(index);
    if (!o)
        return;
    // Regions are not taken by the DC state's select, so selecting one makes it the clip.
    if (!m_canvas->state().select(*o) && o->kind == GdiObject::Region)
        m_canvas->selectClipRegion(o->region);
}

void WmfPlayer::textOut(const ByteReader &r)
{
    const std::optional<WmfTextOut> text = readWmfTextOut(r);
    // Characters are counted before drawing; once the total passes the limit, every later text
    // record is dropped.
    if (!text || (m_textChars += text->text.size()) > limits::MaxTextChars)
        return;
    TextRun run;
    // Bytes are decoded with the charset of the font selected now.
    run.text = decodeText(text->text, m_canvas->state().font.charset);
    run.reference = text->reference;
    drawTextRun(*m_canvas, run);
}

void WmfPlayer::extTextOut(const ByteReader &r)
{
    const std::optional<WmfExtTextOut> text = readWmfExtTextOut(r);
    if (!text || (m_textChars += text->text.size()) > limits::MaxTextChars)
        return;
    TextRun run;
    run.reference = text->reference;
    run.options = text->options;
    run.rect = text->rect;
    run.hasRect = text->hasRect;
    QVector<int> bytesPerChar;
    // The bytes each decoded character took are passed with the per-byte advances so that
    // mergeAdvances can match the advances to characters.
    run.text = decodeText(text->text, m_canvas->state().font.charset, &bytesPerChar);
    if (!text->dx.isEmpty())
        run.dx = mergeAdvances(text->dx, bytesPerChar);
    drawTextRun(*m_canvas, run);
}

void WmfPlayer::bitmapRecord(quint16 function, const ByteReader &r)
{
    GdiCanvas &c = *m_canvas;
    const std::optional<WmfBitmapRecord> record = readWmfBitmapRecord(function, r);
    if (!record)
        return;
    // A bitmap offset of 0 means the record has no bitmap.
    if (record->bitmapAt == 0) {
        // Records without a bitmap paint the brush.
        c.patBlt(record->dest, record->rop);
        return;
    }
    // BITBLT and STRETCHBLT carry a Bitmap16, while the DIB records carry a packed DIB.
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
    // The three records without a separate source size are drawn as blits.
    const bool blit
            = function == wmf::DIBBITBLT || function == wmf::BITBLT || function == wmf::SETDIBTODEV;
    c.drawImage(record->dest, image, src, record->rop, blit);
}

} // namespace metafile
