#include "browser/listingpool.h"

#include "base/workerpool.h"

#include <algorithm>
#include <deque>
#include <mutex>

namespace listingthreads {

struct Job
{
    enum class Stage { Made, Queued, Running, Done };

    // Taken by the thread that runs it, or dropped when it is withdrawn
    // before it began.
    std::function<void()> work;
    Stage stage = Stage::Made;
    // Nobody waits for its result: it does not count against MaxWanted.
    bool withdrawn = false;
};

namespace {

struct Threads
{
    std::mutex mutex;
    std::deque<std::shared_ptr<Job>> queue;
    int running = 0;
    int runningWanted = 0;
    // Never more jobs than MaxThreads are given to it at once, so each one
    // given has a thread.
    WorkerPool pool {MaxThreads};
};

Threads &threads()
{
    // Deliberately never deleted: deleting a pool waits for its threads.
    static Threads *const shared = new Threads;
    return *shared;
}

void run(const std::shared_ptr<Job> &job);

// With the lock held: starts the jobs waiting, in order, while both bounds
// allow.
void schedule(Threads &t)
{
    while (!t.queue.empty() && t.running < MaxThreads
           && (t.queue.front()->withdrawn || t.runningWanted < MaxWanted)) {
        std::shared_ptr<Job> job = std::move(t.queue.front());
        t.queue.pop_front();
        job->stage = Job::Stage::Running;
        ++t.running;
        if (!job->withdrawn)
            ++t.runningWanted;
        run(job);
    }
}

void run(const std::shared_ptr<Job> &job)
{
    threads().pool.start([job] {
        Threads &t = threads();
        std::function<void()> work;
        {
            const std::lock_guard lock(t.mutex);
            work.swap(job->work);
        }
        work();
        // Its captured values go on this thread, before it counts as done.
        work = nullptr;
        const std::lock_guard lock(t.mutex);
        job->stage = Job::Stage::Done;
        --t.running;
        if (!job->withdrawn)
            --t.runningWanted;
        schedule(t);
    });
}

} // namespace

std::shared_ptr<Job> make(std::function<void()> work, bool counted)
{
    auto job = std::make_shared<Job>();
    job->work = std::move(work);
    job->withdrawn = !counted;
    return job;
}

void start(const std::shared_ptr<Job> &job)
{
    Threads &t = threads();
    const std::lock_guard lock(t.mutex);
    job->stage = Job::Stage::Queued;
    t.queue.push_back(job);
    schedule(t);
}

void withdraw(Job &job)
{
    Threads &t = threads();
    std::function<void()> dropped;
    {
        const std::lock_guard lock(t.mutex);
        if (job.withdrawn || job.stage == Job::Stage::Done)
            return;
        job.withdrawn = true;
        if (job.stage == Job::Stage::Queued) {
            std::erase_if(t.queue, [&job](const std::shared_ptr<Job> &queued) {
                return queued.get() == &job;
            });
            job.stage = Job::Stage::Done;
            dropped.swap(job.work);
        } else if (job.stage == Job::Stage::Running) {
            --t.runningWanted;
            schedule(t);
        }
    }
    // What it held goes outside the lock.
}

bool waitsForThread(const Job &job)
{
    Threads &t = threads();
    const std::lock_guard lock(t.mutex);
    return job.stage == Job::Stage::Queued;
}

int running()
{
    Threads &t = threads();
    const std::lock_guard lock(t.mutex);
    return t.running;
}

bool atCap()
{
    Threads &t = threads();
    const std::lock_guard lock(t.mutex);
    return t.running >= MaxThreads && !t.queue.empty();
}

} // namespace listingthreads

ListingTicket::ListingTicket(std::shared_ptr<listingthreads::Job> job,
                             std::shared_ptr<HandbackLine> handback)
    : m_job(std::move(job))
    , m_handback(std::move(handback))
{ }

void ListingTicket::withdraw()
{
    if (m_job)
        listingthreads::withdraw(*m_job);
    if (m_handback)
        m_handback->close();
    m_job.reset();
    m_handback.reset();
}

bool ListingTicket::waitsForThread() const
{
    return m_job && listingthreads::waitsForThread(*m_job);
}

PendingListing::PendingListing(Hung notAnswering)
    : m_notAnswering(std::move(notAnswering))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(NotAnsweringMs);
    QObject::connect(&m_timer, &QTimer::timeout,
                     [this] { m_notAnswering(m_ticket.waitsForThread()); });
}

PendingListing::~PendingListing()
{
    m_ticket.withdraw();
}

void PendingListing::begin(ListingTicket ticket)
{
    m_ticket.withdraw();
    m_ticket = std::move(ticket);
    m_timer.start();
}

void PendingListing::withdraw()
{
    m_timer.stop();
    m_ticket.withdraw();
}

void PendingListing::end()
{
    m_timer.stop();
    // Answered: nothing is left to withdraw.
    m_ticket = ListingTicket();
}
