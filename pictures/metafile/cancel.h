#pragma once

#include <atomic>

// Stopping a metafile that is being played because its picture is no longer
// wanted. The image reader's interface has no way to pass a flag down to the
// players, so the flag of the decode running on this thread is kept for the
// thread while a CancelScope lives; the players look at it between records.
namespace metafile {

class CancelScope
{
public:
    explicit CancelScope(const std::atomic<bool> *flag);
    ~CancelScope();
    CancelScope(const CancelScope &) = delete;
    CancelScope &operator=(const CancelScope &) = delete;

private:
    const std::atomic<bool> *m_previous;
};

// Whether the decode running on this thread was asked to stop.
[[nodiscard]] bool cancelRequested();

} // namespace metafile
