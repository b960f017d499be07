#pragma once

#include "display/colour/screenprofile.h"

#include <QFrame>
#include <QImage>
#include <QRectF>

struct FitBox;
struct PaintTarget;

// A black display box with a sunken 2-pixel border. Its drawing area has its
// own units: unitTwipsX and unitTwipsY twips per unit across and down (1 and
// 1 for twips). The box keeps what was painted into it and draws it again
// whenever it is uncovered, sharp at any device pixel ratio.
class PictureBox : public QFrame
{
    Q_OBJECT

public:
    explicit PictureBox(QWidget *parent, double unitTwipsX = 1.0, double unitTwipsY = 1.0);

    // Clear to black (the empty picture).
    void clearPicture();
    // Shows an image unscaled from the drawing area's top-left corner.
    void showUnscaled(const QImage &image);
    // The size in device pixels of a rectangle of the given size in box units.
    [[nodiscard]] QSize devicePixelsFor(double width, double height) const;
    // The box as decoding sees it, with the fitting box and reduce choice.
    [[nodiscard]] PaintTarget paintTarget(FitBox box, bool reduce) const;
    // Paints image at (left, top), width x height, in box units, stretched
    // or shrunk to exactly that rectangle.
    void paintPicture(const QImage &image, double left, double top, double width, double height);

    // Where the picture lies, in logical pixels of the drawing area; empty
    // when the box is black.
    [[nodiscard]] QRectF pictureRect() const { return m_rect; }
    [[nodiscard]] bool hasPicture() const { return !m_image.isNull(); }
    // What the drawing area shows, as it is painted on screen.
    [[nodiscard]] QImage renderDrawingArea() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void drawInto(QPainter &painter) const;

    double m_unitX;
    double m_unitY;
    // Read off the GUI thread when the box is made, and again when the
    // screen's profile changes.
    colour::ScreenProfile m_screenProfile;
    QImage m_image;
    QRectF m_rect;
};
