/*
 * Starts the program: sets the name, the Fusion style and the icon, then creates the shared viewer
 * state, hands it to the main window and calls Form_Load before running the event loop.
 */
#include "app/appicon.h"
#include "app/viewerstate.h"
#include "browser/frmmain.h"

#include <QApplication>
#include <QStyleFactory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Fotrina"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setWindowIcon(appIcon());

    ViewerState state;
    frmMain window(state);
    window.Form_Load();
    return QApplication::exec();
}
