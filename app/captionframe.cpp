#include "app/captionframe.h"

#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

// The caption starts this far from the frame's left edge, with a little room
// either side where the line is left out.
constexpr int CaptionLeft = 8;
constexpr int CaptionPad = 2;

// How far below the top of its rectangle the style draws a frame's top
// line: some styles leave room there for a caption of their own. Found by
// drawing one frame off screen.
int styleLineOffset(const QStyle *style, QStyleOptionFrame frame)
{
    QImage probe(48, 64, QImage::Format_ARGB32_Premultiplied);
    probe.fill(Qt::transparent);
    frame.rect = probe.rect();
    QPainter painter(&probe);
    style->drawPrimitive(QStyle::PE_FrameGroupBox, &frame, &painter, nullptr);
    painter.end();
    for (int y = 0; y < probe.height(); ++y) {
        for (int x = 0; x < probe.width(); ++x) {
            if (qAlpha(probe.pixel(x, y)) != 0)
                return y;
        }
    }
    return 0;
}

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
    line.lineWidth = 1;
    line.midLineWidth = 0;
    line.rect = rect().adjusted(0, borderTop() - styleLineOffset(style(), line), 0, 0);
    style()->drawPrimitive(QStyle::PE_FrameGroupBox, &line, &painter, nullptr);
    const QRect caption = captionRect();
    painter.fillRect(caption, palette().brush(backgroundRole()));
    style()->drawItemText(&painter, caption.adjusted(CaptionPad, 0, -CaptionPad, 0),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, palette(),
                          isEnabled(), title(), foregroundRole());
}
