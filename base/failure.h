#pragma once

#include <QMetaType>
#include <QSize>
#include <QString>

// Why a picture (or the file it is in) cannot be shown, as a value that goes
// from where the failure happens to the status bar. Its words are given in
// one place, pictures/failuretext.cpp: a long form for the tooltip and a
// short one for the panel.
enum class FailureKind {
    None,
    FileMissing,
    EmptyFile,
    NotAFile,
    Folder,
    CannotRead, // detail: why, when known ("no permission")
    NotAnswering, // seconds: how long nothing came
    MountNotAnswering, // detail: the mount point; seconds: how long nothing came
    TooManyNotAnswering, // detail: the mount point; count: reads held there; seconds
    NotAPicture,
    Damaged, // detail: what is damaged, when known
    TooLarge, // size: the size the file declares
    TooManyScans,
    TooManyMarkers,
    OutOfMemory,
    UnsupportedJpeg, // detail: the kind ("12-bit"), when known
    Unreadable, // detail: the reader's own words, when it gave any
    NoFileThere,
    UnsupportedKind, // detail: the kind of picture ("HEIC")
    Stopped, // the read was told to stop
};

struct Failure
{
    FailureKind kind = FailureKind::None;
    QString detail;
    QSize size;
    int seconds = 0;
    int count = 0;

    [[nodiscard]] bool failed() const { return kind != FailureKind::None; }
    [[nodiscard]] static Failure of(FailureKind kind, const QString &detail = {})
    {
        return Failure {kind, detail, {}, 0, 0};
    }
    [[nodiscard]] static Failure tooLarge(QSize declared)
    {
        return Failure {FailureKind::TooLarge, {}, declared, 0, 0};
    }
    friend bool operator==(const Failure &, const Failure &) = default;
};

Q_DECLARE_METATYPE(Failure)
