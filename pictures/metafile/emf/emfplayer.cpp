/*
 * Plays an enhanced metafile's record list onto a GdiCanvas. play first scans every record's
 * comments for EMF+ data to decide whether EMF+ drawing takes over. It then walks the records
 * again, passing each to playRecord unless EMF+ is in charge and the GDI record would draw over
 * it. Comment records either feed their EMF+ records to the EMF+ player or keep a wrapped WMF,
 * which is played only when nothing else drew. The point readers add to one running count for the
 * whole file, bounding the total work.
 */
#include "pictures/metafile/emf/emfplayer.h"

#include "pictures/metafile/emf/emfrecord.h"
#include "pictures/metafile/emf/emfrecordtypes.h"
#include "pictures/metafile/emfplus/emfplusconstants.h"
#include "pictures/metafile/gdi/gdicanvas.h"
#include "pictures/metafile/gdi/gdiconstants.h"
#include "pictures/metafile/limits.h"
#include "pictures/metafile/wmf/wmfplayer.h"

namespace metafile {

namespace {

// A drawing record counts towards whether the file drew anything, and is the only kind that EMF+
// may suppress. The ranges depend on the numeric order of the record-type constants.
bool isDrawing(quint32 type)
{
    return (type >= POLYBEZIER && type <= POLYPOLYGON) || type == SETPIXELV
           || (type >= ANGLEARC && type <= PIE) || (type >= EXTFLOODFILL && type <= POLYDRAW)
           || (type >= FILLPATH && type <= STROKEPATH) || (type >= FILLRGN && type <= PAINTRGN)
           || (type >= BITBLT && type <= STRETCHDIBITS)
           || (type >= EXTTEXTOUTA && type <= POLYDRAW16) || type == SMALLTEXTOUT
           || type == ALPHABLEND || type == TRANSPARENTBLT || type == GRADIENTFILL;
}

// Records that add to the path between BeginPath and EndPath.
bool buildsPath(quint32 type)
{
    return (type >= POLYBEZIER && type <= POLYPOLYGON) || (type >= ANGLEARC && type <= PIE)
           || (type >= LINETO && type <= POLYDRAW) || (type >= POLYBEZIER16 && type <= POLYDRAW16);
}

} // namespace

EmfPlayer::EmfPlayer(const QByteArray &data, const MetafileInfo &info, GdiCanvas *canvas)
    : m_data(data)
    , m_info(info)
    , m_canvas(canvas)
    , m_plus(canvas)
{ }

ByteReader EmfPlayer::emfPlusRecords(const ByteReader &r) const
{
    // Layout: data size at 8, signature at 12, EMF+ records from 16. The size includes the 4-byte
    // signature, so 100 gives a 96-byte slice from 16; a size under 4 or one running past the
    // record gives an empty reader.
    const qint64 dataSize = r.u32(8);
    if (!r.ok() || dataSize < 4 || !r.has(12, dataSize) || r.u32(12) != emfplus::Signature)
        return {};
    return r.sub(16, dataSize - 4);
}

void EmfPlayer::scanEmfPlus()
{
    EmfPlusScan scan;
    qint64 off = 0;
    qint64 seen = 0;
    // Bounded by MaxRecords, and the scan stops at the first record that cannot be read.
    while (++seen <= limits::MaxRecords) {
        const std::optional<EmfRecord> record = readEmfRecord(m_data, off);
        if (!record)
            break;
        if (record->type == GDICOMMENT)
            EmfPlusPlayer::scan(emfPlusRecords(record->record), &scan);
        off += record->size;
    }
    // EMF+ takes over only when the comments held both a header and drawing records.
    m_plusActive = scan.header && scan.drawing;
}

bool EmfPlayer::gdiDraws(quint32 type)
{
    // Inside a GetDC span, every GDI drawing record draws.
    if (m_plus.inGetDc())
        return true;
    if (type == STROKEANDFILLPATH)
        return m_plus.takeStrokeFillPath();
    // Only adds to the path: a StrokeFillPath record may draw it.
    return m_canvas->inPath() && buildsPath(type);
}

bool EmfPlayer::play(QString *error)
{
    m_canvas->setDeviceRect(m_info.emfFrameDevice);
    m_canvas->setDeviceResolution(m_info.emfPixelsPerMmX, m_info.emfPixelsPerMmY);

    scanEmfPlus();
    // Starting true under EMF+ keeps a wrapped WMF from being played over the EMF+ drawing.
    m_drew = m_plusActive;
    qint64 off = 0;
    qint64 played = 0;
    // Up to the end record; a damaged or truncated one keeps what is drawn.
    while (const std::optional<EmfRecord> record = readEmfRecord(m_data, off)) {
        if (!m_canvas->mayPlay(++played))
            break;
        const bool drawing = isDrawing(record->type);
        m_drew = m_drew || drawing;
        // Only drawing records are ever skipped, so state, object and comment records keep the GDI
        // state in step even under EMF+.
        if (!(drawing && m_plusActive && m_plus.started() && !gdiDraws(record->type)))
            playRecord(record->type, record->record);
        off += record->size;
    }
    if (!m_drew && !m_embeddedWmf.isEmpty())
        playEmbeddedWmf();
    Q_UNUSED(error); // an empty or damaged record list still makes a (blank) page
    return true;
}

QPointF EmfPlayer::pointL(const ByteReader &r, qint64 off) const
{
    return QPointF(r.s32(off), r.s32(off + 4));
}

QRectF EmfPlayer::rectL(const ByteReader &r, qint64 off) const
{
    return QRectF(QPointF(r.s32(off), r.s32(off + 4)), QPointF(r.s32(off + 8), r.s32(off + 12)));
}

bool EmfPlayer::readPoints(const ByteReader &r, qint64 countAt, bool small,
                           QVector<QPointF> *points)
{
    points->clear();
    // The count sits at countAt and the points follow it, 4 bytes each when small and 8 otherwise.
    // For example, 3 small points need 12 bytes from countAt+4.
    const qint64 count = r.u32(countAt);
    const qint64 step = small ? 4 : 8;
    if (!r.ok() || count > limits::MaxPointsPerCall || !r.has(countAt + 4, count * step))
        return false;
    // The total runs across all records, so once it passes the limit every later read of points
    // fails too.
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

bool EmfPlayer::readPolyPoly(const ByteReader &r, bool small, QVector<QVector<QPointF>> *polys)
{
    polys->clear();
    // Layout: polygon count at 24, total points at 28, per-polygon counts from 32, then the
    // points. For example, two 32-bit polygons of 3 and 4 points have 8 bytes of counts, then 56
    // bytes of points starting at 40.
    const qint64 nPolys = r.u32(24);
    const qint64 total = r.u32(28);
    const qint64 step = small ? 4 : 8;
    if (!r.ok() || nPolys > limits::MaxPointsPerCall || total > limits::MaxPointsPerCall
        || !r.has(32, nPolys * 4 + total * step))
        return false;
    if ((m_points += total) > limits::MaxPointsTotal)
        return false;
    qint64 at = 32 + nPolys * 4;
    qint64 used = 0;
    for (qint64 i = 0; i < nPolys; ++i) {
        const qint64 n = r.u32(32 + 4 * i);
        // Counts that add up past the total are refused, which keeps every point read inside the
        // range checked above.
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
    return r.ok();
}

void EmfPlayer::comment(const ByteReader &r)
{
    const ByteReader plus = emfPlusRecords(r);
    // EMF+ comments are consumed even when EMF+ is inactive, so they never reach the WMF test.
    if (plus.size() > 0) {
        if (m_plusActive)
            m_plus.play(plus);
        return;
    }
    // Some converters wrap the original WMF in a public comment and write
    // few or no EMF records of their own; it is kept for that case.
    if (r.u32(12) != emf::CommentPublic || r.u32(16) != emf::CommentWindowsMetafile
        || !m_embeddedWmf.isEmpty())
        return;
    const qint64 size = r.u32(32);
    if (r.ok() && size > 18 && r.has(36, size))
        m_embeddedWmf = QByteArray(r.data() + 36, size);
}

void EmfPlayer::playEmbeddedWmf()
{
    MetafileInfo info;
    QString error;
    if (!readMetafileInfo(m_embeddedWmf, &info, &error) || info.format != Format::Wmf)
        return;
    // A fresh DC state and clip keep the EMF records already played from affecting the WMF.
    m_canvas->state() = DcState();
    m_canvas->resetClip();
    WmfPlayer(m_embeddedWmf, info, m_canvas).play(&error);
}

} // namespace metafile
