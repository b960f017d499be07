#include "dialogs/frmreadme.h"

#include "app/appicon.h"
#include "app/fonts.h"
#include "app/placement.h"
#include "dialogs/textbox.h"
#include "dialogs/textfile.h"

#include <QColor>
#include <QLabel>
#include <QPushButton>

using placement::place;

frmReadMe::frmReadMe(QWidget *parent)
    : QDialog(parent, placement::fixedDialogFlags())
{
    setWindowTitle(QStringLiteral("Fotrina - ReadMe"));
    setWindowIcon(appIcon());
    setFont(fonts::sansSerif());
    setFixedSize(twips::size(5715, 5160));

    lblReadMe = place(new QLabel(QStringLiteral("Fotrina 2.0 - Info"), this), 165, 75, 2115, 315);
    lblReadMe->setFont(fonts::verdana(9.75, true));
    placement::fitCaption(lblReadMe);
    txtReadMe = place(new TextBox(this), 150, 390, 5400, 4215);
    txtReadMe->setColours(QColor(224, 224, 224), QColor(0, 0, 0));
    txtReadMe->setAccessibleName(QStringLiteral("Read-me text"));
    cmdReadMeDone = place(new QPushButton(QStringLiteral("Done"), this), 4635, 4695, 915, 375);
    cmdReadMeDone->setDefault(true);
    connect(cmdReadMeDone, &QPushButton::clicked, this, &frmReadMe::cmdReadMeDone_Click);

    txtReadMe->setFocus();
    placement::centreOnScreen(this, parent);
    Form_Load();
}

void frmReadMe::Form_Load()
{
    txtReadMe->setPlainText(textfile::read(QStringLiteral("ReadMe.txt"), textfile::folders()).text);
}

void frmReadMe::cmdReadMeDone_Click()
{
    accept();
}
