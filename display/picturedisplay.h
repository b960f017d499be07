#pragma once

#include "display/decodedpicture.h"

#include <QObject>

#include <functional>

class PictureService;
struct PictureRequest;
class QTimer;
class QWidget;

// One display box's side of the picture service: at most one picture asked
// for at a time. A new request withdraws the one before, so the box shows the
// last picture asked for, not a queue of them. What the box shows stays until
// the new picture arrives; after a moment of waiting the whole window of the
// box shows a busy cursor, wherever the user's mouse is in it.
class PictureDisplay : public QObject
{
    Q_OBJECT

public:
    using Then = std::function<void(const DecodedPicture &)>;

    // box: the widget whose window shows the busy cursor; none for a display
    // without a window (busyChanged tells the same).
    PictureDisplay(PictureService &service, QWidget *box, QObject *parent);

    // Asks for the picture; then runs with it on the GUI thread when it
    // arrives, unless another request or cancel() came first.
    void request(const PictureRequest &request, Then then);
    // Shows the outcome at once, without reading anything (a refusal).
    void settle(const std::function<void()> &now);
    // No picture is wanted any more.
    void cancel();

    [[nodiscard]] bool isPending() const { return m_current != 0; }
    [[nodiscard]] PictureService &service() { return m_service; }

    // How long the box may wait before it shows the busy cursor.
    static constexpr int BusyAfterMs = 150;

Q_SIGNALS:
    // The picture asked for is painted (or its refusal shown).
    void pictureReady();
    // The picture asked for has been waited for a while (true), or is in.
    void busyChanged(bool busy);

private:
    void onReady(quint64 id, const DecodedPicture &picture);
    void setBusy(bool busy);

    PictureService &m_service;
    QWidget *m_box;
    QTimer *m_busyTimer;
    quint64 m_current = 0;
    // The request last painted: it is painted again should its file turn
    // out to have changed since it was read.
    quint64 m_shown = 0;
    Then m_then;
    bool m_busy = false;
};
