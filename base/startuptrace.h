#pragma once

// Marks on the way from exec to the first picture on screen, for the
// start-up bench: with FOTRINA_STARTUP_TRACE set in the environment each
// mark is one line on standard error, "fotrina-mark NANOSECONDS WHAT", the
// time on the system's monotonic clock (which the process that started the
// program reads too). Without it a mark costs one test of a flag.
namespace startuptrace {

[[nodiscard]] bool enabled();
// Safe from any thread.
void mark(const char *what);
// The first picture painted from a file: its mark, followed by the peak
// resident memory so far in KiB; later calls write nothing.
void firstPicture();

} // namespace startuptrace
