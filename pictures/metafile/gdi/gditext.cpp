/*
 * Turns 8-bit GDI text into UTF-16 and keeps track of how many bytes made each UTF-16 unit.
 * Character sets with a code page go through iconv one character at a time, so each output unit
 * can be tied to the bytes it came from. Any other set, or a failed iconv_open, falls back to
 * Windows-1252 (raw codes for the Symbol set). mergeAdvances then uses those counts to sum
 * per-byte advances into per-character ones.
 */
#include "pictures/metafile/gdi/gditext.h"

#include "pictures/metafile/gdi/gdiconstants.h"

#include <cerrno>

#include <iconv.h>

namespace metafile {

namespace {

// Windows-1252 differs from Latin-1 in 0x80..0x9F.
constexpr char16_t Cp1252High[32]
        = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
           0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
           0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Code pages of the GDI character sets that are not Windows-1252.
const char *codePageFor(quint8 charset)
{
    // Returns the iconv name of the code page; nullptr sends decodeText to its Windows-1252 path.
    switch (charset) {
    case gdi::charset::Mac:
        return "MACINTOSH";
    case gdi::charset::ShiftJis:
        return "CP932";
    case gdi::charset::Hangul:
        return "CP949";
    case gdi::charset::Johab:
        return "JOHAB";
    case gdi::charset::Gb2312:
        return "CP936";
    case gdi::charset::ChineseBig5:
        return "CP950";
    case gdi::charset::Greek:
        return "CP1253";
    case gdi::charset::Turkish:
        return "CP1254";
    case gdi::charset::Vietnamese:
        return "CP1258";
    case gdi::charset::Hebrew:
        return "CP1255";
    case gdi::charset::Arabic:
        return "CP1256";
    case gdi::charset::Baltic:
        return "CP1257";
    case gdi::charset::Russian:
        return "CP1251";
    case gdi::charset::Thai:
        return "CP874";
    case gdi::charset::EastEurope:
        return "CP1250";
    case gdi::charset::Oem:
        return "CP437";
    default:
        return nullptr;
    }
}

// In these lead-byte sets, a byte of 0x81..0xFE may start a two-byte character.
bool isDoubleByte(quint8 charset)
{
    namespace cs = gdi::charset;
    return charset == cs::ShiftJis || charset == cs::Hangul || charset == cs::Johab
           || charset == cs::Gb2312 || charset == cs::ChineseBig5;
}

} // namespace

QString decodeText(const QByteArray &bytes, quint8 charset, QVector<int> *bytesPerChar)
{
    if (bytesPerChar)
        bytesPerChar->clear();
    const char *codec = codePageFor(charset);
    QString out;
    if (codec) {
        iconv_t cd = iconv_open("UTF-16LE", codec);
        if (cd != iconv_t(-1)) {
            const bool dbcs = isDoubleByte(charset);
            for (qsizetype i = 0; i < bytes.size();) {
                const quint8 b = quint8(bytes[i]);
                // A lead byte takes the next byte unless it is the last byte; for example, bytes
                // 0x82 0xA0 0x41 in ShiftJis give pieces of 2 and 1.
                const qsizetype n = dbcs && b >= 0x81 && b != 0xFF && i + 1 < bytes.size() ? 2 : 1;
                char in[2] = {bytes[i], n == 2 ? bytes[i + 1] : char(0)};
                char16_t buf[4];
                char *inPtr = in;
                char *outPtr = reinterpret_cast<char *>(buf);
                size_t inLeft = size_t(n), outLeft = sizeof buf;
                // Resets the conversion state so nothing from the previous character carries into
                // this one.
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
                // Counts the UTF-16 units written; one character may yield more than one (the
                // buffer holds up to 4).
                const qsizetype units = (sizeof buf - outLeft) / 2;
                // A byte sequence that does not convert becomes one U+FFFD that takes all of its
                // bytes.
                if (rc == size_t(-1) || units == 0) {
                    out.append(QChar(0xFFFD));
                    if (bytesPerChar)
                        bytesPerChar->append(int(n));
                } else {
                    // Only the first unit carries the byte count; later ones get 0, so
                    // mergeAdvances gives them no advance.
                    for (qsizetype u = 0; u < units; ++u) {
                        out.append(QChar(buf[u]));
                        if (bytesPerChar)
                            bytesPerChar->append(u == 0 ? int(n) : 0);
                    }
                }
                i += n;
            }
            iconv_close(cd);
            return out;
        }
    }
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const quint8 b = quint8(ch);
        // Only 0x80..0x9F differ from Latin-1; the Symbol set keeps its raw codes so the symbol
        // mapping sees them unchanged.
        if (charset != gdi::charset::Symbol && b >= 0x80 && b < 0xA0)
            out.append(QChar(Cp1252High[b - 0x80]));
        else
            out.append(QChar(b));
        if (bytesPerChar)
            bytesPerChar->append(1);
    }
    return out;
}

QVector<double> mergeAdvances(const QVector<double> &perByte, const QVector<int> &bytesPerChar)
{
    QVector<double> out;
    qsizetype at = 0;
    // Walks perByte in step with the counts; missing per-byte entries count as 0, and entries past
    // the last count are ignored. For example, counts {2,0,1} with {5,6,7} give {11,0,7}.
    for (int n : bytesPerChar) {
        double sum = 0;
        for (int k = 0; k < n; ++k)
            sum += perByte.value(at++, 0);
        out.append(sum);
    }
    return out;
}

} // namespace metafile
