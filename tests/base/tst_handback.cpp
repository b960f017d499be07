/*
 * Drives Handback, which carries values put on worker threads to a receiver's thread, through
 * scripted steps and through real threads. The steps test runs a list of actions and compares a
 * log of what the delivery function and the gone callback saw; the delivery function marks any
 * value delivered off the main thread, so such a delivery fails the comparison. Values arrive only
 * when posted calls run, either for the hand-back's own end or, after callReceiver, as calls to
 * the receiver's deliver method. The threaded tests check that take blocks for a value, that
 * replacing puts keep order, and that deleting the receiver stops delivery.
 */
#include "base/handback.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

// A receiver that can also take the hand-back's calls itself.
class Receiver : public QObject
{
    Q_OBJECT

public:
    // Shared with the test, so the receiver's own deliver method can reach the hand-back it was
    // given.
    std::shared_ptr<HandbackLine> handback;

    // The method named by callReceiver("deliver()") in the steps test; it passes the call on to
    // the hand-back's own deliver.
    Q_INVOKABLE void deliver() { handback->deliver(); }
};

// Runs the calls posted so far, and the deletions they asked for.
void runPosted()
{
    QCoreApplication::sendPostedEvents();
    // A plain sendPostedEvents leaves deleteLater requests waiting, so a second pass with
    // DeferredDelete runs the deletions the first pass asked for.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Puts on a thread of its own, ended before it returns.
template<typename Put> void onWorker(Put put)
{
    // Joining before returning means each put has finished before the next step, so the order of
    // values in a steps row is fixed.
    std::thread(put).join();
}

} // namespace

class tst_Handback : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each step is one of: "put X" and "latest X" (a worker puts X; the
    // latest overtakes the values waiting whose first letter is X's),
    // "deliver" (the posted calls run), "receiver's calls" (only those
    // posted to the receiver itself run), "take", "close", "receiver gone",
    // "call receiver" (the calls go to the receiver's own method). The log
    // has the values delivered, "took X" or "took nothing", and "gone" when
    // the receiver's end went.
    void steps_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("once");
        QTest::addColumn<QStringList>("log");

        QTest::newRow("values come in the order put")
                << QStringList {"put a1", "put b1", "put a2", "deliver"} << false
                << QStringList {"a1", "b1", "a2"};
        QTest::newRow("nothing comes before the receiver's thread runs its calls")
                << QStringList {"put a1"} << false << QStringList {};
        // a2 drops a1, which starts with the same letter, and is delivered after b1, which stays
        // where it was.
        QTest::newRow("the latest replaces the one waiting")
                << QStringList {"put a1", "put b1", "latest a2", "deliver"} << false
                << QStringList {"b1", "a2"};
        QTest::newRow("the latest after one delivered")
                << QStringList {"put a1", "deliver", "latest a2", "deliver"} << false
                << QStringList {"a1", "a2"};
        QTest::newRow("receiver gone before delivery")
                << QStringList {"put a1", "receiver gone", "deliver"} << false
                << QStringList {"gone"};
        QTest::newRow("put after the receiver is gone")
                << QStringList {"receiver gone", "put a1", "deliver"} << false
                << QStringList {"gone"};
        // The log holds only gone: a1, waiting at the close, and a2, put after it, never arrive.
        QTest::newRow("closed: the value waiting is dropped")
                << QStringList {"put a1", "close", "deliver", "put a2", "deliver"} << false
                << QStringList {"gone"};
        QTest::newRow("closed after a delivery")
                << QStringList {"put a1", "deliver", "close", "put a2", "deliver"} << false
                << QStringList {"a1", "gone"};
        // With closeAfterOne the first delivery closes the hand-back: b1 and c1 never come, and
        // gone follows a1.
        QTest::newRow("one value, then closed")
                << QStringList {"put a1", "put b1", "deliver", "put c1", "deliver"} << true
                << QStringList {"a1", "gone"};
        // A take does not use up the single value, so b1 is still delivered before the close.
        QTest::newRow("one value: a value taken is not it")
                << QStringList {"put a1", "take", "put b1", "deliver"} << true
                << QStringList {"took a1", "b1", "gone"};
        QTest::newRow("take: the value taken is not delivered")
                << QStringList {"put a1", "put b1", "take", "deliver"} << false
                << QStringList {"took a1", "b1"};
        QTest::newRow("take with nothing waiting")
                << QStringList {"take", "put a1", "deliver", "take"} << false
                << QStringList {"took nothing", "a1", "took nothing"};
        QTest::newRow("take after closing")
                << QStringList {"put a1", "close", "take"} << false << QStringList {"took nothing"};
        // Running only the receiver's meta calls delivers nothing here, since without callReceiver
        // the calls are posted elsewhere; the next rows show the same step delivering once
        // callReceiver is set.
        QTest::newRow("calls go to the receiver's end, not the receiver")
                << QStringList {"put a1", "receiver's calls"} << false << QStringList {};
        QTest::newRow("calls go to the receiver's own method")
                << QStringList {"call receiver", "put a1", "put b1", "receiver's calls"} << false
                << QStringList {"a1", "b1"};
        QTest::newRow("receiver's own method: gone before delivery")
                << QStringList {"call receiver", "put a1", "receiver gone", "deliver"} << false
                << QStringList {"gone"};
    }

    void steps()
    {
        QFETCH(QStringList, steps);
        QFETCH(bool, once);
        QFETCH(QStringList, log);

        QStringList seen;
        auto *receiver = new Receiver;
        // alive turns null once a step deletes the receiver, so the guard below deletes it only if
        // it still exists.
        QPointer<Receiver> alive(receiver);
        const auto cleanup = qScopeGuard([&alive] { delete alive.data(); });
        // A value delivered on any thread but the application's gets " off thread" added, so the
        // log comparison also checks the thread.
        auto handback = Handback<QString>::make(receiver, [&seen](const QString &value) {
            seen << (QThread::currentThread() == QCoreApplication::instance()->thread() ? value : value + " off thread");
        });
        receiver->handback = handback;
        if (once)
            handback->closeAfterOne();
        handback->whenGone([&seen] { seen << QStringLiteral("gone"); });

        for (const QString &step : std::as_const(steps)) {
            // The text after the first space; empty for steps of one word.
            const QString value = step.section(QLatin1Char(' '), 1);
            if (step.startsWith(QLatin1String("put "))) {
                onWorker([handback, value] { handback->put(value); });
            } else if (step.startsWith(QLatin1String("latest "))) {
                onWorker([handback, value] {
                    // Waiting values whose first letter matches the new value's are the ones it
                    // replaces.
                    handback->put(value, [&value](const QString &waiting) {
                        return waiting.front() == value.front();
                    });
                });
            } else if (step == QLatin1String("deliver")) {
                runPosted();
            } else if (step == QLatin1String("receiver's calls")) {
                // Runs only the meta-call events posted to the receiver object itself, leaving any
                // posted to other objects waiting.
                QCoreApplication::sendPostedEvents(receiver, QEvent::MetaCall);
            } else if (step == QLatin1String("take")) {
                const std::optional<QString> taken = handback->take();
                seen << QStringLiteral("took %1").arg(taken.value_or(QStringLiteral("nothing")));
            } else if (step == QLatin1String("close")) {
                handback->close();
            } else if (step == QLatin1String("receiver gone")) {
                delete receiver;
            } else if (step == QLatin1String("call receiver")) {
                handback->callReceiver("deliver()");
            } else {
                // Fails the row with the unknown step's text, so a mistyped step cannot pass
                // unnoticed.
                QFAIL(qPrintable(step));
            }
        }
        QCOMPARE(seen, log);
    }

    // A take waits for the value a worker puts meanwhile.
    void takeWaitsForAValue()
    {
        QObject receiver;
        QStringList seen;
        auto handback = Handback<QString>::make(&receiver,
                                                [&seen](const QString &value) { seen << value; });
        // The worker sleeps 50 ms first, so the take has to block until the put; it is given 20
        // seconds.
        std::thread worker([handback] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            handback->put(QStringLiteral("a1"));
        });
        const std::optional<QString> taken = handback->take(std::chrono::seconds(20));
        worker.join();
        QCOMPARE(taken, std::optional<QString>(QStringLiteral("a1")));
        // Running the posted calls after the take shows that the value taken is not delivered as
        // well.
        runPosted();
        QCOMPARE(seen, QStringList {});
    }

    // A worker putting while the receiver takes: each state comes in order,
    // a newer one replacing the one waiting, and the last always comes.
    void aWorkerPutsWhileTheReceiverTakes()
    {
        constexpr int Count = 2000;
        QObject receiver;
        std::vector<int> seen;
        auto handback
                = Handback<int>::make(&receiver, [&seen](int value) { seen.push_back(value); });
        // The predicate accepts every value, so each put replaces whatever is waiting; the
        // receiver may see any increasing selection of 0 to 1999, but must see 1999 last.
        std::thread worker([handback] {
            for (int i = 0; i < Count; ++i)
                handback->put(i, [](int) { return true; });
        });
        // QTRY processes events while it polls, which is what runs the deliveries on this thread.
        QTRY_VERIFY_WITH_TIMEOUT(!seen.empty() && seen.back() == Count - 1, 20000);
        worker.join();
        runPosted();
        QCOMPARE(seen.back(), Count - 1);
        // Sorted with no two neighbours equal means the values came in order and none came twice.
        QVERIFY(std::is_sorted(seen.begin(), seen.end()));
        QVERIFY(std::adjacent_find(seen.begin(), seen.end()) == seen.end());
    }

    // The receiver deleted while a worker goes on putting: nothing comes
    // after, and nothing breaks.
    void receiverGoneWhileAWorkerPuts()
    {
        auto *receiver = new QObject;
        int delivered = 0;
        std::atomic<int> puts {0};
        std::atomic<bool> stop {false};
        auto handback
                = Handback<QString>::make(receiver, [&delivered](const QString &) { ++delivered; });
        std::thread worker([handback, &puts, &stop] {
            while (!stop.load()) {
                handback->put(QStringLiteral("x"));
                ++puts;
            }
        });
        // Waits for a first delivery, so the receiver is known to be in use when it is deleted.
        QTRY_VERIFY_WITH_TIMEOUT(delivered > 0, 20000);
        delete receiver;
        const int before = delivered;
        const int putsBefore = puts.load();
        // More than 100 further puts show the worker kept putting after the receiver was gone.
        QTRY_VERIFY_WITH_TIMEOUT(puts.load() > putsBefore + 100, 20000);
        stop.store(true);
        worker.join();
        runPosted();
        // No delivery is counted after the deletion, even with every posted call run.
        QCOMPARE(delivered, before);
    }
};

QTEST_GUILESS_MAIN(tst_Handback)
#include "tst_handback.moc"
