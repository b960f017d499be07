#pragma once

#include <QRegularExpression>
#include <QString>
#include <QValidator>

class QLineEdit;

// The delay box's length limit. At most two characters can be typed or
// pasted: of a longer paste the first ones are kept, as a box with a length
// limit keeps them. But the box's own rewrite of a pasted ".5" must show
// whole as "0.5", which a length limit would cut; so the limit is this
// validator, and that one longer form stands.
class DelayLengthValidator : public QValidator
{
public:
    explicit DelayLengthValidator(QLineEdit *box);

    State validate(QString &text, int &pos) const override;

private:
    QRegularExpression m_fraction;
    QLineEdit *m_box;
    QString m_before;
};
