#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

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

// A listing's way back to the thread that asked for it. The listing thread
// leaves its result under the lock and posts a call to deliver(); the reply
// lives on the receiver's thread as its child, so a receiver gone before the
// result comes never hears of it. The lock (a standard one, seen by
// ThreadSanitizer) is the only hand-over of the result between the threads.
class ListingReply : public QObject
{
    Q_OBJECT

public:
    // What both threads share of one listing.
    struct Post
    {
        std::mutex mutex;
        // Cleared, under the lock, when the reply goes or is dropped.
        ListingReply *reply = nullptr;
    };
    template<typename Result> struct PostOf : Post
    {
        std::optional<Result> result;
    };

    // onResult runs once on the receiver's thread, after the result is left.
    ListingReply(QObject *receiver, std::shared_ptr<Post> post,
                 std::shared_ptr<listingthreads::Job> job, std::function<void()> onResult);
    ~ListingReply() override;

    // On the listing thread, with post.mutex held: asks for deliver().
    static void postBack(Post &post);
    // On the receiver's thread: the result is not wanted any more.
    static void drop(Post &post);

private:
    Q_INVOKABLE void deliver();

    std::shared_ptr<Post> m_post;
    std::shared_ptr<listingthreads::Job> m_job;
    std::function<void()> m_deliver;
};

// One listing asked for, as its receiver holds it. Withdrawing it tells the
// threads that nobody waits for it any more and drops its result.
class ListingTicket
{
public:
    ListingTicket() = default;
    ListingTicket(std::shared_ptr<listingthreads::Job> job, std::shared_ptr<ListingReply::Post> post);

    void withdraw();
    // Whether it waits for a thread: every one it may have is held by
    // listings that have not returned.
    [[nodiscard]] bool waitsForThread() const;

private:
    std::shared_ptr<listingthreads::Job> m_job;
    std::shared_ptr<ListingReply::Post> m_post;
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
    auto post = std::make_shared<ListingReply::PostOf<Result>>();
    auto job = listingthreads::make([post, work = std::move(work)]() mutable {
        Result result = work();
        const std::lock_guard lock(post->mutex);
        post->result.emplace(std::move(result));
        ListingReply::postBack(*post);
    });
    // The reply is there before the work can end.
    new ListingReply(receiver, post, job, [post, done = std::move(done)]() mutable {
        std::optional<Result> result;
        {
            const std::lock_guard lock(post->mutex);
            result.swap(post->result);
        }
        if (result)
            done(std::move(*result));
    });
    listingthreads::start(job);
    return ListingTicket(std::move(job), std::move(post));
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
