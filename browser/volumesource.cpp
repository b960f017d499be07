/*
 * Builds the drive list from the mount table text, which is parsed afresh on each volumes() call.
 * Kernel, runtime and pseudo-file-system mounts are dropped, except the one holding the working
 * folder. Only one volume is kept per mount point, and the list is sorted by root. Labels come
 * from the links in /dev/disk/by-label, matched to mounts through the real path of each device.
 */
#include "browser/volumesource.h"

#include "base/filenames.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include <dirent.h>
#include <stdlib.h>

namespace {

// Undoes udev's escapes in a label's link name: "\x20" is a space.
QByteArray unescapeHex(const QByteArray &name)
{
    QByteArray out;
    for (qsizetype i = 0; i < name.size(); ++i) {
        // An escape needs all four characters "\xHH". After i += 3, the loop's ++i steps past
        // them, so "My\x20Disk" becomes "My Disk". When the two characters are not hex, the
        // backslash is copied as it stands.
        if (name.at(i) == '\\' && i + 3 < name.size() && name.at(i + 1) == 'x') {
            bool ok = false;
            const int value = name.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out.append(char(value));
                i += 3;
                continue;
            }
        }
        out.append(name.at(i));
    }
    return out;
}

QByteArray realDevice(const QByteArray &path)
{
    // When the path cannot be resolved, it is returned unchanged, so a lookup still has a key to
    // compare.
    char *real = ::realpath(path.constData(), nullptr);
    if (!real)
        return path;
    QByteArray result(real);
    ::free(real);
    return result;
}

// Labels by device, from the links in /dev/disk/by-label (devices only,
// never a mount point).
QHash<QByteArray, QString> diskLabels()
{
    QHash<QByteArray, QString> labels;
    const QByteArray folder("/dev/disk/by-label/");
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return labels;
    while (const dirent *entry = ::readdir(dir)) {
        // This skips "." and "..", along with any hidden entry.
        if (entry->d_name[0] == '.')
            continue;
        // The key is the resolved device: a link to ../../sda1 is keyed as /dev/sda1.
        const QByteArray device = realDevice(folder + entry->d_name);
        labels.insert(device, decodeFileName(unescapeHex(entry->d_name)));
    }
    ::closedir(dir);
    return labels;
}

// Kernel and runtime mounts live under these folders.
bool isSystemPlace(const QString &root)
{
    for (const char *place : {"/dev", "/proc", "/sys", "/var/run", "/var/lock"}) {
        const QLatin1String prefix(place);
        // The slash keeps "/devices" from matching "/dev", while "/dev/shm" still matches.
        if (root == prefix || root.startsWith(prefix + QLatin1Char('/')))
            return true;
    }
    return false;
}

} // namespace

QString Volume::displayText() const
{
    const QString shown = visibleFileName(root);
    if (label.isEmpty())
        return shown;
    // For example "/media/x  [Photos]", with two spaces before the label.
    return QStringLiteral("%1  [%2]").arg(shown, visibleFileName(label));
}

bool VolumeSource::isReady(const QString &root) const
{
    const QFileInfo info(root);
    // Listing a folder's entries needs both read and execute permission.
    return info.exists() && info.isDir() && info.isReadable() && info.isExecutable();
}

bool isPseudoFileSystem(const QByteArray &type)
{
    static const QByteArrayList pseudo
            = {"proc",        "sysfs",       "cgroup",        "cgroup2",    "devpts",
               "devtmpfs",    "securityfs",  "pstore",        "debugfs",    "tracefs",
               "configfs",    "fusectl",     "mqueue",        "hugetlbfs",  "bpf",
               "autofs",      "binfmt_misc", "efivarfs",      "rpc_pipefs", "nsfs",
               "selinuxfs",   "ramfs",       "tmpfs",         "squashfs",   "fuse.gvfsd-fuse",
               "fuse.portal", "nfsd",        "overlay.lower", "rootfs"};
    return pseudo.contains(type);
}

int volumeIndexOf(const QList<Volume> &volumes, const QString &path)
{
    const QString clean = QDir::cleanPath(path);
    int best = -1;
    qsizetype bestLength = -1;
    for (int i = 0; i < volumes.size(); ++i) {
        const QString root = QDir::cleanPath(volumes.at(i).root);
        // "/" holds every path. The slash keeps "/home" from holding "/homework". For "/home/a"
        // with volumes "/" and "/home", "/home" wins because it is longer.
        const bool holds = clean == root || root == QLatin1String("/")
                           || clean.startsWith(root + QLatin1Char('/'));
        if (holds && root.size() > bestLength) {
            best = i;
            bestLength = root.size();
        }
    }
    return best;
}

QList<Volume> volumesFromMounts(const QList<MountEntry> &mounts,
                                const QHash<QByteArray, QString> &labels,
                                const QString &workingFolder)
{
    // The working folder's volume, found among all mounts by its path.
    QList<Volume> all;
    all.reserve(mounts.size());
    for (const MountEntry &mount : mounts)
        all.append(Volume {QDir::cleanPath(mount.root), QString()});
    // This is looked up among all mounts before any filtering, so a tmpfs or squashfs mount that
    // holds the working folder survives the filter below. If no mount holds it, hereRoot stays
    // null and every mount is filtered.
    const int holdsHere = volumeIndexOf(all, workingFolder);
    const QString hereRoot = holdsHere >= 0 ? all.at(holdsHere).root : QString();

    // One volume a mount point: the mount made last is the one seen there.
    QHash<QString, qsizetype> byRoot;
    QList<Volume> result;
    for (const MountEntry &mount : mounts) {
        const QString root = QDir::cleanPath(mount.root);
        // Snaps and other image mounts are squashfs; /run and /dev/shm are
        // tmpfs: none of them is a place where a user keeps pictures, but the
        // working folder's volume is always offered.
        if (root != hereRoot && (isSystemPlace(root) || isPseudoFileSystem(mount.type)))
            continue;
        const Volume volume {root, labels.value(mount.device)};
        const auto seen = byRoot.constFind(root);
        // A later mount on the same root replaces the earlier one in its slot, taking its label as
        // well.
        if (seen != byRoot.constEnd()) {
            result[*seen] = volume;
        } else {
            byRoot.insert(root, result.size());
            result.append(volume);
        }
    }
    // The order follows QString's operator<, which compares UTF-16 code units and ignores locale.
    std::sort(result.begin(), result.end(),
              [](const Volume &a, const Volume &b) { return a.root < b.root; });
    return result;
}

SystemVolumeSource::SystemVolumeSource()
    : m_mountTable(&readMountTableText)
{ }

// A given table turns off label reading, so the result depends on the text alone.
SystemVolumeSource::SystemVolumeSource(TextReader mountTable)
    : m_mountTable(std::move(mountTable))
    , m_readLabels(false)
{ }

QList<Volume> SystemVolumeSource::volumes() const
{
    const QList<MountEntry> mounts = parseMountTable(m_mountTable());
    QHash<QByteArray, QString> labels;
    if (m_readLabels) {
        const QHash<QByteArray, QString> byDevice = diskLabels();
        // A mount names its device by any of its links: go by the real one.
        QHash<QByteArray, QString> byMountedName;
        for (const MountEntry &mount : mounts) {
            // Only paths under /dev/ are resolved. The label is stored under the mount's own
            // device name, so the lookup by mount.device in volumesFromMounts finds it even when
            // the mount names a by-uuid link.
            if (!byDevice.isEmpty() && mount.device.startsWith("/dev/")) {
                const QString label = byDevice.value(realDevice(mount.device));
                if (!label.isEmpty())
                    byMountedName.insert(mount.device, label);
            }
        }
        labels = byMountedName;
    }
    return volumesFromMounts(mounts, labels, QDir::currentPath());
}
