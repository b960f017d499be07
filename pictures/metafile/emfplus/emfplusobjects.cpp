/*
 * Reads object definitions into the player's object table and scans records for what they contain.
 * scan walks the record headers and notes whether a header record and any drawing record occur.
 * readObject gathers an object split over continued records and parses the type named in the
 * flags. It turns brush and pen textures into Qt brushes, then stores the result at the flags' id,
 * replacing the old slot, or stores an empty object when parsing fails. Image pixels are charged
 * against the total decoding budget and a per-picture limit that counts images still held in the
 * table.
 */
#include "pictures/metafile/emfplus/emfplusplayer.h"

#include "pictures/metafile/emfplus/emfplusconstants.h"
#include "pictures/metafile/emfplus/emfplusrecord.h"
#include "pictures/metafile/gdi/gdiconstants.h"
#include "pictures/metafile/limits.h"

#include <algorithm>
#include <cmath>

namespace metafile {

namespace ep = emfplus;

namespace {

// SetClipRegion is counted as drawing along with the records that paint.
bool isDrawing(quint16 type)
{
    switch (type) {
    case ep::Clear:
    case ep::FillRects:
    case ep::DrawRects:
    case ep::FillPolygon:
    case ep::DrawLines:
    case ep::FillEllipse:
    case ep::DrawEllipse:
    case ep::FillPie:
    case ep::DrawPie:
    case ep::DrawArc:
    case ep::FillPath:
    case ep::DrawPath:
    case ep::DrawBeziers:
    case ep::DrawString:
    case ep::DrawDriverString:
    case ep::FillRegion:
    case ep::SetClipRegion:
    case ep::DrawCurve:
    case ep::DrawClosedCurve:
    case ep::FillClosedCurve:
    case ep::DrawImage:
    case ep::DrawImagePoints:
    case ep::StrokeFillPath:
        return true;
    default:
        return false;
    }
}

} // namespace

void EmfPlusPlayer::scan(const ByteReader &records, EmfPlusScan *result)
{
    qint64 off = 0;
    // The walk stops at the first header that cannot be read; unlike play, it does not compare
    // data size with record size.
    while (const std::optional<EmfPlusRecordHeader> record = readEmfPlusRecordHeader(records, off)) {
        if (record->type == ep::Header)
            result->header = true;
        else if (isDrawing(record->type))
            result->drawing = true;
        off += record->size;
    }
}

qint64 EmfPlusPlayer::imageBudget() const
{
    // Decoded images stay while their objects live: their pixels count
    // against one picture's worth of bitmaps, and all decoding together
    // against the total budget.
    qint64 live = 0;
    for (const EmfPlusObject &other : m_objects) {
        if (const auto *image = std::get_if<std::shared_ptr<const EmfPlusImage>>(&other))
            live += (*image)->pixels();
        else if (const auto *brush = std::get_if<EmfPlusBrush>(&other))
            live += brush->texture ? brush->texture->pixels() : 0;
    }
    // The budget is the smaller of what total decoding has left and what the per-picture limit
    // leaves after live images. It goes negative when live images already exceed that limit.
    return std::min(m_imagePixels, limits::MaxBitmapPixels - live);
}

void EmfPlusPlayer::readObject(quint16 flags, const ByteReader &data)
{
    QByteArray store;
    ByteReader r;
    // Each part of a continued object returns false until the object is whole.
    if (!gatherObject(flags, data, &store, &r))
        return;
    const quint8 id = ep::objectId(flags);
    // Out-of-range ids store nothing and leave the table untouched.
    if (id > ep::MaxObjectId)
        return;
    EmfPlusObject object;
    // The readers lower budget by the pixels they decode. That difference comes off m_imagePixels
    // even when makeTexture then refuses the object.
    qint64 budget = imageBudget();
    const qint64 before = budget;
    switch (ep::objectType(flags)) {
    case ep::BrushObject:
        if (Parsed<EmfPlusBrush> brush = readEmfPlusBrush(r, &budget);
            brush && makeTexture(&*brush))
            object = std::move(*brush);
        break;
    case ep::PenObject:
        if (Parsed<EmfPlusPen> pen = readEmfPlusPen(r, &budget); pen && makeTexture(&pen->brush)) {
            pen->pen.setBrush(pen->brush.brush);
            object = std::move(*pen);
        }
        break;
    case ep::PathObject:
        if (Parsed<EmfPlusPath> path = readEmfPlusPath(r))
            object = std::move(*path);
        break;
    case ep::FontObject:
        if (Parsed<EmfPlusFont> font = readEmfPlusFont(r))
            object = std::move(*font);
        break;
    case ep::StringFormatObject:
        if (Parsed<EmfPlusStringFormat> format = readEmfPlusStringFormat(r))
            object = std::move(*format);
        break;
    case ep::RegionObject:
        if (Parsed<EmfPlusRegion> region = readEmfPlusRegion(r))
            object = std::move(*region);
        break;
    case ep::ImageObject:
        if (Parsed<std::shared_ptr<const EmfPlusImage>> image = readEmfPlusImage(r, &budget))
            object = std::move(*image);
        break;
    default:
        break;
    }
    m_imagePixels -= before - budget;
    // The slot is overwritten whether or not parsing succeeded.
    m_objects[id] = std::move(object);
}

} // namespace metafile
