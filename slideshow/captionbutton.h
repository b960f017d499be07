#pragma once

#include <QPushButton>

// A narrow button whose caption is broken into lines at its blanks where the
// button is too narrow for it, as narrow buttons show their captions. Screen
// readers get the caption on one line, and always the caption shown now.
class CaptionButton : public QPushButton
{
    Q_OBJECT

public:
    explicit CaptionButton(QWidget *parent = nullptr);

    // Shows the caption (wrapped) and names the button by it.
    void setCaption(const QString &caption);
    [[nodiscard]] QString caption() const { return m_caption; }

private:
    QString m_caption;
};

// The caption broken into lines at its blanks so that each line is at most
// width pixels wide in the font (a single word longer than that keeps its
// own line); runs of blanks count as one.
[[nodiscard]] QString wrappedCaption(const QString &caption, const QFont &font, int width);
