/*
 * Reads the first frame header of a JPEG without decoding it. This tells the picture's size,
 * whether it needs several scans, and how many bytes the decoder's coefficient arrays would take.
 * Markers are walked from the start of the device up to the first start-of-scan, through a Reader
 * whose ok flag sticks after any failed read or seek. The device's position is put back
 * afterwards.
 */
#include "display/jpegframe.h"

#include <QIODevice>

#include <algorithm>

namespace {

constexpr quint8 MarkerPrefix = 0xFF;
constexpr quint8 StartOfImage = 0xD8;
constexpr quint8 StartOfScan = 0xDA;
constexpr quint8 EndOfImage = 0xD9;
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
constexpr int MaxComponents = 4;
constexpr int BlockSide = 8;
constexpr qint64 BytesPerBlock = 64 * 2; // 64 coefficients of 16 bits
// At most this many markers are read before the walk gives up.
constexpr int MaxMarkers = 10'000;

bool isFrame(quint8 m)
{
    return m >= FirstFrame && m <= LastFrame && m != DefineHuffman && m != JpgExtension
           && m != DefineArithmetic;
}

bool isProgressive(quint8 m)
{
    return m == 0xC2 || m == 0xC6 || m == 0xCA || m == 0xCE;
}

qint64 ceilDiv(qint64 a, qint64 b)
{
    return (a + b - 1) / b;
}

struct Reader
{
    QIODevice *device;
    bool ok = true;

    // Once a read fails, ok stays false and every later read gives -1, so a run of reads needs
    // only one check.
    int byte()
    {
        char c = 0;
        if (!ok || !device->getChar(&c))
            ok = false;
        return ok ? int(quint8(c)) : -1;
    }
    int u16()
    {
        const int hi = byte();
        const int lo = byte();
        // Big-endian, as JPEG stores lengths and sizes.
        return ok ? (hi << 8) | lo : -1;
    }
    void skip(qint64 n)
    {
        if (ok && !device->seek(device->pos() + n))
            ok = false;
    }
};

} // namespace

std::optional<JpegFrame> readJpegFrame(QIODevice *device)
{
    if (!device || device->isSequential())
        return std::nullopt;
    const qint64 start = device->pos();
    if (!device->seek(0))
        return std::nullopt;
    Reader r {device};
    std::optional<JpegFrame> frame;
    int hs[MaxComponents] = {}, vs[MaxComponents] = {};
    int components = 0;
    if (r.byte() == MarkerPrefix && r.byte() == StartOfImage) {
        for (int n = 0; n < MaxMarkers && r.ok; ++n) {
            int m = r.byte();
            // Anything but a marker where one is expected ends the walk.
            if (m != MarkerPrefix)
                break;
            while (m == MarkerPrefix)
                m = r.byte(); // fill bytes
            if (!r.ok || m == EndOfImage)
                break;
            if ((m >= FirstRestart && m <= LastRestart) || m == Tem)
                continue;
            const int length = r.u16();
            if (!r.ok || length < 2)
                break;
            if (isFrame(quint8(m)) && !frame) {
                r.byte(); // sample precision
                JpegFrame f;
                f.height = r.u16();
                f.width = r.u16();
                components = r.byte();
                if (!r.ok || components < 1 || components > MaxComponents)
                    break;
                for (int i = 0; i < components; ++i) {
                    r.byte(); // component id
                    const int sampling = r.byte();
                    r.byte(); // quantisation table
                    hs[i] = std::clamp(sampling >> 4, 1, 4);
                    vs[i] = std::clamp(sampling & 0x0F, 1, 4);
                }
                f.multiScan = isProgressive(quint8(m));
                frame = f;
                // The length counts itself (2), then precision, height, width and component count
                // (6), then 3 bytes per component.
                r.skip(length - 2 - 6 - 3 * components);
                continue;
            }
            if (m == StartOfScan) {
                // A first scan with fewer components than the frame means
                // the others come in later scans.
                const int inScan = r.byte();
                // A start-of-scan before any frame leaves frame empty, so the result is nullopt.
                if (frame && r.ok && inScan < components)
                    frame->multiScan = true;
                break;
            }
            r.skip(length - 2);
        }
    }
    device->seek(start);
    if (!frame)
        return std::nullopt;
    const int hMax = *std::max_element(hs, hs + components);
    const int vMax = *std::max_element(vs, vs + components);
    for (int i = 0; i < components; ++i) {
        // Counts each component's blocks across and down, padded to whole sampling units. Example:
        // for 100 x 100 with Y at 2x2 and Cb, Cr at 1x1, Y needs 13 blocks each way, padded to 14,
        // so 14 x 14 x 128 = 25088 bytes. Cb and Cr need 7 x 7 x 128 = 6272 each, 37632 in all.
        const qint64 across = ceilDiv(qint64(frame->width) * hs[i], qint64(BlockSide) * hMax);
        const qint64 down = ceilDiv(qint64(frame->height) * vs[i], qint64(BlockSide) * vMax);
        frame->coefficientBytes
                += ceilDiv(across, hs[i]) * hs[i] * ceilDiv(down, vs[i]) * vs[i] * BytesPerBlock;
    }
    return frame;
}
