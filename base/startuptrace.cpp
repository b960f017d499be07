/*
 * Prints timing marks on standard error, but only when the trace variable is set. mark writes the
 * monotonic time in nanoseconds with a label. firstPicture writes one such line once per process,
 * adding the peak resident memory read from the kernel's status file.
 */
#include "base/startuptrace.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace startuptrace {

namespace {

long long monotonicNs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The seconds are widened to long long before scaling, so 2 s and 5 ns give 2000000005.
    return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}

// VmHWM from /proc/self/status, or -1.
long peakResidentKiB()
{
    FILE *status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char line[256];
    long kib = -1;
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "VmHWM:", 6) == 0) {
            // strtol skips the blanks after the colon and stops at the unit, so "VmHWM:   1234 kB"
            // gives 1234.
            kib = std::strtol(line + 6, nullptr, 10);
            break;
        }
    }
    std::fclose(status);
    return kib;
}

} // namespace

bool enabled()
{
    // The environment is read once, on the first call, so setting the variable later has no
    // effect.
    static const bool on = std::getenv("FOTRINA_STARTUP_TRACE") != nullptr;
    return on;
}

void mark(const char *what)
{
    if (!enabled())
        return;
    std::fprintf(stderr, "fotrina-mark %lld %s\n", monotonicNs(), what);
}

void firstPicture()
{
    static std::atomic<bool> done {false};
    // Only the first caller, even across threads, gets false from exchange; every later call
    // returns here.
    if (!enabled() || done.exchange(true))
        return;
    const long long now = monotonicNs();
    std::fprintf(stderr, "fotrina-mark %lld first-picture %ld\n", now, peakResidentKiB());
    std::fflush(stderr);
}

} // namespace startuptrace
