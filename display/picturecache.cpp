/*
 * Records which version of a file a picture came from, and keeps decoded pictures in a
 * byte-bounded list from most to least recently used, all under one mutex. fileStamp turns a stat
 * result into a FileStamp; find and findLatest splice a hit to the front; insert drops what it
 * supersedes, then evicts from the back. Every erase subtracts the entry's bytes, so m_bytes stays
 * the sum of the kept entries.
 */
#include "display/picturecache.h"

#include "base/filenames.h"
#include "base/safeopen.h"
#include "pictures/painttarget.h"

#include <sys/stat.h>

FileStamp fileStamp(const QString &path)
{
    struct stat info
    {
    };
    // A failed stat or anything but a regular file gives the default stamp, whose size -1 is
    // invalid, so insert keeps nothing for it.
    if (statPath(encodeFileName(path), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    // Times are in nanoseconds: 3 s and 500 ns become 3'000'000'500.
    return FileStamp {qint64(info.st_size),
                      qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
                      qint64(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec,
                      quint64(info.st_ino), quint64(info.st_dev)};
}

PictureCache::PictureCache(qint64 maxBytes)
    : m_maxBytes(maxBytes)
{ }

std::optional<DecodedPicture> PictureCache::find(const QString &path, FileStamp stamp,
                                                 const PaintTarget &target)
{
    const std::lock_guard lock(m_mutex);
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->path != path) {
            ++it;
            continue;
        }
        if (it->stamp != stamp) {
            // The file was written again since: that reading is gone for good.
            m_bytes -= it->bytes;
            it = m_entries.erase(it);
            continue;
        }
        // The target recomputes the painted size from the kept picture's himetric; a hit needs
        // that size and the screen profile to agree.
        if (target.paintPixels(it->picture.himetric) == it->paintPixels
            && it->picture.screenProfile == target.screen.id) {
            m_entries.splice(m_entries.begin(), m_entries, it);
            return m_entries.front().picture;
        }
        ++it;
    }
    return std::nullopt;
}

// Stamps are not compared: insert and find erase other versions, so a path's entries share one
// stamp, and the first match is the most recently used.
std::optional<std::pair<DecodedPicture, FileStamp>> PictureCache::findLatest(
        const QString &path, const PaintTarget &target)
{
    const std::lock_guard lock(m_mutex);
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->path == path && target.paintPixels(it->picture.himetric) == it->paintPixels
            && it->picture.screenProfile == target.screen.id) {
            m_entries.splice(m_entries.begin(), m_entries, it);
            return std::make_pair(m_entries.front().picture, m_entries.front().stamp);
        }
    }
    return std::nullopt;
}

void PictureCache::insert(const QString &path, FileStamp stamp, QSize paintPixels,
                          const DecodedPicture &picture)
{
    // An early pass is never kept as if it were the picture.
    if (!stamp.isValid() || !picture.ok() || picture.early)
        return;
    const qint64 bytes = picture.image.sizeInBytes();
    // Checked before locking; a picture within the bound is never evicted by its own insertion, as
    // eviction stops once the total is back within it.
    if (bytes > m_maxBytes)
        return;
    const std::lock_guard lock(m_mutex);
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        const bool sameKey = it->paintPixels == paintPixels
                             && it->picture.screenProfile == picture.screenProfile;
        // Same path: every other version goes, and so does this version's picture for the same
        // size and profile.
        if (it->path == path && (it->stamp != stamp || sameKey)) {
            m_bytes -= it->bytes;
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
    m_entries.push_front(Entry {path, stamp, paintPixels, picture, bytes});
    m_bytes += bytes;
    // With the default 256 MiB, a cache at 250 MiB taking 10 MiB reaches 260, and the oldest go
    // until it is 256 MiB or less.
    while (m_bytes > m_maxBytes) {
        m_bytes -= m_entries.back().bytes;
        m_entries.pop_back();
    }
}

void PictureCache::remove(const QString &path)
{
    const std::lock_guard lock(m_mutex);
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->path == path) {
            m_bytes -= it->bytes;
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
}

void PictureCache::clear()
{
    const std::lock_guard lock(m_mutex);
    m_entries.clear();
    m_bytes = 0;
}

qint64 PictureCache::bytes() const
{
    const std::lock_guard lock(m_mutex);
    return m_bytes;
}

int PictureCache::count() const
{
    const std::lock_guard lock(m_mutex);
    return int(m_entries.size());
}
