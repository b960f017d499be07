#pragma once

#include "app/threadhandover.h"

#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>
#include <QThreadPool>

#include <type_traits>
#include <utility>

// The threads that read folders. Their own pool: a listing never waits
// behind pictures being decoded, and a folder on a mount that hangs holds
// one of these threads, not the program. The pool lives until the process
// ends and is never waited for, so a hung listing cannot hold up Exit.
[[nodiscard]] QThreadPool *listingPool();

// Runs work (values only, no widget) on a listing thread and gives its
// result to done on the receiver's thread, unless the receiver is gone by
// then. Whether the result is still wanted is done's to decide.
template<typename Work, typename Done> void runListing(QObject *receiver, Work work, Done done)
{
    using Result = std::invoke_result_t<Work &>;
    auto *watcher = new QFutureWatcher<Result>(receiver);
    QObject::connect(watcher, &QFutureWatcherBase::finished, receiver,
                     [watcher, done = std::move(done)]() mutable {
                         watcher->deleteLater();
                         takeOver(watcher);
                         done(watcher->result());
                     });
    handOver(watcher);
    watcher->setFuture(
            QtConcurrent::run(listingPool(), [token = watcher, work = std::move(work)]() mutable {
                takeOver(token);
                Result result = work();
                handOver(token);
                return result;
            }));
}

// Runs work on a listing thread with nothing to give back (freeing a large
// list away from the GUI thread).
template<typename Work> void startOnListingThread(Work work)
{
    QThreadPool *pool = listingPool();
    handOver(pool);
    pool->start([pool, work = std::move(work)]() mutable {
        takeOver(pool);
        work();
    });
}
