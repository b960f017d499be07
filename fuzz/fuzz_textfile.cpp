// libFuzzer entry: the Help menu's text file reader on any bytes: decoding,
// line ends and the reading itself.

#include "dialogs/textfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

namespace {

QString g_folder;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/fotrina-fuzz-XXXXXX"));
    g_folder = dir.path();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        QFile file(QDir(g_folder).filePath(QStringLiteral("Help.txt")));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(bytes);
    }
    const textfile::Result result = textfile::read(QStringLiteral("Help.txt"), {g_folder});
    if (!result.ok() || !(result.text.isEmpty() || result.text.endsWith(QStringLiteral("\r\n"))))
        __builtin_trap();
    // Every line the box shows ends with CR LF, and no lone CR or LF is left.
    const QString &text = result.text;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'\r' && (i + 1 >= text.size() || text.at(i + 1) != u'\n'))
            __builtin_trap();
        if (text.at(i) == u'\n' && (i == 0 || text.at(i - 1) != u'\r'))
            __builtin_trap();
    }
    return 0;
}
