#include "pictures/jpeg/jpegframe.h"

#include "pictures/jpeg/jpegsegments.h"

#include <QIODevice>

#include <algorithm>
#include <array>
#include <limits>

namespace {

constexpr int MaxComponents = 4;
constexpr int BlockSide = 8;
constexpr qint64 BytesPerBlock = 64 * 2; // 64 coefficients of 16 bits
// Markers looked at before giving up on the file (one takes two bytes or
// more); the scans are limited by the caller, far below it.
constexpr int MaxMarkers = 10'000'000;

// The segments a reader of the picture's metadata keeps.
bool isKeptSegment(int marker)
{
    return marker == jpeg::Comment || marker == jpeg::App1 || marker == jpeg::App2;
}

qint64 ceilDiv(qint64 a, qint64 b)
{
    return (a + b - 1) / b;
}

struct Component
{
    int id = 0;
    int h = 1;
    int v = 1;
    qint64 blocks = 0; // 8 x 8 blocks the decoder keeps for it
};

} // namespace

std::optional<JpegFrame> readJpegFrame(QIODevice *device, const JpegLimits &limits,
                                       qint64 countBytes)
{
    if (!device || device->isSequential())
        return std::nullopt;
    jpeg::SegmentReader r(*device, MaxMarkers);
    std::optional<JpegFrame> frame;
    std::array<Component, MaxComponents> components {};
    int componentCount = 0;
    int keptSegments = 0;
    if (!r.startsImage())
        return std::nullopt;
    while (const std::optional<jpeg::Segment> segment = r.next()) {
        const int marker = segment->marker;
        // libjpeg skips nothing of a segment whose length is below its
        // own two bytes; where that segment mattered, it refuses the file.
        if (segment->bytes < 0)
            continue;
        if (jpeg::isFrame(marker) && !frame) {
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
            f.multiScan = jpeg::isProgressive(marker);
            frame = f;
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
        if (isKeptSegment(marker) && (!frame || frame->scans == 0))
            ++keptSegments;
        if (marker == jpeg::StartOfScan) {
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
            // A first scan with fewer components than the frame means
            // the others come in later scans.
            if (inScan < componentCount)
                frame->multiScan = true;
            // One scan of every component is the whole picture; the next
            // segment is found past this scan's entropy-coded data.
            if (!frame->multiScan || frame->coefficientBytes > limits.coefficientBytes
                || frame->scans > limits.scans || frame->scanBlocks > limits.scanBlocks)
                break;
            if (frame->scans == 1 && countBytes < std::numeric_limits<qint64>::max() - r.pos())
                r.readNothingPast(r.pos() + countBytes);
        }
    }
    if (frame)
        frame->keptSegments = keptSegments;
    return frame;
}
