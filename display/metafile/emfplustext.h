#pragma once

#include "display/metafile/bytereader.h"

#include "display/metafile/gdisymbols.h"

#include <QFont>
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

// The font drawn for an EMF+ font at a size: text is laid out in text
// pixels, perWorld of them to a world unit.
struct TextFont
{
    QFont font;
    SymbolFont symbol = SymbolFont::None; // codes to map, the font being missing
    int pixels = 0;
    double perWorld = 0;
};

// False when the size in picture pixels (em in world units times picture
// pixels per world unit) is too small to see or too large to be real.
bool makeTextFont(const EmfPlusFont &font, double emWorld, double imagePerWorld, bool antiAlias,
                  TextFont *out);
// A symbol font's codes as the Unicode characters they show.
QString shownText(const QString &source, const TextFont &font);

} // namespace metafile
