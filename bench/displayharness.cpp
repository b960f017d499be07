/*
 * Puts a picture service, picture box, status label and display on a window of their own; show()
 * feeds one name through the viewer state and blocks until it is painted.
 */
#include "displayharness.h"

#include "base/twips.h"
#include "display/picturebox.h"
#include "display/picturedisplay.h"
#include "display/pictureservice.h"

#include <QEventLoop>
#include <QLabel>
#include <QTimer>
#include <QWidget>

DisplayHarness::DisplayHarness(const QString &folder)
    : m_window(std::make_unique<QWidget>())
    , m_folder(folder)
{
    m_window->resize(twips::size(14700, 9915));
    m_service = new PictureService(m_window.get());
    m_box = new PictureBox(m_window.get());
    m_box->setGeometry(twips::rect(2610, 105, 9570, 8655));
    m_panel = new QLabel(m_window.get());
    m_display = new PictureDisplay(*m_service, m_box, m_window.get());
    m_window->show();
}

// Defined here, where QWidget is complete, so the unique_ptr can delete the window, and its
// children with it.
DisplayHarness::~DisplayHarness() = default;

DisplayView DisplayHarness::view() const
{
    return DisplayView {m_box, m_panel, m_display, m_folder, MainFitBox, true};
}

void DisplayHarness::show(const QString &name)
{
    m_state.ImageNames = {name, QString()};
    m_state.CurrentIndex = 0;
    QEventLoop loop;
    QObject::connect(m_display, &PictureDisplay::pictureReady, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    ShowCurrentImage(m_state, view());
    // Waits only while the display reports pending; the 60 s single shot caps the wait if
    // pictureReady never comes.
    if (m_display->isPending())
        loop.exec();
    // On screen: the box's paint event has run.
    m_box->repaint();
}
