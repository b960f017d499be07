#pragma once

#include "pictures/metafile/bytereader.h"

#include <QRect>
#include <QSize>

#include <optional>

namespace metafile {

// What the records of a WMF without a placeable header tell about its size.
struct WmfScan
{
    // The window the records set up, or failing that the extent of what
    // they draw. Empty when neither is found.
    QRect bounds;
    double unitsPerInch = 96;
};

// For a WMF without a placeable header.
WmfScan scanWmf(const ByteReader &r, qsizetype start);
QRect scanWmfBounds(const ByteReader &r, qsizetype start);

// How many logical units make an inch in a WMF without a placeable header.
// A metric or English map mode says it; otherwise one unit is one pixel of
// the reference device (MM_TEXT, and a window alone scales nothing without
// a viewport), unless the text says the units are twips: equation editors
// write a window in twips and fonts a sixth of an inch tall or more, which
// no pixel drawing uses for most of its text. A window over 4000 units with
// no text at all is read in twips too: in pixels it would be over a metre.
// mapMode is the last one set (0 for none), textHeight the median height of
// the fonts text is drawn with (nothing when there is no text).
[[nodiscard]] double bareWmfUnitsPerInch(int mapMode, QSize window,
                                         std::optional<int> textHeight);

} // namespace metafile
