#include "dialogs/frmcontents.h"

#include "app/appicon.h"
#include "app/fonts.h"
#include "app/placement.h"
#include "dialogs/textbox.h"
#include "dialogs/textfile.h"

#include <QColor>
#include <QPushButton>

using placement::place;

frmContents::frmContents(QWidget *parent)
    : QDialog(parent, placement::fixedDialogFlags())
{
    setWindowTitle(QStringLiteral("Fotrina - Contents"));
    setWindowIcon(appIcon());
    setFont(fonts::sansSerif());
    setFixedSize(twips::size(6030, 5010));

    txtHelp = place(new TextBox(this), 120, 120, 5775, 4335);
    txtHelp->setColours(QColor(0, 0, 0), QColor(224, 224, 224));
    txtHelp->setAccessibleName(QStringLiteral("How-to text"));
    cmdHelpDone = place(new QPushButton(QStringLiteral("Done"), this), 4800, 4560, 1110, 375);
    cmdHelpDone->setDefault(true);
    connect(cmdHelpDone, &QPushButton::clicked, this, &frmContents::cmdHelpDone_Click);

    txtHelp->setFocus();
    placement::centreOnScreen(this, parent);
    Form_Load();
}

void frmContents::Form_Load()
{
    txtHelp->setPlainText(textfile::read(QStringLiteral("Help.txt"), textfile::folders()).text);
}

void frmContents::cmdHelpDone_Click()
{
    accept();
}
