#pragma once

#include "display/metafile/bytereader.h"

#include <QString>

namespace metafile {

// An EMF+ font object.
struct EmfPlusFont
{
    double emSize = 0; // in unit
    quint8 unit = 0; // gdi::emfplus::Unit
    quint32 style = 0; // gdi::emfplus::text style flags
    QString family;
};

// An EMF+ string format object; the defaults are those of a DrawString
// without one.
struct EmfPlusStringFormat
{
    quint32 flags = 0;
    quint32 alignment = 0; // gdi::emfplus::text::Alignment
    quint32 lineAlignment = 0;
    double leadingMargin = 1.0 / 6; // em
    double trailingMargin = 1.0 / 6;
    double tracking = 1;
};

// Parse the objects' data; false when it is damaged or names a size unit
// that does not exist.
bool readEmfPlusFont(const ByteReader &data, EmfPlusFont *font);
bool readEmfPlusStringFormat(const ByteReader &data, EmfPlusStringFormat *format);

// Device pixels per unit (at the given resolution); 0 for the world unit,
// which depends on the transforms, and for units that do not exist.
double emfPlusUnitPixels(quint8 unit, double dpi);

} // namespace metafile
