/*
 * Builds the fixed-size About dialog. The constructor creates the outer frame, then the title area
 * (buildTitle), the freeware and disclaimer frames (each a caption plus a noteBox), the contact
 * line, the picture and the Done button, all placed inside the outer frame. Form_Load runs last
 * and fills the two note boxes through textfile::read over textfile::folders(), so every new
 * dialog reads the files again and shows the error text in place of a file that cannot be read.
 * Done only accepts the dialog.
 */
#include "dialogs/frmabout.h"

#include "app/appicon.h"
#include "app/fonts.h"
#include "app/placement.h"
#include "dialogs/ovalshape.h"
#include "dialogs/textbox.h"
#include "dialogs/textfile.h"

#include <QColor>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>

using placement::place;

namespace {

// Shared by the title's text colour and the text colour of both note boxes.
const QColor DarkBlue(0, 0, 128);

// Creates a caption with its font already set, owned by `parent` through Qt's parent ownership, so
// the dialog never deletes it by hand.
QLabel *label(QWidget *parent, const QString &caption, int x, int y, int w, int h,
              const QFont &font)
{
    auto *text = place(new QLabel(caption, parent), x, y, w, h);
    text->setFont(font);
    return text;
}

// Works on a copy of the palette and changes only WindowText, so every other role keeps what the
// widget inherited.
void setTextColour(QWidget *widget, const QColor &colour)
{
    QPalette colours = widget->palette();
    colours.setColor(QPalette::WindowText, colour);
    widget->setPalette(colours);
}

} // namespace

frmAbout::frmAbout(QWidget *parent)
    : QDialog(parent, placement::fixedDialogFlags())
{
    setWindowTitle(QStringLiteral("About"));
    setWindowIcon(appIcon());
    setFont(fonts::sansSerif());
    // Fixed, so the dialog cannot be resized around its fixed widget places.
    setFixedSize(twips::size(6150, 5805));

    // Every other widget is a child of this frame or of one of its sub-frames, so their places are
    // relative to it, not to the dialog.
    fraAbout = place(new QGroupBox(this), 120, 0, 5895, 5655);
    // Needs fraAbout to exist already, since the oval, title and version frame are its children.
    buildTitle();

    fraAboutFreeware = place(new QGroupBox(fraAbout), 120, 1200, 5655, 1935);
    lblAboutFreeware = label(fraAboutFreeware, QStringLiteral("About Freeware"), 135, 180, 1815,
                             255, fonts::verdana(8.25, true, false, true));
    // noteBox puts both boxes at the same place inside their own frames.
    txtAboutFreeware = noteBox(fraAboutFreeware, QStringLiteral("About freeware"));

    fraAboutDisclaimer = place(new QGroupBox(fraAbout), 120, 3120, 5655, 1815);
    lblAboutDisclaimer
            = label(fraAboutDisclaimer, QStringLiteral("Disclaimer, you know... the legal stuff"),
                    135, 180, 3735, 255, fonts::verdana(8.25, true, false, true));
    txtAboutDisclaimer = noteBox(fraAboutDisclaimer, QStringLiteral("Disclaimer"));

    fraAboutContact = place(new QGroupBox(fraAbout), 735, 4950, 4095, 600);
    lblAboutContact = label(fraAboutContact, QStringLiteral("Info - Mail to : fotrina@example.org"),
                            300, 225, 3525, 255, fonts::verdana(8.25, true));
    // Selectable, so the address can be copied from the dialog.
    lblAboutContact->setTextInteractionFlags(Qt::TextSelectableByMouse);

    imgAbout = place(new QLabel(fraAbout), 120, 5040, 525, 525);
    imgAbout->setFrameStyle(QFrame::Box | QFrame::Plain);
    imgAbout->setLineWidth(1);
    imgAbout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Loaded from the program's resources; a missing resource gives a null pixmap and an empty
    // framed box.
    imgAbout->setPixmap(QPixmap(QStringLiteral(":/dialogs/about.gif")));
    imgAbout->setAccessibleName(QStringLiteral("A camera"));

    cmdAboutOk = place(new QPushButton(QStringLiteral("Done"), fraAbout), 4935, 5040, 825, 510);
    // Default, so an Enter that a note box ignores presses Done.
    cmdAboutOk->setDefault(true);
    cmdAboutOk->setToolTip(QStringLiteral("Back to Fotrina"));
    connect(cmdAboutOk, &QPushButton::clicked, this, &frmAbout::cmdAboutOk_Click);

    // Runs after label() has set each caption's font.
    for (QLabel *caption : {lblAboutFreeware, lblAboutDisclaimer, lblAboutContact})
        placement::fitCaption(caption);
    // Focus starts on Done rather than in the first note box.
    cmdAboutOk->setFocus();
    placement::centreOnScreen(this, parent);
    // Last, once both note boxes exist.
    Form_Load();
}

void frmAbout::buildTitle()
{
    // The title lies over the oval: the oval is made first so the title is
    // drawn on top of it.
    shpAboutOval = place(new OvalShape(fraAbout, QColor(0, 0, 64), 2, QColor(224, 224, 224)), 165,
                         255, 2535, 855);
    lblAboutTitle = label(fraAbout, QStringLiteral("Fotrina"), 510, 345, 1935, 615,
                          fonts::decorative(27.75));
    lblAboutTitle->setAlignment(Qt::AlignCenter);
    setTextColour(lblAboutTitle, DarkBlue);
    placement::fitCaption(lblAboutTitle);

    fraAboutVersion = place(new QGroupBox(fraAbout), 3000, 150, 2775, 975);
    lblAboutVersion = label(
            fraAboutVersion,
            QStringLiteral("Fotrina version 2.0 Image Browser Viewer - SlideShow Release 2006"),
            420, 120, 2055, 810, fonts::verdana(8.25, true, true));
    lblAboutVersion->setAlignment(Qt::AlignCenter);
    lblAboutVersion->setWordWrap(true);
}

// Background taken from the dialog's Button colour so the frameless box blends into its frame;
// text in DarkBlue.
TextBox *frmAbout::noteBox(QGroupBox *frame, const QString &accessibleName)
{
    auto *box = place(new TextBox(frame), 120, 480, 5415, 1215);
    box->setFrameShape(QFrame::NoFrame);
    box->setColours(palette().color(QPalette::Button), DarkBlue);
    box->setAccessibleName(accessibleName);
    return box;
}

// The folder list is built once, so both files are searched for in the same folders. When a read
// fails, its text is the error message, which then shows in the box.
void frmAbout::Form_Load()
{
    const QStringList folders = textfile::folders();
    txtAboutFreeware->setPlainText(textfile::read(QStringLiteral("Freeware.txt"), folders).text);
    txtAboutDisclaimer->setPlainText(
            textfile::read(QStringLiteral("Disclaimer.txt"), folders).text);
}

// Closes the dialog with the Accepted result.
void frmAbout::cmdAboutOk_Click()
{
    accept();
}
