#include "app/placement.h"

#include <QGuiApplication>
#include <QScreen>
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

void fitCaption(QWidget *widget)
{
    QRect place = widget->geometry();
    const QSize wanted = widget->sizeHint();
    if (wanted.width() > place.width()) {
        const int room = widget->parentWidget()->contentsRect().right() + 1;
        place.setWidth(std::min(wanted.width(), room));
        place.moveLeft(std::max(0, std::min(place.x(), room - place.width())));
    }
    if (wanted.height() > place.height()) {
        const int middle = place.center().y();
        place.setHeight(wanted.height());
        place.moveTop(std::max(0, middle - wanted.height() / 2));
    }
    widget->setGeometry(place);
}

} // namespace placement
