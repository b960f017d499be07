#pragma once

#include <cstddef>

// libjpeg's large blocks: above all the coefficients it keeps of a picture
// of several scans (72 MB for a progressive 24 MP photo), which its first
// scan touches from end to end. Taken fresh from the system page by page,
// the faults and the zeroing cost more than that scan's decoding; so the
// blocks are mapped on huge pages where the system has them, and a block
// freed is kept a moment for the next picture, which then starts at once.
//
// libjpeg asks for them through jpeg_get_large and jpeg_free_large, which
// the decoder provides in place of the library's own (plain malloc and free)
// and which come here.
namespace coefficientmemory {

// Blocks this size and larger are mapped apart; smaller ones come from malloc.
inline constexpr std::size_t MappedFrom = std::size_t(2) << 20;
// What is kept for reuse at most, and how long a kept block waits.
inline constexpr std::size_t KeptAtMost = std::size_t(256) << 20;
inline constexpr int KeptForMs = 5000;

struct Use
{
    std::size_t kept = 0; // bytes kept for reuse now
    long long mapped = 0; // blocks mapped afresh so far
    long long reused = 0; // blocks served from those kept
};
[[nodiscard]] Use use();

// A block of at least bytes (not zeroed), or null; and its return.
[[nodiscard]] void *take(std::size_t bytes) noexcept;
void give(void *block, std::size_t bytes) noexcept;

// Gives every kept block back to the system now.
void release();

} // namespace coefficientmemory
