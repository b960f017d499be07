#pragma once

#include <QLabel>

class QFontMetrics;

// A plain text panel of a status bar. Its text shows on one line; a line too
// long for the panel ends in "..." instead of being cut off, and the whole
// text is then the panel's tooltip, shown as written (markup in a file name
// is not read as markup there either). A text may carry a longer explanation
// after a line break: the panel shows the first line, the tooltip the whole.
// Screen readers get the shown line as the panel's name and the whole text as
// its description. This works on every QLabel::setText, so writers of the
// panel need not know the class.
class StatusPanel : public QLabel
{
    Q_OBJECT

public:
    // number: the panel's place in its bar, from 1, left to right.
    StatusPanel(int number, QWidget *parent = nullptr);

    [[nodiscard]] int number() const { return m_number; }
    // The line as the panel shows it now, with "..." where it is cut.
    [[nodiscard]] QString shownText() const;
    // The first line of the text: what the panel shows when it has room.
    [[nodiscard]] QString line() const;
    // Whether a line would show whole, without "...".
    [[nodiscard]] bool fits(const QString &line) const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] QRect textRect() const;
    void syncToolTip();

    int m_number;
};

namespace statustext {

// The text up to its first line break.
[[nodiscard]] QString firstLine(const QString &text);

// The line as it fits into width pixels: whole when it fits, otherwise as
// many of its first characters as leave room for "..." after them, blanks
// before the dots dropped. Only "..." (or less) when nothing else fits.
[[nodiscard]] QString elided(const QString &line, const QFontMetrics &metrics, int width);

} // namespace statustext
