#include "browser/folderscan.h"

#include "base/filenames.h"
#include "base/safeopen.h"
#include "browser/namematcher.h"
#include "browser/naturalsort.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

enum class Wanted { Files, Folders };

// Entries whose type the directory entry does not tell are looked at this
// many at a time: on a network share each look is a round trip.
constexpr std::size_t TypingThreads = 16;

unsigned char wantedType(Wanted wanted)
{
    return wanted == Wanted::Files ? DT_REG : DT_DIR;
}

bool needsLook(unsigned char type)
{
    return type == DT_UNKNOWN || type == DT_LNK;
}

// Whether the entry is of the wanted kind, following a link to what it names;
// a broken link, a device, a pipe or a socket is neither.
bool looksWanted(int dirFd, const char *name, Wanted wanted)
{
    struct stat st
    {
    };
    if (::fstatat(dirFd, name, &st, 0) != 0)
        return false;
    const unsigned char type = S_ISREG(st.st_mode)   ? DT_REG
                               : S_ISDIR(st.st_mode) ? DT_DIR
                                                     : DT_UNKNOWN;
    return type == wantedType(wanted);
}

// An entry whose type is not known yet.
struct Untyped
{
    std::string bytes;
    QString name;
    bool wanted = false;
};

// Looks at every entry, a few at once; the order is kept.
void typeAll(int dirFd, std::vector<Untyped> &entries, Wanted wanted)
{
    std::atomic<std::size_t> next {0};
    auto look = [&] {
        for (std::size_t i = next++; i < entries.size(); i = next++)
            entries[i].wanted = looksWanted(dirFd, entries[i].bytes.c_str(), wanted);
    };
    const std::size_t helpers = std::min(TypingThreads, entries.size()) - 1;
    std::vector<std::thread> threads;
    threads.reserve(helpers);
    for (std::size_t i = 0; i < helpers; ++i) {
        try {
            threads.emplace_back(look);
        } catch (const std::system_error &) {
            break; // no more threads now: fewer look at once
        }
    }
    look();
    for (std::thread &thread : threads)
        thread.join();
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
    std::vector<Untyped> untyped;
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
        // The pattern first: most names of a large folder that do not match
        // are never decoded, and never looked at with fstatat.
        if (matcher && !matcher->mayMatch(bytes, length))
            continue;
        const unsigned char type = entry->d_type;
        if (!needsLook(type) && type != wantedType(wanted))
            continue;
        QString name = nameFrom(bytes, length);
        if (matcher && !matcher->matches(name))
            continue;
        if (needsLook(type))
            untyped.push_back({std::string(bytes, length), std::move(name)});
        else
            result.names.append(std::move(name));
    }
    // The entries whose type is not known, looked at together: one after
    // another, a folder of a few dozen on a slow share takes seconds.
    if (result.error.isEmpty() && !untyped.empty()) {
        typeAll(fd, untyped, wanted);
        for (Untyped &entry : untyped) {
            if (entry.wanted)
                result.names.append(std::move(entry.name));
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
