#include "dialogs/ovalshape.h"

#include <QPainter>
#include <QPen>

OvalShape::OvalShape(QWidget *parent, const QColor &border, int borderWidth, const QColor &fill)
    : QWidget(parent)
    , m_border(border)
    , m_borderWidth(borderWidth)
    , m_fill(fill)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void OvalShape::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_border, m_borderWidth));
    painter.setBrush(m_fill);
    // The pen is centred on the outline: keep all of it inside the rectangle.
    const qreal half = m_borderWidth / 2.0;
    painter.drawEllipse(QRectF(rect()).adjusted(half, half, -half, -half));
}
