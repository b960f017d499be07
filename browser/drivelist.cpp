/*
 * Keeps the combo box's rows in step with the volume source and asks whether a volume is ready on
 * a listing thread. refresh() and showVolumeOf() change the rows with signals blocked and then
 * record the shown mount point as chosen, so the activated handler sends Change only for a user's
 * pick of another volume. checkReady() tags each question with a generation number, and only the
 * latest one's answer reaches Ready.
 */
#include "browser/drivelist.h"

#include "browser/listingpool.h"

#include <QSignalBlocker>

DriveList::DriveList(QWidget *parent)
    : QComboBox(parent)
    , m_source(std::make_unique<SystemVolumeSource>())
    , m_pending([this](bool waits) { Q_EMIT NotAnswering(m_asked, waits); })
{
    setAccessibleName(QStringLiteral("Drive"));
    connect(this, &QComboBox::activated, this, [this](int) {
        if (drive() == m_chosen)
            return;
        m_chosen = drive();
        Q_EMIT Change();
    });
    refresh();
}

void DriveList::setVolumeSource(std::unique_ptr<VolumeSource> source)
{
    m_source = std::move(source);
    refresh();
}

void DriveList::checkReady()
{
    const QString root = drive();
    // Each question gets a new number, so an answer that arrives after a later question was asked
    // is recognised as stale.
    ++m_generation;
    m_checking = true;
    m_asked = root;
    // The question may hang on a mount that does not answer: it holds a
    // listing thread, never the GUI thread. The one before is withdrawn.
    m_pending.begin(runListing(
            this, [source = m_source, root] { return source->isReady(root); },
            [this, root, generation = m_generation](bool ready) {
                // A stale answer leaves m_checking and the pending wait to the latest question.
                if (generation != m_generation)
                    return;
                m_pending.end();
                m_checking = false;
                Q_EMIT Ready(root, ready);
            }));
}

QString DriveList::drive() const
{
    const int i = currentIndex();
    return (i >= 0 && i < m_volumes.size()) ? m_volumes.at(i).root : QString();
}

void DriveList::refresh()
{
    // Read before the rows are replaced, while currentIndex still points into the old list.
    const QString kept = drive();
    const QSignalBlocker blocker(this);
    m_volumes = m_source->volumes();
    clear();
    for (const Volume &volume : std::as_const(m_volumes))
        addItem(volume.displayText(), volume.root);
    // With no row shown before, the combo box's own default row stays current.
    if (!kept.isEmpty())
        showVolumeOf(kept);
    m_chosen = drive();
}

void DriveList::showVolumeOf(const QString &path)
{
    const int i = volumeIndexOf(m_volumes, path);
    if (i >= 0) {
        const QSignalBlocker blocker(this);
        setCurrentIndex(i);
        m_chosen = drive();
    }
}
