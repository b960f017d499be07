#include "pictures/jpeg/jpegframe.h"

#include <QIODevice>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace {

constexpr quint8 MarkerPrefix = 0xFF;
constexpr quint8 StartOfImage = 0xD8;
constexpr quint8 StartOfScan = 0xDA;
constexpr quint8 EndOfImage = 0xD9;
constexpr quint8 Stuffed = 0x00; // an 0xFF byte of entropy-coded data
constexpr quint8 FirstRestart = 0xD0; // RST0..RST7 and TEM stand alone
constexpr quint8 LastRestart = 0xD7;
constexpr quint8 Tem = 0x01;
// Start-of-frame markers are C0..CF except DHT (C4), JPG (C8) and DAC (CC);
// C2, C6, CA and CE are progressive.
constexpr quint8 FirstFrame = 0xC0;
constexpr quint8 LastFrame = 0xCF;
constexpr quint8 DefineHuffman = 0xC4;
constexpr quint8 JpgExtension = 0xC8;
constexpr quint8 DefineArithmetic = 0xCC;
// The segments a reader of the picture's metadata keeps: comments, EXIF
// (and XMP) in APP1, ICC profiles in APP2.
constexpr quint8 Comment = 0xFE;
constexpr quint8 App1 = 0xE1;
constexpr quint8 App2 = 0xE2;
constexpr int MaxComponents = 4;
constexpr int BlockSide = 8;
constexpr qint64 BytesPerBlock = 64 * 2; // 64 coefficients of 16 bits
// Markers looked at before giving up on the file (one takes two bytes or
// more); the scans are limited by the caller, far below it.
constexpr int MaxMarkers = 10'000'000;
constexpr qint64 ChunkBytes = 64 * 1024;

bool isKeptSegment(quint8 m)
{
    return m == Comment || m == App1 || m == App2;
}

bool isFrame(quint8 m)
{
    return m >= FirstFrame && m <= LastFrame && m != DefineHuffman && m != JpgExtension
           && m != DefineArithmetic;
}

bool isProgressive(quint8 m)
{
    return m == 0xC2 || m == 0xC6 || m == 0xCA || m == 0xCE;
}

bool standsAlone(int m)
{
    return (m >= FirstRestart && m <= LastRestart) || m == Tem;
}

qint64 ceilDiv(qint64 a, qint64 b)
{
    return (a + b - 1) / b;
}

// Reads the device in chunks: entropy-coded data is searched for the next
// marker a chunk at a time, not byte by byte.
class Reader
{
public:
    explicit Reader(QIODevice *device)
        : m_device(device)
    { }

    bool ok() const { return m_ok; }

    int byte()
    {
        if (m_at == m_end && !fill())
            return -1;
        return int(quint8(m_buffer[size_t(m_at++)]));
    }
    int u16()
    {
        const int hi = byte();
        const int lo = byte();
        return m_ok ? (hi << 8) | lo : -1;
    }
    void skip(qint64 n)
    {
        if (n < 0) {
            m_ok = false;
            return;
        }
        const qint64 inBuffer = m_end - m_at;
        if (n <= inBuffer) {
            m_at += n;
            return;
        }
        m_at = m_end = 0;
        m_filePos += n - inBuffer;
        if (m_filePos > m_device->size())
            m_ok = false;
    }
    // Moves past entropy-coded data to the next marker that is not a
    // restart: returns its code, the prefix taken, or -1 at the end.
    int nextMarker()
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
            int m = byte();
            while (m == MarkerPrefix)
                m = byte(); // fill bytes
            if (m < 0)
                return -1;
            if (m != Stuffed && !standsAlone(m))
                return m;
        }
        return -1;
    }

private:
    bool fill()
    {
        if (!m_ok)
            return false;
        if (!m_device->seek(m_filePos)) {
            m_ok = false;
            return false;
        }
        const qint64 got = m_device->read(m_buffer.data(), ChunkBytes);
        if (got <= 0) {
            m_ok = false;
            return false;
        }
        m_filePos += got;
        m_at = 0;
        m_end = got;
        return true;
    }

    QIODevice *m_device;
    std::array<char, ChunkBytes> m_buffer {};
    qint64 m_filePos = 0;
    qint64 m_at = 0;
    qint64 m_end = 0;
    bool m_ok = true;
};

struct Component
{
    int id = 0;
    int h = 1;
    int v = 1;
    qint64 blocks = 0; // 8 x 8 blocks the decoder keeps for it
};

} // namespace

std::optional<JpegFrame> readJpegFrame(QIODevice *device, const JpegLimits &limits)
{
    if (!device || device->isSequential())
        return std::nullopt;
    const qint64 start = device->pos();
    auto reader = std::make_unique<Reader>(device);
    Reader &r = *reader;
    std::optional<JpegFrame> frame;
    std::array<Component, MaxComponents> components {};
    int componentCount = 0;
    int keptSegments = 0;
    if (r.byte() == MarkerPrefix && r.byte() == StartOfImage) {
        int m = -1;
        for (int n = 0; n < MaxMarkers && r.ok(); ++n) {
            // Stray bytes before a marker are passed over, as libjpeg does.
            if (m < 0)
                m = r.nextMarker();
            const int marker = m;
            m = -1;
            if (!r.ok() || marker < 0 || marker == EndOfImage)
                break;
            const int length = r.u16();
            if (!r.ok())
                break;
            // libjpeg skips nothing of a segment whose length is below its
            // own two bytes; where that segment mattered, it refuses the file.
            if (length < 2)
                continue;
            if (isFrame(quint8(marker)) && !frame) {
                r.byte(); // sample precision
                JpegFrame f;
                f.height = r.u16();
                f.width = r.u16();
                componentCount = r.byte();
                if (!r.ok() || componentCount < 1 || componentCount > MaxComponents)
                    break;
                for (int i = 0; i < componentCount; ++i) {
                    components[size_t(i)].id = r.byte();
                    const int sampling = r.byte();
                    r.byte(); // quantisation table
                    components[size_t(i)].h = std::clamp(sampling >> 4, 1, 4);
                    components[size_t(i)].v = std::clamp(sampling & 0x0F, 1, 4);
                }
                f.multiScan = isProgressive(quint8(marker));
                frame = f;
                r.skip(length - 2 - 6 - 3 * componentCount);
                int hMax = 1;
                int vMax = 1;
                for (int i = 0; i < componentCount; ++i) {
                    hMax = std::max(hMax, components[size_t(i)].h);
                    vMax = std::max(vMax, components[size_t(i)].v);
                }
                for (int i = 0; i < componentCount; ++i) {
                    Component &c = components[size_t(i)];
                    const qint64 across = ceilDiv(qint64(f.width) * c.h, qint64(BlockSide) * hMax);
                    const qint64 down = ceilDiv(qint64(f.height) * c.v, qint64(BlockSide) * vMax);
                    c.blocks = ceilDiv(across, c.h) * c.h * ceilDiv(down, c.v) * c.v;
                    frame->coefficientBytes += c.blocks * BytesPerBlock;
                }
                if (qint64(f.width) * f.height > limits.pixels)
                    break;
                continue;
            }
            if (isKeptSegment(quint8(marker)) && (!frame || frame->scans == 0))
                ++keptSegments;
            if (marker == StartOfScan) {
                const int inScan = r.byte();
                if (!frame || !r.ok())
                    break;
                ++frame->scans;
                for (int i = 0; i < inScan && r.ok(); ++i) {
                    const int id = r.byte();
                    r.byte(); // tables
                    for (int k = 0; k < componentCount; ++k) {
                        if (components[size_t(k)].id == id)
                            frame->scanBlocks += components[size_t(k)].blocks;
                    }
                }
                r.skip(length - 2 - 1 - 2 * inScan);
                // A first scan with fewer components than the frame means
                // the others come in later scans.
                if (inScan < componentCount)
                    frame->multiScan = true;
                // One scan of every component is the whole picture.
                if (!frame->multiScan || frame->coefficientBytes > limits.coefficientBytes
                    || frame->scans > limits.scans || frame->scanBlocks > limits.scanBlocks)
                    break;
                m = r.nextMarker();
                if (m < 0)
                    break;
                continue;
            }
            r.skip(length - 2);
        }
    }
    device->seek(start);
    if (frame)
        frame->keptSegments = keptSegments;
    return frame;
}
