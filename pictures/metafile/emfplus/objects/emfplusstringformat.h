#pragma once

#include "pictures/metafile/emfplus/objects/emfplusread.h"

namespace metafile {

// An EMF+ string format object; the defaults are those of a DrawString
// without one.
struct EmfPlusStringFormat
{
    quint32 flags = 0;
    quint32 alignment = 0; // emfplus::text::Alignment
    quint32 lineAlignment = 0;
    double leadingMargin = 1.0 / 6; // em
    double trailingMargin = 1.0 / 6;
    double tracking = 1;
};

Parsed<EmfPlusStringFormat> readEmfPlusStringFormat(const ByteReader &r);

} // namespace metafile
