#pragma once

#include "pictures/colour/screenprofile.h"

#include <QFrame>
#include <QImage>
#include <QRectF>

struct FitBox;
struct PaintTarget;

// A black display box with a sunken 2-pixel border. Its drawing area has its
// own units: unitTwipsX and unitTwipsY twips per unit across and down (1 and
// 1 for twips). The box keeps what was painted into it and draws it again
// whenever it is uncovered, sharp at any device pixel ratio.
//
// A painted picture that the fitting left larger than the box (not reduced)
// can be moved to show its other parts: dragged with the mouse (an open hand
// over it, a closed one while dragging) or stepped with the arrow keys while
// the box has the focus, which a click on such a picture gives it. It never
// moves past its edges, and the next picture painted starts where the
// fitting puts it.
class PictureBox : public QFrame
{
    Q_OBJECT

public:
    explicit PictureBox(QWidget *parent, double unitTwipsX = 1.0, double unitTwipsY = 1.0);

    // Clear to black (the empty picture).
    void clearPicture();
    // Shows an image unscaled from the drawing area's top-left corner.
    void showUnscaled(const QImage &image);
    // Shows the picture file at source (a resource) unscaled the same way;
    // it is decoded when first painted or asked about, so a box whose
    // first picture is painted before it ever shows never decodes it.
    void showStartupPicture(const QString &source);
    // Drops the start-up picture if it has not been decoded yet: the box is
    // black until the next picture is painted. One already decoded stays.
    void skipUndecodedStartupPicture();
    // The size in device pixels of a rectangle of the given size in box units.
    [[nodiscard]] QSize devicePixelsFor(double width, double height) const;
    // The box as decoding sees it, with the fitting box and reduce choice.
    [[nodiscard]] PaintTarget paintTarget(FitBox box, bool reduce) const;
    // Paints image at (left, top), width x height, in box units, stretched
    // or shrunk to exactly that rectangle.
    void paintPicture(const QImage &image, double left, double top, double width, double height);

    // Where the picture lies, in logical pixels of the drawing area; empty
    // when the box is black.
    [[nodiscard]] QRectF pictureRect() const;
    [[nodiscard]] bool hasPicture() const;
    // The picture's own pixels: its size as read, in device pixels.
    [[nodiscard]] QSize pictureSize() const;
    // What the drawing area shows, as it is painted on screen.
    [[nodiscard]] QImage renderDrawingArea() const;
    // Whether the picture shown can be moved.
    [[nodiscard]] bool canMovePicture() const;
    // A box whose pictures are always reduced (the slideshow's) has nothing
    // to move; its vertical unit can leave a reduced picture a fraction of a
    // pixel over its edge.
    void setPicturesMovable(bool movable);
    // While a new picture is awaited the box shows its window's cursor (a
    // busy one) instead of its own hand.
    void setWaiting(bool waiting);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void drawInto(QPainter &painter) const;
    // Decodes the start-up picture if it still waits to be.
    void decodeStartupPicture() const;
    void setPicture(const QImage &image, const QRectF &rect, bool fitted);
    void movePicture(QPointF delta);
    void updateCursor();

    double m_unitX;
    double m_unitY;
    // Read off the GUI thread when the box is made, and again when the
    // screen's profile changes.
    colour::ScreenProfile m_screenProfile;
    // The start-up picture waiting to be decoded into m_image and m_rect
    // (which are therefore set in const functions too); empty when none.
    mutable QString m_startupSource;
    mutable QImage m_image;
    mutable QRectF m_rect;
    // Painted through the fitting (the start-up picture is not).
    bool m_fitted = false;
    bool m_movable = true;
    bool m_waiting = false;
    bool m_dragging = false;
    // Where a drag began, and where the picture's corner then was.
    QPointF m_dragFrom;
    QPointF m_cornerAtPress;
    // The hand is the box's own cursor; without it the window's shows.
    bool m_handCursor = false;
};
