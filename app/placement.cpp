#include "app/placement.h"

#include "app/statuspanel.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace placement {

Qt::WindowFlags fixedDialogFlags()
{
    return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
           | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;
}

void centreOnScreen(QWidget *dialog, const QWidget *over)
{
    QScreen *screen = over ? over->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Before it is shown the dialog has no frame yet; the main window's frame
    // is the best guess of the one it will get.
    QSize frame = dialog->size();
    if (over && over->window()->isVisible())
        frame += over->window()->frameGeometry().size() - over->window()->size();
    const QRect area = screen->availableGeometry();
    dialog->move(area.center() - QPoint(frame.width() / 2, frame.height() / 2));
}

namespace {

// Watches a window from its showing until its frame is known, centres it
// then, and goes; it gives up after a few seconds.
class FrameCentrer : public QObject
{
public:
    explicit FrameCentrer(QWidget *window)
        : QObject(window)
        , m_window(window)
    {
        window->installEventFilter(this);
        m_started.start();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window
            && (event->type() == QEvent::Move || event->type() == QEvent::Show
                || event->type() == QEvent::Resize || event->type() == QEvent::Expose))
            QTimer::singleShot(0, this, &FrameCentrer::check);
        return false;
    }

private:
    void check()
    {
        if (m_done)
            return;
        if (m_started.elapsed() > GiveUpMs || !m_window->isVisible()) {
            if (m_started.elapsed() > GiveUpMs)
                finish();
            return;
        }
        const QRect frame = m_window->frameGeometry();
        if (frame.size() == m_window->size())
            return;
        QScreen *screen = m_window->screen();
        if (screen) {
            const QRect area = screen->availableGeometry();
            const QPoint corner = area.center() - QPoint(frame.width() / 2, frame.height() / 2);
            // The frame's top-left corner goes there; move() places it.
            m_window->move(corner);
        }
        finish();
    }

    void finish()
    {
        m_done = true;
        m_window->removeEventFilter(this);
        deleteLater();
    }

    static constexpr int GiveUpMs = 3000;
    QWidget *m_window;
    QElapsedTimer m_started;
    bool m_done = false;
};

} // namespace

void centreWhenFramed(QWidget *window)
{
    new FrameCentrer(window);
}

namespace {

void fit(QWidget *widget, bool mayMoveLeft)
{
    QRect place = widget->geometry();
    const QSize wanted = widget->sizeHint();
    if (wanted.width() > place.width()) {
        const int room = widget->parentWidget()->contentsRect().right() + 1;
        if (mayMoveLeft) {
            place.setWidth(std::min(wanted.width(), room));
            place.moveLeft(std::max(0, std::min(place.x(), room - place.width())));
        } else {
            place.setWidth(std::max(place.width(), std::min(wanted.width(), room - place.x())));
        }
    }
    if (wanted.height() > place.height()) {
        const int middle = place.center().y();
        place.setHeight(wanted.height());
        place.moveTop(std::max(0, middle - wanted.height() / 2));
    }
    widget->setGeometry(place);
}

} // namespace

void fitCaption(QWidget *widget)
{
    fit(widget, true);
}

void fitToggle(QWidget *widget)
{
    fit(widget, false);
}

QList<QLabel *> statusPanels(QStatusBar *bar, const QList<int> &widthsTwips)
{
    bar->setSizeGripEnabled(false);
    QList<QLabel *> panels;
    int left = 0;
    for (int width : widthsTwips) {
        auto *label = new StatusPanel(int(panels.size()) + 1, bar);
        // Placed by hand rather than added to the bar's own layout, which
        // would put room of its own between the panels.
        label->setGeometry(twips::toPixels(left), 0, twips::toPixels(width), bar->height());
        left += width;
        panels.append(label);
    }
    return panels;
}

} // namespace placement
