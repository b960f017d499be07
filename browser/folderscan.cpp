#include "browser/folderscan.h"

#include "app/filenames.h"
#include "app/safeopen.h"
#include "browser/namematcher.h"
#include "browser/naturalsort.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

enum class Wanted { Files, Folders };

// Whether the entry is of the wanted kind, following a link to what it names;
// a broken link, a device, a pipe or a socket is neither.
bool isWanted(int dirFd, const dirent *entry, Wanted wanted)
{
    unsigned char type = entry->d_type;
    if (type == DT_UNKNOWN || type == DT_LNK) {
        struct stat st
        {
        };
        if (::fstatat(dirFd, entry->d_name, &st, 0) != 0)
            return false;
        type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_UNKNOWN;
    }
    return type == (wanted == Wanted::Files ? DT_REG : DT_DIR);
}

QString nameFrom(const char *bytes, size_t length)
{
    // Most names are plain ASCII: no decoding needed.
    for (size_t i = 0; i < length; ++i) {
        if (static_cast<unsigned char>(bytes[i]) >= 0x80)
            return decodeFileName(QByteArray(bytes, qsizetype(length)));
    }
    return QString::fromLatin1(bytes, qsizetype(length));
}

QString reasonFor(int error, const QString &folder)
{
    const QString shown = visibleFileName(folder);
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("Cannot list the folder %1: no permission").arg(shown);
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("Cannot list the folder %1: it does not exist").arg(shown);
    default:
        return QStringLiteral("Cannot list the folder %1: %2")
                .arg(shown, QString::fromLocal8Bit(std::strerror(error)));
    }
}

FolderScan scan(const QString &folder, Wanted wanted, const NameMatcher *matcher)
{
    FolderScan result;
    // A folder of any depth: opened piece by piece past the limit on a path.
    const int opened = openPath(encodeFileName(folder), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = opened >= 0 ? ::fdopendir(opened) : nullptr;
    if (!dir) {
        const int error = errno;
        if (opened >= 0)
            ::close(opened);
        result.error = reasonFor(error, folder);
        return result;
    }
    const int fd = ::dirfd(dir);
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0)
                result.error = reasonFor(errno, folder);
            break;
        }
        const char *bytes = entry->d_name;
        // Hidden entries, "." and ".." among them, stay out.
        if (bytes[0] == '.')
            continue;
        const size_t length = std::strlen(bytes);
        if (matcher) {
            // The pattern first: most names of a large folder that do not
            // match are never decoded, and never looked at with fstatat.
            if (!matcher->mayMatch(bytes, length))
                continue;
            QString name = nameFrom(bytes, length);
            if (matcher->matches(name) && isWanted(fd, entry, wanted))
                result.names.append(std::move(name));
        } else if (isWanted(fd, entry, wanted)) {
            result.names.append(nameFrom(bytes, length));
        }
    }
    ::closedir(dir);
    sortNaturally(result.names);
    return result;
}

} // namespace

FolderScan scanFiles(const QString &folder, const NameMatcher &matcher)
{
    return scan(folder, Wanted::Files, &matcher);
}

FolderScan scanSubfolders(const QString &folder)
{
    return scan(folder, Wanted::Folders, nullptr);
}
