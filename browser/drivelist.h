#pragma once

#include "browser/listingpool.h"
#include "browser/volumesource.h"

#include <QComboBox>

#include <memory>

// The drive list: the mounted volumes, each by its mount point and label.
// Change is sent when the user picks another volume than the one chosen;
// picking the chosen one again, and changes made by the program, send
// nothing. Whether a volume is ready is asked off the GUI thread (Ready).
class DriveList : public QComboBox
{
    Q_OBJECT

public:
    explicit DriveList(QWidget *parent);

    void setVolumeSource(std::unique_ptr<VolumeSource> source);

    // Asks whether the chosen volume is ready; Ready answers. An answer for
    // a volume asked before the latest one is dropped.
    void checkReady();
    // Whether a volume asked about has not been answered yet.
    [[nodiscard]] bool isChecking() const { return m_checking; }
    // How long the question may take before NotAnswering (a test's own wait).
    void setNotAnsweringMs(int ms) { m_pending.setNotAnsweringMs(ms); }

    // The chosen volume's mount point.
    [[nodiscard]] QString drive() const;
    // Reads the volume list again.
    void refresh();
    // Shows the volume that holds path.
    void showVolumeOf(const QString &path);

Q_SIGNALS:
    void Change();
    void Ready(const QString &drive, bool ready);
    // The volume asked about has not answered for a while (its mount may
    // hang), or the question still waits for a thread.
    void NotAnswering(const QString &drive, bool waitsForThread);

private:
    // Shared with the readiness question in flight, which may outlive a
    // source the program replaces meanwhile.
    std::shared_ptr<const VolumeSource> m_source;
    QList<Volume> m_volumes;
    QString m_chosen; // the mount point last chosen or shown
    QString m_asked; // the mount point last asked about
    quint64 m_generation = 0;
    bool m_checking = false;
    PendingListing m_pending;
};
