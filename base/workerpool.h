#pragma once

#include <functional>
#include <memory>

// A small pool of worker threads built on the standard library's threads,
// locks and condition variables. Unlike Qt's pool, every hand-over through
// it (a job given to a thread, a thread counted idle again) is seen by
// ThreadSanitizer, so a run under it reports only real races.
//
// Threads are started as jobs come, up to the bound; past it jobs wait in
// order for the first free thread. A thread idle for a while ends. A job's
// captured values are destroyed on its thread before the job counts as done.
class WorkerPool
{
public:
    explicit WorkerPool(int maxThreads);
    // Waits for every job given, then lets the threads end.
    ~WorkerPool();
    WorkerPool(const WorkerPool &) = delete;
    WorkerPool &operator=(const WorkerPool &) = delete;

    void start(std::function<void()> job);
    // Threads running a job now.
    [[nodiscard]] int activeThreadCount() const;
    // Blocks until no job runs or waits.
    void waitForDone();

private:
    struct State;
    static void work(std::shared_ptr<State> state);

    std::shared_ptr<State> m_state;
};
