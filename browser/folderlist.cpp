/*
 * Shows a folder's ancestors and subfolders in a list widget while the disk is read only off the
 * GUI thread. setPath has the probe check a path, and on a yes takePath stores it. Then fill
 * redraws the ancestor rows and starts a subfolder scan, whose result addSubfolders appends. Each
 * request captures a generation number, so an answer arriving after a newer request is dropped.
 * Two PendingListing objects report NotAnswering separately for the check and for the scan.
 */
#include "browser/folderlist.h"

#include "base/filenames.h"
#include "base/richtext.h"
#include "base/safeopen.h"
#include "browser/folderscan.h"
#include "browser/listingpool.h"

#include <QDir>
#include <QStyle>

#include <sys/stat.h>

namespace {

constexpr int PathRole = Qt::UserRole + 1;

bool isFolder(const QString &path)
{
    // May hang on a mount that does not answer: never on the GUI thread.
    struct stat st
    {
    };
    // Any stat failure counts as not a folder, so a missing path and a plain file answer alike.
    return statPath(encodeFileName(path), &st) == 0 && S_ISDIR(st.st_mode);
}

QString lastPart(const QString &path)
{
    // For "/home/ann" gives "ann"; callers pass chain entries, which never end in "/".
    return path.section(QLatin1Char('/'), -1);
}

} // namespace

QStringList folderChain(const QString &path)
{
    // The root is always first: "/home//ann/" cleans and splits to "home" and "ann", giving "/",
    // "/home", "/home/ann"; an empty path gives just "/".
    QStringList chain {QStringLiteral("/")};
    const QStringList parts = QDir::cleanPath(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString folder;
    for (const QString &part : parts) {
        folder += QLatin1Char('/') + part;
        chain.append(folder);
    }
    return chain;
}

FolderList::FolderList(QWidget *parent)
    : QListWidget(parent)
    , m_probe(&isFolder)
    , m_pendingCheck([this](bool waits) { Q_EMIT NotAnswering(m_asked, waits); })
    , m_pendingSubfolders([this](bool waits) { Q_EMIT NotAnswering(m_path, waits); })
{
    setAccessibleName(QStringLiteral("Folders"));
    setUniformItemSizes(true);
    // Small folder icons keep the rows as compact as the file list's.
    setIconSize(QSize(16, 16));
    connect(this, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *item) { setPath(item->data(PathRole).toString()); });
}

void FolderList::setPath(const QString &path)
{
    // A relative path is resolved against the process's current folder at call time, so "pics"
    // asked from "/home/ann" becomes "/home/ann/pics".
    const QString absolute = QDir::isRelativePath(path) ? QDir::current().filePath(path) : path;
    const QString clean = QDir::cleanPath(absolute);
    // Raising the generation before the request makes any answer still out stale; the reply lambda
    // keeps the value it was asked under.
    ++m_checkGeneration;
    m_checking = true;
    m_asked = clean;
    // The probe is copied into the job, so a setFolderProbe call while a check runs does not
    // change the one in flight.
    m_pendingCheck.begin(runListing(
            this, [probe = m_probe, clean] { return probe(clean); },
            [this, clean, generation = m_checkGeneration](bool folder) {
                if (generation != m_checkGeneration)
                    return;
                m_pendingCheck.end();
                m_checking = false;
                // A path that is not a folder leaves m_path and the rows untouched; Checked still
                // reports it.
                if (folder)
                    takePath(clean);
                Q_EMIT Checked(clean, folder);
            }));
}

void FolderList::setKnownFolder(const QString &folder)
{
    // Any answer still to come is for a path asked before this one.
    ++m_checkGeneration;
    m_checking = false;
    m_pendingCheck.withdraw();
    takePath(QDir::cleanPath(folder));
}

void FolderList::setNotAnsweringMs(int ms)
{
    m_pendingCheck.setNotAnsweringMs(ms);
    m_pendingSubfolders.setNotAnsweringMs(ms);
}

void FolderList::setFolderProbe(FolderProbe probe)
{
    m_probe = std::move(probe);
}

void FolderList::takePath(const QString &path)
{
    // Choosing the current folder again neither refills the list nor sends Change.
    if (path == m_path)
        return;
    m_path = path;
    fill();
    Q_EMIT Change();
}

void FolderList::fill()
{
    clear();
    m_error.clear();
    const QIcon openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);

    // Ancestors, from the root down to the current folder.
    const QStringList chain = folderChain(m_path);
    // Each level indents two spaces more: "/" at 0, "/home" at 2, "/home/ann" at 4.
    int depth = 0;
    QListWidgetItem *current = nullptr;
    for (const QString &folder : chain) {
        // The root keeps its whole "/" because its last section would be empty.
        const QString name = depth == 0 ? folder : visibleFileName(lastPart(folder));
        auto *item
                = new QListWidgetItem(openIcon, QString(depth * 2, QLatin1Char(' ')) + name, this);
        item->setData(PathRole, folder);
        item->setToolTip(literalRichText(visibleFileName(folder)));
        current = item;
        ++depth;
    }
    setCurrentItem(current);
    scrollToItem(current);

    // The subfolders follow when they are read; a result for a folder that
    // is no longer the path is dropped.
    ++m_generation;
    m_listing = true;
    m_pendingSubfolders.begin(runListing(
            this, [path = m_path] { return scanSubfolders(path); },
            [this, generation = m_generation](const FolderScan &scan) {
                if (generation != m_generation)
                    return;
                m_pendingSubfolders.end();
                addSubfolders(scan.names, scan.error);
            }));
}

void FolderList::addSubfolders(const QStringList &names, const QString &error)
{
    m_listing = false;
    m_error = error;
    const QIcon closedIcon = style()->standardIcon(QStyle::SP_DirIcon);
    // Subfolders sit one level below the current folder: for "/home/ann" the chain has 3 entries,
    // so they indent by 6 spaces.
    const int depth = int(folderChain(m_path).size());
    const QString indent(depth * 2, QLatin1Char(' '));
    const QDir here(m_path);
    for (const QString &name : names) {
        auto *item = new QListWidgetItem(closedIcon, indent + visibleFileName(name), this);
        // The full path is stored so that activating the row passes it to setPath.
        item->setData(PathRole, here.filePath(name));
    }
    Q_EMIT Listed();
}
