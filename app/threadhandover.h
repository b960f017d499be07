#pragma once

// ThreadSanitizer does not see inside Qt's thread pools, futures and event
// queue (Qt is not built with it). Work handed to a worker, and its result
// handed back, is told to it with these: handOver() where one thread lets go
// of the data, takeOver() where the other picks it up, both with the same
// token. Elsewhere they cost nothing.
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);
inline void handOver(const void *token)
{
    __tsan_release(const_cast<void *>(token));
}
inline void takeOver(const void *token)
{
    __tsan_acquire(const_cast<void *>(token));
}
#else
inline void handOver(const void *) { }
inline void takeOver(const void *) { }
#endif
