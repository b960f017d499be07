#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// A counting semaphore for fakes that hold worker threads. Built on the
// standard lock and condition variable so that ThreadSanitizer sees what
// passes through it (Qt's semaphore is hidden from it).
class TestGate
{
public:
    explicit TestGate(int available = 0)
        : m_available(available)
    { }

    void release(int n = 1)
    {
        const std::lock_guard lock(m_mutex);
        m_available += n;
        m_changed.notify_all();
    }
    void acquire()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_available > 0; });
        --m_available;
    }
    // Waits at most timeoutMs for one.
    [[nodiscard]] bool tryAcquire(int timeoutMs)
    {
        std::unique_lock lock(m_mutex);
        if (!m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                [this] { return m_available > 0; }))
            return false;
        --m_available;
        return true;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_available;
};
