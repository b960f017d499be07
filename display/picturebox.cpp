/*
 * Shows one image in a black drawing area inside a sunken border, held as the image plus its
 * rectangle in logical drawing-area pixels and redrawn from those on every paint. Every picture
 * enters through setPicture, which drops a start-up path still waiting, ends any drag and
 * recomputes the cursor. The start-up picture stays a path until a query or a paint decodes it.
 * Drags and arrow keys both go through movePicture, which clamps with pannedCorner, and
 * updateCursor derives the cursor from movability, waiting and dragging.
 */
#include "display/picturebox.h"

#include "base/startuptrace.h"
#include "base/twips.h"
#include "display/panning.h"
#include "pictures/colour/screenprofilewatch.h"
#include "pictures/painttarget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

PictureBox::PictureBox(QWidget *parent, double unitTwipsX, double unitTwipsY)
    : QFrame(parent)
    , m_unitX(unitTwipsX)
    , m_unitY(unitTwipsY)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    setAutoFillBackground(false);
    // paintEvent draws the border and fills the whole drawing area black itself, so Qt need not
    // clear the widget first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Pictures asked for after a colour manager changes the screen's
    // profile are converted to the new one, once it is read and checked.
    auto *watch = new colour::ScreenProfileWatch(this);
    // paintTarget hands this profile to decoding, so a change reaches only pictures asked for
    // afterwards; the watch is a child of the box and goes with it.
    m_screenProfile = watch->current();
    connect(watch, &colour::ScreenProfileWatch::changed, this,
            [this, watch] { m_screenProfile = watch->current(); });
}

void PictureBox::clearPicture()
{
    setPicture(QImage(), QRectF(), false);
}

void PictureBox::showUnscaled(const QImage &image)
{
    const qreal dpr = image.devicePixelRatio();
    // A 200 x 100 image at ratio 2 covers 100 x 50 logical pixels, so drawInto finds the device
    // pixels equal to the image's and paints it one to one.
    setPicture(image, QRectF(0, 0, image.width() / dpr, image.height() / dpr), false);
}

void PictureBox::showStartupPicture(const QString &source)
{
    // setPicture clears m_startupSource, so the path is stored only after it.
    setPicture(QImage(), QRectF(), false);
    m_startupSource = source;
}

void PictureBox::skipUndecodedStartupPicture()
{
    m_startupSource.clear();
}

void PictureBox::decodeStartupPicture() const
{
    if (m_startupSource.isEmpty())
        return;
    // A path that fails to load leaves a null image and an empty rectangle, so hasPicture is
    // false; m_fitted stays false, so this picture never pans.
    m_image = QImage(m_startupSource);
    m_startupSource.clear();
    const qreal dpr = m_image.devicePixelRatio();
    m_rect = QRectF(0, 0, m_image.width() / dpr, m_image.height() / dpr);
}

QRectF PictureBox::pictureRect() const
{
    decodeStartupPicture();
    return m_rect;
}

bool PictureBox::hasPicture() const
{
    decodeStartupPicture();
    return !m_image.isNull();
}

QSize PictureBox::pictureSize() const
{
    decodeStartupPicture();
    return m_image.size();
}

QSize PictureBox::devicePixelsFor(double width, double height) const
{
    return ::devicePixelsFor(width, height, m_unitX, m_unitY, devicePixelRatioF());
}

PaintTarget PictureBox::paintTarget(FitBox box, bool reduce) const
{
    return PaintTarget {box, reduce, m_unitX, m_unitY, devicePixelRatioF(), m_screenProfile};
}

void PictureBox::paintPicture(const QImage &image, double left, double top, double width,
                              double height)
{
    // Box units become twips through the unit, then logical pixels; fitted is true, so this
    // picture may pan when larger than the box.
    setPicture(image,
               QRectF(twips::toPixelsF(left * m_unitX), twips::toPixelsF(top * m_unitY),
                      twips::toPixelsF(width * m_unitX), twips::toPixelsF(height * m_unitY)),
               true);
}

void PictureBox::setPicture(const QImage &image, const QRectF &rect, bool fitted)
{
    m_startupSource.clear();
    m_image = image;
    m_rect = rect;
    m_fitted = fitted && !image.isNull();
    // A drag never carries over to another picture; the cursor is recomputed because movability
    // depends on the new rectangle.
    m_dragging = false;
    updateCursor();
    update();
}

// Either axis is enough; pannedPosition leaves an axis that cannot pan where it is.
bool PictureBox::canMovePicture() const
{
    // The fitting's box is the box's outer size: a reduced picture is never
    // larger, so only a picture shown at its natural size can move.
    return m_movable && m_fitted
           && (canPan(m_rect.width(), width()) || canPan(m_rect.height(), height()));
}

void PictureBox::setPicturesMovable(bool movable)
{
    m_movable = movable;
    m_dragging = false;
    updateCursor();
}

void PictureBox::movePicture(QPointF delta)
{
    // The box is the outer size and the area the drawing area, in whose coordinates m_rect lies.
    // With an area 300 wide, a picture 500 wide at x = -150 moved by -100 gets clamp(-250, -200,
    // 0) = -200.
    const QPointF corner = pannedCorner(m_rect.topLeft(), delta, m_rect.size(), QSizeF(size()),
                                        QSizeF(contentsRect().size()));
    // Pressed against an edge nothing changes, and no repaint is asked for.
    if (corner == m_rect.topLeft())
        return;
    m_rect.moveTopLeft(corner);
    update();
}

void PictureBox::setWaiting(bool waiting)
{
    m_waiting = waiting;
    updateCursor();
}

void PictureBox::updateCursor()
{
    // While waiting the hand gives way so the window's busy cursor shows; m_handCursor makes
    // unsetCursor run only when the box set a cursor of its own.
    if (canMovePicture() && !m_waiting) {
        setCursor(m_dragging ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
        m_handCursor = true;
    } else if (m_handCursor) {
        unsetCursor();
        m_handCursor = false;
    }
}

void PictureBox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !canMovePicture()) {
        QFrame::mousePressEvent(event);
        return;
    }
    // The arrow keys move it from now on.
    setFocus(Qt::MouseFocusReason);
    m_dragging = true;
    m_dragFrom = event->position();
    m_cornerAtPress = m_rect.topLeft();
    updateCursor();
    event->accept();
}

void PictureBox::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging) {
        QFrame::mouseMoveEvent(event);
        return;
    }
    // Measured from the press, so a drag that goes past an edge and comes
    // back finds the picture where it left it.
    const QPointF wanted = m_cornerAtPress + (event->position() - m_dragFrom);
    // movePicture clamps, so the corner may stop short of wanted.
    movePicture(wanted - m_rect.topLeft());
    event->accept();
}

void PictureBox::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing another button is passed on and the drag goes on.
    if (!m_dragging || event->button() != Qt::LeftButton) {
        QFrame::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
    updateCursor();
    event->accept();
}

void PictureBox::keyPressEvent(QKeyEvent *event)
{
    // A step is a tenth of the box; an arrow shows more of the picture on
    // its side, as a scroll bar's arrow does.
    const QSizeF area(contentsRect().size());
    QPointF delta;
    switch (event->key()) {
    case Qt::Key_Left:
        // A positive step moves the picture right, bringing its left part in; in an area 400 wide
        // a step is 40 logical pixels.
        delta = QPointF(area.width() / 10, 0);
        break;
    case Qt::Key_Right:
        delta = QPointF(-area.width() / 10, 0);
        break;
    case Qt::Key_Up:
        delta = QPointF(0, area.height() / 10);
        break;
    case Qt::Key_Down:
        delta = QPointF(0, -area.height() / 10);
        break;
    default:
        break;
    }
    // Other keys, an unmovable picture, or any modifier but the keypad's (which keypad arrows
    // carry) go to QFrame.
    if (delta.isNull() || !canMovePicture()
        || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QFrame::keyPressEvent(event);
        return;
    }
    movePicture(delta);
    event->accept();
}

QImage PictureBox::renderDrawingArea() const
{
    // This image's device pixel ratio is 1, so a picture decoded for a higher ratio is scaled
    // smoothly, and no translation is needed.
    QImage out(contentsRect().size(), QImage::Format_RGB32);
    out.fill(Qt::black);
    QPainter painter(&out);
    drawInto(painter);
    return out;
}

void PictureBox::drawInto(QPainter &painter) const
{
    decodeStartupPicture();
    if (m_image.isNull())
        return;
    const qreal dpr = painter.device()->devicePixelRatioF();
    const QSizeF devicePixels = m_rect.size() * dpr;
    // Within one device pixel on each side counts as decoded for this size.
    if (std::abs(devicePixels.width() - m_image.width()) < 1.0
        && std::abs(devicePixels.height() - m_image.height()) < 1.0) {
        // Decoded for exactly these device pixels: painted one to one with
        // its corner on a device pixel, so nothing resamples (and blurs) it.
        const QTransform world = painter.worldTransform();
        // The corner goes through the painter's transform into device pixels, is rounded and
        // mapped back: at ratio 2, x = 10.3 gives 20.6, rounds to 21 and draws at 10.5.
        const QPointF corner = world.map(m_rect.topLeft()) * dpr;
        const QPointF snapped(std::round(corner.x()), std::round(corner.y()));
        const QPointF at = world.inverted().map(snapped / dpr);
        painter.drawImage(QRectF(at, QSizeF(m_image.size()) / dpr), m_image);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(m_rect, m_image);
}

void PictureBox::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event); // the sunken border
    QPainter painter(this);
    const QRect area = contentsRect();
    painter.fillRect(area, Qt::black);
    // The clip keeps a panned picture larger than the area off the border; the translation puts
    // m_rect in drawing-area coordinates.
    painter.setClipRect(area);
    painter.translate(area.topLeft());
    drawInto(painter);
    // Reported on each paint of a fitted picture; start-up and unscaled images are not.
    if (m_fitted)
        startuptrace::firstPicture();
}
