#include "app/statuspanel.h"

#include "base/richtext.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

namespace {

const QString Dots = QStringLiteral("...");

// What a screen reader gets of a panel: read afresh each time, so that it
// always matches the text, whoever set it.
class StatusPanelAccessible : public QAccessibleWidget
{
public:
    explicit StatusPanelAccessible(StatusPanel *panel)
        : QAccessibleWidget(panel, QAccessible::StaticText)
    { }

    [[nodiscard]] QString text(QAccessible::Text t) const override
    {
        const auto *panel = static_cast<const StatusPanel *>(widget());
        switch (t) {
        case QAccessible::Name:
            return panel->line();
        case QAccessible::Description:
            return panel->text().isEmpty() ? QStringLiteral("Status panel %1").arg(panel->number())
                                           : panel->text();
        default:
            return QAccessibleWidget::text(t);
        }
    }
};

QAccessibleInterface *statusPanelInterface(const QString &className, QObject *object)
{
    if (className == QLatin1String("StatusPanel") && object && object->isWidgetType())
        return new StatusPanelAccessible(static_cast<StatusPanel *>(object));
    return nullptr;
}

} // namespace

namespace statustext {

QString firstLine(const QString &text)
{
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    return end < 0 ? text : text.left(end);
}

QString elided(const QString &line, const QFontMetrics &metrics, int width)
{
    if (metrics.horizontalAdvance(line) <= width)
        return line;
    // The longest start that leaves room for the dots (advance grows with
    // the length, so halve the range).
    qsizetype low = 0;
    qsizetype high = line.size();
    while (low < high) {
        const qsizetype mid = (low + high + 1) / 2;
        if (metrics.horizontalAdvance(line.left(mid) + Dots) <= width)
            low = mid;
        else
            high = mid - 1;
    }
    // Do not split a pair of surrogates.
    if (low > 0 && line.at(low - 1).isHighSurrogate())
        --low;
    QString start = line.left(low);
    while (!start.isEmpty() && start.back().isSpace())
        start.chop(1);
    return start + Dots;
}

} // namespace statustext

StatusPanel::StatusPanel(int number, QWidget *parent)
    : QLabel(parent)
    , m_number(number)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(statusPanelInterface);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    // A file name with markup in it is shown as it is written.
    setTextFormat(Qt::PlainText);
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

QString StatusPanel::line() const
{
    return statustext::firstLine(text());
}

QRect StatusPanel::textRect() const
{
    QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    // As a label with a frame indents its text: half an "x".
    const int inset
            = indent() >= 0
                      ? indent()
                      : (frameWidth() > 0 ? fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2
                                          : 0);
    area.adjust(inset, 0, -inset, 0);
    return area;
}

QString StatusPanel::shownText() const
{
    return statustext::elided(line(), fontMetrics(), textRect().width());
}

bool StatusPanel::fits(const QString &line) const
{
    return fontMetrics().horizontalAdvance(line) <= textRect().width();
}

void StatusPanel::syncToolTip()
{
    const QString whole = text();
    // Names and EXIF values in the text show as written, never as markup.
    const QString tip = (shownText() == whole) ? QString() : literalRichText(whole);
    if (toolTip() != tip)
        setToolTip(tip);
}

bool StatusPanel::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip)
        syncToolTip();
    return QLabel::event(event);
}

void StatusPanel::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    style()->drawItemText(&painter, textRect(), int(alignment()), palette(), isEnabled(),
                          shownText(), foregroundRole());
    syncToolTip();
}
