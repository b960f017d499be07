#pragma once

#include <QList>
#include <QString>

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
    // Whether the volume's root folder can be opened now.
    [[nodiscard]] virtual bool isReady(const QString &root) const;
};

// The mounted volumes that hold real file systems (no proc, sysfs, cgroup,
// devpts and the like), plus always the one holding the working folder.
class SystemVolumeSource final : public VolumeSource
{
public:
    [[nodiscard]] QList<Volume> volumes() const override;
};

// Whether a file system type is a kernel or runtime pseudo file system.
[[nodiscard]] bool isPseudoFileSystem(const QByteArray &type);

// The volume among volumes that holds path (the longest matching mount
// point), or -1.
[[nodiscard]] int volumeIndexOf(const QList<Volume> &volumes, const QString &path);
