#pragma once

#include "base/twips.h"

#include <QList>
#include <Qt>

class QLabel;
class QStatusBar;
class QWidget;

// Placing windows and their controls.
namespace placement {

// A control at its designed place, in twips relative to its container.
template<typename W> W *place(W *widget, int x, int y, int w, int h)
{
    widget->setGeometry(twips::rect(x, y, w, h));
    return widget;
}

// Fixed border, title and close box, no minimise or maximise button.
[[nodiscard]] Qt::WindowFlags fixedDialogFlags();

// Centres the dialog on the screen `over` lies on, title bar included as far
// as it can be known before the dialog is shown.
void centreOnScreen(QWidget *dialog, const QWidget *over);

// Centres a top-level window on its screen with its title bar and border,
// once the window manager has framed it: call before showing it. Until then
// (and where no frame ever comes) it stays where centreOnScreen put it.
void centreWhenFramed(QWidget *window);

// A single-line caption that needs a few more pixels than designed on this
// desktop's fonts gets them: wider as far as its container allows (moving
// left when even that is too little), taller about its middle. Captions are
// never clipped.
void fitCaption(QWidget *widget);

// For check boxes and option buttons, which line up on their designed x: as
// fitCaption, but the control never moves left; it grows to the right only
// as far as its container allows. Their size hint holds a few pixels around
// the caption for the focus frame, which is what gives way first.
void fitToggle(QWidget *widget);

// Plain text panels in a status bar, numbered from 1 left to right, side by
// side from its left edge with the given widths in twips, each with an inset
// border and left-aligned text, all empty; what is right of the last stays
// blank. Each is a StatusPanel: a text too long for it ends in "...", the
// whole text in its tooltip.
[[nodiscard]] QList<QLabel *> statusPanels(QStatusBar *bar, const QList<int> &widthsTwips);

} // namespace placement
