#include "pictures/metafile/wmf/wmfbounds.h"

#include "pictures/metafile/gdi/gdiconstants.h"
#include "pictures/metafile/limits.h"
#include "pictures/metafile/wmf/wmfbitmaprecord.h"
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
// LOGFONT: height first, the face name after 18 bytes of fields.
constexpr qint64 FontFaceAt = 18, FontFaceBytes = 32;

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
    explicit BoundsScan(const ByteReader &r)
        : m_r(r)
    { }

    void record(quint16 fn, qint64 p, qint64 params);
    QRect bounds() const;

private:
    void add(int x, int y)
    {
        m_minX = std::min(m_minX, x);
        m_minY = std::min(m_minY, y);
        m_maxX = std::max(m_maxX, x);
        m_maxY = std::max(m_maxY, y);
    }
    void create(bool font, qint64 p, qint64 params);
    void text(QPoint reference, qint64 at, qint64 length);

    const ByteReader &m_r;
    QPoint m_org;
    QSize m_ext;
    bool m_hasOrg = false;
    bool m_hasExt = false;
    int m_minX = INT_MAX, m_minY = INT_MAX, m_maxX = INT_MIN, m_maxY = INT_MIN;
    QVector<ScanFont> m_objects;
    ScanFont m_font;
    quint32 m_align = 0;
};

// Takes the lowest free slot, as GDI does.
void BoundsScan::create(bool font, qint64 p, qint64 params)
{
    ScanFont object;
    object.used = true;
    object.font = font;
    if (font && params >= 1) {
        const int height = std::abs(int(m_r.s16(p)));
        object.height = height > 0 ? height : DefaultFontHeight;
        for (qint64 i = 0; i < FontFaceBytes && 2 * params >= FontFaceAt + i + 1; ++i) {
            const char c = char(m_r.u8(p + FontFaceAt + i));
            if (c == 0)
                break;
            object.face += QLatin1Char(c);
        }
    }
    const auto slot = std::find_if(m_objects.begin(), m_objects.end(),
                                   [](const ScanFont &o) { return !o.used; });
    if (slot != m_objects.end())
        *slot = object;
    else if (m_objects.size() < MaxScanObjects)
        m_objects.append(object);
}

// A line of text at its reference point, as wide as the font draws it.
void BoundsScan::text(QPoint reference, qint64 at, qint64 length)
{
    if (length <= 0 || !m_r.has(at, length))
        return;
    const QString string = QString::fromLatin1(m_r.data() + at, qsizetype(length));
    QFont font(m_font.face.isEmpty() ? QStringLiteral("Liberation Sans") : m_font.face);
    const int pixels = std::min(m_font.height, MaxMeasuredPixels);
    font.setPixelSize(pixels);
    const double scale = double(m_font.height) / pixels;
    const QFontMetricsF metrics(font);
    const int width = int(std::ceil(metrics.horizontalAdvance(string) * scale));
    const int height = m_font.height;
    int left = reference.x();
    if ((m_align & gdi::ta::HorizontalMask) == gdi::ta::Center)
        left -= width / 2;
    else if ((m_align & gdi::ta::HorizontalMask) == gdi::ta::Right)
        left -= width;
    int top = reference.y();
    if ((m_align & gdi::ta::VerticalMask) == gdi::ta::Baseline)
        top -= int(std::lround(metrics.ascent() * scale));
    else if ((m_align & gdi::ta::VerticalMask) == gdi::ta::Bottom)
        top -= height;
    add(left, top);
    add(left + width, top + height);
}

void BoundsScan::record(quint16 fn, qint64 p, qint64 params)
{
    const ByteReader &r = m_r;
    switch (fn) {
    case wmf::SETWINDOWORG:
        if (!m_hasOrg && params >= 2) {
            m_org = QPoint(r.s16(p + 2), r.s16(p));
            m_hasOrg = true;
        }
        break;
    case wmf::SETWINDOWEXT:
        if (!m_hasExt && params >= 2) {
            m_ext = QSize(r.s16(p + 2), r.s16(p));
            m_hasExt = m_ext.width() != 0 && m_ext.height() != 0;
        }
        break;
    case wmf::LINETO:
    case wmf::MOVETO:
    case wmf::SETPIXEL: // colour first
        if (params >= 2) {
            const qint64 q = fn == wmf::SETPIXEL ? p + 4 : p;
            add(r.s16(q + 2), r.s16(q));
        }
        break;
    case wmf::ELLIPSE:
    case wmf::RECTANGLE:
    case wmf::ROUNDRECT:
    case wmf::ARC:
    case wmf::PIE:
    case wmf::CHORD: {
        const qint64 q = p + 2 * (params - 4);
        if (params >= 4) {
            add(r.s16(q + 6), r.s16(q + 4));
            add(r.s16(q + 2), r.s16(q));
        }
        break;
    }
    case wmf::POLYGON:
    case wmf::POLYLINE: {
        const int n = r.s16(p);
        for (int i = 0; i < n && 1 + 2 * i + 1 < params; ++i)
            add(r.s16(p + 2 + 4 * i), r.s16(p + 4 + 4 * i));
        break;
    }
    case wmf::POLYPOLYGON: {
        const int polys = r.u16(p);
        qint64 total = 0;
        for (int i = 0; i < polys && 1 + i < params; ++i)
            total += r.u16(p + 2 + 2 * i);
        const qint64 pts = p + 2 + 2 * qint64(polys);
        for (qint64 i = 0; i < total && (pts - p) / 2 + 2 * i + 1 < params; ++i)
            add(r.s16(pts + 4 * i), r.s16(pts + 4 * i + 2));
        break;
    }
    case wmf::EXTTEXTOUT:
        if (params >= 4) {
            // y, x, length, options, an optional rectangle, the string.
            const QPoint reference(r.s16(p + 2), r.s16(p));
            const qint64 length = std::min<qint64>(r.u16(p + 4), 2 * params);
            const quint16 options = r.u16(p + 6);
            const bool rect = options & (gdi::eto::Opaque | gdi::eto::Clipped);
            add(reference.x(), reference.y());
            text(reference, p + 8 + (rect ? 8 : 0), length);
        }
        break;
    case wmf::TEXTOUT:
        if (params >= 1) {
            // length, the string padded to words, y, x.
            const qint64 length = r.u16(p);
            const qint64 end = p + 2 + (length + 1) / 2 * 2;
            if (params >= 1 + (length + 1) / 2 + 2) {
                const QPoint reference(r.s16(end + 2), r.s16(end));
                add(reference.x(), reference.y());
                text(reference, p + 2, length);
            }
        }
        break;
    case wmf::BITBLT:
    case wmf::STRETCHBLT:
    case wmf::DIBBITBLT:
    case wmf::DIBSTRETCHBLT:
    case wmf::STRETCHDIB:
    case wmf::SETDIBTODEV:
        if (const auto bitmap = readWmfBitmapRecord(fn, r.sub(p, 2 * params))) {
            const QRectF &d = bitmap->dest; // whole units, perhaps mirrored
            add(int(d.x()), int(d.y()));
            add(int(d.x() + d.width()), int(d.y() + d.height()));
        }
        break;
    case wmf::CREATEFONTINDIRECT:
        create(true, p, params);
        break;
    case wmf::CREATEPENINDIRECT:
    case wmf::CREATEBRUSHINDIRECT:
    case wmf::CREATEPALETTE:
    case wmf::CREATEPATTERNBRUSH:
    case wmf::DIBCREATEPATTERNBRUSH:
    case wmf::CREATEREGION:
        create(false, p, params);
        break;
    case wmf::SELECTOBJECT:
    case wmf::DELETEOBJECT:
        if (params >= 1 && r.u16(p) < m_objects.size()) {
            ScanFont &object = m_objects[r.u16(p)];
            if (fn == wmf::DELETEOBJECT)
                object = ScanFont();
            else if (object.font)
                m_font = object;
        }
        break;
    case wmf::SETTEXTALIGN:
        if (params >= 1)
            m_align = r.u16(p);
        break;
    default:
        break;
    }
}

QRect BoundsScan::bounds() const
{
    if (m_hasExt) {
        QRect rect(m_org, QSize(std::abs(m_ext.width()), std::abs(m_ext.height())));
        if (m_ext.width() < 0)
            rect.moveLeft(m_org.x() + m_ext.width());
        if (m_ext.height() < 0)
            rect.moveTop(m_org.y() + m_ext.height());
        return rect;
    }
    if (m_minX <= m_maxX && m_minY <= m_maxY)
        return QRect(QPoint(m_minX, m_minY),
                     QSize(std::max(1, m_maxX - m_minX), std::max(1, m_maxY - m_minY)));
    return {};
}

} // namespace

QRect scanWmfBounds(const ByteReader &r, qsizetype start)
{
    BoundsScan scan(r);
    qint64 off = start;
    qint64 records = 0;
    while (r.has(off, wmf::RecordHeaderSize) && records++ < limits::MaxRecords) {
        const qint64 words = r.u32(off);
        const quint16 fn = r.u16(off + 4);
        if (words * 2 < wmf::RecordHeaderSize || !r.has(off, words * 2) || fn == wmf::EOF_)
            break;
        scan.record(fn, off + wmf::RecordHeaderSize, words - wmf::RecordHeaderSize / 2);
        off += words * 2;
    }
    return scan.bounds();
}

} // namespace metafile
