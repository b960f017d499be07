#include "dialogs/textfile.h"

#include "base/safeopen.h"
#include "pictures/failuretext.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringConverter>
#include <QStringDecoder>

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F. The five bytes the
// code page leaves undefined keep their Latin-1 control codes.
constexpr char16_t Cp1252High[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString fromWindows1252(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes.at(i));
        text[i] = (byte >= 0x80 && byte <= 0x9F) ? QChar(Cp1252High[byte - 0x80]) : QChar(byte);
    }
    return text;
}

textfile::Result failure(const QString &path, const QString &message)
{
    textfile::Result result;
    result.path = path;
    result.error = message;
    result.text = message + QStringLiteral("\r\n");
    return result;
}

QString tooLarge(const QString &path)
{
    return QStringLiteral("Could not read \"%1\": it is larger than %2 MiB.")
            .arg(QDir::toNativeSeparators(path))
            .arg(textfile::MaxBytes / (1024 * 1024));
}

textfile::Result readFile(const QString &path)
{
    const QString shown = QDir::toNativeSeparators(path);
    // Opened without blocking and checked on the handle: a folder, a pipe or
    // a device is not a text to show (and a pipe would block the dialog).
    OpenedFile opened = openRegularFile(path);
    if (!opened.file)
        return failure(path, QStringLiteral("Could not read \"%1\": %2.")
                                     .arg(shown, failureText(opened.failure)));
    if (opened.size > textfile::MaxBytes)
        return failure(path, tooLarge(path));

    QFile &file = *opened.file;
    // One more byte than allowed tells a file that grew since it was measured.
    const QByteArray bytes = file.read(textfile::MaxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return failure(path,
                       QStringLiteral("Could not read \"%1\": %2.").arg(shown, file.errorString()));
    if (bytes.size() > textfile::MaxBytes)
        return failure(path, tooLarge(path));

    textfile::Result result;
    result.path = path;
    result.text = textfile::breakLongLines(textfile::boxText(bytes));
    return result;
}

} // namespace

namespace textfile {

QString decode(const QByteArray &bytes)
{
    const auto marked = QStringConverter::encodingForData(bytes);
    if (marked && *marked != QStringConverter::Utf8) {
        QStringDecoder decoder(*marked);
        return decoder(bytes);
    }
    // Stateless: a sequence cut off at the end of the file is an error, not
    // something to wait for.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return fromWindows1252(bytes);
}

QString boxText(const QByteArray &bytes)
{
    const QString text = decode(bytes);
    const qsizetype n = text.size();
    QString box;
    box.reserve(n + n / 16 + 2);
    qsizetype i = 0;
    while (i < n) {
        qsizetype end = i;
        while (end < n && text.at(end) != u'\r' && text.at(end) != u'\n')
            ++end;
        box += QStringView(text).sliced(i, end - i);
        box += QStringLiteral("\r\n");
        if (end + 1 < n && text.at(end) == u'\r' && text.at(end + 1) == u'\n')
            i = end + 2;
        else
            i = end + 1;
    }
    return box;
}

QString breakLongLines(const QString &text)
{
    QString out;
    qsizetype lineStart = 0; // in text
    qsizetype copied = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i <= n; ++i) {
        const bool end = i == n || text.at(i) == u'\r' || text.at(i) == u'\n';
        if (end) {
            lineStart = i + 1;
            continue;
        }
        if (i - lineStart < MaxLineChars)
            continue;
        // The piece [lineStart, i) is full: break after its last blank in
        // the second half, or right here.
        qsizetype cut = i;
        for (qsizetype k = i; k > lineStart + MaxLineChars / 2; --k) {
            if (text.at(k - 1) == u' ' || text.at(k - 1) == u'\t') {
                cut = k;
                break;
            }
        }
        if (out.isEmpty())
            out.reserve(n + n / MaxLineChars * 2 + 2);
        out += QStringView(text).sliced(copied, cut - copied);
        out += QStringLiteral("\r\n");
        copied = cut;
        lineStart = cut;
    }
    if (copied == 0)
        return text;
    out += QStringView(text).sliced(copied);
    return out;
}

Result read(const QString &name, const QStringList &folders)
{
    for (const QString &folder : folders) {
        const QFileInfo info(QDir(folder).filePath(name));
        if (info.exists() || info.isSymLink())
            return readFile(info.absoluteFilePath());
    }
    QString message
            = QStringLiteral("Could not read \"%1\": the file was not found.\r\n\r\nLooked in:")
                      .arg(name);
    for (const QString &folder : folders)
        message += QStringLiteral("\r\n") + QDir::toNativeSeparators(folder);
    return failure(name, message);
}

QStringList folders()
{
    const QString program = QCoreApplication::applicationDirPath();
    QStringList list = {QDir::currentPath(), program,
                        QDir::cleanPath(program + QStringLiteral("/../share/fotrina"))};
    list.removeDuplicates();
    return list;
}

} // namespace textfile
