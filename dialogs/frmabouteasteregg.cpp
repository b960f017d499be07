/*
 * Builds a sizable dialog with a picture, three wrapped lines of text and a Close button, placed
 * at a fixed offset from the top-left corner of the screen. Close, Escape and a close asked for by
 * the desktop all go through cmdCloseEasterEgg_Click, which accepts the dialog and sets the shared
 * ViewerState click count back to zero. m_state is a reference, so the ViewerState must outlive
 * the dialog.
 */
#include "dialogs/frmabouteasteregg.h"

#include "app/appicon.h"
#include "app/fonts.h"
#include "app/placement.h"
#include "app/viewerstate.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

using placement::place;

namespace {

// Bold, word-wrapped and aligned top-left, so a longer line flows downwards within its fixed
// height.
QLabel *line(QWidget *parent, const QString &text, int x, int y, int w, int h)
{
    auto *label = place(new QLabel(text, parent), x, y, w, h);
    label->setFont(fonts::sansSerif(8.25, true));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

} // namespace

frmAboutEasterEgg::frmAboutEasterEgg(ViewerState &state, QWidget *parent)
    // Sizable, with a title but no system menu and no close box.
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_state(state)
{
    setWindowTitle(QStringLiteral("Easter Egg... for Selvira"));
    // No icon of its own, and not the program's either.
    setWindowIcon(blankIcon());
    setFont(fonts::sansSerif());
    // resize rather than setFixedSize: the user may resize the dialog, though the widgets keep
    // their places.
    resize(twips::size(6030, 2775));

    fraEasterEgg = place(new QGroupBox(this), 120, 0, 5775, 2655);
    Image1 = place(new QLabel(fraEasterEgg), 240, 360, 1695, 1935);
    Image1->setPixmap(QPixmap(QStringLiteral(":/dialogs/easteregg.gif")));
    // Stretched to fill the label's rectangle, whatever the picture's own proportions.
    Image1->setScaledContents(true);
    Image1->setAccessibleName(QStringLiteral("A heart among flowers"));

    lblEasterEgg1 = line(
            fraEasterEgg,
            QStringLiteral("For Selvira, who brings colour to every picture and to every day."),
            1920, 360, 3255, 735);
    lblEasterEgg2 = line(fraEasterEgg,
                         QStringLiteral("Thank you for your patience, your smile and your love."),
                         1920, 1200, 3375, 495);
    lblEasterEgg3 = line(fraEasterEgg, QStringLiteral("Always yours"), 1920, 2040, 1455, 255);

    cmdCloseEasterEgg
            = place(new QPushButton(QStringLiteral("Close"), fraEasterEgg), 4455, 2040, 1095, 375);
    connect(cmdCloseEasterEgg, &QPushButton::clicked, this,
            &frmAboutEasterEgg::cmdCloseEasterEgg_Click);
    // Focus starts on Close.
    cmdCloseEasterEgg->setFocus();

    // Not centred: a fixed place on the screen.
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    // With neither a parent screen nor a primary screen, the offset is taken from (0, 0).
    const QPoint origin = screen ? screen->geometry().topLeft() : QPoint();
    // Added to the screen's top-left, so on a second monitor the dialog lands on that monitor.
    move(origin + twips::point(2985, 2025));
}

void frmAboutEasterEgg::cmdCloseEasterEgg_Click()
{
    // Whichever way the dialog is closed, both steps happen: it is accepted, then the count starts
    // again.
    accept();
    m_state.FormClickCount = 0;
}

// Routed through Close's handler, so Escape also ends with the Accepted result and resets the
// count.
void frmAboutEasterEgg::reject()
{
    cmdCloseEasterEgg_Click();
}
