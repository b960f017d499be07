#pragma once

#include "browser/volumesource.h"

#include <QComboBox>

#include <memory>

// The drive list: the mounted volumes, each by its mount point and label.
// Change is sent when the user picks another volume than the one chosen;
// picking the chosen one again, and changes made by the program, send
// nothing.
class DriveList : public QComboBox
{
    Q_OBJECT

public:
    explicit DriveList(QWidget *parent);

    void setVolumeSource(std::unique_ptr<VolumeSource> source);
    [[nodiscard]] const VolumeSource &volumeSource() const { return *m_source; }

    // The chosen volume's mount point.
    [[nodiscard]] QString drive() const;
    // Reads the volume list again.
    void refresh();
    // Shows the volume that holds path.
    void showVolumeOf(const QString &path);

Q_SIGNALS:
    void Change();

private:
    std::unique_ptr<VolumeSource> m_source;
    QList<Volume> m_volumes;
    QString m_chosen; // the mount point last chosen or shown
};
