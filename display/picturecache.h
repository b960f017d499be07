#pragma once

#include "pictures/decodedpicture.h"

#include <QSize>
#include <QString>

#include <list>
#include <mutex>
#include <optional>
#include <utility>

struct PaintTarget;

// Which version of a file a picture was read from. A file written again gets
// another stamp, so it is read afresh: the size and modification time alone
// miss a rewrite that keeps both (an uncompressed BMP never changes size, and
// copying tools set the old time back), but the change time cannot be set
// back, and a file replaced by another has another inode or device.
struct FileStamp
{
    qint64 size = -1;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    quint64 inode = 0;
    quint64 device = 0;

    [[nodiscard]] bool isValid() const { return size >= 0; }
    friend bool operator==(const FileStamp &, const FileStamp &) = default;
};

// The stamp of the file at path, or an invalid one when it cannot be read.
// Reads the file system: not for the GUI thread.
[[nodiscard]] FileStamp fileStamp(const QString &path);

// Decoded pictures kept for painting again, keyed by path, file stamp and
// painted size, bounded by the bytes of their pixels; the least recently used
// go first. Safe to use from any thread.
class PictureCache
{
public:
    static constexpr qint64 DefaultMaxBytes = qint64(256) * 1024 * 1024;

    explicit PictureCache(qint64 maxBytes = DefaultMaxBytes);

    // The picture read from this version of the file for this target, if kept.
    // Entries for another version of the file are dropped.
    [[nodiscard]] std::optional<DecodedPicture> find(const QString &path, FileStamp stamp,
                                                     const PaintTarget &target);
    // The picture last read from any version of the file for this target,
    // with the stamp of that version, without looking at the file: what can
    // be shown at once while a worker checks that the file is unchanged.
    [[nodiscard]] std::optional<std::pair<DecodedPicture, FileStamp>> findLatest(
            const QString &path, const PaintTarget &target);
    // Keeps a good, final picture painted at paintPixels, in place of what was kept
    // for that size and of every other version of the file; one larger than
    // the whole bound is not kept. Charged the bytes of its pixels.
    void insert(const QString &path, FileStamp stamp, QSize paintPixels,
                const DecodedPicture &picture);
    // Drops everything kept of the file.
    void remove(const QString &path);
    void clear();

    [[nodiscard]] qint64 bytes() const;
    [[nodiscard]] qint64 maxBytes() const { return m_maxBytes; }
    [[nodiscard]] int count() const;

private:
    struct Entry
    {
        QString path;
        FileStamp stamp;
        QSize paintPixels;
        DecodedPicture picture;
        qint64 bytes = 0;
    };

    const qint64 m_maxBytes;
    // A standard mutex rather than Qt's: ThreadSanitizer sees it.
    mutable std::mutex m_mutex;
    std::list<Entry> m_entries; // most recently used first
    qint64 m_bytes = 0;
};
