/*
 * Reads an EMF+ font object into an EmfPlusFont: em size, unit and style come from fixed offsets,
 * then a UTF-16 family name of the stated length follows the 24-byte fixed part.
 */
#include "pictures/metafile/emfplus/objects/emfplusfont.h"

#include "pictures/metafile/emfplus/emfplusconstants.h"

#include <cmath>

namespace metafile {

namespace ep = emfplus;

namespace {

constexpr qint64 MaxFamilyChars = 256;
constexpr qint64 FontFixedSize = 24; // version .. length

} // namespace

Parsed<EmfPlusFont> readEmfPlusFont(const ByteReader &r)
{
    EmfPlusFont out;
    EmfPlusFont *font = &out;
    const double em = r.f32(4);
    const quint32 unit = r.u32(8);
    const qint64 length = r.u32(20);
    if (!r.has(0, FontFixedSize) || !r.has(FontFixedSize, 2 * length))
        return readFailure("font cut short");
    if (!std::isfinite(em) || em <= 0 || em > 1e6)
        return readFailure("font size absurd");
    if (unit > ep::UnitMillimeter)
        return readFailure("font size unit unknown");
    if (length > MaxFamilyChars)
        return readFailure("font family name too long");
    font->emSize = em;
    font->unit = quint8(unit);
    font->style = r.u32(12);
    font->family.clear();
    // The name ends at its first zero character or after length characters, whichever comes first,
    // so a padded name loses its padding.
    for (qint64 i = 0; i < length; ++i) {
        const char16_t c = r.u16(FontFixedSize + 2 * i);
        if (c == 0)
            break;
        font->family += QChar(c);
    }
    if (!r.ok())
        return readFailure("font cut short");
    return out;
}

} // namespace metafile
