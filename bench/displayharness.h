#pragma once

#include "app/viewerstate.h"
#include "display/showcurrentimage.h"

#include <QString>

#include <memory>

class PictureBox;
class PictureDisplay;
class PictureService;
class QLabel;
class QWidget;

// The main window's display box with its status panel and the picture
// service, on a window of their own: what showing a picture takes, without
// the lists around it.
class DisplayHarness
{
public:
    explicit DisplayHarness(const QString &folder);
    ~DisplayHarness();

    // Shows the named picture as a file click or a step does, and returns
    // when it is painted on screen.
    void show(const QString &name);
    [[nodiscard]] PictureService &service() { return *m_service; }
    [[nodiscard]] DisplayView view() const;
    [[nodiscard]] ViewerState &state() { return m_state; }

private:
    ViewerState m_state;
    std::unique_ptr<QWidget> m_window;
    PictureService *m_service = nullptr;
    PictureBox *m_box = nullptr;
    QLabel *m_panel = nullptr;
    PictureDisplay *m_display = nullptr;
    QString m_folder;
};
