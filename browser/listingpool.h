#pragma once

#include "app/workerpool.h"

#include <QMetaObject>
#include <QObject>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

// The threads that read folders. Their own pool: a listing never waits
// behind pictures being decoded, and a folder on a mount that hangs holds
// one of these threads, not the program. The pool lives until the process
// ends and is never waited for, so a hung listing cannot hold up Exit.
[[nodiscard]] WorkerPool &listingPool();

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
        // Cleared, under the lock, when the reply goes.
        ListingReply *reply = nullptr;
    };
    template<typename Result> struct PostOf : Post
    {
        std::optional<Result> result;
    };

    // onResult runs once on the receiver's thread, after the result is left.
    ListingReply(QObject *receiver, std::shared_ptr<Post> post, std::function<void()> onResult);
    ~ListingReply() override;

    // On the listing thread, with post.mutex held: asks for deliver().
    static void postBack(Post &post);

private:
    Q_INVOKABLE void deliver();

    std::shared_ptr<Post> m_post;
    std::function<void()> m_deliver;
};

// Runs work (values only, no widget) on a listing thread and gives its
// result to done on the receiver's thread, unless the receiver is gone by
// then. Whether the result is still wanted is done's to decide.
template<typename Work, typename Done> void runListing(QObject *receiver, Work work, Done done)
{
    using Result = std::invoke_result_t<Work &>;
    auto post = std::make_shared<ListingReply::PostOf<Result>>();
    new ListingReply(receiver, post, [post, done = std::move(done)]() mutable {
        std::optional<Result> result;
        {
            const std::lock_guard lock(post->mutex);
            result.swap(post->result);
        }
        if (result)
            done(std::move(*result));
    });
    listingPool().start([post, work = std::move(work)]() mutable {
        Result result = work();
        const std::lock_guard lock(post->mutex);
        post->result.emplace(std::move(result));
        ListingReply::postBack(*post);
    });
}

// Runs work on a listing thread with nothing to give back (freeing a large
// list away from the GUI thread).
template<typename Work> void startOnListingThread(Work work)
{
    listingPool().start(std::move(work));
}
