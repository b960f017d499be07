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
    QPointF reference;    // logical
    QString text;
    QVector<double> dx;   // advance of each character, logical; may be empty
    quint32 options = 0;  // ETO_OPAQUE 2, ETO_CLIPPED 4
    QRectF rect;          // logical, when hasRect
    bool hasRect = false;
};

// Draws text with the font, colours, alignment and background of the
// canvas state.
void drawTextRun(GdiCanvas &canvas, const TextRun &run);

// 8-bit text in the font's character set.
QString decodeText(const QByteArray &bytes, quint8 charset);

} // namespace metafile
