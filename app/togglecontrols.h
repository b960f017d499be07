#pragma once

#include <QCheckBox>
#include <QRadioButton>

// Check boxes and option buttons that toggle on a click anywhere in their
// rectangle, not only on the box and its caption: the whole width they were
// given is theirs, as the classic controls had it.
class CheckBox : public QCheckBox
{
    Q_OBJECT

public:
    explicit CheckBox(const QString &caption, QWidget *parent = nullptr);

protected:
    [[nodiscard]] bool hitButton(const QPoint &pos) const override;
};

class OptionButton : public QRadioButton
{
    Q_OBJECT

public:
    explicit OptionButton(const QString &caption, QWidget *parent = nullptr);

protected:
    [[nodiscard]] bool hitButton(const QPoint &pos) const override;
};
