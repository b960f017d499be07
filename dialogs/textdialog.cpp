/*
 * Builds a fixed-size dialog from a Design: a coloured TextBox and a default Done button, then
 * Form_Load fills the box from the file. Subclasses pass their Design to this constructor and take
 * the widgets through textBox() and doneButton() once it returns.
 */
#include "dialogs/textdialog.h"

#include "app/appicon.h"
#include "app/fonts.h"
#include "app/placement.h"
#include "dialogs/textbox.h"
#include "dialogs/textfile.h"

#include <QPushButton>

using placement::place;

TextDialog::TextDialog(const Design &design, QWidget *parent)
    : QDialog(parent, placement::fixedDialogFlags())
    , m_fileName(design.fileName)
{
    setWindowTitle(design.caption);
    setWindowIcon(appIcon());
    setFont(fonts::sansSerif());
    // The client size in the Design is in twips and is converted here.
    setFixedSize(twips::size(design.client.width(), design.client.height()));

    const QRect box = design.textBox;
    m_text = place(new TextBox(this), box.x(), box.y(), box.width(), box.height());
    m_text->setColours(design.background, design.text);
    m_text->setAccessibleName(design.textName);
    const QRect done = design.done;
    m_done = place(new QPushButton(QStringLiteral("Done"), this), done.x(), done.y(), done.width(),
                   done.height());
    // Default, so an Enter that TextBox ignores presses Done.
    m_done->setDefault(true);
    connect(m_done, &QPushButton::clicked, this, &TextDialog::cmdDone_Click);

    m_text->setFocus();
    placement::centreOnScreen(this, parent);
    Form_Load();
}

void TextDialog::Form_Load()
{
    // The folders are looked up on every load; when a read fails, its error message is what the
    // box shows.
    m_text->setPlainText(textfile::read(m_fileName, textfile::folders()).text);
}

void TextDialog::cmdDone_Click()
{
    accept();
}
