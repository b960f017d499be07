#pragma once

#include "pictures/metafile/emfplus/emfplusconstants.h"
#include "pictures/metafile/emfplus/objects/emfplusfont.h"
#include "pictures/metafile/emfplus/objects/emfplusstringformat.h"
#include "pictures/metafile/gdi/gdisymbols.h"

#include <QFont>
#include <QString>

namespace metafile {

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
