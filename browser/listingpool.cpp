#include "browser/listingpool.h"

#include "base/workerpool.h"

#include <algorithm>
#include <deque>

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

ListingReply::ListingReply(QObject *receiver, std::shared_ptr<Post> post,
                           std::shared_ptr<listingthreads::Job> job,
                           std::function<void()> onResult)
    : QObject(receiver)
    , m_post(std::move(post))
    , m_job(std::move(job))
    , m_deliver(std::move(onResult))
{
    const std::lock_guard lock(m_post->mutex);
    m_post->reply = this;
}

ListingReply::~ListingReply()
{
    // The receiver going withdraws the listing. A listing thread posting to
    // this object right now finishes first; none posts to it afterwards, and
    // Qt drops a call posted but not yet run.
    listingthreads::withdraw(*m_job);
    const std::lock_guard lock(m_post->mutex);
    if (m_post->reply == this)
        m_post->reply = nullptr;
}

void ListingReply::postBack(Post &post)
{
    // By name: the queued call is built inside Qt, holding nothing of ours.
    if (post.reply)
        QMetaObject::invokeMethod(post.reply, "deliver", Qt::QueuedConnection);
}

void ListingReply::drop(Post &post)
{
    ListingReply *reply = nullptr;
    {
        const std::lock_guard lock(post.mutex);
        reply = std::exchange(post.reply, nullptr);
    }
    if (reply) {
        // Its delivery may be on the stack now (a result that starts the
        // next listing): it goes later, and delivers nothing meanwhile.
        reply->m_deliver = nullptr;
        reply->deleteLater();
    }
}

void ListingReply::deliver()
{
    deleteLater();
    // done may start another listing or delete the receiver: nothing of this
    // object is used after it.
    const std::function<void()> onResult = std::move(m_deliver);
    m_deliver = nullptr;
    if (onResult)
        onResult();
}

ListingTicket::ListingTicket(std::shared_ptr<listingthreads::Job> job,
                             std::shared_ptr<ListingReply::Post> post)
    : m_job(std::move(job))
    , m_post(std::move(post))
{ }

void ListingTicket::withdraw()
{
    if (m_job)
        listingthreads::withdraw(*m_job);
    if (m_post)
        ListingReply::drop(*m_post);
    m_job.reset();
    m_post.reset();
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
