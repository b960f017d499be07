#pragma once

#include "browser/listingpool.h"

#include <QListWidget>

#include <functional>

// The folder list: the path's ancestors from "/" down to the current folder,
// then its subfolders, indented. A double-click or Enter on an entry makes it
// the path. Change is sent on every change of the path, by the user or by
// the program. The GUI thread never touches the disk here: whether a path is
// a folder is asked off the GUI thread (Checked), and the subfolders are
// read there too and added when they are in (Listed).
class FolderList : public QListWidget
{
    Q_OBJECT

public:
    // Whether a path is a folder. Runs on a listing thread.
    using FolderProbe = std::function<bool(const QString &path)>;

    explicit FolderList(QWidget *parent);

    [[nodiscard]] QString path() const { return m_path; }
    // Asks to make path the current folder. When the answer is in, a folder
    // becomes the path (Change), a path that is not one leaves the current
    // folder as it is; Checked tells either way. An answer for a path asked
    // before the latest one is dropped. A folder whose contents cannot be
    // read becomes the path all the same; error() then says why.
    void setPath(const QString &path);
    // Makes folder the path at once, unasked: for a folder the program
    // already knows to be one (the working folder).
    void setKnownFolder(const QString &folder);
    // Replaces the way paths are checked (a test holds its answer back).
    void setFolderProbe(FolderProbe probe);
    // Why the current folder's subfolders could not be listed, or empty.
    [[nodiscard]] QString error() const { return m_error; }
    // Whether a path asked for has not been answered yet.
    [[nodiscard]] bool isChecking() const { return m_checking; }
    // Whether an answer or the subfolders are not in yet.
    [[nodiscard]] bool isListing() const { return m_checking || m_listing; }
    // How long a question may take before NotAnswering (a test's own wait).
    void setNotAnsweringMs(int ms);

Q_SIGNALS:
    void Change();
    void Checked(const QString &path, bool isFolder);
    void Listed();
    // A path asked about, or the current folder's subfolders, have not
    // answered for a while (its mount may hang), or still wait for a thread.
    void NotAnswering(const QString &path, bool waitsForThread);

private:
    void takePath(const QString &path);
    void fill();
    void addSubfolders(const QStringList &names, const QString &error);

    QString m_path;
    QString m_asked; // the path last asked about
    QString m_error;
    FolderProbe m_probe;
    quint64 m_checkGeneration = 0;
    quint64 m_generation = 0;
    bool m_checking = false;
    bool m_listing = false;
    PendingListing m_pendingCheck;
    PendingListing m_pendingSubfolders;
};

// The folders from the root down to path, each as a whole path: "/",
// "/home", "/home/ann". Text only; the disk is not asked.
[[nodiscard]] QStringList folderChain(const QString &path);
