#include "app/appicon.h"
#include "app/commandline.h"
#include "app/viewerstate.h"
#include "base/safeopen.h"
#include "base/startuptrace.h"
#include "browser/frmmain.h"

#include <QApplication>
#include <QStyleFactory>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include <fontconfig/fontconfig.h>

namespace {

void nameTheProgram()
{
    QCoreApplication::setApplicationName(QStringLiteral("Fotrina"));
    QCoreApplication::setApplicationVersion(QStringLiteral(FOTRINA_VERSION));
}

// The font configuration is read on a thread of its own while the toolkit
// starts: the window's first text needs it, and reading it is a tenth of
// the work before the first picture. The toolkit then finds it read (should
// it ask first, the library keeps one of the two reads).
void readFontConfigurationAhead()
{
    std::thread([] { FcInit(); }).detach();
}

} // namespace

int main(int argc, char *argv[])
{
    startuptrace::mark("main");
    if (asksOnlyForText(argc, argv)) {
        // No display needed: the parser prints and ends the program.
        QCoreApplication core(argc, argv);
        nameTheProgram();
        return parseCommandLine(core, argc, argv) ? 0 : 1;
    }

    readFontConfigurationAhead();
    QApplication app(argc, argv);
    startuptrace::mark("application");
    nameTheProgram();
    QGuiApplication::setDesktopFileName(QStringLiteral("fotrina"));

    const std::optional<QString> path = parseCommandLine(app, argc, argv);
    if (!path)
        return 1;

    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setWindowIcon(appIcon());
    startuptrace::mark("style");

    ViewerState state;
    frmMain window(state);
    startuptrace::mark("window-built");
    window.Form_Load();
    startuptrace::mark("shown");
    if (!path->isEmpty())
        window.openPath(*path);
    else if (workingFolder().isEmpty())
        window.openPath(QStringLiteral(".")); // says why the lists start at the root
    startuptrace::mark("path-opened");
    const int status = QApplication::exec();
    // Nothing is saved at the end, so nothing waits: a photo still being
    // read on a worker (it cannot be stopped mid-decode) would keep the
    // process alive for a second after its window is gone.
    std::fflush(nullptr);
    std::_Exit(status);
}
