/*
 * Decides whether ICC profile bytes may be handed to lcms by walking the tag table and the headers
 * of the tag types that build transforms (lut8, lut16, lutAtoB, lutBtoA, multiProcessElements).
 * Every read goes through Reader, whose empty optionals turn an offset outside the bytes into
 * Damaged instead of a read past the array. One Spent is passed through all tags of a profile, so
 * element counts and table entries add up across tags. The first tag that is not Fits ends the
 * walk with its verdict, and profileOutOfProportion turns that verdict into the text a picture
 * reports, or an empty string.
 */
#include "pictures/colour/profilebudget.h"

#include <QtEndian>

#include <optional>

namespace colour {

namespace {

// ICC layout: a 128-byte header, then the tag count and 12-byte entries
// (signature, offset, size). Each tag starts with its type's signature and
// four reserved bytes; offsets inside a tag count from the tag's start.
constexpr qint64 HeaderBytes = 128;
constexpr qint64 TagCountAt = 128;
constexpr qint64 TagTableAt = 132;
constexpr qint64 TagEntryBytes = 12;
constexpr qint64 TagOffsetAt = 4;
constexpr qint64 TagSizeAt = 8;
constexpr qint64 TypeHeaderBytes = 8;

// Packs four characters big-endian into the value a tag's type field holds, so a u32 read at a
// tag's start compares directly with signature("mft1"); the uchar casts keep high bytes from
// sign-extending.
constexpr quint32 signature(const char (&s)[5])
{
    return quint32(uchar(s[0])) << 24 | quint32(uchar(s[1])) << 16 | quint32(uchar(s[2])) << 8
           | quint32(uchar(s[3]));
}

constexpr quint32 Lut8Type = signature("mft1");
constexpr quint32 Lut16Type = signature("mft2");
constexpr quint32 LutAToBType = signature("mAB ");
constexpr quint32 LutBToAType = signature("mBA ");
constexpr quint32 MultiProcessType = signature("mpet");
constexpr quint32 ClutElement = signature("clut");
constexpr quint32 MatrixElement = signature("matf");

// lut8 and lut16: channels in, out, grid points, a 3x3 matrix, then (lut16
// only) the input and output table lengths.
constexpr qint64 LutInputsAt = 8;
constexpr qint64 LutOutputsAt = 9;
constexpr qint64 LutGridAt = 10;
// The lut8 tables start after the 8-byte type header, the channel and grid bytes with one pad
// byte, and a 3x3 matrix of 4-byte numbers (12 + 36 = 48).
constexpr qint64 Lut8TablesAt = 48;
constexpr int Lut8TableEntries = 256;
constexpr qint64 Lut16InputEntriesAt = 48;
constexpr qint64 Lut16OutputEntriesAt = 50;
constexpr qint64 Lut16TablesAt = 52;
constexpr int Lut16MaxTableEntries = 4096;
// lutAtoB and lutBtoA: channels in and out, then the CLUT's offset.
constexpr qint64 LutClutOffsetAt = 24;
// A CLUT opens with 16 grid-point bytes, one slot per possible input, of which only the first
// `inputs` are read; a precision byte and padding follow before the data at 20.
constexpr qint64 ClutGridBytes = 16;
constexpr qint64 ClutPrecisionAt = 16;
constexpr qint64 ClutDataAt = 20;
// multiProcessElements: channels in and out (16 bits each), the element
// count, then an offset and a size for each element.
constexpr qint64 MpeInputsAt = 8;
constexpr qint64 MpeOutputsAt = 10;
constexpr qint64 MpeCountAt = 12;
constexpr qint64 MpePositionsAt = 16;
constexpr qint64 PositionBytes = 8;
// An element's grid and matrix start after its 4-byte type, 4 reserved bytes and two 16-bit
// channel counts; CLUT data follows the 16 grid bytes at 28.
constexpr qint64 ElementGridAt = 12;
constexpr qint64 ElementClutDataAt = 28;
constexpr qint64 ElementMatrixAt = 12;
constexpr qint64 FloatBytes = 4;

constexpr ProfileShape Damaged = ProfileShape::Damaged;
constexpr ProfileShape TooComplex = ProfileShape::TooComplex;
constexpr ProfileShape Fits = ProfileShape::Fits;

// Big-endian reads that say so when they would leave the bytes.
class Reader
{
public:
    explicit Reader(const QByteArray &bytes)
        : m_data(reinterpret_cast<const uchar *>(bytes.constData()))
        , m_size(bytes.size())
    { }
    [[nodiscard]] qint64 size() const { return m_size; }
    // True when [at, at + bytes) lies inside the array; comparing against m_size - at keeps the
    // sum from overflowing, and negative values fail. With 132 bytes, holds(128, 4) is true and
    // holds(129, 4) is false.
    [[nodiscard]] bool holds(qint64 at, qint64 bytes) const
    {
        return at >= 0 && bytes >= 0 && at <= m_size && bytes <= m_size - at;
    }
    [[nodiscard]] std::optional<quint32> u8(qint64 at) const
    {
        return holds(at, 1) ? std::optional<quint32>(m_data[at]) : std::nullopt;
    }
    [[nodiscard]] std::optional<quint32> u16(qint64 at) const
    {
        return holds(at, 2) ? std::optional<quint32>(qFromBigEndian<quint16>(m_data + at))
                            : std::nullopt;
    }
    [[nodiscard]] std::optional<quint32> u32(qint64 at) const
    {
        return holds(at, 4) ? std::optional<quint32>(qFromBigEndian<quint32>(m_data + at))
                            : std::nullopt;
    }

private:
    const uchar *m_data;
    qint64 m_size;
};

// What the tags read so far add up to.
struct Spent
{
    // Process elements over all tags so far, held against MaxProcessElements.
    int elements = 0;
    // Table entries over all tags so far, held against MaxAllTableEntries.
    qint64 tableEntries = 0;
};

// Grid points to the power of the inputs (or per input), times the outputs,
// or nothing past the budget for one table.
std::optional<qint64> tableEntries(const quint32 *grid, quint32 inputs, quint32 outputs)
{
    // Starts from the output count and multiplies in one grid value per input, stopping once the
    // product passes MaxTableEntries, so it never grows beyond about 2^23 times 255. Three inputs
    // of 33 points and 3 outputs give 3*33*33*33 = 107811; a grid of 0 gives 0.
    qint64 entries = outputs;
    for (quint32 i = 0; i < inputs; ++i) {
        entries *= grid[i];
        if (entries > ProfileBudget::MaxTableEntries)
            return std::nullopt;
    }
    return entries;
}

// Counts a table of `entries` (of `bytes` each) whose data starts at `at`.
ProfileShape spendTable(const Reader &icc, Spent &spent, qint64 at, qint64 entries, qint64 bytes)
{
    // The entries count toward the total before the bytes are checked, so a profile past the
    // overall budget is TooComplex even when this table's bytes are all there.
    spent.tableEntries += entries;
    if (spent.tableEntries > ProfileBudget::MaxAllTableEntries)
        return TooComplex;
    return icc.holds(at, entries * bytes) ? Fits : Damaged;
}

bool channelsFit(quint32 inputs, quint32 outputs)
{
    return inputs >= 1 && inputs <= quint32(ProfileBudget::MaxChannels) && outputs >= 1
           && outputs <= quint32(ProfileBudget::MaxChannels);
}

ProfileShape checkLut(const Reader &icc, Spent &spent, qint64 tag, bool sixteenBits)
{
    const auto inputs = icc.u8(tag + LutInputsAt);
    const auto outputs = icc.u8(tag + LutOutputsAt);
    const auto grid = icc.u8(tag + LutGridAt);
    if (!inputs || !outputs || !grid)
        return Damaged;
    if (!channelsFit(*inputs, *outputs))
        return Damaged;
    // lut8 and lut16 use one grid size for every input; filling each slot lets tableEntries index
    // per input as it does for the other types.
    quint32 grids[ProfileBudget::MaxChannels];
    for (quint32 &g : grids)
        g = *grid;
    const auto entries = tableEntries(grids, *inputs, *outputs);
    if (!entries)
        return TooComplex;
    quint32 inEntries = Lut8TableEntries;
    quint32 outEntries = Lut8TableEntries;
    qint64 tablesAt = tag + Lut8TablesAt;
    if (sixteenBits) {
        const auto n = icc.u16(tag + Lut16InputEntriesAt);
        const auto m = icc.u16(tag + Lut16OutputEntriesAt);
        if (!n || !m)
            return Damaged;
        // lut16 table lengths over 4096 are TooComplex, not Damaged.
        if (*n > quint32(Lut16MaxTableEntries) || *m > quint32(Lut16MaxTableEntries))
            return TooComplex;
        inEntries = *n;
        outEntries = *m;
        tablesAt = tag + Lut16TablesAt;
    }
    // Input tables, CLUT and output tables are counted together. A lut8 with 3 inputs, 3 outputs
    // and 33 grid points needs 3*256 + 107811 + 3*256 = 109347 one-byte entries from tag + 48.
    const qint64 all = qint64(*inputs) * inEntries + *entries + qint64(*outputs) * outEntries;
    return spendTable(icc, spent, tablesAt, all, sixteenBits ? 2 : 1);
}

ProfileShape checkLutAToB(const Reader &icc, Spent &spent, qint64 tag)
{
    const auto inputs = icc.u8(tag + LutInputsAt);
    const auto outputs = icc.u8(tag + LutOutputsAt);
    const auto clutOffset = icc.u32(tag + LutClutOffsetAt);
    if (!inputs || !outputs || !clutOffset)
        return Damaged;
    if (!channelsFit(*inputs, *outputs))
        return Damaged;
    // An offset of zero means the tag has no CLUT, so nothing is counted.
    if (*clutOffset == 0)
        return Fits; // curves and a matrix only
    const qint64 clut = tag + *clutOffset;
    const auto precision = icc.u8(clut + ClutPrecisionAt);
    // Precision is the byte size of one CLUT entry (1 or 2). The 16-byte grid check covers the
    // reads below, since channelsFit limits inputs to 15.
    if (!precision || (*precision != 1 && *precision != 2) || !icc.holds(clut, ClutGridBytes))
        return Damaged;
    quint32 grids[ProfileBudget::MaxChannels];
    for (quint32 i = 0; i < *inputs; ++i)
        grids[i] = *icc.u8(clut + i);
    const auto entries = tableEntries(grids, *inputs, *outputs);
    if (!entries)
        return TooComplex;
    return spendTable(icc, spent, clut + ClutDataAt, *entries, *precision);
}

ProfileShape checkElement(const Reader &icc, Spent &spent, qint64 element)
{
    const auto type = icc.u32(element);
    const auto inputs = icc.u16(element + MpeInputsAt);
    const auto outputs = icc.u16(element + MpeOutputsAt);
    if (!type || !inputs || !outputs)
        return Damaged;
    if (!channelsFit(*inputs, *outputs))
        return Damaged;
    if (*type == MatrixElement) {
        // A matrix element holds inputs*outputs coefficients plus one offset per output; for 3x3
        // that is 12 floats, 48 bytes from element + 12.
        const qint64 floats = qint64(*inputs) * *outputs + *outputs;
        return icc.holds(element + ElementMatrixAt, floats * FloatBytes) ? Fits : Damaged;
    }
    // Other element types hold no table counted here.
    if (*type != ClutElement)
        return Fits;
    if (!icc.holds(element + ElementGridAt, ClutGridBytes))
        return Damaged;
    quint32 grids[ProfileBudget::MaxChannels];
    // This dereference is covered by the 16-byte grid check above, because inputs is at most 15.
    for (quint32 i = 0; i < *inputs; ++i)
        grids[i] = *icc.u8(element + ElementGridAt + i);
    const auto entries = tableEntries(grids, *inputs, *outputs);
    if (!entries)
        return TooComplex;
    // CLUT element entries are 4-byte floats.
    return spendTable(icc, spent, element + ElementClutDataAt, *entries, FloatBytes);
}

ProfileShape checkMultiProcess(const Reader &icc, Spent &spent, qint64 tag)
{
    const auto count = icc.u32(tag + MpeCountAt);
    if (!count)
        return Damaged;
    // Counted before anything is read: a small tag can list thousands.
    if (*count > quint32(ProfileBudget::MaxProcessElements - spent.elements))
        return TooComplex;
    // The whole count is spent up front, so later tags' allowance shrinks even when this tag stops
    // early.
    spent.elements += int(*count);
    for (quint32 i = 0; i < *count; ++i) {
        // Each position is an offset and a size, both counted from the tag's start, in 8-byte
        // records from tag + 16.
        const qint64 position = tag + MpePositionsAt + qint64(i) * PositionBytes;
        const auto offset = icc.u32(position);
        const auto size = icc.u32(position + 4);
        if (!offset || !size || !icc.holds(tag + *offset, *size))
            return Damaged;
        const ProfileShape shape = checkElement(icc, spent, tag + *offset);
        // The first element that is not Fits gives the tag's verdict.
        if (shape != Fits)
            return shape;
    }
    return Fits;
}

} // namespace

ProfileShape profileShape(const QByteArray &bytes)
{
    const Reader icc(bytes);
    const auto tags = icc.u32(TagCountAt);
    // Bytes shorter than the header, or too short to hold the tag count, are Damaged.
    if (icc.size() < HeaderBytes || !tags)
        return Damaged;
    // More than 100 tags is TooComplex before the table is read.
    if (*tags > quint32(ProfileBudget::MaxTags))
        return TooComplex;
    // With the whole table in range, the unchecked dereferences of each entry's offset and size
    // below cannot fail.
    if (!icc.holds(TagTableAt, qint64(*tags) * TagEntryBytes))
        return Damaged;
    Spent spent;
    for (quint32 i = 0; i < *tags; ++i) {
        const qint64 entry = TagTableAt + qint64(i) * TagEntryBytes;
        const qint64 offset = *icc.u32(entry + TagOffsetAt);
        const qint64 size = *icc.u32(entry + TagSizeAt);
        // lcms skips a tag past the end, and refuses one too short for its
        // type when it is asked for.
        if (!icc.holds(offset, size) || size < TypeHeaderBytes)
            continue;
        ProfileShape why = Fits;
        // The tag is in range and at least 8 bytes long, so its 4-byte type signature can be read.
        switch (*icc.u32(offset)) {
        case Lut8Type:
            why = checkLut(icc, spent, offset, false);
            break;
        case Lut16Type:
            why = checkLut(icc, spent, offset, true);
            break;
        case LutAToBType:
        case LutBToAType:
            why = checkLutAToB(icc, spent, offset);
            break;
        case MultiProcessType:
            why = checkMultiProcess(icc, spent, offset);
            break;
        // Other tag types build no tables, so they count as Fits without being read further.
        default:
            break;
        }
        if (why != Fits)
            return why;
    }
    return Fits;
}

// Fits gives an empty string, which callers treat as no reason.
QString profileOutOfProportion(const QByteArray &icc)
{
    switch (profileShape(icc)) {
    case ProfileShape::Damaged:
        return QStringLiteral("the colour profile is damaged");
    case ProfileShape::TooComplex:
        return QStringLiteral("the colour profile is too complex");
    case ProfileShape::Fits:
        break;
    }
    return {};
}

} // namespace colour
