#pragma once

#include <QColor>
#include <QWidget>

// An oval filling its rectangle: a solid fill inside a border drawn within
// the bounds. Decoration only; clicks pass through it.
class OvalShape : public QWidget
{
    Q_OBJECT

public:
    OvalShape(QWidget *parent, const QColor &border, int borderWidth, const QColor &fill);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_border;
    int m_borderWidth;
    QColor m_fill;
};
