/*
 * Reads a handful of camera facts from an EXIF block laid out as TIFF, and finds that block in a
 * JPEG's APP1 segment. readExif checks the header and byte order. Reader then walks the
 * directories from a stack of pending offsets, follows only the EXIF sub-directory pointer, and
 * fills Facts from known tags, where the first value of each tag wins. Every offset is checked
 * against the block before it is read, loops and excess directories or entries are cut off, and
 * only the first problem is kept while reading goes on. jpegExifBlock looks only at segments
 * before the first scan.
 */
#include "pictures/exif.h"

#include "pictures/jpeg/jpegsegments.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <limits>
#include <vector>

namespace exif {

namespace {

// The TIFF header: a byte-order mark, the number 42, the first directory.
constexpr char LittleEndianMark[] = "II";
constexpr char BigEndianMark[] = "MM";
constexpr quint16 TiffMagic = 42;
constexpr int MagicAt = 2;
constexpr int FirstDirectoryAt = 4;
// Byte-order mark, magic and first offset; a shorter block cannot hold a header.
constexpr int HeaderBytes = 8;

// A directory: a count of entries, the entries, then the next directory's
// offset (the thumbnail's, never needed here).
constexpr int CountBytes = 2;
constexpr int EntryBytes = 12;
constexpr int EntryTypeAt = 2;
constexpr int EntryCountAt = 4;
constexpr int EntryValueAt = 8; // the value itself when 4 bytes or fewer, else its offset
constexpr int InlineValueBytes = 4;

// Entry types.
constexpr quint16 TypeByte = 1;
constexpr quint16 TypeAscii = 2;
constexpr quint16 TypeShort = 3;
constexpr quint16 TypeLong = 4;
constexpr quint16 TypeRational = 5;
constexpr quint16 TypeSignedByte = 6;
constexpr quint16 TypeUndefined = 7;
constexpr quint16 TypeSignedShort = 8;
constexpr quint16 TypeSignedLong = 9;
constexpr quint16 TypeSignedRational = 10;
constexpr quint16 TypeFloat = 11;
constexpr quint16 TypeDouble = 12;
constexpr quint16 TypeDirectory = 13;

// Tags of the main directory.
constexpr quint16 TagMake = 0x010F;
constexpr quint16 TagModel = 0x0110;
constexpr quint16 TagSoftware = 0x0131;
constexpr quint16 TagArtist = 0x013B;
constexpr quint16 TagCopyright = 0x8298;
constexpr quint16 TagExifDirectory = 0x8769;
// Tags of the EXIF directory.
constexpr quint16 TagExposureTime = 0x829A;
constexpr quint16 TagFNumber = 0x829D;
constexpr quint16 TagIso = 0x8827;
constexpr quint16 TagDateTimeOriginal = 0x9003;
constexpr quint16 TagDateTimeDigitized = 0x9004;
constexpr quint16 TagApertureValue = 0x9202;
constexpr quint16 TagExposureBias = 0x9204;
constexpr quint16 TagFlash = 0x9209;
constexpr quint16 TagFocalLength = 0x920A;
constexpr quint16 TagFocalLength35mm = 0xA405;
constexpr quint16 TagLensModel = 0xA434;

// The APP1 segment of a JPEG that holds the block starts with this header.
constexpr char ExifHeader[] = "Exif\0"; // and one more NUL: 6 bytes
// The literal's own terminating NUL gives the sixth byte, so a view of this length is "Exif"
// followed by two NULs.
constexpr int ExifHeaderBytes = 6;
// JPEG markers looked at before the block is given up.
constexpr int MaxSegments = 1000;

// Bytes per value of each type; any unlisted type gives 0, and readDirectory skips such entries.
qint64 typeBytes(quint16 type)
{
    switch (type) {
    case TypeByte:
    case TypeAscii:
    case TypeSignedByte:
    case TypeUndefined:
        return 1;
    case TypeShort:
    case TypeSignedShort:
        return 2;
    case TypeLong:
    case TypeSignedLong:
    case TypeFloat:
    case TypeDirectory:
        return 4;
    case TypeRational:
    case TypeSignedRational:
    case TypeDouble:
        return 8;
    default:
        return 0;
    }
}

// One entry as found: its type, count, and where its value lies.
struct Entry
{
    quint16 tag = 0;
    quint16 type = 0;
    quint32 count = 0;
    // Offset of the value within the block: inside the entry when it fits in 4 bytes, otherwise
    // the offset the entry holds.
    qint64 at = 0;
    // Type size times count; for example, 3 rationals take 24 bytes.
    qint64 bytes = 0;
};

class Reader
{
public:
    Reader(QByteArrayView block, bool bigEndian)
        : m_block(block)
        , m_big(bigEndian)
    { }

    // Works depth-first over a stack of offsets: visited catches directories that point back, so a
    // loop cannot run forever, and MaxDirectories limits the walk even when there is no loop.
    Facts read(quint32 firstDirectory)
    {
        std::vector<quint32> pending {firstDirectory};
        std::vector<quint32> visited;
        while (!pending.empty()) {
            const quint32 at = pending.back();
            pending.pop_back();
            if (std::find(visited.begin(), visited.end(), at) != visited.end()) {
                note(QStringLiteral("the EXIF directories point back to each other"));
                continue;
            }
            if (int(visited.size()) >= MaxDirectories) {
                note(QStringLiteral("the EXIF block has too many directories"));
                break;
            }
            visited.push_back(at);
            readDirectory(at, pending);
        }
        // DateTimeDigitized is used only when no DateTimeOriginal was found in any directory.
        if (m_facts.dateTaken.isEmpty())
            m_facts.dateTaken = m_digitized;
        return m_facts;
    }

    // Callers check that the bytes are inside first.
    [[nodiscard]] quint16 u16(qint64 at) const
    {
        const char *p = m_block.data() + at;
        return m_big ? qFromBigEndian<quint16>(p) : qFromLittleEndian<quint16>(p);
    }
    [[nodiscard]] quint32 u32(qint64 at) const
    {
        const char *p = m_block.data() + at;
        return m_big ? qFromBigEndian<quint32>(p) : qFromLittleEndian<quint32>(p);
    }

private:
    // Only the first problem is kept; later ones are dropped, but reading goes on.
    void note(const QString &problem)
    {
        if (m_facts.problem.isEmpty())
            m_facts.problem = problem;
    }

    [[nodiscard]] bool inside(qint64 at, qint64 bytes) const
    {
        // Both values may come from the file; checking at <= size first keeps size - at from going
        // negative.
        return at >= 0 && bytes >= 0 && at <= m_block.size() && bytes <= m_block.size() - at;
    }

    void readDirectory(quint32 at, std::vector<quint32> &pending)
    {
        if (!inside(at, CountBytes)) {
            note(QStringLiteral("an EXIF directory lies outside the block"));
            return;
        }
        // The count is 16-bit, so at most 65535; the cap below decides how many entries are
        // actually looked at.
        const int count = u16(at);
        if (count > MaxEntriesPerDirectory)
            note(QStringLiteral("an EXIF directory has too many entries"));
        const int entries = std::min(count, MaxEntriesPerDirectory);
        for (int i = 0; i < entries; ++i) {
            // Entries start after the 2-byte count; for example, in a directory at 8, entry 3
            // starts at 8 + 2 + 36 = 46.
            const qint64 entryAt = qint64(at) + CountBytes + qint64(i) * EntryBytes;
            if (!inside(entryAt, EntryBytes)) {
                note(QStringLiteral("an EXIF directory runs past the end of the block"));
                return;
            }
            Entry e;
            e.tag = u16(entryAt);
            e.type = u16(entryAt + EntryTypeAt);
            e.count = u32(entryAt + EntryCountAt);
            const qint64 size = typeBytes(e.type);
            if (size == 0 || e.count == 0)
                continue; // a type of a later standard, or nothing: not ours
            // At most 8 × (2^32 − 1), which fits in qint64; inside() then rejects anything beyond
            // the block.
            e.bytes = size * e.count;
            // For example, a SHORT with count 2 is 4 bytes and lies in the entry at entryAt + 8,
            // while a RATIONAL is 8 bytes and lies at the offset stored there.
            e.at = e.bytes <= InlineValueBytes ? entryAt + EntryValueAt
                                               : qint64(u32(entryAt + EntryValueAt));
            if (!inside(e.at, e.bytes)) {
                note(QStringLiteral("an EXIF entry points outside the block"));
                continue;
            }
            take(e, pending);
        }
    }

    void take(const Entry &e, std::vector<quint32> &pending)
    {
        switch (e.tag) {
        case TagMake:
            return text(e, m_facts.make);
        case TagModel:
            return text(e, m_facts.model);
        case TagSoftware:
            return text(e, m_facts.software);
        case TagArtist:
            return text(e, m_facts.artist);
        case TagCopyright:
            return text(e, m_facts.copyright);
        case TagLensModel:
            return text(e, m_facts.lens);
        case TagDateTimeOriginal:
            return text(e, m_facts.dateTaken);
        case TagDateTimeDigitized:
            return text(e, m_digitized);
        case TagExposureTime:
            return rational(e, m_facts.exposureTime);
        case TagFNumber:
            return rational(e, m_facts.fNumber);
        case TagApertureValue:
            return rational(e, m_facts.apertureValue);
        case TagFocalLength:
            return rational(e, m_facts.focalLength);
        case TagExposureBias:
            return rational(e, m_facts.exposureBias);
        case TagIso:
            return whole(e, m_facts.iso);
        case TagFocalLength35mm:
            return whole(e, m_facts.focalLength35mm);
        case TagFlash:
            return whole(e, m_facts.flash);
        case TagExifDirectory:
            // Only a single offset of type LONG or IFD is followed; it goes on the stack and is
            // read after this directory.
            if ((e.type == TypeLong || e.type == TypeDirectory) && e.count == 1)
                pending.push_back(u32(e.at));
            return;
        default:
            return;
        }
    }

    // The first of a text's NUL-ended strings; line breaks and other
    // controls become spaces, so that it stays on one line. Invisible format
    // characters are dropped: a right-to-left override or an open embedding
    // would turn this value around, and the labels and values shown after
    // it too. EXIF texts are ASCII, so nothing a camera wrote is lost.
    void text(const Entry &e, QString &into) const
    {
        // The first value found wins; later copies of the tag, in this directory or another, are
        // ignored.
        if (!into.isEmpty() || (e.type != TypeAscii && e.type != TypeUndefined))
            return;
        // inside() has already checked e.at and e.bytes, so the slice stays in range; at most
        // MaxTextBytes are looked at.
        QByteArrayView bytes = m_block.sliced(e.at, std::min<qint64>(e.bytes, MaxTextBytes));
        const qsizetype end = bytes.indexOf('\0');
        if (end >= 0)
            bytes = bytes.first(end);
        // Invalid UTF-8 turns into replacement characters instead of failing.
        QList<uint> kept = QString::fromUtf8(bytes).toUcs4();
        kept.removeIf([](uint c) { return QChar::category(char32_t(c)) == QChar::Other_Format; });
        for (uint &c : kept) {
            if (QChar::category(char32_t(c)) == QChar::Other_Control)
                c = ' ';
        }
        // simplified() also trims the ends and folds runs of spaces, so "Make\nModel  X" becomes
        // "Make Model X".
        into = QString::fromUcs4(reinterpret_cast<const char32_t *>(kept.constData()), kept.size())
                       .simplified();
    }

    void rational(const Entry &e, std::optional<Rational> &into) const
    {
        if (into || (e.type != TypeRational && e.type != TypeSignedRational))
            return;
        // A rational is two 32-bit words, numerator then denominator, in the block's byte order; a
        // signed one reads the same bits as signed, so 0xFFFFFFFF/3 gives −1/3.
        const quint32 n = u32(e.at);
        const quint32 d = u32(e.at + 4);
        if (d == 0)
            return; // no number
        if (e.type == TypeSignedRational)
            into = Rational {qint32(n), qint32(d)};
        else
            into = Rational {n, d};
    }

    void whole(const Entry &e, std::optional<int> &into) const
    {
        if (into)
            return;
        // Only SHORT and unsigned LONG are taken; a LONG above INT_MAX, or any other type, leaves
        // the value unset.
        if (e.type == TypeShort)
            into = int(u16(e.at));
        else if (e.type == TypeLong && u32(e.at) <= quint32(std::numeric_limits<int>::max()))
            into = int(u32(e.at));
    }

    QByteArrayView m_block;
    bool m_big;
    Facts m_facts;
    QString m_digitized;
};

} // namespace

// problem is not counted, so a block that yields only a problem is still empty.
bool Facts::isEmpty() const
{
    return make.isEmpty() && model.isEmpty() && lens.isEmpty() && software.isEmpty()
           && artist.isEmpty() && copyright.isEmpty() && dateTaken.isEmpty() && !exposureTime
           && !fNumber && !apertureValue && !focalLength && !exposureBias && !iso
           && !focalLength35mm && !flash;
}

Facts readExif(QByteArrayView tiff)
{
    const auto unreadable = [](const QString &problem) {
        Facts none;
        none.problem = problem;
        return none;
    };
    if (tiff.size() < HeaderBytes)
        return unreadable(QStringLiteral("the EXIF block is too short"));
    const QByteArrayView mark = tiff.first(2);
    // "MM" means big-endian and "II" little-endian; any other pair is refused.
    const bool big = mark == QByteArrayView(BigEndianMark);
    if (!big && mark != QByteArrayView(LittleEndianMark))
        return unreadable(QStringLiteral("the EXIF block has no byte order"));
    Reader reader(tiff, big);
    if (reader.u16(MagicAt) != TiffMagic)
        return unreadable(QStringLiteral("the EXIF block is not laid out as TIFF"));
    // The first directory's offset is used as stored; readDirectory checks it against the block.
    return reader.read(reader.u32(FirstDirectoryAt));
}

QByteArray jpegExifBlock(QIODevice &device)
{
    // Segment bounds are checked against device.size(), which needs a random-access device.
    if (!device.isOpen() || !device.isReadable() || device.isSequential())
        return {};
    jpeg::SegmentReader reader(device, MaxSegments);
    if (!reader.startsImage())
        return {};
    while (const std::optional<jpeg::Segment> segment = reader.next()) {
        // EXIF must come before the first scan; reaching the scan, or a segment that claims to run
        // past the file, ends the search with nothing.
        if (segment->marker == jpeg::StartOfScan || segment->bytes < 0
            || segment->at + segment->bytes > device.size())
            return {};
        // An APP1 segment without the EXIF header is passed over; the first one that has the
        // header is taken.
        if (segment->marker == jpeg::App1 && segment->bytes >= ExifHeaderBytes
            && reader.read(ExifHeaderBytes) == QByteArrayView(ExifHeader, ExifHeaderBytes)) {
            const qint64 bytes = segment->bytes - ExifHeaderBytes;
            QByteArray block = reader.read(bytes);
            // A short read means the file ended early, and a partial block is never returned.
            return block.size() == bytes ? block : QByteArray();
        }
    }
    return {};
}

} // namespace exif
