#include "slideshow/slideshow.h"

#include "app/nametable.h"
#include "base/numbertext.h"
#include "pictures/decodedpicture.h"
#include "display/picturecache.h"
#include "display/picturedisplay.h"
#include "display/pictureservice.h"
#include "display/showcurrentimage.h"
#include "pictures/decodedpicture.h"
#include "slideshow/showclock.h"
#include "slideshow/showorder.h"
#include "slideshow/showtimer.h"
#include "slideshow/slidedelay.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <utility>

namespace {

quint32 clockSeedPart(qint64 ticks, int shift)
{
    return quint32(quint64(ticks) >> shift);
}

} // namespace

SlideShow::SlideShow(PictureService &pictures, ShowClock::Source clock, QObject *parent)
    : QObject(parent)
    , m_pictures(pictures)
    , m_clock(clock ? ShowClock(std::move(clock)) : ShowClock())
    , m_display(new PictureDisplay(pictures, nullptr, this))
    // The slide timer never bunches slides up after a late tick; the
    // countdown bar catches up, so it is empty when the next slide comes.
    , m_slideTimer(new ShowTimer(m_clock, ShowTimer::Late::Skip, this))
    , m_progressTimer(new ShowTimer(m_clock, ShowTimer::Late::CatchUp, this))
{
    // A slide whose file stops answering is given up on the show's own clock.
    m_display->setClock([this] { return m_clock.now(); });
    connect(m_slideTimer, &ShowTimer::Timer, this, &SlideShow::nextSlide);
    connect(m_progressTimer, &ShowTimer::Timer, this, &SlideShow::progressStep);
}

SlideShow::~SlideShow()
{
    stop();
}

void SlideShow::start(const SlideShowSetup &setup, const PaintTarget &target)
{
    if (setup.seed) {
        m_random.seed(*setup.seed);
    } else {
        const qint64 ticks = std::chrono::system_clock::now().time_since_epoch().count();
        std::seed_seq seed {clockSeedPart(ticks, 0), clockSeedPart(ticks, 32)};
        m_random.seed(seed);
    }
    m_names = setup.names;
    m_folder = setup.folder;
    m_target = target;
    m_fromFirst = setup.fromFirst;
    m_randomOrder = setup.random;
    m_loop = setup.loop;
    m_draws.clear();
    m_late = 0;
    m_shown = 0;
    m_longestWaitMs = 0;
    m_depth = 1;
    m_running = true;
    m_ended = false;

    m_startIndex = setup.selected;
    m_paused = false;
    m_index = m_fromFirst ? 0 : setup.selected;
    m_slidesLeft = imagesInShow() - m_index;
    m_delay = setup.delay == 0 ? 0.1 : setup.delay;
    m_slideTimer->setInterval(100);
    m_slideTimer->setEnabled(true);
    // The first slide is read during the tenth of a second before it.
    readAhead(m_index);
}

void SlideShow::nextSlide()
{
    // The timer is off while a slide is late; it is armed when it comes.
    if (m_late != 0 || !m_running)
        return;
    if (m_randomOrder)
        m_index = nextRandomIndex();
    askFor(m_index);
}

void SlideShow::askFor(qint64 index)
{
    const quint64 serial = ++m_serial;
    m_late = serial;
    m_askedAt = m_clock.now();
    const QString name = nameAt(m_names, index);
    m_asking = true;
    if (name.isEmpty()) {
        // Nothing to read: the slide shows why, and takes its turn.
        m_display->settle([&] { slideIn(serial, index, name, DecodedPicture {}); });
    } else {
        // A picture read ahead comes within this call, and is shown at the tick.
        m_display->request(
                PictureRequest {picturePath(m_folder, name), m_target},
                [this, serial, index, name](const DecodedPicture &picture) {
                    onPicture(serial, index, name, picture);
                },
                {},
                [this, serial, index, name](const DecodedPicture &picture) {
                    if (serial == m_late)
                        Q_EMIT slideEarly(index, name, m_target, picture);
                });
    }
    m_asking = false;
    if (m_late != serial)
        return;
    // Late: the slide before stays, and so do the bar and the count of
    // slides left; the next tick waits for this picture.
    m_slideTimer->setEnabled(false);
    readAhead(m_randomOrder ? 0 : index + 1);
}

void SlideShow::onPicture(quint64 serial, qint64 index, const QString &name,
                          const DecodedPicture &picture)
{
    if (serial == m_late) {
        slideIn(serial, index, name, picture);
    } else if (serial == m_shown) {
        // The slide on screen, read afresh because its file was written:
        // shown again, its time going on.
        Q_EMIT slideArrived(index, name, m_target, picture);
    }
}

void SlideShow::slideIn(quint64 serial, qint64 index, const QString &name,
                        const DecodedPicture &picture)
{
    if (!m_asking) {
        // It came late: read further ahead from now on.
        m_longestWaitMs = std::max(m_longestWaitMs, m_clock.now() - m_askedAt);
        updateDepth();
    }
    m_late = 0;
    m_shown = serial;
    // From now the slide has its full delay: the bar starts full.
    setProgress(100.0f);
    m_progressTimer->setInterval(int(roundHalfEven(1000.0 * m_delay / 50.0)));
    if (!m_paused)
        m_progressTimer->setEnabled(true);
    --m_slidesLeft;
    Q_EMIT slidesLeftChanged(m_slidesLeft);
    Q_EMIT slideArrived(index, name, m_target, picture);
    m_index = index + 1;
    if (m_loop && m_index > imagesInShow() - 1) {
        m_index = 0;
        m_slidesLeft = imagesInShow() - m_index;
    }
    if (!m_loop && m_index > imagesInShow() - 1) {
        m_ended = true;
        m_slideTimer->setEnabled(false);
        Q_EMIT ended();
    }
    m_slideTimer->setInterval(roundedMs(m_delay));
    // A paused show holds the slide until it is resumed.
    if (!m_ended && !m_paused)
        m_slideTimer->setEnabled(true);
    Q_EMIT delayShown(m_delay);
    readAhead(m_index);
}

void SlideShow::progressStep()
{
    if (m_progress <= 0.0f) {
        setProgress(0.0f);
        m_progressTimer->setEnabled(false);
    } else {
        setProgress(m_progress - 2.0f);
    }
}

void SlideShow::pauseOrResume()
{
    if (!m_paused) {
        m_slideTimer->setEnabled(false);
        m_progressTimer->setEnabled(false);
        m_paused = true;
        Q_EMIT paused();
    } else {
        // A late slide arms the timer itself when it comes.
        if (m_late == 0 && !m_ended)
            m_slideTimer->setEnabled(true);
        m_progressTimer->setEnabled(true);
        m_paused = false;
        Q_EMIT resumed();
    }
}

bool SlideShow::speedUp()
{
    m_delay = m_delay - 1;
    if (m_delay <= 1) {
        m_delay = 1;
        return false;
    }
    return true;
}

bool SlideShow::slowDown()
{
    m_delay = m_delay + 1;
    if (m_delay >= 60) {
        m_delay = 60;
        return false;
    }
    return true;
}

void SlideShow::restart()
{
    m_slideTimer->setEnabled(false);
    if (m_late != 0) {
        m_display->cancel();
        m_late = 0;
    }
    m_index = m_fromFirst ? 0 : m_startIndex;
    m_slidesLeft = imagesInShow() - m_index;
    m_slideTimer->setEnabled(true);
    m_paused = false;
    m_ended = false;
    Q_EMIT restarted();
    readAhead(m_index);
}

void SlideShow::stop()
{
    if (!m_running)
        return;
    m_running = false;
    m_slideTimer->setEnabled(false);
    m_progressTimer->setEnabled(false);
    m_display->cancel();
    m_late = 0;
    m_pictures.readAhead({});
}

void SlideShow::setTarget(const PaintTarget &target)
{
    if (target == m_target)
        return;
    m_target = target;
    if (m_running)
        readAhead(m_index);
}

void SlideShow::setProgress(float value)
{
    m_progress = value;
    Q_EMIT progressChanged(value);
}

qint64 SlideShow::drawRandomIndex()
{
    return randomSlideIndex(imagesInShow(), float(m_random.generateDouble()));
}

qint64 SlideShow::nextRandomIndex()
{
    // Drawn ahead so that their pictures could be read meanwhile; the
    // numbers come in the same order.
    if (m_draws.empty())
        return drawRandomIndex();
    const qint64 index = m_draws.front();
    m_draws.pop_front();
    return index;
}

QList<qint64> SlideShow::slidesAfter(qint64 from, int depth)
{
    if (!m_randomOrder)
        return slidesFrom(from, imagesInShow(), m_loop, depth);
    while (m_draws.size() < size_t(depth))
        m_draws.push_back(drawRandomIndex());
    return QList<qint64>(m_draws.begin(), m_draws.begin() + depth);
}

void SlideShow::readAhead(qint64 from)
{
    QList<PictureRequest> ahead;
    for (const qint64 index : slidesAfter(from, m_depth)) {
        const QString name = nameAt(m_names, index);
        if (!name.isEmpty())
            ahead.append(PictureRequest {picturePath(m_folder, name), m_target});
    }
    m_pictures.readAhead(ahead);
}

void SlideShow::updateDepth()
{
    const QSize slide = devicePixelsFor(m_target.box.width, m_target.box.height, m_target.unitX,
                                        m_target.unitY, m_target.devicePixelRatio);
    const qint64 slideBytes = qint64(slide.width()) * slide.height() * 4;
    m_depth = readAheadDepth(m_longestWaitMs, roundedMs(m_delay), slideBytes,
                             m_pictures.cache().maxBytes());
}

int SlideShow::roundedMs(double seconds) const
{
    return int(roundHalfEven(1000.0 * seconds));
}
