#pragma once

#include "metafilewriter.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QVector>

// Rendering and looking at the pictures the record tests build.
namespace testmf {

// EMF test pictures: 400x400 device pixels (4 per mm) in a 100 mm frame,
// rendered at 400x400 so one device pixel is one picture pixel.
EmfWriter emf400();
QImage render(const QByteArray &data, QSize scaled = QSize(400, 400));
bool near(QRgb a, QColor b, int tolerance = 40);
// A pixel expected to have a colour (within near()'s tolerance).
struct Probe
{
    QPoint at;
    QColor color;
};
// The first probe the picture does not match, in words; empty when all match.
QString probeMismatch(const QImage &img, const QVector<Probe> &probes);
// Renders the picture at a size and checks its size and probes: the first
// fault in words, empty when the drawing is right.
QString drawingMismatch(const QByteArray &data, const QVector<Probe> &probes,
                        QSize size = QSize(400, 400));
// Bounds of the dark pixels, optionally within a part of the picture.
QRect inkBounds(const QImage &img, QRect within = QRect());
// Pixels dark in one picture and not the other, within a part of both.
int inkDifference(const QImage &a, const QImage &b, QRect within);

QByteArray utf16(const QString &s);
// EMR_EXTCREATEFONTINDIRECTW selected at once (charset in LOGFONT).
void emfFont(EmfWriter &w, int handle, int height, const QString &face, int charset = 0);
// EMR_SMALLTEXTOUT-free ExtTextOutW: text (or glyph indices with
// gdi::eto::GlyphIndex in options) with optional advances, recorded in a
// graphics mode (GM_COMPATIBLE unless told).
void emfTextOut(EmfWriter &w, QPoint at, const QVector<quint16> &units, quint32 options = 0,
                const QVector<int> &dx = {}, quint32 graphicsMode = 1);
QVector<quint16> unitsOf(const QString &s);
// A bottom-up 1-bit BITMAPINFO (black, white) + bits: set pixels white.
QByteArray dib1(const QVector<QVector<bool>> &rows);
// A bitmap record's fixed part followed by bitmaps, each as BITMAPINFO +
// bits; bitmapFields is where the (offBmi, cbBmi, offBits, cbBits)
// quadruples go, in order, counted from the record start.
QByteArray withBitmaps(QByteArray fixed, const QVector<int> &bitmapFields,
                       const QVector<QByteArray> &dibs);
// EMF+: one record, and an EMR_COMMENT payload carrying records.
QByteArray plusRecord(quint16 type, quint16 flags, const QByteArray &data);
QByteArray plusComment(const QByteArray &records);
QByteArray plusHeader(bool dual, int dpi = 96);
// EMF+ objects: a solid brush (ARGB) and a pen with optional line style.
QByteArray plusSolidBrush(quint32 argb);
QByteArray plusPen(float width, quint32 argb, int lineStyle = -1);

// Solid brush and no pen, selected.
void emfSolidBrush(EmfWriter &w, int handle, QColor color);

} // namespace testmf
