#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// One line of the mount table.
struct MountEntry
{
    QByteArray device;
    QString root; // the mount point, decoded as file names are
    QByteArray type;
};

// The entries of a mount table in the format of /proc/self/mounts, octal
// escapes (\040 for a space) undone.
[[nodiscard]] QList<MountEntry> parseMountTable(const QByteArray &text);

// The text of this process's mount table (/proc/self/mounts). Reading it
// touches no mount point, so a mount that hangs cannot hold it up.
[[nodiscard]] QByteArray readMountTableText();

// The mount point among roots that holds path, by its name alone (the
// longest root that path is in); "/" when none does.
[[nodiscard]] QString mountPointOf(const QStringList &roots, const QString &path);

// Which mount a path is on, from the mount table, read again when the last
// reading is older than a second. Only the names are compared: nothing on
// the mount is touched, so it may be asked on the GUI thread.
class MountTable
{
public:
    using TextReader = std::function<QByteArray()>;

    explicit MountTable(TextReader read = &readMountTableText);

    [[nodiscard]] QString mountPointOf(const QString &path);

private:
    TextReader m_read;
    QStringList m_roots;
    QElapsedTimer m_readAt;
};
