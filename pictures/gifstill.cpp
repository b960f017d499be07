#include "pictures/gifstill.h"

#include "pictures/failuretext.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace gif {

namespace {

constexpr int HeaderBytes = 13; // signature, then the logical screen descriptor
constexpr int ScreenWidthAt = 6;
constexpr int ScreenHeightAt = 8;
constexpr int ScreenPackedAt = 10;
constexpr uchar HasColourTable = 0x80; // screen and image descriptor alike
constexpr uchar ColourTableSizeMask = 0x07; // 2^(n + 1) entries
constexpr uchar Interlaced = 0x40;

constexpr uchar ExtensionIntroducer = 0x21;
constexpr uchar ImageSeparator = 0x2C;
constexpr uchar Trailer = 0x3B;
constexpr uchar GraphicControlLabel = 0xF9;
constexpr int GraphicControlBytes = 4; // packed, delay (2), transparent index
constexpr uchar DisposalMask = 0x1C;
constexpr int DisposalShift = 2;
constexpr uchar HasTransparentIndex = 0x01;
constexpr int DescriptorBytes = 9; // left, top, width, height, packed

constexpr int RestoreToBackground = 2;
constexpr int RestoreToPrevious = 3;

constexpr int MaxCodeBits = 12;
constexpr int MaxCodes = 1 << MaxCodeBits;
constexpr int MaxMinimumCodeSize = 8; // codes of at most 12 bits

// Bytes asked of the device at a time.
constexpr qint64 ChunkBytes = 64 * 1024;
// Rows drawn between looks at the cancel flag.
constexpr int RowsBetweenChecks = 64;

bool cancelled(const std::atomic<bool> *cancel)
{
    return cancel && cancel->load(std::memory_order_relaxed);
}

// The file's bytes in order, read from the device a chunk at a time.
class Bytes
{
public:
    explicit Bytes(QIODevice &device)
        : m_device(device)
    { }

    bool byte(uchar *out)
    {
        if (m_at == m_buffer.size() && !refill())
            return false;
        *out = uchar(m_buffer[m_at++]);
        return true;
    }

    bool read(char *out, qint64 size)
    {
        for (qint64 i = 0; i < size; ++i) {
            uchar b = 0;
            if (!byte(&b))
                return false;
            out[i] = char(b);
        }
        return true;
    }

    bool skip(qint64 size)
    {
        const qint64 buffered = std::min<qint64>(size, m_buffer.size() - m_at);
        m_at += qsizetype(buffered);
        size -= buffered;
        if (size == 0)
            return true;
        m_filePos += size;
        return m_filePos <= m_device.size();
    }

    // Skips data sub-blocks up to their terminator.
    bool skipSubBlocks()
    {
        for (;;) {
            uchar size = 0;
            if (!byte(&size))
                return false;
            if (size == 0)
                return true;
            if (!skip(size))
                return false;
        }
    }

    [[nodiscard]] bool failed() const { return m_failed; }

private:
    bool refill()
    {
        if (m_failed || !m_device.seek(m_filePos)) {
            m_failed = true;
            return false;
        }
        m_buffer.resize(ChunkBytes);
        const qint64 got = m_device.read(m_buffer.data(), ChunkBytes);
        if (got < 0)
            m_failed = true;
        m_buffer.resize(std::max<qint64>(got, 0));
        m_at = 0;
        m_filePos += m_buffer.size();
        return got > 0;
    }

    QIODevice &m_device;
    QByteArray m_buffer;
    qsizetype m_at = 0;
    qint64 m_filePos = 0; // where the buffer ends in the file
    bool m_failed = false; // the device refused a read
};

using ColourTable = std::vector<QRgb>;

bool readColourTable(Bytes &bytes, uchar packed, ColourTable *table)
{
    const int entries = 2 << (packed & ColourTableSizeMask);
    std::array<char, 3 * 256> rgb {};
    if (!bytes.read(rgb.data(), 3 * entries))
        return false;
    table->resize(std::size_t(entries));
    for (int i = 0; i < entries; ++i)
        (*table)[std::size_t(i)] = qRgb(uchar(rgb[std::size_t(3 * i)]),
                                        uchar(rgb[std::size_t(3 * i + 1)]),
                                        uchar(rgb[std::size_t(3 * i + 2)]));
    return true;
}

struct Block
{
    QRect area; // on the screen, as declared
    bool interlaced = false;
    int disposal = 0;
    int transparent = -1;
};

// Where each decoded index of a block goes: rows in order, or in the four
// passes of an interlaced block; only what falls on the screen is drawn.
class BlockPainter
{
public:
    BlockPainter(QImage &screen, const Block &block, const ColourTable &colours,
                 const std::atomic<bool> *cancel)
        : m_screen(screen)
        , m_block(block)
        , m_colours(colours)
        , m_cancel(cancel)
    { }

    // False once the block is full or the read is told to stop.
    bool put(uchar index)
    {
        if (m_row >= m_block.area.height() || m_block.area.width() == 0)
            return false;
        const int x = m_block.area.left() + m_column;
        const int y = m_block.area.top() + m_row;
        if (index != m_block.transparent && std::size_t(index) < m_colours.size() && x < m_screen.width()
            && y < m_screen.height())
            reinterpret_cast<QRgb *>(m_screen.scanLine(y))[x] = m_colours[index];
        if (++m_column == m_block.area.width()) {
            m_column = 0;
            nextRow();
            if (++m_rowsDone % RowsBetweenChecks == 0 && cancelled(m_cancel)) {
                m_stopped = true;
                return false;
            }
        }
        return m_row < m_block.area.height();
    }

    [[nodiscard]] bool stopped() const { return m_stopped; }

private:
    void nextRow()
    {
        if (!m_block.interlaced) {
            ++m_row;
            return;
        }
        static constexpr std::array<int, 4> Start {0, 4, 2, 1};
        static constexpr std::array<int, 4> Step {8, 8, 4, 2};
        m_row += Step[std::size_t(m_pass)];
        while (m_row >= m_block.area.height() && m_pass < 3) {
            ++m_pass;
            m_row = Start[std::size_t(m_pass)];
        }
    }

    QImage &m_screen;
    const Block &m_block;
    const ColourTable &m_colours;
    const std::atomic<bool> *m_cancel;
    int m_row = 0;
    int m_column = 0;
    int m_pass = 0;
    qint64 m_rowsDone = 0;
    bool m_stopped = false;
};

enum class DataEnd { Done, Short, Stopped };

// Decodes a block's LZW data into the painter. Damaged codes end the block
// where they stand; its sub-blocks are read to their terminator.
DataEnd decodeImageData(Bytes &bytes, BlockPainter &painter)
{
    uchar minimum = 0;
    if (!bytes.byte(&minimum))
        return DataEnd::Short;
    if (minimum < 1 || minimum > MaxMinimumCodeSize)
        return bytes.skipSubBlocks() ? DataEnd::Done : DataEnd::Short;
    const int clear = 1 << minimum;
    const int end = clear + 1;
    std::array<quint16, MaxCodes> prefix {};
    std::array<uchar, MaxCodes> suffix {};
    std::array<uchar, MaxCodes + 1> stack {};
    for (int i = 0; i < clear && i < MaxCodes; ++i)
        suffix[std::size_t(i)] = uchar(i);
    int codeBits = minimum + 1;
    int next = clear + 2;
    int previous = -1;
    uchar first = 0;
    quint32 bits = 0;
    int count = 0;
    bool drawing = true;

    for (;;) {
        uchar size = 0;
        if (!bytes.byte(&size))
            return DataEnd::Short;
        if (size == 0)
            return DataEnd::Done;
        for (int i = 0; i < size; ++i) {
            uchar b = 0;
            if (!bytes.byte(&b))
                return DataEnd::Short;
            if (!drawing)
                continue;
            bits |= quint32(b) << count;
            count += 8;
            while (drawing && count >= codeBits) {
                const int code = int(bits & ((1u << codeBits) - 1));
                bits >>= codeBits;
                count -= codeBits;
                if (code == clear) {
                    codeBits = minimum + 1;
                    next = clear + 2;
                    previous = -1;
                    continue;
                }
                if (code == end || (previous < 0 && code >= clear)
                    || (previous >= 0 && code > next)) {
                    drawing = false; // the end, or damage: the rest is skipped
                    break;
                }
                int top = 0;
                int walk = code;
                if (previous >= 0 && code == next) {
                    stack[std::size_t(top++)] = first;
                    walk = previous;
                }
                while (walk >= clear) {
                    stack[std::size_t(top++)] = suffix[std::size_t(walk)];
                    walk = prefix[std::size_t(walk)];
                }
                first = uchar(walk);
                stack[std::size_t(top++)] = first;
                while (top > 0 && drawing)
                    drawing = painter.put(stack[std::size_t(--top)]);
                if (painter.stopped())
                    return DataEnd::Stopped;
                if (previous >= 0 && next < MaxCodes) {
                    prefix[std::size_t(next)] = quint16(previous);
                    suffix[std::size_t(next)] = first;
                    ++next;
                    if (next == (1 << codeBits) && codeBits < MaxCodeBits)
                        ++codeBits;
                }
                previous = code;
            }
        }
    }
}

struct Walk
{
    int blocks = 0; // image blocks of the still met
    bool stopped = false;
    Failure failure; // why nothing can be shown
};

// Walks the file's blocks up to the end of its still picture; without a
// screen, only up to countTo image blocks. With a screen (of the logical screen's size,
// cleared), draws every block on it.
Walk walkStill(QIODevice &device, QImage *screen, int countTo, qint64 maxBytes,
               const std::atomic<bool> *cancel)
{
    Walk walk;
    Bytes bytes(device);
    auto ended = [&walk, &bytes, cancel] {
        if (bytes.failed() && cancelled(cancel))
            walk.stopped = true;
        return walk;
    };
    std::array<char, HeaderBytes> head {};
    if (!bytes.read(head.data(), HeaderBytes)
        || !QByteArrayView(head.data(), 3).startsWith("GIF"))
        return ended();
    const uchar screenPacked = uchar(head[ScreenPackedAt]);
    ColourTable global;
    if ((screenPacked & HasColourTable) && !readColourTable(bytes, screenPacked, &global))
        return ended();

    qint64 blockPixels = 0;
    int delayBefore = 0; // after the block drawn last
    int pendingDelay = 0; // after the block the last control extension leads
    Block pending; // that extension's disposal and transparent index
    Block previous; // the block drawn last
    QImage kept; // what it covered, when it is to be restored afterwards
    for (;;) {
        if (cancelled(cancel)) {
            walk.stopped = true;
            return walk;
        }
        uchar introducer = 0;
        if (!bytes.byte(&introducer) || introducer == Trailer)
            return ended();
        if (introducer == ExtensionIntroducer) {
            uchar label = 0;
            uchar size = 0;
            if (!bytes.byte(&label) || !bytes.byte(&size))
                return ended();
            if (label == GraphicControlLabel && size == GraphicControlBytes) {
                std::array<char, GraphicControlBytes> control {};
                if (!bytes.read(control.data(), GraphicControlBytes))
                    return ended();
                const uchar packed = uchar(control[0]);
                pending.disposal = (packed & DisposalMask) >> DisposalShift;
                pending.transparent = (packed & HasTransparentIndex) ? uchar(control[3]) : -1;
                pendingDelay = qFromLittleEndian<quint16>(control.data() + 1);
            } else if (!bytes.skip(size)) {
                return ended();
            }
            if (!bytes.skipSubBlocks())
                return ended();
            continue;
        }
        if (introducer != ImageSeparator)
            return ended(); // damage: the picture as it stands
        if (walk.blocks > 0 && delayBefore > 0)
            return ended(); // the next picture of an animation
        std::array<char, DescriptorBytes> descriptor {};
        if (!bytes.read(descriptor.data(), DescriptorBytes))
            return ended();
        Block block = pending;
        pending = Block {};
        delayBefore = pendingDelay;
        pendingDelay = 0;
        block.area = QRect(qFromLittleEndian<quint16>(descriptor.data()),
                           qFromLittleEndian<quint16>(descriptor.data() + 2),
                           qFromLittleEndian<quint16>(descriptor.data() + 4),
                           qFromLittleEndian<quint16>(descriptor.data() + 6));
        const uchar packed = uchar(descriptor[8]);
        block.interlaced = packed & Interlaced;
        ColourTable local;
        if ((packed & HasColourTable) && !readColourTable(bytes, packed, &local))
            return ended();
        blockPixels += qint64(block.area.width()) * block.area.height();
        if (walk.blocks == MaxStillBlocks || blockPixels > MaxStillBlockPixels)
            return ended();
        ++walk.blocks;
        if (!screen) {
            if (walk.blocks == countTo)
                return walk;
            if (!bytes.skip(1) || !bytes.skipSubBlocks())
                return ended();
            continue;
        }

        // The block drawn last goes as its disposal says, then this one is drawn.
        const QRect onScreen = screen->rect();
        if (previous.disposal == RestoreToBackground) {
            const QRect gone = previous.area & onScreen;
            for (int y = gone.top(); y <= gone.bottom(); ++y)
                std::fill_n(reinterpret_cast<QRgb *>(screen->scanLine(y)) + gone.left(),
                            gone.width(), QRgb(0));
        } else if (previous.disposal == RestoreToPrevious && !kept.isNull()) {
            const QRect back = previous.area & onScreen;
            for (int y = 0; y < back.height(); ++y)
                std::copy_n(reinterpret_cast<const QRgb *>(kept.constScanLine(y)), back.width(),
                            reinterpret_cast<QRgb *>(screen->scanLine(back.top() + y))
                                    + back.left());
        }
        kept = QImage();
        const QRect covered = block.area & onScreen;
        if (block.disposal == RestoreToPrevious && !covered.isEmpty()) {
            if (qint64(screen->sizeInBytes()) + qint64(covered.width()) * covered.height() * 4
                > maxBytes) {
                walk.failure = Failure::tooLarge(screen->size());
                return walk;
            }
            kept = screen->copy(covered);
        }
        previous = block;
        BlockPainter painter(*screen, block, local.empty() ? global : local, cancel);
        const DataEnd end = decodeImageData(bytes, painter);
        if (end == DataEnd::Stopped) {
            walk.stopped = true;
            return walk;
        }
        if (end == DataEnd::Short)
            return ended(); // drawn as far as it goes
    }
}

} // namespace

StillDecoding decodeStill(QIODevice &device, qint64 maxBytes, const std::atomic<bool> *cancel)
{
    StillDecoding result;
    // Counted first: a still of one block is left to Qt's reader.
    const Walk counted = walkStill(device, nullptr, 2, maxBytes, cancel);
    if (counted.stopped) {
        result.stopped = true;
        result.failure = Failure::of(FailureKind::Stopped);
        return result;
    }
    if (counted.blocks < 2) {
        result.notHandled = true;
        return result;
    }
    std::array<char, HeaderBytes> head {};
    if (!device.seek(0) || device.read(head.data(), HeaderBytes) != HeaderBytes) {
        result.failure = Failure::of(FailureKind::CannotRead);
        return result;
    }
    const QSize size(qFromLittleEndian<quint16>(head.data() + ScreenWidthAt),
                     qFromLittleEndian<quint16>(head.data() + ScreenHeightAt));
    if (size.isEmpty() || qint64(size.width()) * size.height() * 4 > maxBytes) {
        result.failure = Failure::tooLarge(size);
        return result;
    }
    auto stop = [&result] {
        result.stopped = true;
        result.failure = Failure::of(FailureKind::Stopped);
        return result;
    };
    if (cancelled(cancel))
        return stop();
    QImage screen(size, QImage::Format_ARGB32);
    if (screen.isNull()) {
        result.failure = Failure::of(FailureKind::OutOfMemory);
        return result;
    }
    // Cleared a band of rows at a time: a large screen takes a while to
    // fill, and the read may be withdrawn meanwhile.
    for (int y = 0; y < size.height(); y += RowsBetweenChecks) {
        if (cancelled(cancel))
            return stop();
        const int rows = std::min(RowsBetweenChecks, size.height() - y);
        std::memset(screen.scanLine(y), 0, std::size_t(screen.bytesPerLine()) * std::size_t(rows));
    }
    const Walk drawn = walkStill(device, &screen, MaxStillBlocks, maxBytes, cancel);
    if (drawn.stopped || cancelled(cancel))
        return stop();
    if (drawn.failure.failed()) {
        result.failure = drawn.failure;
        return result;
    }
    result.image = std::move(screen);
    return result;
}

} // namespace gif
