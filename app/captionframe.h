#pragma once

#include <QGroupBox>

// A frame whose caption sits on its top border line, the line passing behind
// the caption at half its height, as the classic frames drew it; the style's
// own group box puts the caption above the line, where it pushes the line
// down onto the controls placed just under the frame's top edge. A frame
// without a caption is drawn by the style.
class CaptionFrame : public QGroupBox
{
    Q_OBJECT

public:
    explicit CaptionFrame(const QString &caption, QWidget *parent = nullptr);

    // Where the caption is drawn, and the y of the top border line.
    [[nodiscard]] QRect captionRect() const;
    [[nodiscard]] int borderTop() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};
