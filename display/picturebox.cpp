#include "display/picturebox.h"

#include "app/twips.h"
#include "display/colour/screenprofilewatch.h"
#include "display/painttarget.h"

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
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Pictures asked for after a colour manager changes the screen's
    // profile are converted to the new one, once it is read and checked.
    auto *watch = new colour::ScreenProfileWatch(this);
    m_screenProfile = watch->current();
    connect(watch, &colour::ScreenProfileWatch::changed, this,
            [this, watch] { m_screenProfile = watch->current(); });
}

void PictureBox::clearPicture()
{
    m_image = QImage();
    m_rect = QRectF();
    update();
}

void PictureBox::showUnscaled(const QImage &image)
{
    m_image = image;
    const qreal dpr = image.devicePixelRatio();
    m_rect = QRectF(0, 0, image.width() / dpr, image.height() / dpr);
    update();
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
    m_image = image;
    m_rect = QRectF(twips::toPixelsF(left * m_unitX), twips::toPixelsF(top * m_unitY),
                    twips::toPixelsF(width * m_unitX), twips::toPixelsF(height * m_unitY));
    update();
}

QImage PictureBox::renderDrawingArea() const
{
    QImage out(contentsRect().size(), QImage::Format_RGB32);
    out.fill(Qt::black);
    QPainter painter(&out);
    drawInto(painter);
    return out;
}

void PictureBox::drawInto(QPainter &painter) const
{
    if (m_image.isNull())
        return;
    const qreal dpr = painter.device()->devicePixelRatioF();
    const QSizeF devicePixels = m_rect.size() * dpr;
    if (std::abs(devicePixels.width() - m_image.width()) < 1.0
        && std::abs(devicePixels.height() - m_image.height()) < 1.0) {
        // Decoded for exactly these device pixels: painted one to one with
        // its corner on a device pixel, so nothing resamples (and blurs) it.
        const QTransform world = painter.worldTransform();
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
    painter.setClipRect(area);
    painter.translate(area.topLeft());
    drawInto(painter);
}
