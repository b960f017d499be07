/*
 * Both toggle controls answer every hit test by whether the point lies within their whole
 * rectangle, not just the indicator and caption.
 */
#include "app/togglecontrols.h"

CheckBox::CheckBox(const QString &caption, QWidget *parent)
    : QCheckBox(caption, parent)
{ }

bool CheckBox::hitButton(const QPoint &pos) const
{
    return rect().contains(pos);
}

OptionButton::OptionButton(const QString &caption, QWidget *parent)
    : QRadioButton(caption, parent)
{ }

bool OptionButton::hitButton(const QPoint &pos) const
{
    return rect().contains(pos);
}
