#include "app/placement.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>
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

QList<QLabel *> statusPanels(QStatusBar *bar, const QList<int> &widthsTwips)
{
    bar->setSizeGripEnabled(false);
    QList<QLabel *> panels;
    int left = 0;
    for (int width : widthsTwips) {
        auto *label = new QLabel(bar);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setAccessibleDescription(QStringLiteral("Status panel %1").arg(panels.size() + 1));
        // Placed by hand rather than added to the bar's own layout, which
        // would put room of its own between the panels.
        label->setGeometry(twips::toPixels(left), 0, twips::toPixels(width), bar->height());
        left += width;
        panels.append(label);
    }
    return panels;
}

} // namespace placement
