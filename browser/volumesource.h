#pragma once

#include "base/mounttable.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>

// A mounted volume as the drive list offers it.
struct Volume
{
    QString root; // its mount point
    QString label; // its label, empty when it has none

    [[nodiscard]] QString displayText() const;
};

// Where the drive list gets its volumes. The program uses the system's
// mounted volumes; a test can offer its own, a volume that is not ready too.
class VolumeSource
{
public:
    virtual ~VolumeSource() = default;
    [[nodiscard]] virtual QList<Volume> volumes() const = 0;
    // Whether the volume's root folder can be opened now. Asked on a
    // listing thread (it may hang on a mount that does not answer), so it
    // must be safe on any thread.
    [[nodiscard]] virtual bool isReady(const QString &root) const;
};

// The mounted volumes that hold real file systems (no proc, sysfs, cgroup,
// devpts and the like), plus always the one holding the working folder.
// The mount table is read once a call, as text; no mount point is touched,
// so a mount that hangs cannot hold up the list.
class SystemVolumeSource final : public VolumeSource
{
public:
    using TextReader = std::function<QByteArray()>;

    // The system's mount table and disk labels.
    SystemVolumeSource();
    // A given mount table (the text of /proc/self/mounts) and no labels.
    explicit SystemVolumeSource(TextReader mountTable);

    [[nodiscard]] QList<Volume> volumes() const override;

private:
    TextReader m_mountTable;
    bool m_readLabels = true;
};

// The volumes a user keeps files on, sorted by mount point, one per mount
// point; labels by device. The volume holding workingFolder is always there.
[[nodiscard]] QList<Volume> volumesFromMounts(const QList<MountEntry> &mounts,
                                              const QHash<QByteArray, QString> &labels,
                                              const QString &workingFolder);

// Whether a file system type is a kernel or runtime pseudo file system.
[[nodiscard]] bool isPseudoFileSystem(const QByteArray &type);

// The volume among volumes that holds path (the longest matching mount
// point), or -1.
[[nodiscard]] int volumeIndexOf(const QList<Volume> &volumes, const QString &path);
