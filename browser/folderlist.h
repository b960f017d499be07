#pragma once

#include <QListWidget>

// The folder list: the path's ancestors from "/" down to the current folder,
// then its subfolders, indented. A double-click or Enter on an entry makes it
// the path. Change is sent on every change of the path, by the user or by
// the program. The subfolders are read off the GUI thread and added when
// they are in (Listed).
class FolderList : public QListWidget
{
    Q_OBJECT

public:
    explicit FolderList(QWidget *parent);

    [[nodiscard]] QString path() const { return m_path; }
    // Makes path the current folder. Returns false, and keeps the current
    // folder, when path is not a folder. A folder whose contents cannot be
    // read becomes the path all the same; error() then says why.
    bool setPath(const QString &path);
    // Why the current folder's subfolders could not be listed, or empty.
    [[nodiscard]] QString error() const { return m_error; }
    // Whether the subfolders have been asked for and are not in yet.
    [[nodiscard]] bool isListing() const { return m_listing; }

Q_SIGNALS:
    void Change();
    void Listed();

private:
    void fill();
    void addSubfolders(const QStringList &names, const QString &error);

    QString m_path;
    QString m_error;
    quint64 m_generation = 0;
    bool m_listing = false;
};

// The folders from the root down to path, each as a whole path: "/",
// "/home", "/home/ann". Text only; the disk is not asked.
[[nodiscard]] QStringList folderChain(const QString &path);
