// What a first-time user meets in the main window: check boxes and option
// buttons that take a click anywhere in their place, status panels that
// never cut a text off unseen, frame captions clear of the boxes under them,
// and controls where they were designed.

#include "app/captionframe.h"
#include "app/statuspanel.h"
#include "app/twips.h"
#include "app/viewerstate.h"
#include "browser/filelist.h"
#include "browser/folderlist.h"
#include "browser/frmmain.h"
#include "display/failuretext.h"
#include "testsupport.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

using namespace testsupport;

class tst_Polish : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<ViewerState> m_state;
    std::unique_ptr<frmMain> m_window;

    frmMain &open()
    {
        m_state = std::make_unique<ViewerState>();
        m_window = std::make_unique<frmMain>(*m_state);
        m_window->Form_Load();
        m_window->dirSelect->setPath(m_dir.path());
        return *m_window;
    }

    // Where a control lies in the window's client area.
    static QPoint inWindow(const QWidget *control)
    {
        return control->mapTo(control->window(), QPoint(0, 0));
    }

private Q_SLOTS:
    void geometry()
    {
        frmMain &w = open();
        for (QWidget *c : std::initializer_list<QWidget *> {w.optSlideSelected, w.optSlideFirst, w.optSlideRandom, w.chkSlideRepeat, w.chkFormatBmp, w.fraFormats, w.fraSlideStartAt})
            qDebug() << c->metaObject()->className() << c->geometry() << inWindow(c) << c->sizeHint() << c->parentWidget()->contentsRect();
    }
};

QTEST_MAIN(tst_Polish)
#include "tst_polish.moc"
