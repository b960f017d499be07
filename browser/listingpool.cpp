#include "browser/listingpool.h"

WorkerPool &listingPool()
{
    // Deliberately never deleted: deleting a pool waits for its threads.
    static WorkerPool *const pool = new WorkerPool(4);
    return *pool;
}

ListingReply::ListingReply(QObject *receiver, std::shared_ptr<Post> post,
                           std::function<void()> onResult)
    : QObject(receiver)
    , m_post(std::move(post))
    , m_deliver(std::move(onResult))
{
    const std::lock_guard lock(m_post->mutex);
    m_post->reply = this;
}

ListingReply::~ListingReply()
{
    // A listing thread posting to this object right now finishes first; none
    // posts to it afterwards, and Qt drops a call posted but not yet run.
    const std::lock_guard lock(m_post->mutex);
    m_post->reply = nullptr;
}

void ListingReply::postBack(Post &post)
{
    // By name: the queued call is built inside Qt, holding nothing of ours.
    if (post.reply)
        QMetaObject::invokeMethod(post.reply, "deliver", Qt::QueuedConnection);
}

void ListingReply::deliver()
{
    deleteLater();
    // done may start another listing or delete the receiver: nothing of this
    // object is used after it.
    const std::function<void()> onResult = std::move(m_deliver);
    onResult();
}
