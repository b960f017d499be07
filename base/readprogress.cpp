#include "base/readprogress.h"

namespace {

thread_local ReadProgress *currentProgress = nullptr;

} // namespace

ReadProgressScope::ReadProgressScope(ReadProgress *progress)
    : m_previous(currentProgress)
{
    currentProgress = progress;
}

ReadProgressScope::~ReadProgressScope()
{
    currentProgress = m_previous;
}

ReadProgress *ReadProgressScope::current()
{
    return currentProgress;
}

KernelCall::KernelCall(ReadProgress *progress)
    : m_progress(progress)
{
    if (m_progress)
        m_progress->waiting.fetch_add(1);
}

KernelCall::~KernelCall()
{
    if (m_progress) {
        // Counted as answered before it stops waiting, so that a watcher
        // never sees the call neither waiting nor answered.
        m_progress->answered.fetch_add(1);
        m_progress->waiting.fetch_sub(1);
    }
}
