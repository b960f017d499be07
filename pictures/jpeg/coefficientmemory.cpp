#include "pictures/jpeg/coefficientmemory.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include <sys/mman.h>

namespace coefficientmemory {
namespace {

using Clock = std::chrono::steady_clock;

// A mapping is aligned to MappedFrom (the size of a huge page), with a page
// before the block that says where the mapping starts.
constexpr std::size_t HeadBytes = 4096;

struct Head
{
    void *mapping;
    std::size_t length;
    std::size_t size; // what the block may hold, as it was mapped
};

struct Kept
{
    void *block;
    std::size_t size; // what the block may hold
    Clock::time_point since;
};

struct Pool
{
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Kept> kept;
    std::size_t keptBytes = 0;
    long long mapped = 0;
    long long reused = 0;
    bool sweeperRunning = false;
};

// Never destroyed: the sweeper thread may wait on it while the program ends.
Pool &pool()
{
    static Pool *const p = new Pool;
    return *p;
}

std::size_t roundedUp(std::size_t bytes)
{
    return (bytes + MappedFrom - 1) / MappedFrom * MappedFrom;
}

void *mapBlock(std::size_t size)
{
    // Room to align the block, with its head in the page before it.
    const std::size_t length = size + 2 * MappedFrom;
    void *mapping
            = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(mapping) + HeadBytes;
    auto *block = reinterpret_cast<char *>((start + MappedFrom - 1) / MappedFrom * MappedFrom);
    // Only a hint: without huge pages the block is mapped as usual.
    madvise(block, size, MADV_HUGEPAGE);
    new (block - sizeof(Head)) Head {mapping, length, size};
    return block;
}

const Head &headOf(void *block)
{
    return *reinterpret_cast<const Head *>(static_cast<const char *>(block) - sizeof(Head));
}

void unmapBlock(void *block)
{
    const Head head = headOf(block);
    munmap(head.mapping, head.length);
}

// Unmaps what has been kept past KeptForMs, then waits for the next block
// to come due; ends when nothing is kept.
void sweep()
{
    Pool &p = pool();
    std::unique_lock lock(p.mutex);
    while (!p.kept.empty()) {
        const auto now = Clock::now();
        const auto due = std::chrono::milliseconds(KeptForMs);
        std::vector<void *> expired;
        auto oldest = now;
        std::erase_if(p.kept, [&](const Kept &k) {
            if (now - k.since < due) {
                oldest = std::min(oldest, k.since);
                return false;
            }
            expired.push_back(k.block);
            p.keptBytes -= k.size;
            return true;
        });
        if (!expired.empty()) {
            lock.unlock();
            for (void *block : expired)
                unmapBlock(block);
            lock.lock();
            continue;
        }
        p.changed.wait_until(lock, oldest + due);
    }
    p.sweeperRunning = false;
}

} // namespace

void *take(std::size_t bytes) noexcept
{
    if (bytes < MappedFrom)
        return std::malloc(bytes);
    if (bytes > std::size_t(1) << 40)
        return nullptr;
    const std::size_t size = roundedUp(bytes);
    Pool &p = pool();
    {
        const std::lock_guard lock(p.mutex);
        // The smallest kept block that holds it, if it wastes no more than it holds.
        auto best = p.kept.end();
        for (auto it = p.kept.begin(); it != p.kept.end(); ++it) {
            if (it->size >= size && it->size <= 2 * size
                && (best == p.kept.end() || it->size < best->size))
                best = it;
        }
        if (best != p.kept.end()) {
            void *block = best->block;
            p.keptBytes -= best->size;
            p.kept.erase(best);
            ++p.reused;
            return block;
        }
        ++p.mapped;
    }
    return mapBlock(size);
}

void give(void *block, std::size_t bytes) noexcept
{
    if (bytes < MappedFrom) {
        std::free(block);
        return;
    }
    // Counted at the size it was mapped for: a kept block may have served a
    // request of half its size, and all of it may be resident.
    const std::size_t size = headOf(block).size;
    Pool &p = pool();
    {
        const std::lock_guard lock(p.mutex);
        // Called from inside libjpeg: nothing may be thrown from here. A
        // block that cannot be kept (no memory for the list, no thread to
        // sweep it) goes back at once.
        if (p.keptBytes + size <= KeptAtMost) {
            try {
                if (!p.sweeperRunning)
                    std::thread(sweep).detach();
                p.sweeperRunning = true;
                p.kept.push_back(Kept {block, size, Clock::now()});
                p.keptBytes += size;
                return;
            } catch (...) { }
        }
    }
    unmapBlock(block);
}

Use use()
{
    Pool &p = pool();
    const std::lock_guard lock(p.mutex);
    return Use {p.keptBytes, p.mapped, p.reused};
}

void release()
{
    Pool &p = pool();
    std::vector<Kept> kept;
    {
        const std::lock_guard lock(p.mutex);
        kept.swap(p.kept);
        p.keptBytes = 0;
        p.changed.notify_all();
    }
    for (const Kept &k : kept)
        unmapBlock(k.block);
}

} // namespace coefficientmemory
