#include "browser/volumesource.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>

QString Volume::displayText() const
{
    if (label.isEmpty())
        return root;
    return QStringLiteral("%1  [%2]").arg(root, label);
}

bool VolumeSource::isReady(const QString &root) const
{
    const QFileInfo info(root);
    return info.exists() && info.isDir() && info.isReadable() && info.isExecutable();
}

bool isPseudoFileSystem(const QByteArray &type)
{
    static const QByteArrayList pseudo
            = {"proc",        "sysfs",       "cgroup",       "cgroup2",    "devpts",
               "devtmpfs",    "securityfs",  "pstore",       "debugfs",    "tracefs",
               "configfs",    "fusectl",     "mqueue",       "hugetlbfs",  "bpf",
               "autofs",      "binfmt_misc", "efivarfs",     "rpc_pipefs", "nsfs",
               "selinuxfs",   "ramfs",       "tmpfs",        "squashfs",   "fuse.gvfsd-fuse",
               "fuse.portal", "nfsd",        "overlay.lower"};
    return pseudo.contains(type);
}

int volumeIndexOf(const QList<Volume> &volumes, const QString &path)
{
    const QString clean = QDir::cleanPath(path);
    int best = -1;
    qsizetype bestLength = -1;
    for (int i = 0; i < volumes.size(); ++i) {
        const QString root = QDir::cleanPath(volumes.at(i).root);
        const bool holds = clean == root || root == QLatin1String("/")
                           || clean.startsWith(root + QLatin1Char('/'));
        if (holds && root.size() > bestLength) {
            best = i;
            bestLength = root.size();
        }
    }
    return best;
}

QList<Volume> SystemVolumeSource::volumes() const
{
    const QString here = QDir::currentPath();
    QList<Volume> result;
    QStringList seen;
    for (const QStorageInfo &storage : QStorageInfo::mountedVolumes()) {
        if (!storage.isValid())
            continue;
        const QString root = storage.rootPath();
        const bool holdsHere = QStorageInfo(here).rootPath() == root;
        // Snaps and other image mounts are squashfs; /run and /dev/shm are
        // tmpfs: none of them is a place where a user keeps pictures, but the
        // working folder's volume is always offered.
        if (!holdsHere && isPseudoFileSystem(storage.fileSystemType()))
            continue;
        if (seen.contains(root))
            continue;
        seen.append(root);
        result.append(Volume {root, storage.name()});
    }
    std::sort(result.begin(), result.end(),
              [](const Volume &a, const Volume &b) { return a.root < b.root; });
    return result;
}
