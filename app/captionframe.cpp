#include "app/captionframe.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

// The caption starts this far from the frame's left edge, with a little room
// either side where the line is left out.
constexpr int CaptionLeft = 8;
constexpr int CaptionPad = 2;

} // namespace

CaptionFrame::CaptionFrame(const QString &caption, QWidget *parent)
    : QGroupBox(caption, parent)
{ }

QRect CaptionFrame::captionRect() const
{
    if (title().isEmpty())
        return {};
    const QFontMetrics metrics = fontMetrics();
    const QString shown = QString(title()).remove(QLatin1Char('&'));
    return {CaptionLeft, 0, metrics.horizontalAdvance(shown) + 2 * CaptionPad, metrics.height()};
}

int CaptionFrame::borderTop() const
{
    return title().isEmpty() ? 0 : fontMetrics().height() / 2;
}

void CaptionFrame::paintEvent(QPaintEvent *event)
{
    if (title().isEmpty()) {
        QGroupBox::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame line;
    line.initFrom(this);
    line.rect = rect().adjusted(0, borderTop(), 0, 0);
    line.lineWidth = 1;
    line.midLineWidth = 0;
    style()->drawPrimitive(QStyle::PE_FrameGroupBox, &line, &painter, this);
    const QRect caption = captionRect();
    painter.fillRect(caption, palette().brush(backgroundRole()));
    style()->drawItemText(&painter, caption.adjusted(CaptionPad, 0, -CaptionPad, 0),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, palette(),
                          isEnabled(), title(), foregroundRole());
}
