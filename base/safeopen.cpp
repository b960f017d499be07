/*
 * Opens files for reading through system calls on the encoded name, so names with escaped bytes
 * and paths past PATH_MAX still open, and turns errno values into Failure values. openRegularFile
 * opens without blocking, checks the opened handle with fstat, and then hands the descriptor to a
 * QFile that closes it. Each call that may block runs inside a KernelCall, so the progress of the
 * current read counts it. openPath reaches long paths folder by folder with openat, and statPath
 * and workingFolder handle long paths in the same way.
 */
#include "base/safeopen.h"

#include "base/filenames.h"
#include "base/readprogress.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

Failure openFailure(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return Failure::of(FailureKind::FileMissing);
    case EACCES:
    case EPERM:
        return Failure::of(FailureKind::CannotRead, QStringLiteral("no permission"));
    case ELOOP:
        return Failure::of(FailureKind::CannotRead,
                           QStringLiteral("a link that leads in a circle"));
    case ENAMETOOLONG:
        return Failure::of(FailureKind::CannotRead, QStringLiteral("its name is too long"));
    case EMFILE:
    case ENFILE:
    case ENOMEM:
        return Failure::of(FailureKind::CannotRead,
                           QStringLiteral("the system is out of resources"));
    default:
        return Failure::of(FailureKind::CannotRead);
    }
}

} // namespace

OpenedFile openRegularFile(const QString &path)
{
    OpenedFile result;
    const QByteArray name = encodeFileName(path);
    int fd = -1;
    {
        // A file on a dead share may hold its opening for ever.
        const KernelCall call;
        do {
            // O_NONBLOCK keeps a FIFO from waiting for a writer, and O_NOCTTY stops a terminal
            // from becoming the controlling one. A call that a signal interrupts (EINTR) is tried
            // again.
            fd = openPath(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        } while (fd < 0 && errno == EINTR);
    }
    if (fd < 0) {
        result.failure = openFailure(errno);
        return result;
    }
    struct stat st = {};
    int statResult = 0;
    {
        const KernelCall call;
        statResult = ::fstat(fd, &st);
    }
    if (statResult != 0) {
        result.failure = openFailure(errno);
        ::close(fd);
        return result;
    }
    // A folder gives Folder; a FIFO, device or socket gives NotAFile.
    if (S_ISDIR(st.st_mode) || !S_ISREG(st.st_mode)) {
        result.failure
                = Failure::of(S_ISDIR(st.st_mode) ? FailureKind::Folder : FailureKind::NotAFile);
        ::close(fd);
        return result;
    }
    // Reads of a regular file do not block; clear the flag all the same so
    // the handle behaves like any other.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    auto file = std::make_unique<QFile>();
    // With AutoCloseHandle the QFile owns the descriptor and closes it; when the QFile fails to
    // open, the descriptor is still closed here.
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        result.failure = Failure::of(FailureKind::CannotRead);
        return result;
    }
    // The size comes from the handle's fstat, so it belongs to the file actually opened, even if
    // the name has since changed.
    result.size = qint64(st.st_size);
    result.file = std::move(file);
    return result;
}

int openPath(const QByteArray &path, int flags)
{
    if (path.size() < PATH_MAX)
        return ::open(path.constData(), flags);
    // Each piece ends at a slash and stays under the limit; no name in a
    // path is longer than NAME_MAX, so there always is such a slash.
    int dir = AT_FDCWD;
    qsizetype at = 0;
    while (path.size() - at >= PATH_MAX) {
        // Searching back from at + PATH_MAX - 2 keeps each piece, slash included, at PATH_MAX - 1
        // bytes or fewer, which leaves room for the terminating null. With PATH_MAX 4096 and at 0,
        // the slash lies at 4094 or before. No slash after the piece's start means one name is too
        // long.
        const qsizetype slash = path.lastIndexOf('/', at + PATH_MAX - 2);
        if (slash <= at) {
            if (dir != AT_FDCWD)
                ::close(dir);
            errno = ENAMETOOLONG;
            return -1;
        }
        const QByteArray piece = path.mid(at, slash - at + 1);
        // O_PATH only resolves the folder, without reading it. Each folder is closed once the next
        // is open, so at most two descriptors are held at a time.
        const int next = ::openat(dir, piece.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        // errno is kept before close(), which may overwrite it.
        const int error = errno;
        if (dir != AT_FDCWD)
            ::close(dir);
        if (next < 0) {
            errno = error;
            return -1;
        }
        dir = next;
        at = slash + 1;
    }
    const int fd = ::openat(dir, path.mid(at).constData(), flags);
    const int error = errno;
    if (dir != AT_FDCWD)
        ::close(dir);
    errno = error;
    return fd;
}

int statPath(const QByteArray &path, struct stat *info)
{
    const KernelCall call;
    if (path.size() < PATH_MAX)
        return ::stat(path.constData(), info);
    // O_PATH does not open for reading, so a FIFO does not block here.
    const int fd = openPath(path, O_PATH | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const int result = ::fstat(fd, info);
    const int error = errno;
    ::close(fd);
    errno = error;
    return result;
}

QString workingFolder(QString *why)
{
    // With no buffer of its own, the C library finds a folder of any depth.
    char *here = ::getcwd(nullptr, 0);
    // ENOENT means the working folder was removed while the process stood in it.
    if (!here) {
        if (why) {
            *why = errno == ENOENT ? QStringLiteral("it no longer exists")
                                   : QString::fromLocal8Bit(std::strerror(errno)).toLower();
        }
        return {};
    }
    const QString folder = decodeFileName(QByteArray(here));
    // getcwd allocated the buffer with malloc, so it is released with free.
    std::free(here);
    return folder;
}
