#pragma once

#include "pictures/metafile/emfplus/objects/emfplusread.h"

#include <QString>

namespace metafile {

// An EMF+ font object.
struct EmfPlusFont
{
    double emSize = 0; // in unit
    quint8 unit = 0; // emfplus::Unit
    quint32 style = 0; // emfplus::text style flags
    QString family;
};

// Fails when the data is damaged or names a size unit that does not exist.
Parsed<EmfPlusFont> readEmfPlusFont(const ByteReader &r);

} // namespace metafile
