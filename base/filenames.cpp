#include "base/filenames.h"

#include <algorithm>

namespace {

constexpr char16_t EscapeFirst = 0xDC80; // stands for byte 0x80
constexpr char16_t EscapeLast = 0xDCFF; // stands for byte 0xFF

bool isEscape(char16_t c)
{
    return c >= EscapeFirst && c <= EscapeLast;
}

bool isContinuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

// Length of the valid UTF-8 sequence starting at s[i], or 0 when the bytes
// there are not one (overlong forms, surrogates and values past U+10FFFF
// included).
// The invisible characters that turn the text around them: embeddings,
// overrides, isolates and their ends. One in a name ("photo<U+202E>gpj.exe")
// would make it read as another ("photoexe.jpg") and reverse what follows it.
bool isDirectionControl(QChar ch)
{
    switch (ch.direction()) {
    case QChar::DirLRE:
    case QChar::DirRLE:
    case QChar::DirLRO:
    case QChar::DirRLO:
    case QChar::DirPDF:
    case QChar::DirLRI:
    case QChar::DirRLI:
    case QChar::DirFSI:
    case QChar::DirPDI:
        return true;
    default:
        return false;
    }
}

int validSequence(const QByteArray &s, qsizetype i)
{
    const auto at = [&](qsizetype k) {
        return static_cast<unsigned char>(s.at(k));
    };
    const unsigned char b0 = at(i);
    const qsizetype left = s.size() - i;
    if (b0 < 0x80)
        return 1;
    if (b0 >= 0xC2 && b0 <= 0xDF)
        return (left >= 2 && isContinuation(at(i + 1))) ? 2 : 0;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        if (left < 3 || !isContinuation(at(i + 1)) || !isContinuation(at(i + 2)))
            return 0;
        const unsigned char b1 = at(i + 1);
        if (b0 == 0xE0 && b1 < 0xA0)
            return 0; // overlong
        if (b0 == 0xED && b1 >= 0xA0)
            return 0; // a UTF-16 surrogate written as UTF-8
        return 3;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        if (left < 4 || !isContinuation(at(i + 1)) || !isContinuation(at(i + 2))
            || !isContinuation(at(i + 3)))
            return 0;
        const unsigned char b1 = at(i + 1);
        if (b0 == 0xF0 && b1 < 0x90)
            return 0; // overlong
        if (b0 == 0xF4 && b1 >= 0x90)
            return 0; // past U+10FFFF
        return 4;
    }
    return 0;
}

} // namespace

QString decodeFileName(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    qsizetype i = 0;
    while (i < bytes.size()) {
        const int n = validSequence(bytes, i);
        if (n == 0) {
            out.append(QChar(char16_t(0xDC00 + static_cast<unsigned char>(bytes.at(i)))));
            ++i;
            continue;
        }
        out.append(QString::fromUtf8(bytes.constData() + i, n));
        i += n;
    }
    return out;
}

QByteArray encodeFileName(const QString &name)
{
    if (!hasEscapedBytes(name))
        return name.toUtf8();
    QByteArray out;
    out.reserve(name.size() * 3);
    qsizetype runStart = 0;
    const auto flush = [&](qsizetype end) {
        if (end > runStart)
            out.append(QStringView(name).mid(runStart, end - runStart).toUtf8());
    };
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        if (isEscape(c)) {
            flush(i);
            out.append(char(c - 0xDC00));
            runStart = i + 1;
        }
    }
    flush(name.size());
    return out;
}

QString visibleFileName(const QString &name)
{
    if (std::none_of(name.cbegin(), name.cend(),
                     [](QChar ch) { return isEscape(ch.unicode()) || isDirectionControl(ch); }))
        return name;
    QString out;
    out.reserve(name.size() + 8);
    for (const QChar ch : name) {
        if (isEscape(ch.unicode()))
            out += QStringLiteral("\\x") + QString::number(ch.unicode() - 0xDC00, 16).toUpper();
        else if (isDirectionControl(ch))
            out += QStringLiteral("\\u")
                   + QStringLiteral("%1").arg(ch.unicode(), 4, 16, QLatin1Char('0')).toUpper();
        else
            out += ch;
    }
    return out;
}

bool hasEscapedBytes(const QString &name)
{
    for (const QChar ch : name)
        if (isEscape(ch.unicode()))
            return true;
    return false;
}
