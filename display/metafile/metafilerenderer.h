#pragma once

#include "display/metafile/metafileheader.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace metafile {

// Plays the metafile onto a white page of the given size.
bool renderMetafile(const QByteArray &data, const MetafileInfo &info, QSize size, QImage *out,
                    QString *error);

} // namespace metafile
