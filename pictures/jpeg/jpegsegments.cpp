/*
 * Walks a JPEG's segments through a 64 KiB buffer, keeping its own file offset (m_filePos) and
 * window (m_at to m_end), so pos() is the logical read point. The device is seeked before every
 * fill and put back at m_start on destruction. next() passes the rest of the current segment, then
 * nextMarker() searches for a real marker. A negative or overrunning skip, a failed read or
 * reaching m_readEnd clears m_ok, after which next() returns nothing.
 */
#include "pictures/jpeg/jpegsegments.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>

namespace jpeg {

bool isFrame(int marker)
{
    // C4, C8 and CC lie inside the C0..CF range but are not frames.
    return marker >= FirstFrame && marker <= LastFrame && marker != DefineHuffman
           && marker != JpgExtension && marker != DefineArithmetic;
}

bool isProgressive(int marker)
{
    return marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
}

bool standsAlone(int marker)
{
    return (marker >= FirstRestart && marker <= LastRestart) || marker == Tem;
}

SegmentReader::SegmentReader(QIODevice &device, int maxMarkers)
    : m_device(device)
    , m_start(device.pos())
    , m_maxMarkers(maxMarkers)
    , m_buffer(size_t(ChunkBytes))
{ }

SegmentReader::~SegmentReader()
{
    m_device.seek(m_start);
}

bool SegmentReader::startsImage()
{
    const bool starts = byte() == MarkerPrefix && byte() == StartOfImage;
    // Marks the segment end just past the two marker bytes, so the first next() skips nothing.
    m_segmentEnd = pos();
    return starts;
}

std::optional<Segment> SegmentReader::next()
{
    const qint64 here = pos();
    // A segment read past its own length is damaged: so is what follows.
    if (!m_ok || here > m_segmentEnd || m_markers >= m_maxMarkers)
        return std::nullopt;
    // Cannot be negative here, since a position past m_segmentEnd was refused above.
    skip(m_segmentEnd - here);
    ++m_markers;
    const int marker = nextMarker();
    if (!m_ok || marker < 0 || marker == EndOfImage)
        return std::nullopt;
    const int length = u16();
    if (!m_ok)
        return std::nullopt;
    Segment segment;
    segment.marker = marker;
    segment.at = pos();
    segment.bytes = qint64(length) - 2;
    // A length field of 16 gives 14 payload bytes. A field of 1 gives -1, and the clamp keeps the
    // end at the payload start, so nothing is skipped.
    m_segmentEnd = segment.at + std::max<qint64>(segment.bytes, 0);
    return segment;
}

int SegmentReader::byte()
{
    if (m_at == m_end && !fill())
        return -1;
    return int(quint8(m_buffer[size_t(m_at++)]));
}

int SegmentReader::u16()
{
    const int hi = byte();
    const int lo = byte();
    // A failing byte() clears m_ok through fill(), so this one check covers either byte.
    return m_ok ? (hi << 8) | lo : -1;
}

QByteArray SegmentReader::read(qint64 bytes)
{
    QByteArray out;
    while (bytes > out.size() && (m_at < m_end || fill())) {
        const qint64 take = std::min(bytes - out.size(), m_end - m_at);
        out.append(m_buffer.data() + m_at, take);
        m_at += take;
    }
    return out;
}

void SegmentReader::skip(qint64 bytes)
{
    if (bytes < 0) {
        m_ok = false;
        return;
    }
    const qint64 inBuffer = m_end - m_at;
    if (bytes <= inBuffer) {
        m_at += bytes;
        return;
    }
    // Past the buffered rest, the buffer is dropped and only the offset moves. With 10 bytes
    // buffered, a skip of 100 adds 90, and the next fill() seeks there.
    m_at = m_end = 0;
    m_filePos += bytes - inBuffer;
    if (m_filePos > m_device.size())
        m_ok = false;
}

// Moves past whatever is not a marker to the next one that is not a
// restart: returns its code, the prefix taken, or -1 at the end.
int SegmentReader::nextMarker()
{
    while (m_ok) {
        if (m_at == m_end && !fill())
            return -1;
        const char *from = m_buffer.data() + m_at;
        const void *found = std::memchr(from, MarkerPrefix, size_t(m_end - m_at));
        if (!found) {
            m_at = m_end;
            continue;
        }
        m_at += static_cast<const char *>(found) - from + 1;
        int marker = byte();
        while (marker == MarkerPrefix)
            marker = byte(); // fill bytes
        if (marker < 0)
            return -1;
        // Stuffed zeros and restarts belong to entropy-coded data, so the search goes on.
        if (marker != Stuffed && !standsAlone(marker))
            return marker;
    }
    return -1;
}

bool SegmentReader::fill()
{
    // Never asked for past the end: a read there is one more of the file.
    const qint64 wanted = std::min(ChunkBytes, std::min(m_device.size(), m_readEnd) - m_filePos);
    if (!m_ok || wanted <= 0 || !m_device.seek(m_filePos)) {
        m_ok = false;
        return false;
    }
    const qint64 got = m_device.read(m_buffer.data(), wanted);
    if (got <= 0) {
        m_ok = false;
        return false;
    }
    m_filePos += got;
    m_at = 0;
    m_end = got;
    return true;
}

} // namespace jpeg
