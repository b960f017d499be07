#pragma once

#include "browser/folderscan.h"
#include "browser/listingpool.h"

#include <QListView>
#include <QStringList>
#include <QTimer>

#include <functional>

class FileListModel;

// The file list: the files of one folder whose names match a ";"-separated
// pattern list, ignoring case, sorted as a file manager sorts. Hidden files
// are not listed. The folder is read off the GUI thread: setPath() and
// setPattern() empty the list at once and Listed is sent when the names are
// in. Click is sent when the user clicks a name or moves the highlight with
// the keyboard; a selection made by the program, or the focus coming in,
// sends nothing.
class FileList : public QListView
{
    Q_OBJECT

public:
    // Reads a folder for the list; runs on a worker thread.
    using Lister = std::function<FolderScan(const QString &folder, const QString &pattern)>;

    explicit FileList(QWidget *parent);

    [[nodiscard]] QString path() const { return m_path; }
    void setPath(const QString &folder);
    [[nodiscard]] QString pattern() const { return m_pattern; }
    void setPattern(const QString &pattern);

    // The names listed (empty while a listing is under way).
    [[nodiscard]] const QStringList &names() const;
    [[nodiscard]] qint64 listCount() const { return names().size(); }
    [[nodiscard]] qint64 count() const { return listCount(); }
    // The highlighted entry, or -1.
    [[nodiscard]] qint64 listIndex() const;
    // Highlights entry index without sending Click; an index outside the
    // list clears the highlight.
    void setListIndex(qint64 index);
    // Where entry row lies in the viewport, scrolled into view first.
    [[nodiscard]] QRect rowRect(int row);
    // Why the folder could not be listed, or empty.
    [[nodiscard]] QString error() const { return m_error; }
    // Whether a listing has been asked for and has not arrived yet.
    [[nodiscard]] bool isListing() const { return m_listing; }

    // Replaces the way folders are read (a test makes a slow one).
    void setLister(Lister lister);
    // How long a listing may take before NotAnswering (a test's own wait).
    void setNotAnsweringMs(int ms) { m_pending.setNotAnsweringMs(ms); }

    // Scrolls to the entry, laying out the rows up to it first if the list
    // has not got that far yet.
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

Q_SIGNALS:
    void Click();
    // The names of the folder asked for last are in.
    void Listed();
    // The listing has taken longer than a moment; Listed follows.
    void StillListing();
    // The listing has not answered for a while (the folder's mount may
    // hang), or still waits for a thread; Listed follows if it ever does.
    void NotAnswering(const QString &folder, bool waitsForThread);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    [[nodiscard]] QItemSelectionModel::SelectionFlags selectionCommand(
            const QModelIndex &index, const QEvent *event) const override;

private:
    void relist();
    void accept(const FolderScan &scan);

    FileListModel *m_model = nullptr;
    Lister m_lister;
    QString m_path;
    QString m_pattern;
    QString m_error;
    QTimer m_slow;
    PendingListing m_pending;
    quint64 m_generation = 0;
    bool m_listing = false;
    bool m_byProgram = false;
    int m_rowAtPress = -1;
};
