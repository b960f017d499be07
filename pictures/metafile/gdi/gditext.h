#pragma once

#include <QByteArray>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVector>

namespace metafile {

class GdiCanvas;

// One TextOut / ExtTextOut call.
struct TextRun
{
    QPointF reference; // logical
    QString text;
    QVector<quint16> glyphs; // ETO_GLYPH_INDEX: glyphs of the font in place of text
    QVector<double> dx; // advance of each character or glyph, logical; may be empty
    quint32 options = 0; // gdi::eto flags
    QRectF rect; // logical, when hasRect
    bool hasRect = false;
    // Drawn in GM_ADVANCED (the EMF text records say which): the text
    // follows the whole logical-to-device transform, flips included.
    bool advanced = false;
};

// Draws text with the font, colours, alignment, justification and
// background of the canvas state: characters in their reading order, or
// glyphs of the font by index.
void drawTextRun(GdiCanvas &canvas, const TextRun &run);

// 8-bit text in the font's character set. When bytesPerChar is given it
// receives, for each UTF-16 unit, how many bytes it came from (so per-byte
// advances can be summed per character).
QString decodeText(const QByteArray &bytes, quint8 charset, QVector<int> *bytesPerChar = nullptr);

// Per-byte advances summed into per-character ones.
QVector<double> mergeAdvances(const QVector<double> &perByte, const QVector<int> &bytesPerChar);

} // namespace metafile
