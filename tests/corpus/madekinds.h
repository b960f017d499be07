#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

// Kinds of files the public suites lack, made here with the picture they
// must show: CMYK and YCCK JPEGs without a profile (against libjpeg's own
// decode, plainly inverted), BMPs of bit fields of many widths (each
// channel scaled to the full range) and GIFs whose still is several image
// blocks.
struct MadeKind
{
    QString name; // with its suffix
    QByteArray bytes;
    QImage reference;
};

[[nodiscard]] QList<MadeKind> madeKinds();
