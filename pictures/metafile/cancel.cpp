/*
 * Keeps one cancel flag per thread. Each CancelScope installs its flag and restores the one it
 * replaced, so scopes nest.
 */
#include "pictures/metafile/cancel.h"

namespace metafile {

namespace {
thread_local const std::atomic<bool> *t_flag = nullptr;
}

CancelScope::CancelScope(const std::atomic<bool> *flag)
    : m_previous(t_flag)
{
    t_flag = flag;
}

CancelScope::~CancelScope()
{
    t_flag = m_previous;
}

bool cancelRequested()
{
    return t_flag && t_flag->load(std::memory_order_relaxed);
}

} // namespace metafile
