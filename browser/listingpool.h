#pragma once

class QThreadPool;

// The threads that read folders. Their own pool: a listing never waits
// behind pictures being decoded, and a folder on a mount that hangs holds
// one of these threads, not the program. The pool lives until the process
// ends and is never waited for, so a hung listing cannot hold up Exit.
[[nodiscard]] QThreadPool *listingPool();
