#include "display/pictureservice.h"

#include "base/startuptrace.h"
#include "display/picturecache.h"
#include "pictures/failuretext.h"
#include "pictures/pictureloader.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <new>

namespace {

DecodedPicture outOfMemory()
{
    DecodedPicture picture;
    picture.failure = Failure::of(FailureKind::OutOfMemory);
    return picture;
}

// Only the latest early pass of a read waits, and the picture overtakes it.
auto earlyPassOf(quint64 jobId)
{
    return [jobId](const auto &waiting) {
        return waiting.jobId == jobId && waiting.early;
    };
}

} // namespace

PictureService::PictureService(QObject *parent, Decoder decoder,
                               std::shared_ptr<PictureCache> cache)
    : QObject(parent)
    , m_decoder(std::move(decoder))
    , m_cache(cache ? std::move(cache) : std::make_shared<PictureCache>())
    , m_watchTimer(new QTimer(this))
{
    setMountOf({});
    setClock({});
    // Looks for reads that have stopped answering while any runs: one held
    // may let the next read of its mount start.
    m_watchTimer->setInterval(WatchEveryMs);
    connect(m_watchTimer, &QTimer::timeout, this, &PictureService::lookAtReads);
    if (!m_decoder) {
        m_decoder = [](const PictureRequest &request, const std::atomic<bool> &cancel,
                       const EarlyPicture &early) {
            startuptrace::mark("decode-begins");
            DecodedPicture picture = decodePicture(request.path, request.target, &cancel, early);
            startuptrace::mark("decode-ends");
            return picture;
        };
    }
    // Threads are started only by schedule(), which keeps within the bounds,
    // so the pool never queues a read behind another.
    qRegisterMetaType<DecodedPicture>();
    m_handback = Handback<Delivery>::make(this, [this](Delivery delivery) {
        if (delivery.early)
            earlyPass(delivery.jobId, *delivery.picture);
        else
            finished(delivery.jobId, delivery.picture);
    });
    m_handback->callReceiver("deliver()");
}

PictureService::PictureService(QObject *parent, PlainDecoder decoder,
                               std::shared_ptr<PictureCache> cache)
    : PictureService(parent,
                     Decoder([decoder = std::move(decoder)](
                                     const PictureRequest &request, const std::atomic<bool> &cancel,
                                     const EarlyPicture &) { return decoder(request, cancel); }),
                     std::move(cache))
{ }

void PictureService::setMountOf(MountOf mountOf)
{
    if (mountOf) {
        m_mountOf = std::move(mountOf);
        return;
    }
    m_mountOf = [this](const QString &path) {
        return m_mountTable.mountPointOf(path);
    };
}

void PictureService::setClock(Clock clock)
{
    if (clock) {
        m_clock = std::move(clock);
        return;
    }
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    m_clock = [elapsed] {
        return elapsed->elapsed();
    };
}

PictureService::~PictureService()
{
    for (Job &job : m_jobs)
        job.flags->cancel.store(true);
    m_pool.waitForDone();
}

DecodedPicture PictureService::readThrough(const PictureRequest &request, const Decoder &decoder,
                                           PictureCache &cache, const ReadFlags &flags,
                                           const EarlyPicture &early)
{
    DecodedPicture stopped;
    stopped.stopped = true;
    try {
        const FileStamp stamp = fileStamp(request.path);
        if (stamp.isValid()) {
            if (std::optional<DecodedPicture> kept
                = cache.find(request.path, stamp, request.target))
                return *kept;
        }
        if (flags.cancel.load())
            return stopped;
        DecodedPicture picture = decoder(request, flags.cancel, early);
        // A metafile stops between records while its flag is up and says
        // nothing: once withdrawn, its drawing may lack some.
        if (flags.withdrawn.load() && isVectorFormat(picture.format))
            picture.stopped = true;
        if (picture.stopped)
            return stopped;
        if (picture.ok() && flags.keep.load())
            cache.insert(request.path, stamp, request.target.paintPixels(picture.himetric),
                         picture);
        return picture;
    } catch (const std::bad_alloc &) {
        return outOfMemory();
    }
}

PictureService::Job *PictureService::jobFor(const PictureRequest &request)
{
    // A read withdrawn but still running is joined: it is told to go on.
    for (Job &job : m_jobs) {
        if (job.request == request && !job.stale && !job.sentFrom.isValid()
            && (job.running || !job.flags->cancel.load()))
            return &job;
    }
    return nullptr;
}

PictureService::Job *PictureService::newJob(const PictureRequest &request)
{
    Job job;
    job.id = m_nextId++;
    job.request = request;
    job.mount = m_mountOf(request.path);
    m_jobs.push_back(std::move(job));
    return &m_jobs.back();
}

quint64 PictureService::request(const PictureRequest &request)
{
    const quint64 id = reserveId();
    this->request(id, request);
    return id;
}

void PictureService::request(quint64 id, const PictureRequest &request)
{
    if (auto kept = m_cache->findLatest(request.path, request.target)) {
        Job *check = newJob(request);
        check->waiting = {id};
        check->sentFrom = kept->second;
        schedule();
        // Last: whoever gets it may ask for more at once.
        Q_EMIT ready(id, kept->first);
        return;
    }
    Job *job = jobFor(request);
    if (!job)
        job = newJob(request);
    job->flags->cancel.store(false);
    job->waiting.append(id);
    const std::optional<DecodedPicture> early = job->early;
    schedule();
    // A read ahead under way may have a first pass to show already.
    if (early)
        Q_EMIT this->early(id, *early);
}

void PictureService::withdraw(quint64 id)
{
    for (Job &job : m_jobs) {
        if (job.waiting.removeAll(id) > 0) {
            dropIfUnwanted(job);
            break;
        }
    }
    eraseUnwanted();
    schedule();
}

std::optional<PictureService::ReadState> PictureService::readState(quint64 id) const
{
    for (const Job &job : m_jobs) {
        if (!job.waiting.contains(id))
            continue;
        const int held = heldOn(job.mount);
        if (job.running) {
            return ReadState {job.flags->progress.answered.load(),
                              job.flags->progress.waiting.load() > 0, false, job.mount, held};
        }
        if (!threadFor(job.mount))
            return ReadState {0, false, true, job.mount, held};
    }
    return std::nullopt;
}

void PictureService::readAfresh(const QString &path)
{
    for (Job &job : m_jobs) {
        if (job.request.path == path) {
            job.stale = true;
            job.flags->keep.store(false);
        }
    }
    m_cache->remove(path);
}

void PictureService::readAhead(const QList<PictureRequest> &requests)
{
    // A read still on the list goes on: it is marked before the others are
    // dropped, or it would be stopped and started again.
    for (Job &job : m_jobs) {
        job.ahead = !job.flags->cancel.load() && !job.sentFrom.isValid()
                    && requests.contains(job.request);
        dropIfUnwanted(job);
    }
    eraseUnwanted();
    for (const PictureRequest &request : requests) {
        Job *job = jobFor(request);
        if (!job)
            job = newJob(request);
        job->flags->cancel.store(false);
        job->ahead = true;
    }
    // Most wanted first: keep the list's order among the reads not started.
    std::stable_sort(m_jobs.begin(), m_jobs.end(), [&requests](const Job &a, const Job &b) {
        auto rank = [&requests](const Job &job) {
            return job.ahead ? requests.indexOf(job.request) : -1;
        };
        return rank(a) < rank(b);
    });
    schedule();
}

void PictureService::dropIfUnwanted(Job &job)
{
    // Nobody waits for it: a read under way is told to stop; one not started
    // is marked so and removed by eraseUnwanted().
    if (job.waiting.isEmpty() && !job.ahead) {
        job.flags->withdrawn.store(true);
        job.flags->cancel.store(true);
    }
}

void PictureService::eraseUnwanted()
{
    std::erase_if(m_jobs, [](const Job &job) { return !job.running && job.flags->cancel.load(); });
}

int PictureService::running() const
{
    return int(std::count_if(m_jobs.begin(), m_jobs.end(),
                             [](const Job &job) { return job.running; }));
}

int PictureService::runningWanted() const
{
    return int(std::count_if(m_jobs.begin(), m_jobs.end(), [](const Job &job) {
        return job.running && !job.held && !job.flags->cancel.load();
    }));
}

int PictureService::runningAnswering() const
{
    return int(std::count_if(m_jobs.begin(), m_jobs.end(),
                             [](const Job &job) { return job.running && !job.held; }));
}

int PictureService::threadsOn(const QString &mount) const
{
    return int(std::count_if(m_jobs.begin(), m_jobs.end(), [&mount](const Job &job) {
        return job.running && job.mount == mount;
    }));
}

int PictureService::heldOn(const QString &mount) const
{
    return int(std::count_if(m_jobs.begin(), m_jobs.end(), [&mount](const Job &job) {
        return job.running && job.held && job.mount == mount;
    }));
}

int PictureService::freshOn(const QString &mount) const
{
    return int(std::count_if(m_jobs.begin(), m_jobs.end(), [&mount](const Job &job) {
        return job.running && !job.held && job.mount == mount;
    }));
}

int PictureService::stallingOn(const QString &mount) const
{
    return int(std::count_if(m_jobs.begin(), m_jobs.end(), [&mount](const Job &job) {
        return job.running && !job.held && job.mount == mount && job.flags->cancel.load()
               && job.flags->progress.waiting.load() > 0;
    }));
}

bool PictureService::threadFor(const QString &mount) const
{
    if (threadsOn(mount) >= MaxPerMount)
        return false;
    if (heldOn(mount) == 0)
        return running() < MaxThreads && stallingOn(mount) < MaxReads;
    // Not answering: one read tried at a time, within the threads not kept
    // for the mounts that answer.
    return freshOn(mount) == 0 && running() < MaxThreads - MaxReads;
}

void PictureService::lookAtHeld()
{
    const qint64 now = m_clock();
    for (Job &job : m_jobs) {
        if (!job.running)
            continue;
        const quint64 answered = job.flags->progress.answered.load();
        if (job.flags->progress.waiting.load() == 0 || answered != job.answeredSeen) {
            job.answeredSeen = answered;
            job.quietSince = now;
            job.held = false;
        } else {
            job.held = now - job.quietSince >= HeldAfterMs;
        }
    }
}

void PictureService::schedule()
{
    lookAtHeld();
    // A picture to show starts at once beside reads nobody wants any more,
    // up to the bound of wanted reads; past it only the newest waits (the
    // displays withdraw the ones before), so quick steps never pile up.
    for (Job &job : m_jobs) {
        if (!job.running && !job.waiting.isEmpty() && runningWanted() < MaxReads
            && threadFor(job.mount))
            start(job);
    }
    // Reading ahead: in the list's order, while showing has room, and never
    // beside a pile of reads that will not stop.
    for (Job &job : m_jobs) {
        if (runningWanted() >= MaxReads / 2 || runningAnswering() >= MaxReads)
            break;
        if (!job.running && job.ahead && !job.flags->cancel.load() && threadFor(job.mount))
            start(job);
    }
    if (running() > 0 && !m_watchTimer->isActive())
        m_watchTimer->start();
    else if (running() == 0)
        m_watchTimer->stop();
}

void PictureService::start(Job &job)
{
    job.running = true;
    job.held = false;
    job.answeredSeen = job.flags->progress.answered.load();
    job.quietSince = m_clock();
    const quint64 jobId = job.id;
    // The worker gets values and shared pointers only, never this object's
    // members; the result comes back through the hand-back.
    m_pool.start([jobId, request = job.request, flags = job.flags, decoder = m_decoder,
                  cache = m_cache, sentFrom = job.sentFrom, handback = m_handback] {
        const ReadProgressScope progress(&flags->progress);
        const EarlyPicture early = [jobId, handback, flags](DecodedPicture pass) {
            if (!flags->cancel.load())
                handback->put({jobId, true, std::move(pass)}, earlyPassOf(jobId));
        };
        std::optional<DecodedPicture> picture;
        if (!sentFrom.isValid() || fileStamp(request.path) != sentFrom)
            picture = readThrough(request, decoder, *cache, *flags, early);
        handback->put({jobId, false, std::move(picture)}, earlyPassOf(jobId));
    });
}

void PictureService::deliver()
{
    m_handback->deliver();
}

void PictureService::earlyPass(quint64 jobId, const DecodedPicture &pass)
{
    const auto it = std::find_if(m_jobs.begin(), m_jobs.end(),
                                 [jobId](const Job &job) { return job.id == jobId; });
    if (it == m_jobs.end() || it->flags->cancel.load())
        return;
    it->early = pass;
    const QList<quint64> waiting = it->waiting;
    for (const quint64 id : waiting)
        Q_EMIT early(id, pass);
}

void PictureService::finished(quint64 jobId, const std::optional<DecodedPicture> &picture)
{
    const auto it = std::find_if(m_jobs.begin(), m_jobs.end(),
                                 [jobId](const Job &job) { return job.id == jobId; });
    if (it == m_jobs.end())
        return;
    const bool wanted = !it->waiting.isEmpty() || it->ahead;
    if (picture && picture->stopped && wanted) {
        // Told to stop and asked for again too late: read it once more.
        it->running = false;
        it->flags = std::make_shared<ReadFlags>();
        it->flags->keep.store(!it->stale);
        schedule();
        return;
    }
    const QList<quint64> waiting = it->waiting;
    m_jobs.erase(it);
    schedule();
    if (!picture || picture->stopped)
        return;
    for (const quint64 id : waiting)
        Q_EMIT ready(id, *picture);
}

void PictureService::finishAllReads()
{
    while (!m_jobs.empty()) {
        m_pool.waitForDone();
        m_handback->deliver();
    }
}
