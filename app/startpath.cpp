#include "app/startpath.h"

#include "base/filenames.h"
#include "base/safeopen.h"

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

// The reason a path could not be looked at or opened, in plain words.
QString reasonFor(int error)
{
    if (error == ENOENT || error == ENOTDIR)
        return QStringLiteral("it does not exist");
    if (error == EACCES || error == EPERM)
        return QStringLiteral("no permission to read it");
    return QString::fromLocal8Bit(std::strerror(error)).toLower();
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
        return problem(QStringLiteral("the path"), QStringLiteral("it is empty"));
    if (!local.startsWith(QLatin1Char('/'))) {
        if (workingFolder.isEmpty()) {
            QString why;
            (void)::workingFolder(&why);
            return problem(shown,
                           QStringLiteral("the working folder cannot be found (%1)").arg(why));
        }
        local = workingFolder + QLatin1Char('/') + local;
    }
    local = QDir::cleanPath(local);

    // Only a file or a folder is opened, and without blocking: a FIFO or a
    // device on the command line must neither hang the start nor be touched.
    const QByteArray bytes = encodeFileName(local);
    struct stat info = {};
    if (statPath(bytes, &info) != 0)
        return problem(shown, reasonFor(errno));
    const bool folder = S_ISDIR(info.st_mode);
    if (!folder && !S_ISREG(info.st_mode))
        return problem(shown, QStringLiteral("it is not a file or a folder"));
    const int fd = openPath(bytes, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return problem(shown, reasonFor(errno));
    // Listing a folder needs search permission as well as read.
    const bool searchable = !folder || ::faccessat(fd, ".", X_OK, 0) == 0;
    ::close(fd);

    StartPath start;
    if (folder) {
        if (!searchable)
            return problem(shown, QStringLiteral("no permission to open the folder"));
        start.kind = StartPath::Kind::Folder;
        start.folder = local;
        return start;
    }
    start.kind = StartPath::Kind::File;
    const qsizetype slash = local.lastIndexOf(QLatin1Char('/'));
    start.folder = slash == 0 ? QStringLiteral("/") : local.left(slash);
    start.name = local.mid(slash + 1);
    return start;
}
