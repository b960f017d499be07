/*
 * Runs queued jobs on detached threads that share one State through a shared pointer. start queues
 * a job and either wakes an idle thread or starts a new one below the bound. Each thread drains
 * the queue, waits up to IdleExpiry for more work, then ends. waitForDone and the destructor block
 * on allDone until nothing runs or waits.
 */
#include "base/workerpool.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace {

// How long a thread with nothing to do waits for a job before it ends.
constexpr std::chrono::seconds IdleExpiry {30};

} // namespace

// Shared by the pool and its threads: a thread that outlives the pool (one
// held in the kernel by a hung mount) still has it.
struct WorkerPool::State
{
    std::mutex mutex;
    std::condition_variable jobWaiting;
    std::condition_variable allDone;
    std::deque<std::function<void()>> queue;
    int maxThreads = 1;
    int threads = 0;
    int idle = 0;
    int busy = 0;
    bool closing = false;
};

WorkerPool::WorkerPool(int maxThreads)
    : m_state(std::make_shared<State>())
{
    // A bound of zero or below still gives one thread, so a queued job has a thread to run it.
    m_state->maxThreads = std::max(1, maxThreads);
}

WorkerPool::~WorkerPool()
{
    // The destructor waits first, so closing is set only with an empty queue; idle threads then
    // wake, see closing and end without waiting out IdleExpiry.
    waitForDone();
    const std::lock_guard lock(m_state->mutex);
    m_state->closing = true;
    m_state->jobWaiting.notify_all();
}

void WorkerPool::start(std::function<void()> job)
{
    const std::lock_guard lock(m_state->mutex);
    m_state->queue.push_back(std::move(job));
    // A thread is only woken when idle threads cover every queued job. With 2 idle and 3 queued, a
    // new thread starts if the bound allows; otherwise the job waits.
    if (std::size_t(m_state->idle) >= m_state->queue.size()) {
        m_state->jobWaiting.notify_one();
    } else if (m_state->threads < m_state->maxThreads) {
        ++m_state->threads;
        std::thread(&WorkerPool::work, m_state).detach();
    }
}

int WorkerPool::activeThreadCount() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->busy;
}

void WorkerPool::waitForDone()
{
    std::unique_lock lock(m_state->mutex);
    m_state->allDone.wait(lock, [this] { return m_state->busy == 0 && m_state->queue.empty(); });
}

void WorkerPool::work(std::shared_ptr<State> state)
{
    std::unique_lock lock(state->mutex);
    for (;;) {
        if (!state->queue.empty()) {
            std::function<void()> job = std::move(state->queue.front());
            state->queue.pop_front();
            ++state->busy;
            lock.unlock();
            // The job runs unlocked; clearing it before relocking destroys its captures on this
            // thread before busy drops and waitForDone can return.
            job();
            job = nullptr;
            lock.lock();
            --state->busy;
            if (state->busy == 0 && state->queue.empty())
                state->allDone.notify_all();
            continue;
        }
        if (state->closing)
            break;
        ++state->idle;
        // The wait returns false only on timeout with nothing queued and no close; that thread
        // then ends.
        const bool woken = state->jobWaiting.wait_for(
                lock, IdleExpiry, [&state] { return !state->queue.empty() || state->closing; });
        --state->idle;
        if (!woken)
            break;
    }
    // This runs under the lock, so start never counts a thread that is leaving.
    --state->threads;
}
