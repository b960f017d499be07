#include "browser/filelist.h"

#include "browser/filelistmodel.h"
#include "browser/listingpool.h"
#include "browser/namematcher.h"

#include <QDir>
#include <QFocusEvent>
#include <QMouseEvent>

namespace {

// A listing that takes longer than this says so.
constexpr int SlowListingMs = 150;

// Rows laid out at a time: a folder of a hundred thousand files is laid out
// in short steps between other events, not in one long one.
constexpr int LayoutBatchRows = 4000;

FolderScan listMatching(const QString &folder, const QString &pattern)
{
    return scanFiles(folder, NameMatcher(pattern));
}

} // namespace

FileList::FileList(QWidget *parent)
    : QListView(parent)
    , m_model(new FileListModel(this))
    , m_lister(&listMatching)
    , m_pending([this](bool waitsForThread) { Q_EMIT NotAnswering(m_path, waitsForThread); })
{
    setAccessibleName(QStringLiteral("Files"));
    setModel(m_model);
    setUniformItemSizes(true);
    // The arrival of a large listing holds the window in short steps only:
    // rows are laid out in batches, and the scroll bar goes by pixels (by
    // items it is worked out over every row each time it is set).
    setLayoutMode(QListView::Batched);
    setBatchSize(LayoutBatchRows);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_slow.setSingleShot(true);
    m_slow.setInterval(SlowListingMs);
    connect(&m_slow, &QTimer::timeout, this, [this] {
        if (m_listing)
            Q_EMIT StillListing();
    });
    // A new highlight comes from a click, a drag or a key: each chooses the
    // file, so that what is shown is what is highlighted.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_byProgram && listIndex() >= 0)
            Q_EMIT Click();
    });
    // A click on the entry that is already highlighted chooses it again.
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (index.row() == m_rowAtPress && index.row() == listIndex())
            Q_EMIT Click();
    });
}

const QStringList &FileList::names() const
{
    return m_model->names();
}

qint64 FileList::listIndex() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void FileList::setPath(const QString &folder)
{
    m_path = QDir::cleanPath(folder);
    relist();
}

void FileList::setPattern(const QString &pattern)
{
    m_pattern = pattern;
    relist();
}

void FileList::setLister(Lister lister)
{
    m_lister = std::move(lister);
}

void FileList::setListIndex(qint64 index)
{
    m_byProgram = true;
    if (index < 0 || index >= listCount()) {
        selectionModel()->clearSelection();
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    } else {
        const QModelIndex at = m_model->index(int(index));
        selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect);
        scrollTo(at);
    }
    m_byProgram = false;
}

void FileList::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    // A row beyond the batches laid out so far has no place yet: lay them
    // all out now (a file chosen by the program right after listing).
    if (index.isValid() && !visualRect(index).isValid()) {
        setLayoutMode(QListView::SinglePass);
        doItemsLayout();
        setLayoutMode(QListView::Batched);
    }
    QListView::scrollTo(index, hint);
}

QRect FileList::rowRect(int row)
{
    const QModelIndex at = m_model->index(row);
    scrollTo(at);
    return visualRect(at);
}

void FileList::relist()
{
    ++m_generation;
    m_byProgram = true;
    // Freeing a hundred thousand names takes the GUI thread tens of
    // milliseconds: the last reference goes to a worker.
    startOnListingThread([old = m_model->takeNames()]() mutable { old = {}; });
    m_byProgram = false;
    m_error.clear();
    if (m_path.isEmpty()) {
        // Nothing chosen yet.
        m_listing = false;
        m_slow.stop();
        m_pending.withdraw();
        return;
    }
    m_listing = true;
    m_slow.start();
    // The worker gets values only; its result is taken only while it is
    // the listing asked for last. The one before is withdrawn.
    m_pending.begin(runListing(
            this,
            [lister = m_lister, path = m_path, pattern = m_pattern] {
                return lister(path, pattern);
            },
            [this, generation = m_generation](const FolderScan &scan) {
                if (generation == m_generation)
                    accept(scan);
            }));
}

void FileList::accept(const FolderScan &scan)
{
    m_slow.stop();
    m_pending.end();
    m_listing = false;
    m_error = scan.error;
    m_byProgram = true;
    m_model->setNames(scan.names);
    m_byProgram = false;
    Q_EMIT Listed();
}

void FileList::focusInEvent(QFocusEvent *event)
{
    // The view would make the first entry current, unhighlighted, when the
    // focus comes in; leave nothing current, so the first key press
    // highlights (and shows) the first entry.
    const bool hadCurrent = currentIndex().isValid();
    QListView::focusInEvent(event);
    if (!hadCurrent && listIndex() < 0) {
        m_byProgram = true;
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        m_byProgram = false;
    }
}

void FileList::mousePressEvent(QMouseEvent *event)
{
    m_rowAtPress = int(listIndex());
    QListView::mousePressEvent(event);
}

QItemSelectionModel::SelectionFlags FileList::selectionCommand(const QModelIndex &index,
                                                               const QEvent *event) const
{
    // The highlight never goes away under the user's hand (a Ctrl-click on
    // it): the picture shown stays highlighted.
    const QItemSelectionModel::SelectionFlags flags = QListView::selectionCommand(index, event);
    if (index.isValid() && (flags & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle)))
        return QItemSelectionModel::ClearAndSelect;
    return flags;
}
