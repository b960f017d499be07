/*
 * Sets up TextDialog for ReadMe.txt, with black text on light grey, and adds a bold title above
 * the text.
 */
#include "dialogs/frmreadme.h"

#include "app/fonts.h"
#include "app/placement.h"

#include <QLabel>

using placement::place;

frmReadMe::frmReadMe(QWidget *parent)
    : TextDialog({QStringLiteral("Fotrina - ReadMe"), QSize(5715, 5160),
                  QStringLiteral("ReadMe.txt"), QRect(150, 390, 5400, 4215), QColor(224, 224, 224),
                  QColor(0, 0, 0), QStringLiteral("Read-me text"), QRect(4635, 4695, 915, 375)},
                 parent)
    , txtReadMe(textBox())
    , cmdReadMeDone(doneButton())
{
    // Made after the base constructor has finished; the title runs from y 75 to 75 + 315 = 390,
    // where the text box begins.
    lblReadMe = place(new QLabel(QStringLiteral("Fotrina 2.0 - Info"), this), 165, 75, 2115, 315);
    lblReadMe->setFont(fonts::verdana(9.75, true));
    placement::fitCaption(lblReadMe);
    lblReadMe->lower(); // the title comes first, above the text
}
