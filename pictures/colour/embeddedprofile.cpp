/*
 * Finds how a picture file describes its colours before its pixels, for JPEG, GIF, BMP, PNG and
 * ICO/CUR, and returns that as ICC profile bytes or as the reason it was dropped. embeddedProfile
 * picks the walker by format name, and each walker steps through its format's headers on a
 * random-access device, giving up after MaxSegments markers, blocks or chunks. Profiles stored
 * whole pass through checkedProfile, and JPEG pieces are joined first. BMP calibration fields and
 * PNG colour chunks are turned into a profile by rgbProfile. An empty result with no reason means
 * the file said nothing beyond plain sRGB.
 */
#include "pictures/colour/embeddedprofile.h"

#include "pictures/colour/profilelimits.h"
#include "pictures/colour/rgbprofile.h"
#include "pictures/jpeg/jpegsegments.h"

#include <QIODevice>
#include <QtEndian>

#include <lcms2.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace colour {

namespace {

// The ICC header's first four bytes hold the whole profile's size, big-endian, which
// checkedProfile compares with the bytes it has.
constexpr int IccHeaderBytes = 128;
// Markers, blocks or chunks walked before giving up on a file that never
// reaches its pixels.
constexpr int MaxSegments = 100000;

// JPEG: the profile in APP2 segments, each headed by the tag, its sequence
// number and the count of them.
constexpr char JpegIccTag[] = "ICC_PROFILE"; // with its NUL, 12 bytes
constexpr int JpegIccTagBytes = 12;
// Each APP2 payload is the 12-byte tag, a sequence byte and a count byte, then the chunk's data,
// so a segment of 1000 payload bytes carries 986 bytes of profile.
constexpr int JpegIccChunkHeader = JpegIccTagBytes + 2; // tag, sequence number, count

// GIF
constexpr int GifHeaderBytes = 13; // signature, logical screen descriptor
// Byte 10 is the logical screen descriptor's packed field: the top bit says a global colour table
// follows, and the low three bits n give 2<<n entries of three bytes, so n = 7 means 256 entries
// and 768 bytes to skip.
constexpr int GifPackedAt = 10;
constexpr uchar GifHasColourTable = 0x80;
constexpr uchar GifColourTableSizeMask = 0x07;
constexpr uchar GifExtension = 0x21;
constexpr uchar GifApplicationLabel = 0xFF;
constexpr char GifIccApplication[] = "ICCRGBG1012";
// The application block's identifier and authentication code together are 11 bytes; the array's
// trailing NUL is not compared.
constexpr int GifApplicationIdBytes = 11;

// BMP
constexpr int BmpFileHeaderBytes = 14;
constexpr int BmpInfoSizeAt = 14;
constexpr int BmpV4HeaderBytes = 108;
constexpr int BmpV5HeaderBytes = 124;
// Offsets count from the start of the file, so each is the info header's own field offset plus the
// 14-byte file header.
constexpr int BmpCsTypeAt = BmpFileHeaderBytes + 56;
constexpr int BmpEndpointsAt = BmpFileHeaderBytes + 60; // red, green, blue CIEXYZ, 2.30 fixed
constexpr int BmpGammasAt = BmpFileHeaderBytes + 96; // red, green, blue, 16.16 fixed
constexpr int BmpProfileDataAt = BmpFileHeaderBytes + 112; // from the info header's start
constexpr int BmpProfileSizeAt = BmpFileHeaderBytes + 116;
// A colour space type of 0 means the endpoints and gammas in the header describe the pixels'
// colours.
constexpr quint32 LcsCalibratedRgb = 0;
constexpr quint32 ProfileLinked = 0x4C494E4B; // 'LINK'
constexpr quint32 ProfileEmbedded = 0x4D424544; // 'MBED'
// How close x + y + z must come to 1 for the endpoints to be read as chromaticities rather than
// XYZ.
constexpr double ChromaticityTolerance = 1e-3;
constexpr cmsCIExyY D65 {0.3127, 0.3290, 1.0};

// PNG
constexpr char PngSignature[] = "\x89PNG\r\n\x1a\n";
constexpr int PngSignatureBytes = 8;
constexpr int PngCrcBytes = 4;
// A PNG keyword is 1 to 79 bytes, followed by a NUL.
constexpr int PngMaxNameBytes = 79;
// cHRM holds eight big-endian integers: white x and y, then red, green and blue, each x and y.
constexpr int PngChrmBytes = 32;
constexpr int PngGamaBytes = 4;
constexpr int PngCicpBytes = 4;
// cICP's first byte is the primaries code; 1 names BT.709 primaries, which sRGB shares.
constexpr int PngCicpBt709 = 1;
constexpr double PngUnit = 100000.0; // gamma and chromaticities are stored times this
constexpr double PngSrgbGama = 45455; // 1/2.2
// A gAMA from 44955 to 45955 counts as the usual 1/2.2.
constexpr double PngSrgbGamaTolerance = 500;

// ICO / CUR
constexpr int IconDirectoryBytes = 6;
constexpr int IconEntryBytes = 16;
// The icon directory is 6 bytes, then 16-byte entries, with each image's file offset at byte 12 of
// its entry; entry 2 sits at byte 38.
constexpr int IconEntryOffsetAt = 12;

// Puts the device back where it was, whatever happens.
class KeepPosition
{
public:
    explicit KeepPosition(QIODevice &device)
        : m_device(device)
        , m_pos(device.pos())
    { }
    ~KeepPosition() { m_device.seek(m_pos); }
    KeepPosition(const KeepPosition &) = delete;
    KeepPosition &operator=(const KeepPosition &) = delete;

private:
    QIODevice &m_device;
    qint64 m_pos;
};

// The walkers seek back and forth, so a sequential or unreadable device gets no profile.
bool usable(QIODevice &device)
{
    return device.isOpen() && device.isReadable() && !device.isSequential();
}

// Range checks come before the seek, and size is compared with size() - at, so at + size is never
// summed. A short read gives an empty array, and so does a request for zero bytes.
QByteArray readAt(QIODevice &device, qint64 at, qint64 size)
{
    if (at < 0 || size < 0 || at > device.size() || size > device.size() - at || !device.seek(at))
        return {};
    QByteArray bytes = device.read(size);
    return bytes.size() == size ? bytes : QByteArray();
}

bool readByte(QIODevice &device, uchar *byte)
{
    char c = 0;
    if (!device.getChar(&c))
        return false;
    *byte = uchar(c);
    return true;
}

// Negative counts and moves past the end of the device are refused.
bool skip(QIODevice &device, qint64 bytes)
{
    const qint64 to = device.pos() + bytes;
    return bytes >= 0 && to <= device.size() && device.seek(to);
}

// A non-empty reason tells "a profile was there but cannot be used" apart from the plain empty
// result, which means no profile at all.
EmbeddedProfile dropped(const char *why)
{
    return EmbeddedProfile {{}, QString::fromLatin1(why)};
}

// A whole profile as its header describes it, or why not.
EmbeddedProfile checkedProfile(QByteArray icc)
{
    // Checked in this order: too large, shorter than a header, header size below 128, then header
    // size beyond the bytes held. With 3000 bytes held, a declared 2980 keeps 2980 bytes, while a
    // declared 3100 is reported as truncated.
    if (icc.size() > MaxProfileBytes)
        return dropped("the colour profile is too large");
    if (icc.size() < IccHeaderBytes)
        return dropped("the colour profile is truncated");
    const quint32 declared = qFromBigEndian<quint32>(icc.constData());
    if (declared < quint32(IccHeaderBytes))
        return dropped("the colour profile is damaged");
    if (declared > quint32(icc.size()))
        return dropped("the colour profile is truncated");
    icc.truncate(qsizetype(declared)); // some writers pad the last chunk
    return EmbeddedProfile {icc, {}};
}

// Zlib data inflated, at most `limit` bytes; false when damaged or larger.
bool inflateCapped(const QByteArray &in, qint64 limit, QByteArray *out)
{
    // Output is produced in 64 KiB pieces, and the cap is checked before each append, so out never
    // grows past limit.
    z_stream stream {};
    if (inflateInit(&stream) != Z_OK)
        return false;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
    stream.avail_in = uInt(in.size());
    std::array<char, 64 * 1024> buffer {};
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef *>(buffer.data());
        stream.avail_out = uInt(buffer.size());
        status = inflate(&stream, Z_NO_FLUSH);
        const qint64 produced = qint64(buffer.size()) - stream.avail_out;
        if (out->size() + produced > limit) {
            status = Z_MEM_ERROR;
            break;
        }
        out->append(buffer.data(), qsizetype(produced));
        // Z_OK with no output and no input left means the stream stopped before its end marker.
        // That ends the loop as damage, since only Z_STREAM_END counts as success.
        if (status == Z_OK && produced == 0 && stream.avail_in == 0)
            status = Z_DATA_ERROR; // ended early
    }
    inflateEnd(&stream);
    return status == Z_STREAM_END;
}

// A signed 2.30 fixed-point value: 0x40000000 reads as 1.0.
double fixed2dot30(const char *at)
{
    return double(qFromLittleEndian<qint32>(at)) / double(1 << 30);
}

// An unsigned 16.16 value: 0x00023333 reads as about 2.2.
double fixed16dot16(const char *at)
{
    return double(qFromLittleEndian<quint32>(at)) / 65536.0;
}

// Some writers store the encoding exponent (0.4545 for 2.2): a gamma below
// 1 is taken as that, and turned into the decoding one.
double decodingGamma(double stored)
{
    // 0.4545 becomes 2.2 and 2.2 stays 2.2; zero or negative values pass through and fail the 0.1
    // to 10 range check later.
    return stored > 0 && stored < 1 ? 1 / stored : stored;
}

// A profile for RGB primaries given as CIE XYZ endpoints, with a gamma for
// each channel: the white point is where all three are full.
EmbeddedProfile calibratedRgbProfile(const QByteArray &head)
{
    std::array<cmsCIEXYZ, 3> xyz {};
    std::array<double, 3> gamma {};
    for (int c = 0; c < 3; ++c) {
        // Each primary's endpoint is 12 bytes, X, Y and Z, so red is at 74, green at 86 and blue
        // at 98 from the file's start.
        const char *at = head.constData() + BmpEndpointsAt + 12 * c;
        xyz[std::size_t(c)] = {fixed2dot30(at), fixed2dot30(at + 4), fixed2dot30(at + 8)};
        gamma[std::size_t(c)] = decodingGamma(fixed16dot16(head.constData() + BmpGammasAt + 4 * c));
    }
    const bool allZero = std::all_of(xyz.begin(), xyz.end(), [](const cmsCIEXYZ &v) {
        return v.X == 0 && v.Y == 0 && v.Z == 0;
    });
    if (allZero)
        return {}; // many writers leave the fields empty: plain sRGB
    cmsCIEXYZ white {0, 0, 0};
    cmsCIExyYTRIPLE primaries {};
    std::array<cmsCIExyY *, 3> out {&primaries.Red, &primaries.Green, &primaries.Blue};
    for (std::size_t c = 0; c < 3; ++c) {
        const double sum = xyz[c].X + xyz[c].Y + xyz[c].Z;
        // Each primary needs a positive Y and a positive X + Y + Z, because cmsXYZ2xyY divides by
        // the sum, and a decoding gamma from 0.1 to 10.
        if (!(xyz[c].Y > 0 && sum > 0) || !(gamma[c] >= 0.1 && gamma[c] <= 10.0))
            return dropped("the picture's colour calibration is damaged");
        // The white point is the sum of the three endpoints, that is, all channels at full.
        white.X += xyz[c].X;
        white.Y += xyz[c].Y;
        white.Z += xyz[c].Z;
        cmsXYZ2xyY(out[c], &xyz[c]);
    }
    cmsCIExyY whitePoint {};
    cmsXYZ2xyY(&whitePoint, &white);
    // Some writers store each primary's chromaticity (x, y and z adding up
    // to 1) instead of its XYZ: the white point is then not given, and the
    // usual D65 is taken.
    const bool chromaticities = std::all_of(xyz.begin(), xyz.end(), [](const cmsCIEXYZ &v) {
        return std::abs(v.X + v.Y + v.Z - 1.0) < ChromaticityTolerance;
    });
    if (chromaticities)
        whitePoint = D65;
    const Primaries space {{whitePoint.x, whitePoint.y},
                           {primaries.Red.x, primaries.Red.y},
                           {primaries.Green.x, primaries.Green.y},
                           {primaries.Blue.x, primaries.Blue.y}};
    // One power curve per channel, from the gammas read above.
    const QByteArray icc = rgbProfile(space, Transfer {Transfer::Kind::Power, gamma});
    if (icc.isEmpty())
        return dropped("the picture's colour calibration is damaged");
    return EmbeddedProfile {icc, {}};
}

struct IccChunk
{
    // Sequence and count are single bytes, so at most 255 pieces.
    int sequence;
    int count;
    QByteArray data;
};

// A JPEG's profile chunks joined: numbered 1..count, each once, all naming
// the same count.
EmbeddedProfile joinJpegChunks(std::vector<IccChunk> &chunks, bool cutShort)
{
    // Any piece cut short drops the whole profile, even when other pieces were read.
    if (chunks.empty())
        return cutShort ? dropped("the colour profile is truncated") : EmbeddedProfile {};
    if (cutShort)
        return dropped("the colour profile is truncated");

    const int count = chunks.front().count;
    // With count 3, the pieces must number exactly three. After sorting, sequences 2, 1, 3 become
    // 1, 2, 3 and are joined, while 1, 1, 3 fail at the second place.
    if (count < 1 || int(chunks.size()) != count)
        return dropped("the colour profile's pieces are incomplete");
    std::sort(chunks.begin(), chunks.end(),
              [](const IccChunk &a, const IccChunk &b) { return a.sequence < b.sequence; });
    QByteArray icc;
    for (int i = 0; i < count; ++i) {
        const IccChunk &chunk = chunks[std::size_t(i)];
        if (chunk.sequence != i + 1 || chunk.count != count)
            return dropped("the colour profile's pieces are incomplete");
        icc += chunk.data;
    }
    return checkedProfile(icc);
}

// What a PNG says of its colours before its pixels, most telling first:
// coded primaries and transfer, an ICC profile, sRGB, then its white and
// primaries and its gamma.
struct PngColourChunks
{
    // cICP's four bytes: primaries code, transfer code, matrix code and full-range flag.
    QByteArray cicp;
    std::optional<EmbeddedProfile> iccp;
    bool srgb = false;
    QByteArray chrm;
    quint32 gama = 0;
};

EmbeddedProfile pngIccp(const QByteArray &data)
{
    // iCCP is a keyword of 1 to 79 bytes, a NUL, a compression method byte that must be 0, then
    // zlib data.
    const qsizetype nameEnd = data.indexOf('\0');
    if (nameEnd < 1 || nameEnd > PngMaxNameBytes || nameEnd + 2 > data.size()
        || data[nameEnd + 1] != '\0')
        return dropped("the colour profile is damaged");
    QByteArray icc;
    if (!inflateCapped(data.mid(nameEnd + 2), MaxProfileBytes, &icc))
        return dropped("the colour profile is damaged or too large");
    return checkedProfile(icc);
}

Chromaticity pngChromaticity(const QByteArray &chrm, int index)
{
    // Index 0 is white, 1 red, 2 green and 3 blue, each 8 bytes.
    const char *at = chrm.constData() + 8 * index;
    return {qFromBigEndian<quint32>(at) / PngUnit, qFromBigEndian<quint32>(at + 4) / PngUnit};
}

bool onChart(Chromaticity c)
{
    // A chromaticity must lie inside the chart's triangle: both positive, and summing to at most
    // 1.
    return c.x > 0 && c.y > 0 && c.x + c.y <= 1;
}

EmbeddedProfile pngColours(const PngColourChunks &found)
{
    // Coded colours are for RGB only (matrix 0); those this program cannot
    // show as stored (high dynamic range) give way to what else is said.
    if (found.cicp.size() == PngCicpBytes && found.cicp[2] == 0) {
        // When codedColours has nothing for the codes, or rgbProfile gives no bytes, the other
        // chunks are used as if cICP were absent.
        const auto coded = codedColours(uchar(found.cicp[0]), uchar(found.cicp[1]));
        if (coded) {
            if (coded->transfer.kind == Transfer::Kind::Srgb
                && uchar(found.cicp[0]) == PngCicpBt709)
                return {};
            const QByteArray icc = rgbProfile(coded->primaries, coded->transfer);
            if (!icc.isEmpty())
                return EmbeddedProfile {icc, {}};
        }
    }
    if (found.iccp)
        return *found.iccp;
    if (found.srgb)
        return {};
    const bool gammaGiven = found.gama > 0;
    if (found.chrm.isEmpty() && !gammaGiven)
        return {};
    // sRGB's white and primaries, used when only gAMA is given.
    Primaries space {{0.3127, 0.3290}, {0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}};
    if (!found.chrm.isEmpty()) {
        space = {pngChromaticity(found.chrm, 0), pngChromaticity(found.chrm, 1),
                 pngChromaticity(found.chrm, 2), pngChromaticity(found.chrm, 3)};
        for (const Chromaticity c : {space.white, space.red, space.green, space.blue}) {
            if (!onChart(c))
                return dropped("the picture's colour calibration is damaged");
        }
    }
    // The usual 1/2.2 alone is what writers put on sRGB pictures.
    if (found.chrm.isEmpty() && std::abs(double(found.gama) - PngSrgbGama) <= PngSrgbGamaTolerance)
        return {};
    Transfer transfer {Transfer::Kind::Srgb, {}};
    if (gammaGiven) {
        // gAMA stores the encoding exponent times 100000, so 100000 gives 1.0 (linear) and 55556
        // about 1.8. Without gAMA, a cHRM alone keeps the sRGB curve.
        const double decoding = PngUnit / found.gama;
        transfer = Transfer {Transfer::Kind::Power, {decoding, decoding, decoding}};
    }
    const QByteArray icc = rgbProfile(space, transfer);
    if (icc.isEmpty())
        return dropped("the picture's colour calibration is damaged");
    return EmbeddedProfile {icc, {}};
}

} // namespace

EmbeddedProfile jpegProfile(QIODevice &device)
{
    if (!usable(device))
        return {};
    // The walk ends at the first scan, because the profile and the frame header come before the
    // pixels.
    jpeg::SegmentReader reader(device, MaxSegments);
    if (!reader.startsImage())
        return {};

    std::vector<IccChunk> chunks;
    qint64 total = 0;
    bool cutShort = false;
    int components = 0;
    while (const std::optional<jpeg::Segment> segment = reader.next()) {
        if (segment->marker == jpeg::StartOfScan || segment->bytes < 0)
            break;
        if (segment->marker == jpeg::App2 && segment->bytes >= JpegIccChunkHeader) {
            const QByteArray head = reader.read(JpegIccChunkHeader);
            if (head.size() != JpegIccChunkHeader)
                break;
            if (!head.startsWith(QByteArrayView(JpegIccTag, JpegIccTagBytes)))
                continue;
            const qint64 size = segment->bytes - JpegIccChunkHeader;
            total += size;
            // The running total is checked before a piece is read, so a file declaring too much
            // never has it read into memory.
            if (total > MaxProfileBytes)
                return dropped("the colour profile is too large");
            QByteArray data = reader.read(size);
            if (data.size() != size) {
                cutShort = true;
                break;
            }
            chunks.push_back(IccChunk {uchar(head[JpegIccTagBytes]),
                                       uchar(head[JpegIccTagBytes + 1]), std::move(data)});
            continue;
        }
        if (jpeg::isFrame(segment->marker)) {
            // A frame header reaching past the end of the device ends the walk.
            if (segment->at + segment->bytes > device.size())
                break;
            if (segment->bytes > jpeg::FrameComponentsAt) {
                // Reads up to the frame's component count byte; the count is passed on even when
                // the file has no profile.
                const QByteArray head = reader.read(jpeg::FrameComponentsAt + 1);
                if (head.size() > jpeg::FrameComponentsAt)
                    components = uchar(head[jpeg::FrameComponentsAt]);
            }
        }
    }
    EmbeddedProfile found = joinJpegChunks(chunks, cutShort);
    found.components = components;
    return found;
}

EmbeddedProfile gifProfile(QIODevice &device)
{
    if (!usable(device))
        return {};
    const KeepPosition keep(device);
    const QByteArray head = readAt(device, 0, GifHeaderBytes);
    if (head.size() != GifHeaderBytes || !head.startsWith("GIF"))
        return {};
    const uchar packed = uchar(head[GifPackedAt]);
    // With the packed field's top bit set, the global colour table is skipped; a table running
    // past the end of the file means no profile.
    if ((packed & GifHasColourTable) && !skip(device, 3 * (2 << (packed & GifColourTableSizeMask))))
        return {};

    // Reads the sub-blocks that follow, appending them to `into` when given.
    auto subBlocks = [&device](QByteArray *into) {
        for (;;) {
            uchar size = 0;
            if (!readByte(device, &size))
                return false;
            if (size == 0)
                return true;
            if (into) {
                // The cap is checked before each sub-block of up to 255 bytes is read.
                if (into->size() + size > MaxProfileBytes)
                    return false;
                const QByteArray block = device.read(size);
                if (block.size() != size)
                    return false;
                into->append(block);
            } else if (!skip(device, size)) {
                return false;
            }
        }
    };

    for (int blocks = 0; blocks < MaxSegments; ++blocks) {
        uchar introducer = 0;
        // Only extensions come before the first image; anything else ends the search.
        if (!readByte(device, &introducer) || introducer != GifExtension)
            return {}; // the first image, the trailer, or damage: no profile before it
        uchar label = 0;
        if (!readByte(device, &label))
            return {};
        if (label == GifApplicationLabel) {
            uchar idSize = 0;
            if (!readByte(device, &idSize))
                return {};
            const QByteArray id = device.read(idSize);
            if (id.size() != idSize)
                return {};
            if (id == QByteArrayView(GifIccApplication, GifApplicationIdBytes)) {
                QByteArray icc;
                if (!subBlocks(&icc)) {
                    // Once the profile is within 255 bytes of the cap, the next sub-block can pass
                    // it, so a failure at that point is taken as the cap being reached rather than
                    // truncation.
                    return icc.size() >= MaxProfileBytes - 255
                                   ? dropped("the colour profile is too large")
                                   : dropped("the colour profile is truncated");
                }
                return checkedProfile(icc);
            }
        }
        // Other extensions, including other application blocks, are passed over with their
        // sub-blocks.
        if (!subBlocks(nullptr))
            return {};
    }
    return {};
}

EmbeddedProfile bmpProfile(QIODevice &device)
{
    if (!usable(device))
        return {};
    const KeepPosition keep(device);
    // The head is asked for at V5 length, and readAt gives all of it or nothing.
    const QByteArray head = readAt(device, 0, BmpFileHeaderBytes + BmpV5HeaderBytes);
    if (head.size() < BmpFileHeaderBytes + BmpV4HeaderBytes || !head.startsWith("BM"))
        return {};
    // The fields are read from a copy of fixed size (the rest zero).
    std::array<char, BmpFileHeaderBytes + BmpV5HeaderBytes> fields {};
    std::copy_n(head.cbegin(), std::min(head.size(), qsizetype(fields.size())), fields.begin());
    const quint32 infoSize = qFromLittleEndian<quint32>(fields.data() + BmpInfoSizeAt);
    if (infoSize < quint32(BmpV4HeaderBytes))
        return {};
    const quint32 csType = qFromLittleEndian<quint32>(fields.data() + BmpCsTypeAt);
    if (csType == LcsCalibratedRgb)
        return calibratedRgbProfile(head);
    // A linked profile names a file elsewhere, so nothing is read for it.
    if (csType == ProfileLinked)
        return {}; // a path to a file elsewhere: never followed
    if (csType != ProfileEmbedded || infoSize < quint32(BmpV5HeaderBytes)
        || head.size() < BmpFileHeaderBytes + BmpV5HeaderBytes)
        return {}; // sRGB or the system's own colours
    // The profile offset counts from the info header, so a stored 400 means file offset 414.
    const qint64 at = BmpFileHeaderBytes
                      + qint64(qFromLittleEndian<quint32>(fields.data() + BmpProfileDataAt));
    const qint64 size = qFromLittleEndian<quint32>(fields.data() + BmpProfileSizeAt);
    if (size > MaxProfileBytes)
        return dropped("the colour profile is too large");
    const QByteArray icc = readAt(device, at, size);
    // A zero size also ends here, because readAt gives an empty array for zero bytes.
    if (icc.isEmpty())
        return dropped("the colour profile is truncated");
    return checkedProfile(icc);
}

EmbeddedProfile pngProfile(QIODevice &device, qint64 start)
{
    if (!usable(device))
        return {};
    const KeepPosition keep(device);
    if (readAt(device, start, PngSignatureBytes) != QByteArrayView(PngSignature, PngSignatureBytes))
        return {};
    PngColourChunks found;
    for (int chunks = 0; chunks < MaxSegments; ++chunks) {
        // Each chunk is a 4-byte big-endian length and a 4-byte type, then its data and a 4-byte
        // CRC, which is skipped unchecked. The length is read unsigned, so it is never negative.
        const QByteArray head = device.read(8);
        if (head.size() != 8)
            break;
        const qint64 length = qFromBigEndian<quint32>(head.constData());
        const QByteArray type = head.mid(4);
        // Colour chunks must come before the image data, so the walk stops at IDAT or IEND.
        if (type == "IDAT" || type == "IEND")
            break;
        const bool wanted = type == "iCCP" || type == "sRGB" || type == "cHRM" || type == "gAMA"
                            || type == "cICP";
        if (!wanted || length > MaxProfileBytes) {
            // An oversized iCCP is recorded as too large, and the walk goes on to the other
            // chunks.
            if (type == "iCCP")
                found.iccp = dropped("the colour profile is too large");
            if (!skip(device, length + PngCrcBytes))
                break;
            continue;
        }
        const QByteArray data = device.read(length);
        if (data.size() != length || !skip(device, PngCrcBytes)) {
            if (type == "iCCP")
                found.iccp = dropped("the colour profile is truncated");
            break;
        }
        // A later chunk of the same type replaces an earlier one; cHRM, gAMA or cICP of the wrong
        // length are ignored.
        if (type == "iCCP")
            found.iccp = pngIccp(data);
        else if (type == "sRGB")
            found.srgb = true;
        else if (type == "cHRM" && data.size() == PngChrmBytes)
            found.chrm = data;
        else if (type == "gAMA" && data.size() == PngGamaBytes)
            found.gama = qFromBigEndian<quint32>(data.constData());
        else if (type == "cICP" && data.size() == PngCicpBytes)
            found.cicp = data;
    }
    return pngColours(found);
}

EmbeddedProfile iconProfile(QIODevice &device, int index)
{
    if (!usable(device) || index < 0)
        return {};
    const KeepPosition keep(device);
    const QByteArray entry
            = readAt(device, IconDirectoryBytes + qint64(index) * IconEntryBytes, IconEntryBytes);
    if (entry.size() != IconEntryBytes)
        return {};
    // The entry's offset is taken as the start of a PNG; an image stored another way fails the
    // signature check and gives no profile.
    const qint64 offset = qFromLittleEndian<quint32>(entry.constData() + IconEntryOffsetAt);
    return pngProfile(device, offset);
}

EmbeddedProfile readerProfile(const QByteArray &icc)
{
    // An empty array from a reader means no profile, not a damaged one.
    return icc.isEmpty() ? EmbeddedProfile {} : checkedProfile(icc);
}

EmbeddedProfile embeddedProfile(QIODevice &device, const QByteArray &format, int iconIndex)
{
    // Format names as QImageReader gives them; other formats get no profile.
    if (format == "jpeg")
        return jpegProfile(device);
    if (format == "gif")
        return gifProfile(device);
    if (format == "bmp")
        return bmpProfile(device);
    if (format == "png")
        return pngProfile(device);
    if (format == "ico" || format == "cur")
        return iconProfile(device, iconIndex);
    return {};
}

} // namespace colour
