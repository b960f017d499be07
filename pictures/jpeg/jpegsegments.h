#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <limits>
#include <optional>
#include <vector>

class QIODevice;

// The one walker over a JPEG's segments, for everything read of a JPEG
// before (or instead of) decoding it: the frame and its scans, the colour
// profile, the EXIF block. It finds markers as libjpeg does, so that what
// these readers see is what the decoder sees.
namespace jpeg {

// Markers (each follows an 0xFF prefix).
inline constexpr quint8 MarkerPrefix = 0xFF;
inline constexpr quint8 StartOfImage = 0xD8;
inline constexpr quint8 EndOfImage = 0xD9;
inline constexpr quint8 StartOfScan = 0xDA;
inline constexpr quint8 Stuffed = 0x00; // an 0xFF byte of entropy-coded data
// RST0..RST7 and TEM stand alone: no length, no payload.
inline constexpr quint8 FirstRestart = 0xD0;
inline constexpr quint8 LastRestart = 0xD7;
inline constexpr quint8 Tem = 0x01;
// Start-of-frame markers are C0..CF except DHT (C4), JPG (C8) and DAC (CC);
// C2, C6, CA and CE are progressive.
inline constexpr quint8 FirstFrame = 0xC0;
inline constexpr quint8 LastFrame = 0xCF;
inline constexpr quint8 DefineHuffman = 0xC4;
inline constexpr quint8 JpgExtension = 0xC8;
inline constexpr quint8 DefineArithmetic = 0xCC;
// Comments, EXIF (and XMP) in APP1, ICC profiles in APP2.
inline constexpr quint8 Comment = 0xFE;
inline constexpr quint8 App1 = 0xE1;
inline constexpr quint8 App2 = 0xE2;

// Within a start-of-frame segment: precision, height, width, then the
// number of components.
inline constexpr int FrameComponentsAt = 5;

[[nodiscard]] bool isFrame(int marker);
[[nodiscard]] bool isProgressive(int marker);
[[nodiscard]] bool standsAlone(int marker);

// One segment as its header declares it.
struct Segment
{
    int marker = -1;
    qint64 at = 0; // where its payload starts, past the two length bytes
    // The payload's length: what the length field says, less its own two
    // bytes. Below zero when the field is below 2 (libjpeg then skips
    // nothing of it). It may run past the end of the file.
    qint64 bytes = 0;
};

// Reads the segments from the start of a seekable device, a chunk at a time
// (entropy-coded data is searched for the next marker with memchr, not byte
// by byte), and puts the device's position back when done.
class SegmentReader
{
public:
    // Markers looked at before giving up on the file.
    explicit SegmentReader(QIODevice &device, int maxMarkers);
    ~SegmentReader();
    SegmentReader(const SegmentReader &) = delete;
    SegmentReader &operator=(const SegmentReader &) = delete;

    // Whether the file starts with the start-of-image marker; read first.
    [[nodiscard]] bool startsImage();
    // The next segment: the rest of the current one is passed over, then
    // anything up to the next marker (stray bytes, fill bytes, stuffed
    // bytes and restarts, as libjpeg does; after a start of scan, its
    // entropy-coded data). Nothing at the end of the image, the end of the
    // file, past maxMarkers, or once a read went wrong.
    [[nodiscard]] std::optional<Segment> next();

    // Reading within a segment; -1 (or fewer bytes) once past the file's end.
    [[nodiscard]] bool ok() const { return m_ok; }
    int byte();
    int u16();
    [[nodiscard]] QByteArray read(qint64 bytes);
    [[nodiscard]] qint64 pos() const { return m_filePos - (m_end - m_at); }
    // Nothing past end is read from now on: the walk ends there as it does
    // at the end of the file.
    void readNothingPast(qint64 end) { m_readEnd = end; }

private:
    static constexpr qint64 ChunkBytes = 64 * 1024;

    void skip(qint64 bytes);
    int nextMarker();
    bool fill();

    QIODevice &m_device;
    const qint64 m_start;
    const int m_maxMarkers;
    int m_markers = 0;
    qint64 m_segmentEnd = 0;
    std::vector<char> m_buffer;
    qint64 m_filePos = 0;
    qint64 m_readEnd = std::numeric_limits<qint64>::max();
    qint64 m_at = 0;
    qint64 m_end = 0;
    bool m_ok = true;
};

} // namespace jpeg
