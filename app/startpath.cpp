#include "app/startpath.h"

#include "app/filenames.h"

#include <QDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

StartPath problem(const QString &shown, const QString &reason)
{
    StartPath start;
    start.problem = QStringLiteral("Cannot open %1: %2").arg(shown, reason);
    return start;
}

QString localHostName()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return QString::fromLocal8Bit(name);
}

bool isFileUrl(const QString &path)
{
    return path.startsWith(QLatin1String("file:"), Qt::CaseInsensitive);
}

// The local path of a file: URL, or an empty text with the reason in why.
QString pathOfUrl(const QString &url, QString &why)
{
    QString rest = url.mid(5);
    // The query and fragment are not part of the path; a name holding "?"
    // or "#" has them percent-encoded.
    for (const QChar stop : {QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype end = rest.indexOf(stop);
        if (end >= 0)
            rest.truncate(end);
    }
    if (rest.startsWith(QLatin1String("//"))) {
        const qsizetype slash = rest.indexOf(QLatin1Char('/'), 2);
        const QString host = rest.mid(2, slash < 0 ? -1 : slash - 2);
        if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0
            && host.compare(localHostName(), Qt::CaseInsensitive) != 0) {
            why = QStringLiteral("it is on another computer (%1)").arg(host);
            return {};
        }
        rest = slash < 0 ? QString() : rest.mid(slash);
    }
    if (!rest.startsWith(QLatin1Char('/'))) {
        why = QStringLiteral("it is not a local file address");
        return {};
    }
    // Percent-escapes stand for bytes, which need not be UTF-8.
    return decodeFileName(QByteArray::fromPercentEncoding(encodeFileName(rest)));
}

} // namespace

StartPath startPathFor(const QString &path, const QString &workingFolder)
{
    const QString shown = QLatin1Char('"') + visibleFileName(path) + QLatin1Char('"');
    QString local = path;
    if (isFileUrl(path)) {
        QString why;
        local = pathOfUrl(path, why);
        if (local.isEmpty())
            return problem(shown, why);
    }
    if (local.isEmpty())
        return problem(QStringLiteral("an empty path"), QStringLiteral("no file or folder named"));
    if (!local.startsWith(QLatin1Char('/')))
        local = workingFolder + QLatin1Char('/') + local;
    local = QDir::cleanPath(local);

    // Opened without blocking: a FIFO on the command line must not hang the
    // start. Opening also tells whether the path can be read at all.
    const int fd = ::open(encodeFileName(local).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return problem(shown, QStringLiteral("it does not exist"));
        if (error == EACCES || error == EPERM)
            return problem(shown, QStringLiteral("no permission to read it"));
        return problem(shown, QString::fromLocal8Bit(strerror(error)).toLower());
    }
    struct stat info
    {
    };
    const bool known = ::fstat(fd, &info) == 0;
    ::close(fd);
    if (!known)
        return problem(shown, QStringLiteral("its kind cannot be found out"));

    StartPath start;
    if (S_ISDIR(info.st_mode)) {
        // Listing a folder needs both read and search permission.
        if (::access(encodeFileName(local).constData(), X_OK) != 0)
            return problem(shown, QStringLiteral("no permission to open the folder"));
        start.kind = StartPath::Kind::Folder;
        start.folder = local;
        return start;
    }
    if (!S_ISREG(info.st_mode))
        return problem(shown, QStringLiteral("it is not a file or a folder"));
    start.kind = StartPath::Kind::File;
    const qsizetype slash = local.lastIndexOf(QLatin1Char('/'));
    start.folder = slash == 0 ? QStringLiteral("/") : local.left(slash);
    start.name = local.mid(slash + 1);
    return start;
}
