// The show on the whole screen: the slide box over all of it, the controls
// and the status bar out of sight until the mouse moves or a key is pressed.

#include "slideshow/frmslideshow.h"

#include "display/picturebox.h"
#include "display/picturedisplay.h"
#include "display/pictureservice.h"
#include "display/showcurrentimage.h"
#include "slideshow/slideshow.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

void frmSlideShow::setFullScreenShow(bool on)
{
    if (on == m_fullScreen)
        return;
    m_fullScreen = on;
    // Over the slide they are opaque, as they look in the window.
    fraSlideViewControls->setAutoFillBackground(on);
    sbrSlideShow->setAutoFillBackground(on);
    if (on) {
        // A window of fixed size could not grow to the screen. The slide
        // goes to the screen's edges: black around it, no border.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        picBoxSlide->setFrameStyle(QFrame::NoFrame);
        m_windowPos = pos();
        showFullScreen();
        // The same size asked for outright, where no window manager is
        // there to do it for the full-screen state.
        if (const QScreen *where = screen())
            setGeometry(where->geometry());
        placeForMode();
        showControls();
        return;
    }
    m_controlsTimer->stop();
    m_controlsShown = true;
    picBoxSlide->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    picBoxSlide->setLineWidth(2);
    showNormal();
    setFixedSize(WindowSize);
    move(m_windowPos);
    placeForMode();
    fraSlideViewControls->raise();
    sbrSlideShow->raise();
    updateCursor();
}

void frmSlideShow::placeForMode()
{
    if (!m_fullScreen) {
        picBoxSlide->setGeometry(m_boxPlace);
        fraSlideViewControls->setGeometry(m_controlsPlace);
        sbrSlideShow->setGeometry(m_statusPlace);
    } else {
        // Over the slide when in sight: the column at the right edge, the
        // status bar along the bottom.
        const QRect all = rect();
        picBoxSlide->setGeometry(all);
        fraSlideViewControls->setGeometry(QRect(
                QPoint(all.width() - m_controlsPlace.width(), 0), m_controlsPlace.size()));
        sbrSlideShow->setGeometry(0, all.height() - m_statusPlace.height(), all.width(),
                                  m_statusPlace.height());
    }
    slideBoxResized();
}

void frmSlideShow::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Full screen comes in its own time, from the window system.
    if (m_fullScreen)
        placeForMode();
}

void frmSlideShow::slideBoxResized()
{
    // In the window the designed box; on the whole screen the drawing area,
    // which has no border there, in the box's units.
    const PaintTarget units = picBoxSlide->paintTarget(SlideFitBox, true);
    const QSize area = picBoxSlide->contentsRect().size();
    m_fitBox = m_fullScreen ? FitBox {area.width() * double(twips::PerPixel) / units.unitX,
                                      area.height() * double(twips::PerPixel) / units.unitY}
                            : SlideFitBox;
    const PaintTarget target = slideView().paintTarget();
    if (!m_loaded || target == m_boxTarget)
        return;
    m_boxTarget = target;
    m_show->setTarget(target);
    // A slide on its way was asked for at the old size.
    if (m_show->isLate())
        m_lateSlideOldSize = true;
    if (m_show->isLate() && m_earlySlide.ok()) {
        // Its first pass stands in for it, fitted into the new box.
        paintEarlyPass(slideView(), m_boxTarget, m_earlySlide);
        return;
    }
    if (!m_slide.ok())
        return;
    // At once the slide as it was read, fitted into the new box (stretched
    // or shrunk), then sharp when it is read for it.
    paintDecodedPicture(slideView(), m_slideName, m_boxTarget, m_slide);
    readSlideAgain();
}

void frmSlideShow::readSlideAgain()
{
    if (!m_slide.ok())
        return;
    const QString name = m_slideName;
    const PictureRequest request = pictureRequestFor(slideView(), name);
    m_reread->request(request, [this, name, target = request.target](const DecodedPicture &picture) {
        // A file gone meanwhile leaves the slide as it is.
        if (!picture.ok())
            return;
        m_slide = picture;
        paintDecodedPicture(slideView(), name, target, picture);
    });
}

void frmSlideShow::showControls()
{
    if (!m_fullScreen)
        return;
    m_controlsShown = true;
    fraSlideViewControls->raise();
    sbrSlideShow->raise();
    m_controlsTimer->start();
    updateCursor();
}

void frmSlideShow::hideControls()
{
    if (!m_fullScreen)
        return;
    // Not from under the user's mouse.
    if (fraSlideViewControls->underMouse() || sbrSlideShow->underMouse()) {
        m_controlsTimer->start();
        return;
    }
    // Under the slide rather than hidden: the focus stays where it is, and
    // the keys work on as in the window.
    m_controlsShown = false;
    fraSlideViewControls->stackUnder(picBoxSlide);
    sbrSlideShow->stackUnder(picBoxSlide);
    updateCursor();
}

void frmSlideShow::updateCursor()
{
    // Busy over the whole window while a slide is late; no arrow over a
    // full-screen slide while the controls are out of sight.
    if (m_busy)
        setCursor(Qt::BusyCursor);
    else if (m_fullScreen && !m_controlsShown)
        setCursor(Qt::BlankCursor);
    else
        unsetCursor();
}

void frmSlideShow::keyPressEvent(QKeyEvent *event)
{
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_F11 && modifiers == Qt::NoModifier) {
        setFullScreenShow(!m_fullScreen);
        return;
    }
    // Out of full screen only; in the window Escape closes it.
    if (event->key() == Qt::Key_Escape && m_fullScreen && modifiers == Qt::NoModifier) {
        setFullScreenShow(false);
        return;
    }
    QDialog::keyPressEvent(event);
}

bool frmSlideShow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == picBoxSlide && event->type() == QEvent::MouseButtonDblClick
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        setFullScreenShow(!m_fullScreen);
        return true;
    }
    if (watched == picBoxSlide && event->type() == QEvent::MouseMove) {
        // Only a real move: the window system also reports the mouse where
        // it was when what lies under it changes.
        const QPoint at = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        if (at != m_lastMouse) {
            m_lastMouse = at;
            showControls();
        }
    }
    if (event->type() == QEvent::KeyPress)
        showControls();
    return QDialog::eventFilter(watched, event);
}
