#include "browser/listingpool.h"

#include <QThreadPool>

QThreadPool *listingPool()
{
    // Deliberately never deleted: deleting a pool waits for its threads.
    static QThreadPool *const pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(4);
        return p;
    }();
    return pool;
}
