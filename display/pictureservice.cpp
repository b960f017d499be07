#include "display/pictureservice.h"

#include "display/picturecache.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>

#include <algorithm>

PictureService::PictureService(QObject *parent, Decoder decoder,
                               std::shared_ptr<PictureCache> cache)
    : QObject(parent)
    , m_decoder(std::move(decoder))
    , m_cache(cache ? std::move(cache) : std::make_shared<PictureCache>())
{
    if (!m_decoder) {
        m_decoder = [](const PictureRequest &request, const std::atomic<bool> &cancel) {
            return decodePicture(request.path, request.target, &cancel);
        };
    }
    // Threads are started only by schedule(), which keeps within the bound;
    // the one spare lets a new read start while a finished one winds up.
    m_pool.setMaxThreadCount(MaxReads + 1);
    qRegisterMetaType<DecodedPicture>();
}

PictureService::~PictureService()
{
    for (Job &job : m_jobs)
        job.cancel->store(true);
    m_pool.waitForDone();
}

DecodedPicture PictureService::readThrough(const PictureRequest &request, const Decoder &decoder,
                                           PictureCache &cache, const std::atomic<bool> &cancel)
{
    const FileStamp stamp = fileStamp(request.path);
    if (stamp.isValid()) {
        if (std::optional<DecodedPicture> kept = cache.find(request.path, stamp, request.target))
            return *kept;
    }
    if (cancel.load())
        return DecodedPicture {};
    DecodedPicture picture = decoder(request, cancel);
    // A read told to stop may have stopped half way: never keep it.
    if (picture.ok() && !cancel.load())
        cache.insert(request.path, stamp, request.target.paintPixels(picture.himetric), picture);
    return picture;
}

PictureService::Job *PictureService::jobFor(const PictureRequest &request)
{
    for (Job &job : m_jobs) {
        if (job.request == request && !job.cancel->load() && !job.sentFrom.isValid())
            return &job;
    }
    return nullptr;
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
        m_jobs.push_back(Job {m_nextId++,
                              request,
                              std::make_shared<std::atomic<bool>>(false),
                              {id},
                              false,
                              false,
                              kept->second});
        schedule();
        // Last: whoever gets it may ask for more at once.
        Q_EMIT ready(id, kept->first);
        return;
    }
    Job *job = jobFor(request);
    if (!job) {
        m_jobs.push_back(Job {m_nextId++,
                              request,
                              std::make_shared<std::atomic<bool>>(false),
                              {},
                              false,
                              false,
                              {}});
        job = &m_jobs.back();
    }
    job->waiting.append(id);
    schedule();
}

void PictureService::withdraw(quint64 id)
{
    for (Job &job : m_jobs) {
        if (job.waiting.removeAll(id) > 0) {
            dropIfUnwanted(job);
            break;
        }
    }
    std::erase_if(m_jobs, [](const Job &job) { return !job.running && job.cancel->load(); });
    schedule();
}

void PictureService::readAhead(const QList<PictureRequest> &requests)
{
    // A read still on the list goes on: it is marked before the others are
    // dropped, or it would be stopped and started again.
    for (Job &job : m_jobs) {
        job.ahead
                = !job.cancel->load() && !job.sentFrom.isValid() && requests.contains(job.request);
        dropIfUnwanted(job);
    }
    std::erase_if(m_jobs, [](const Job &job) { return !job.running && job.cancel->load(); });
    for (const PictureRequest &request : requests) {
        if (Job *job = jobFor(request)) {
            job->ahead = true;
            continue;
        }
        m_jobs.push_back(Job {m_nextId++,
                              request,
                              std::make_shared<std::atomic<bool>>(false),
                              {},
                              true,
                              false,
                              {}});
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
    // is marked so and removed by the caller.
    if (job.waiting.isEmpty() && !job.ahead)
        job.cancel->store(true);
}

int PictureService::running() const
{
    return int(std::count_if(m_jobs.begin(), m_jobs.end(),
                             [](const Job &job) { return job.running; }));
}

void PictureService::schedule()
{
    // A picture to show starts at once beside reads nobody wants any more,
    // up to the bound; past it only the newest waits (the displays withdraw
    // the ones before), so quick steps never pile up.
    for (Job &job : m_jobs) {
        if (!job.running && !job.waiting.isEmpty() && running() < MaxReads)
            start(job);
    }
    // Reading ahead: one at a time, and only while showing has room.
    const bool aheadRunning = std::any_of(m_jobs.begin(), m_jobs.end(), [](const Job &job) {
        return job.running && job.waiting.isEmpty();
    });
    if (aheadRunning || running() >= MaxReads / 2)
        return;
    for (Job &job : m_jobs) {
        if (!job.running && job.ahead && !job.cancel->load()) {
            start(job);
            break;
        }
    }
}

void PictureService::start(Job &job)
{
    job.running = true;
    const quint64 jobId = job.id;
    // The worker gets values and shared pointers only, never this object's
    // members; the result comes back as a queued call on the GUI thread.
    m_pool.start([this, jobId, request = job.request, cancel = job.cancel, decoder = m_decoder,
                  cache = m_cache, sentFrom = job.sentFrom] {
        std::optional<DecodedPicture> picture;
        if (!sentFrom.isValid() || fileStamp(request.path) != sentFrom)
            picture = readThrough(request, decoder, *cache, *cancel);
        QMetaObject::invokeMethod(
                this, [this, jobId, picture = std::move(picture)] { finished(jobId, picture); },
                Qt::QueuedConnection);
    });
}

void PictureService::finished(quint64 jobId, const std::optional<DecodedPicture> &picture)
{
    const auto it = std::find_if(m_jobs.begin(), m_jobs.end(),
                                 [jobId](const Job &job) { return job.id == jobId; });
    if (it == m_jobs.end())
        return;
    const QList<quint64> waiting = it->waiting;
    const bool cancelled = it->cancel->load();
    m_jobs.erase(it);
    schedule();
    if (cancelled || !picture)
        return;
    for (const quint64 id : waiting)
        Q_EMIT ready(id, *picture);
}

void PictureService::finishAllReads()
{
    while (!m_jobs.empty()) {
        m_pool.waitForDone();
        // The results wait as queued calls to this object: deliver just those.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    }
}
