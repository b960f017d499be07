#pragma once

#include "pictures/metafile/metafileheader.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace metafile {

class GdiCanvas;

// Embedded metafiles drawn inside embedded metafiles stop at this depth.
constexpr int MaxImageNesting = 4;

// Plays the metafile onto a page of the given size. A picture of its own
// (outer null) is drawn on white, and a failure of its records is the
// picture's failure. A picture drawn inside another one (an EMF+ image) is
// drawn on a transparent page with its work counted against the outer
// canvas's budget, so nesting shares one budget; it is refused beyond the
// nesting depth or once that budget is spent, and what its records drew
// before a failure is kept. Given a backdrop (of the page's size: what lies
// under the page in the outer picture), the page starts as that, so that
// raster operations combine with what is under them.
// Whether a metafile drawn inside the one playing now on this thread would
// still be within the nesting depth (renderMetafile refuses it otherwise).
[[nodiscard]] bool nestingAllowsAnother();

bool renderMetafile(const QByteArray &data, const MetafileInfo &info, QSize size, QImage *out,
                    QString *error, GdiCanvas *outer = nullptr, const QImage &backdrop = {});

} // namespace metafile
