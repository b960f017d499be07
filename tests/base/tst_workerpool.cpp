#include "base/workerpool.h"
#include "testgate.h"

#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Writes down on which thread it was destroyed.
struct Witness
{
    std::thread::id *destroyedOn;
    ~Witness() { *destroyedOn = std::this_thread::get_id(); }
};

} // namespace

class tst_WorkerPool : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Past the bound, jobs wait for a free thread and then all run.
    void jobsPastTheBoundWaitTheirTurn()
    {
        WorkerPool pool(2);
        TestGate started;
        TestGate gate;
        std::mutex mutex;
        std::vector<int> order;
        for (int i = 0; i < 5; ++i) {
            pool.start([&, i] {
                started.release();
                gate.acquire();
                const std::lock_guard lock(mutex);
                order.push_back(i);
            });
        }
        QVERIFY(started.tryAcquire(10000));
        QVERIFY(started.tryAcquire(10000));
        QCOMPARE(pool.activeThreadCount(), 2);
        QVERIFY(!started.tryAcquire(50)); // the third waits for a thread
        gate.release(); // one job ends; the third begins
        QVERIFY(started.tryAcquire(10000));
        gate.release(4);
        pool.waitForDone();
        QCOMPARE(pool.activeThreadCount(), 0);
        const std::lock_guard lock(mutex);
        std::sort(order.begin(), order.end());
        QCOMPARE(order, (std::vector<int> {0, 1, 2, 3, 4}));
    }

    // What a job holds is let go on its thread, before it counts as done.
    void capturesAreFreedOnTheWorkerBeforeDone()
    {
        std::thread::id destroyedOn;
        {
            WorkerPool pool(1);
            TestGate gate;
            auto witness = std::make_shared<Witness>(&destroyedOn);
            pool.start([witness, &gate] { gate.acquire(); });
            witness.reset(); // the job's copy is the last one
            gate.release();
            pool.waitForDone();
            QVERIFY(destroyedOn != std::thread::id());
            QVERIFY(destroyedOn != std::this_thread::get_id());
        }
    }

    // A pool going away waits for the jobs given to it.
    void destroyingThePoolWaitsForItsJobs()
    {
        std::atomic<int> done {0};
        TestGate gate;
        std::thread opener;
        {
            WorkerPool pool(3);
            for (int i = 0; i < 6; ++i) {
                pool.start([&] {
                    gate.acquire();
                    ++done;
                });
            }
            // Opened only while the pool is already going away.
            opener = std::thread([&gate] {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                gate.release(6);
            });
        }
        QCOMPARE(done.load(), 6);
        opener.join();
    }
};

QTEST_MAIN(tst_WorkerPool)
#include "tst_workerpool.moc"
