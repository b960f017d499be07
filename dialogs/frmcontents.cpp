/*
 * Sets up TextDialog for Help.txt, with light grey text on black, and keeps the text box and Done
 * button it built in public members.
 */
#include "dialogs/frmcontents.h"

frmContents::frmContents(QWidget *parent)
    : TextDialog({QStringLiteral("Fotrina - Contents"), QSize(6030, 5010),
                  QStringLiteral("Help.txt"), QRect(120, 120, 5775, 4335), QColor(0, 0, 0),
                  QColor(224, 224, 224), QStringLiteral("How-to text"),
                  QRect(4800, 4560, 1110, 375)},
                 parent)
    , txtHelp(textBox())
    , cmdHelpDone(doneButton())
{ }
