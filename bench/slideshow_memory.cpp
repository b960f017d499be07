// A slideshow over every picture of a folder at 0.1 s a slide, from the
// first to the last, in the real windows; prints this process's peak
// resident memory when the show has ended.

#include "app/viewerstate.h"
#include "browser/filelist.h"
#include "browser/folderlist.h"
#include "browser/frmmain.h"
#include "display/picturedisplay.h"
#include "slideshow/frmslideshow.h"
#include "slideshow/slideshow.h"
#include "tests/maincontrols.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QRadioButton>
#include <QTimer>

#include <cstdio>

#include <sys/resource.h>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    ViewerState state;
    frmMain main(state);
    main.Form_Load();
    dirSelect(main)->setKnownFolder(QString::fromLocal8Bit(argv[1]));
    // The folder is listed off the GUI thread: wait for its names.
    while (filSelect(main)->isListing())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    filSelect(main)->setListIndex(0);
    Q_EMIT filSelect(main)->Click();
    optSlideFirst(main)->setChecked(true);
    chkSlideRepeat(main)->setChecked(false);

    frmSlideShow show(main.pictures(), slideShowSetupWith(main, 0), &main);
    int painted = 0;
    QObject::connect(show.slideDisplay(), &PictureDisplay::pictureReady, [&painted] { ++painted; });
    QElapsedTimer clock;
    clock.start();
    show.Form_Load();
    show.show();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (show.panel(5)->text() == QLatin1String("SlideShow End")
            && !show.slideDisplay()->isPending())
            loop.quit();
    });
    poll.start(20);
    loop.exec();
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak_rss_mib=%.1f slides=%lld painted=%d seconds=%.1f\n", usage.ru_maxrss / 1024.0,
                qint64(state.ImageNames.size() - 1), painted, clock.elapsed() / 1000.0);
    return 0;
}
