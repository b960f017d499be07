/*
 * Breaks captions into lines greedily for CaptionButton, which shows the wrapped text but names
 * itself by the caption on one line.
 */
#include "slideshow/captionbutton.h"

#include <QFontMetrics>

QString wrappedCaption(const QString &caption, const QFont &font, int width)
{
    const QFontMetrics metrics(font);
    const QStringList words = caption.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList lines;
    for (const QString &word : words) {
        // A word that fits beside the last line joins it; otherwise it starts a line, so an
        // overlong word stands alone.
        if (!lines.isEmpty()
            && metrics.horizontalAdvance(lines.last() + QLatin1Char(' ') + word) <= width)
            lines.last() += QLatin1Char(' ') + word;
        else
            lines.append(word);
    }
    return lines.join(QLatin1Char('\n'));
}

CaptionButton::CaptionButton(QWidget *parent)
    : QPushButton(parent)
{ }

void CaptionButton::setCaption(const QString &caption)
{
    m_caption = caption;
    // A few pixels of the face are the button's own border.
    setText(wrappedCaption(caption, font(), width() - 8));
    setAccessibleName(caption.simplified());
}
