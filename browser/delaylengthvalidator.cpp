#include "browser/delaylengthvalidator.h"

#include "slideshow/slidedelay.h"

#include <QLineEdit>
#include <QLocale>

DelayLengthValidator::DelayLengthValidator(QLineEdit *box)
    : QValidator(box)
    , m_fraction(QRegularExpression::anchoredPattern(
              QStringLiteral("0(?:\\.|%1)\\d")
                      .arg(QRegularExpression::escape(QLocale().decimalPoint()))))
    , m_box(box)
    , m_before(box->text())
{
    connect(box, &QLineEdit::textChanged, this, [this](const QString &text) { m_before = text; });
}

QValidator::State DelayLengthValidator::validate(QString &text, int &pos) const
{
    if (text.size() <= 2 || m_fraction.match(text).hasMatch())
        return Acceptable;
    // The user edits the box that has the focus; the program's own
    // assignments, which a validator cannot refuse, are left as they are.
    if (!m_box->hasFocus())
        return Invalid;
    return keepWithinLength(m_before, text, pos, 2) ? Acceptable : Invalid;
}
