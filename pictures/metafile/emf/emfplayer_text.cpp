/*
 * Turns the text records into a TextRun and hands it to drawTextRun. The characters come as glyph
 * indices, as UTF-16 units, or as bytes decoded with the selected font's charset, with optional
 * per-character advances. Both record kinds add their character count to m_textChars and refuse
 * records once the running total passes the limit.
 */
#include "pictures/metafile/emf/emfplayer.h"

#include "pictures/metafile/emf/emfrecordtypes.h"
#include "pictures/metafile/gdi/gdicanvas.h"
#include "pictures/metafile/gdi/gdiconstants.h"
#include "pictures/metafile/gdi/gditext.h"
#include "pictures/metafile/limits.h"

namespace metafile {

namespace {

// The graphics mode text was recorded in: after the bounds in the text
// records, after the point, count and options in the small one.
constexpr qint64 GraphicsModeAt = 24;

} // namespace

void EmfPlayer::textOut(const ByteReader &r, bool wide, qint64 emrText)
{
    TextRun run;
    run.advanced = r.u32(GraphicsModeAt) == gdi::graphicsmode::Advanced;
    run.reference = pointL(r, emrText);
    const qint64 count = r.u32(emrText + 8);
    const qint64 offString = r.u32(emrText + 12);
    run.options = r.u32(emrText + 16);
    run.rect = rectL(r, emrText + 20);
    // A rectangle counts when it is non-empty or merely has a nonzero width, so a zero-height
    // rectangle with some width is kept.
    run.hasRect = !run.rect.isEmpty() || run.rect.width() != 0;
    const qint64 offDx = r.u32(emrText + 36);
    // The running total grows before the other checks, and once it passes the limit every
    // following text record is refused.
    if (!r.ok() || count > limits::MaxTextChars || (m_textChars += count) > limits::MaxTextChars)
        return;
    const bool byGlyph = run.options & gdi::eto::GlyphIndex;
    const qint64 bytes = count * (wide || byGlyph ? 2 : 1);
    // With no characters, only the opaque background is drawn, and only if the options ask for it.
    if (count == 0 || !r.has(offString, bytes)) {
        if (run.options & gdi::eto::Opaque)
            drawTextRun(*m_canvas, run);
        return;
    }
    QVector<int> bytesPerChar;
    if (byGlyph) {
        for (qint64 i = 0; i < count; ++i)
            run.glyphs.append(r.u16(offString + 2 * i));
    } else if (wide) {
        for (qint64 i = 0; i < count; ++i)
            run.text.append(QChar(char16_t(r.u16(offString + 2 * i))));
    } else {
        run.text = decodeText(QByteArray(r.data() + offString, count),
                              m_canvas->state().font.charset, &bytesPerChar);
    }
    const bool pdy = run.options & gdi::eto::Pdy;
    // Each advance entry is 4 bytes, or 8 with Pdy, where only its first 32 bits are read. The
    // string and advance offsets both count from the record's start.
    if (offDx > 0 && r.has(offDx, count * (pdy ? 8 : 4))) {
        for (qint64 i = 0; i < count; ++i)
            run.dx.append(r.s32(offDx + (pdy ? 8 : 4) * i));
        // Byte text is decoded first, so the per-byte advances can be merged by each decoded
        // character's byte count.
        if (!wide && !byGlyph)
            run.dx = mergeAdvances(run.dx, bytesPerChar);
    }
    drawTextRun(*m_canvas, run);
}

void EmfPlayer::smallTextOut(const ByteReader &r)
{
    TextRun run;
    run.advanced = r.u32(GraphicsModeAt) == gdi::graphicsmode::Advanced;
    run.reference = pointL(r, 8);
    const qint64 count = r.u32(16);
    run.options = r.u32(20);
    qint64 off = 36;
    // The rectangle is present only without NoRect, and the characters follow it or start at 36.
    if (!(run.options & gdi::eto::NoRect)) {
        run.rect = rectL(r, off);
        run.hasRect = true;
        off += 16;
    }
    // SmallChars stores one byte per character, glyph indices included; otherwise each takes two
    // bytes.
    const bool narrow = run.options & gdi::eto::SmallChars;
    if (!r.ok() || count > limits::MaxTextChars || (m_textChars += count) > limits::MaxTextChars
        || !r.has(off, count * (narrow ? 1 : 2)))
        return;
    if (run.options & gdi::eto::GlyphIndex)
        for (qint64 i = 0; i < count; ++i)
            run.glyphs.append(narrow ? r.u8(off + i) : r.u16(off + 2 * i));
    else if (narrow)
        run.text = decodeText(QByteArray(r.data() + off, count), m_canvas->state().font.charset);
    else
        for (qint64 i = 0; i < count; ++i)
            run.text.append(QChar(char16_t(r.u16(off + 2 * i))));
    drawTextRun(*m_canvas, run);
}

} // namespace metafile
