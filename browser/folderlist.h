#pragma once

#include <QListWidget>

// The folder list: the path's ancestors from "/" down to the current folder,
// then its subfolders, indented. A double-click or Enter on an entry makes it
// the path. Change is sent on every change of the path, by the user or by
// the program.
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

Q_SIGNALS:
    void Change();

private:
    void fill();

    QString m_path;
    QString m_error;
};
