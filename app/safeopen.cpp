/*
 * Opens a path read-only without blocking, and uses fstat on the open descriptor to check that it
 * is a regular file. Only then does it wrap the descriptor in a QFile that closes it. Any failure
 * after the open closes the descriptor, leaves file null and puts a plain-words reason in the
 * result; openFailure maps errno values to those reasons.
 */
#include "app/safeopen.h"

#include "app/filenames.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString openFailure(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("the file is missing");
    case EACCES:
    case EPERM:
        return QStringLiteral("the file cannot be read (no permission)");
    case ELOOP:
        return QStringLiteral("the file cannot be read (a link that leads in a circle)");
    case ENAMETOOLONG:
        return QStringLiteral("the file cannot be read (its name is too long)");
    case EMFILE:
    case ENFILE:
    case ENOMEM:
        return QStringLiteral("the file cannot be read (the system is out of resources)");
    default:
        return QStringLiteral("the file cannot be read");
    }
}

} // namespace

OpenedFile openRegularFile(const QString &path)
{
    OpenedFile result;
    const QByteArray name = encodeFileName(path);
    int fd = -1;
    do {
        // The open is retried while a signal interrupts it. O_NONBLOCK keeps a FIFO from waiting
        // for a writer, and O_NOCTTY keeps a terminal device from becoming the controlling one.
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        result.error = openFailure(errno);
        return result;
    }
    struct stat st = {};
    if (::fstat(fd, &st) != 0) {
        result.error = openFailure(errno);
        ::close(fd);
        return result;
    }
    if (S_ISDIR(st.st_mode) || !S_ISREG(st.st_mode)) {
        result.error = S_ISDIR(st.st_mode) ? QStringLiteral("it is a folder, not a file")
                                           : QStringLiteral("it is not a file");
        ::close(fd);
        return result;
    }
    // Reads of a regular file do not block; clear the flag all the same so
    // the handle behaves like any other.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        result.error = QStringLiteral("the file cannot be read");
        return result;
    }
    // The size comes from the same fstat that checked the type, so it belongs to the file actually
    // opened.
    result.size = qint64(st.st_size);
    result.file = std::move(file);
    return result;
}
