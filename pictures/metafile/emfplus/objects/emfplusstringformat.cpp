/*
 * Reads an EMF+ string format object from its fixed 60-byte part and keeps only the flags,
 * alignments, margins and tracking. An alignment above Far is clamped to Far. A margin that is
 * non-finite or outside 0 to 10 keeps its default.
 */
#include "pictures/metafile/emfplus/objects/emfplusstringformat.h"

#include "pictures/metafile/emfplus/emfplusconstants.h"

#include <algorithm>
#include <cmath>

namespace metafile {

namespace tx = emfplus::text;

namespace {

constexpr qint64 StringFormatFixedSize = 60; // version .. range count

} // namespace

Parsed<EmfPlusStringFormat> readEmfPlusStringFormat(const ByteReader &r)
{
    if (!r.has(0, StringFormatFixedSize))
        return readFailure("string format cut short");
    EmfPlusStringFormat f;
    f.flags = r.u32(4);
    f.alignment = std::min(r.u32(12), quint32(tx::Far));
    f.lineAlignment = std::min(r.u32(16), quint32(tx::Far));
    auto within = [](double v, double low, double high, double otherwise) {
        return std::isfinite(v) && v >= low && v <= high ? v : otherwise;
    };
    f.leadingMargin = within(r.f32(36), 0, 10, f.leadingMargin);
    f.trailingMargin = within(r.f32(40), 0, 10, f.trailingMargin);
    // Tracking outside 0.1 to 10 falls back to 1, which is also the default.
    f.tracking = within(r.f32(44), 0.1, 10, 1);
    if (!r.ok())
        return readFailure("string format cut short");
    return f;
}

} // namespace metafile
