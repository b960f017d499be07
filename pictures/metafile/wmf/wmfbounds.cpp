/*
 * Estimates, for a WMF without a placeable header, the picture's rectangle in logical units and
 * how many of those units make an inch. scanWmf walks the records from the given offset and feeds
 * each one to a BoundsScan, which reads it through the same record readers the player uses. The
 * scan keeps the first window origin and extent, the extremes of each drawn coordinate, a small
 * object table that follows fonts so text can be measured, and the height of each text run.
 * bounds() prefers the window and falls back to the extremes. unitsPerInch() prefers the map mode,
 * then the median text height, then the window's size.
 */
#include "pictures/metafile/wmf/wmfbounds.h"

#include "pictures/metafile/gdi/gdiconstants.h"
#include "pictures/metafile/limits.h"
#include "pictures/metafile/wmf/wmfbitmaprecord.h"
#include "pictures/metafile/wmf/wmfrecords.h"
#include "pictures/metafile/wmf/wmfrecordtypes.h"

#include <QFont>
#include <QFontMetricsF>
#include <QVector>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace metafile {

namespace {

// WMF object table entries the scan follows: fonts, for the size of text.
constexpr int MaxScanObjects = 1024;
// A font of height 0 asks for the default size, about this many units.
constexpr int DefaultFontHeight = 12;
// Fonts are measured at no more than this many pixels and scaled up.
constexpr int MaxMeasuredPixels = 1024;
// Text heights kept for the median: enough to know what most text uses.
constexpr int MaxTextHeights = 4096;
// Text this tall or taller is in twips (6 pt); in pixels, 90 pt.
constexpr int TwipsTextHeight = 120;
// A window larger than this with nothing to measure it by is in twips.
constexpr int TwipsWindowSide = 4000;
constexpr double PixelsPerInch = 96;

// One slot of the object table. used marks it as taken, and font tells a font from other objects,
// which still take slots so that indices match the file's.
struct ScanFont
{
    bool used = false;
    bool font = false;
    int height = DefaultFontHeight;
    QString face;
};

class BoundsScan
{
public:
    void record(quint16 fn, const ByteReader &params);
    QRect bounds() const;
    double unitsPerInch() const;

private:
    // Tracks the extremes of everything drawn; the INT_MAX and INT_MIN start values mean nothing
    // was added while min is above max.
    void add(int x, int y)
    {
        m_minX = std::min(m_minX, x);
        m_minY = std::min(m_minY, y);
        m_maxX = std::max(m_maxX, x);
        m_maxY = std::max(m_maxY, y);
    }
    // Coordinates are truncated toward zero.
    void add(QPointF p) { add(int(p.x()), int(p.y())); }
    // Both corners, in whole units, perhaps mirrored.
    void add(const QRectF &r)
    {
        // Taking min and max per axis makes the order of the corners irrelevant, so mirrored
        // rectangles work.
        add(r.topLeft());
        add(r.bottomRight());
    }
    void create(const std::optional<WmfLogFont> &font);
    void text(QPointF at, const QByteArray &bytes);

    QPoint m_org;
    QSize m_ext;
    bool m_hasOrg = false;
    bool m_hasExt = false;
    int m_minX = INT_MAX, m_minY = INT_MAX, m_maxX = INT_MIN, m_maxY = INT_MIN;
    QVector<ScanFont> m_objects;
    ScanFont m_font;
    quint32 m_align = 0;
    int m_mapMode = 0;
    QVector<int> m_textHeights;
};

// Takes the lowest free slot, as GDI does.
void BoundsScan::create(const std::optional<WmfLogFont> &font)
{
    ScanFont object;
    object.used = true;
    object.font = font.has_value();
    if (font) {
        // A negative height counts by its magnitude, and 0 becomes DefaultFontHeight.
        const int height = std::abs(font->height);
        object.height = height > 0 ? height : DefaultFontHeight;
        object.face = QString::fromLatin1(font->face);
    }
    const auto slot = std::find_if(m_objects.begin(), m_objects.end(),
                                   [](const ScanFont &o) { return !o.used; });
    // With no free slot and MaxScanObjects entries already, the object is not recorded;
    // SELECTOBJECT later ignores indices past the table.
    if (slot != m_objects.end())
        *slot = object;
    else if (m_objects.size() < MaxScanObjects)
        m_objects.append(object);
}

// A line of text at its reference point, as wide as the font draws it.
void BoundsScan::text(QPointF at, const QByteArray &bytes)
{
    const QPoint reference(int(at.x()), int(at.y()));
    // The reference point counts even when the text is empty.
    add(reference.x(), reference.y());
    if (bytes.isEmpty())
        return;
    if (m_textHeights.size() < MaxTextHeights)
        m_textHeights.append(m_font.height);
    const QString string = QString::fromLatin1(bytes);
    QFont font(m_font.face.isEmpty() ? QStringLiteral("Liberation Sans") : m_font.face);
    // Fonts are measured at no more than 1024 pixels and then scaled: a height of 4096 is measured
    // at 1024 with a scale of 4.
    const int pixels = std::min(m_font.height, MaxMeasuredPixels);
    font.setPixelSize(pixels);
    const double scale = double(m_font.height) / pixels;
    const QFontMetricsF metrics(font);
    // Rounded up so that the box never falls short of the advance.
    const int width = int(std::ceil(metrics.horizontalAdvance(string) * scale));
    const int height = m_font.height;
    int left = reference.x();
    // The horizontal bits move the left edge: centred text reaches half its width left of the
    // reference, and right-aligned text all of it.
    if ((m_align & gdi::ta::HorizontalMask) == gdi::ta::Center)
        left -= width / 2;
    else if ((m_align & gdi::ta::HorizontalMask) == gdi::ta::Right)
        left -= width;
    int top = reference.y();
    // With baseline alignment the reference is on the baseline, so the top is one ascent above it.
    // With bottom alignment the top is a full height above. Any other vertical value takes the
    // reference as the top.
    if ((m_align & gdi::ta::VerticalMask) == gdi::ta::Baseline)
        top -= int(std::lround(metrics.ascent() * scale));
    else if ((m_align & gdi::ta::VerticalMask) == gdi::ta::Bottom)
        top -= height;
    add(left, top);
    add(left + width, top + height);
}

// Reads each record as the player does, through the same readers.
void BoundsScan::record(quint16 fn, const ByteReader &r)
{
    switch (fn) {
    case wmf::SETMAPMODE:
        if (const auto mode = readWmfWord(r))
            m_mapMode = *mode;
        break;
    case wmf::SETWINDOWORG:
        // Only the first origin is kept.
        if (const auto org = readWmfPoint(r); org && !m_hasOrg) {
            m_org = org->toPoint();
            m_hasOrg = true;
        }
        break;
    case wmf::SETWINDOWEXT:
        if (const auto ext = readWmfExtent(r); ext && !m_hasExt) {
            m_ext = ext->toSize();
            // An extent with a zero side is not kept, so a later SETWINDOWEXT can still set the
            // window.
            m_hasExt = m_ext.width() != 0 && m_ext.height() != 0;
        }
        break;
    case wmf::LINETO:
    case wmf::MOVETO:
        if (const auto to = readWmfPoint(r))
            add(*to);
        break;
    case wmf::SETPIXEL:
        if (const auto pixel = readWmfSetPixel(r))
            add(pixel->at);
        break;
    case wmf::ELLIPSE:
    case wmf::RECTANGLE:
        if (const auto box = readWmfRect(r))
            add(*box);
        break;
    case wmf::ROUNDRECT:
        if (const auto round = readWmfRoundRect(r))
            add(round->box);
        break;
    case wmf::ARC:
    case wmf::PIE:
    case wmf::CHORD:
        if (const auto arc = readWmfArc(r))
            add(arc->box);
        break;
    case wmf::POLYGON:
    case wmf::POLYLINE:
        if (const auto points = readWmfPoly(r))
            for (const QPointF p : *points)
                add(p);
        break;
    case wmf::POLYPOLYGON:
        if (const auto polygons = readWmfPolyPolygon(r))
            for (const QVector<QPointF> &polygon : *polygons)
                for (const QPointF p : polygon)
                    add(p);
        break;
    case wmf::EXTTEXTOUT:
        if (const auto run = readWmfExtTextOut(r))
            text(run->reference, run->text);
        break;
    case wmf::TEXTOUT:
        if (const auto run = readWmfTextOut(r))
            text(run->reference, run->text);
        break;
    case wmf::BITBLT:
    case wmf::STRETCHBLT:
    case wmf::DIBBITBLT:
    case wmf::DIBSTRETCHBLT:
    case wmf::STRETCHDIB:
    case wmf::SETDIBTODEV:
        if (const auto bitmap = readWmfBitmapRecord(fn, r))
            add(bitmap->dest);
        break;
    case wmf::CREATEFONTINDIRECT:
        create(readWmfLogFont(r));
        break;
    case wmf::CREATEPENINDIRECT:
    case wmf::CREATEBRUSHINDIRECT:
    case wmf::CREATEPALETTE:
    case wmf::CREATEPATTERNBRUSH:
    case wmf::DIBCREATEPATTERNBRUSH:
    case wmf::CREATEREGION:
        // Objects that are not fonts still take a slot, so that later indices line up.
        create(std::nullopt);
        break;
    case wmf::SELECTOBJECT:
    case wmf::DELETEOBJECT:
        // Out-of-range indices are ignored. Deleting frees the slot for the next create, and
        // selecting an object that is not a font leaves the current font in place.
        if (const auto index = readWmfWord(r); index && *index < m_objects.size()) {
            ScanFont &object = m_objects[*index];
            if (fn == wmf::DELETEOBJECT)
                object = ScanFont();
            else if (object.font)
                m_font = object;
        }
        break;
    case wmf::SETTEXTALIGN:
        if (const auto align = readWmfWord(r))
            m_align = *align;
        break;
    default:
        break;
    }
}

QRect BoundsScan::bounds() const
{
    // The window extent wins over the drawn extremes, and a negative side flips the rectangle:
    // origin (0,1000) with extent (1000,-1000) gives top 0 and height 1000.
    if (m_hasExt) {
        QRect rect(m_org, QSize(std::abs(m_ext.width()), std::abs(m_ext.height())));
        if (m_ext.width() < 0)
            rect.moveLeft(m_org.x() + m_ext.width());
        if (m_ext.height() < 0)
            rect.moveTop(m_org.y() + m_ext.height());
        return rect;
    }
    // Each side of the extremes is at least 1; with nothing drawn the rectangle is empty, and
    // readWmf then refuses the file.
    if (m_minX <= m_maxX && m_minY <= m_maxY)
        return QRect(QPoint(m_minX, m_minY),
                     QSize(std::max(1, m_maxX - m_minX), std::max(1, m_maxY - m_minY)));
    return {};
}

double BoundsScan::unitsPerInch() const
{
    std::optional<int> textHeight;
    if (!m_textHeights.isEmpty()) {
        QVector<int> heights = m_textHeights;
        const auto middle = heights.begin() + heights.size() / 2;
        // nth_element runs on a copy because the method is const. With an even count it takes the
        // upper middle, so heights 10, 12, 200 and 240 give 200.
        std::nth_element(heights.begin(), middle, heights.end());
        textHeight = *middle;
    }
    return bareWmfUnitsPerInch(m_mapMode, m_hasExt ? m_ext : QSize(), textHeight);
}

} // namespace

double bareWmfUnitsPerInch(int mapMode, QSize window, std::optional<int> textHeight)
{
    switch (mapMode) {
    case gdi::mapmode::LoMetric:
        return 254;
    case gdi::mapmode::HiMetric:
        return 2540;
    case gdi::mapmode::LoEnglish:
        return 100;
    case gdi::mapmode::HiEnglish:
        return 1000;
    case gdi::mapmode::Twips:
        return 1440;
    default:
        break;
    }
    // A median text height of 120 or more is read as twips, and a smaller one as pixels.
    if (textHeight)
        return *textHeight >= TwipsTextHeight ? 1440 : PixelsPerInch;
    // Without text the window decides. QSize() gives a side of 1 and so pixels, while a window
    // 8000 wide is taken as twips, about 5.6 inches.
    const int side = std::max(std::abs(window.width()), std::abs(window.height()));
    return side > TwipsWindowSide ? 1440 : PixelsPerInch;
}

WmfScan scanWmf(const ByteReader &r, qsizetype start)
{
    BoundsScan scan;
    qint64 off = start;
    qint64 records = 0;
    // MaxRecords bounds the walk however the records are sized, and the walk also stops at the
    // first record that cannot be read.
    while (records++ < limits::MaxRecords) {
        const std::optional<WmfRecord> record = readWmfRecord(r, off);
        if (!record)
            break;
        scan.record(record->function, record->params);
        off += record->size;
    }
    return WmfScan {scan.bounds(), scan.unitsPerInch()};
}

// Runs the full scan and returns only the bounds.
QRect scanWmfBounds(const ByteReader &r, qsizetype start)
{
    return scanWmf(r, start).bounds;
}

} // namespace metafile
