#pragma once

#include "base/handback.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <type_traits>

// The threads that read folders. Their own threads: a listing never waits
// behind pictures being decoded, and a folder on a mount that hangs holds
// one of these threads, not the program. The threads live until the process
// ends and are never waited for, so a hung listing cannot hold up Exit.
//
// At most MaxWanted listings that someone still waits for run at once; the
// others wait in order. A listing withdrawn (the user went elsewhere) that
// has not begun never runs, and one under way no longer counts against that
// bound: a new one starts on a thread beside it, so listings held in the
// kernel by a hung mount never starve the others. Only a pile of them ever
// reaches the hard cap on threads, MaxThreads; past it new listings wait
// for one of those to return.
namespace listingthreads {

inline constexpr int MaxWanted = 4;
inline constexpr int MaxThreads = 32;

struct Job;

// Threads running a listing now, withdrawn ones too (for tests and the
// benchmark).
[[nodiscard]] int running();
// Whether every thread is taken and a listing waits for one.
[[nodiscard]] bool atCap();

} // namespace listingthreads

// One listing asked for, as its receiver holds it. Withdrawing it tells the
// threads that nobody waits for it any more and drops its result.
class ListingTicket
{
public:
    ListingTicket() = default;
    ListingTicket(std::shared_ptr<listingthreads::Job> job, std::shared_ptr<HandbackLine> handback);

    void withdraw();
    // Whether it waits for a thread: every one it may have is held by
    // listings that have not returned.
    [[nodiscard]] bool waitsForThread() const;

private:
    std::shared_ptr<listingthreads::Job> m_job;
    std::shared_ptr<HandbackLine> m_handback;
};

namespace listingthreads {

// A job for a listing thread, and its start: queued, or run at once. One
// nobody waits for (counted false) counts against the hard cap only.
[[nodiscard]] std::shared_ptr<Job> make(std::function<void()> work, bool counted = true);
void start(const std::shared_ptr<Job> &job);
void withdraw(Job &job);
[[nodiscard]] bool waitsForThread(const Job &job);

} // namespace listingthreads

// Runs work (values only, no widget) on a listing thread and gives its
// result to done on the receiver's thread, unless the receiver is gone or
// the listing withdrawn by then. Whether the result is still wanted is
// done's to decide.
template<typename Work, typename Done>
ListingTicket runListing(QObject *receiver, Work work, Done done)
{
    using Result = std::invoke_result_t<Work &>;
    // The hand-back is there before the work can end.
    auto handback = Handback<Result>::make(receiver, std::move(done));
    handback->closeAfterOne();
    auto job = listingthreads::make(
            [handback, work = std::move(work)]() mutable { handback->put(work()); });
    // The receiver going withdraws the listing.
    handback->whenGone([job] { listingthreads::withdraw(*job); });
    listingthreads::start(job);
    return ListingTicket(std::move(job), std::move(handback));
}

// Runs work on a listing thread with nothing to give back (freeing a large
// list away from the GUI thread).
template<typename Work> void startOnListingThread(Work work)
{
    listingthreads::start(listingthreads::make(std::move(work), false));
}

// The listing a list waits for now. A new one withdraws the one before, and
// so does the list going. One that has not answered after NotAnsweringMs
// calls notAnswering (whether it still waits for a thread), once.
class PendingListing
{
public:
    static constexpr int NotAnsweringMs = 2000;
    using Hung = std::function<void(bool waitsForThread)>;

    explicit PendingListing(Hung notAnswering);
    ~PendingListing();
    PendingListing(const PendingListing &) = delete;
    PendingListing &operator=(const PendingListing &) = delete;

    void begin(ListingTicket ticket);
    // Its answer is in.
    void end();
    // Nothing is wanted now.
    void withdraw();
    // The list's own wait (a test's), in place of NotAnsweringMs.
    void setNotAnsweringMs(int ms) { m_timer.setInterval(ms); }

private:
    ListingTicket m_ticket;
    QTimer m_timer;
    Hung m_notAnswering;
};
