#pragma once

#include "base/handback.h"
#include "base/mounttable.h"
#include "base/readprogress.h"
#include "base/workerpool.h"
#include "display/picturecache.h"
#include "pictures/decodedpicture.h"
#include "pictures/painttarget.h"

#include <QList>
#include <QObject>
#include <QString>

class QTimer;

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// One picture to read: the file and the box it will be painted in.
struct PictureRequest
{
    QString path;
    PaintTarget target;

    friend bool operator==(const PictureRequest &, const PictureRequest &) = default;
};

// Reads pictures on a thread pool and hands them back as values on the GUI
// thread, so that no decode ever holds up the window. A request to show a
// picture gets an id; the result comes with the ready signal, unless the
// request was withdrawn first (a withdrawn request never hears back). One
// picture is read once at a time, whoever asks for it: a second request joins
// the read under way, even one withdrawn a moment ago that has not stopped
// yet. Reads nobody waits for any more are told to stop: the file's reads
// fail from then on, and a metafile stops between its records.
//
// A picture to show gets a thread of its own: reads withdrawn but still
// winding down never count against the bound of reads wanted, nor do reads
// held in the kernel, which may never come back.
//
// Threads are counted per mount, so that a mount that does not answer costs
// only its own threads. A read is held once a call of it has waited in the
// kernel for HeldAfterMs with nothing coming back; its mount is then taken
// as not answering, until none of its reads is held. Before that, a mount
// with MaxReads withdrawn reads waiting in the kernel starts no other until
// one of them comes back or is held. On a mount not
// answering one read, to show or ahead, is tried at a time: the next starts
// once it is held or done, so stepping through its files costs a thread per
// HeldAfterMs at most, not one a step. A mount holds MaxPerMount threads at
// most, and the last MaxReads of the MaxThreads in all are kept for mounts
// that answer. So however many reads never come back, the pool never
// has more than MaxThreads threads, and a mount that answers gets a thread
// unless mounts that stopped answering only after their reads began hold
// every one.
//
// A progressive JPEG is sent early too, as its first passes come in: each
// one with the early signal, under the same id, before the picture itself
// comes with ready. A read ahead keeps its latest early pass, sent at once
// to a request that joins it. Early passes are never cached.
//
// Pictures to be shown next can be read ahead, while showing has room;
// everything read goes into a cache bounded in bytes. A picture found there
// is sent at once, inside request(), and a worker then checks that the file
// is still the version read: if it was written since, it is read afresh and
// sent again under the same id.
class PictureService : public QObject
{
    Q_OBJECT

public:
    // Reads one picture on a worker thread; the flag is set when nobody wants
    // it any more; early takes the picture's first passes as they come. Tests
    // put a slow fake in its place.
    using Decoder = std::function<DecodedPicture(const PictureRequest &request,
                                                 const std::atomic<bool> &cancel,
                                                 const EarlyPicture &early)>;

    // One that sends no early passes.
    using PlainDecoder = std::function<DecodedPicture(const PictureRequest &request,
                                                      const std::atomic<bool> &cancel)>;

    explicit PictureService(QObject *parent = nullptr, Decoder decoder = {},
                            std::shared_ptr<PictureCache> cache = {});
    PictureService(QObject *parent, PlainDecoder decoder, std::shared_ptr<PictureCache> cache = {});
    ~PictureService() override;

    // Asks for a picture to show at once; returns the request's id (never 0).
    quint64 request(const PictureRequest &request);
    // The same under an id taken beforehand, so that the caller knows it
    // before a picture found in the cache is sent.
    [[nodiscard]] quint64 reserveId() { return m_nextId++; }
    void request(quint64 id, const PictureRequest &request);
    // Withdraws a request: its result will not be sent.
    void withdraw(quint64 id);
    // Reads the file afresh at its next request, as Reload asks: what the
    // cache holds of it is dropped, and a read of it under way is not joined
    // (its result is not kept either).
    void readAfresh(const QString &path);
    // The pictures to read ahead, most wanted first; replaces the last list.
    void readAhead(const QList<PictureRequest> &requests);

    [[nodiscard]] PictureCache &cache() { return *m_cache; }
    // Reads going on or waiting for a thread (for tests and the benchmark).
    [[nodiscard]] int readsInFlight() const { return int(m_jobs.size()); }
    // Worker threads busy with a read, wanted or not (for tests and the
    // benchmark).
    [[nodiscard]] int threadsBusy() const { return m_pool.activeThreadCount(); }
    // Blocks until every read, ahead ones too, has finished and its result is
    // delivered, without running any other event (tests that run timer
    // handlers by hand).
    void finishAllReads();

    // What a worker and the GUI thread share of one read.
    struct ReadFlags
    {
        // Nobody wants it now: readers stop at their next look.
        std::atomic<bool> cancel {false};
        // It was withdrawn at some moment: a metafile may have skipped
        // records then, even if it was asked for again since.
        std::atomic<bool> withdrawn {false};
        // Its picture may go into the cache (not after a Reload asked for
        // the file afresh).
        std::atomic<bool> keep {true};
        // The system calls on its file: how a reader watches for a file
        // that has stopped answering.
        ReadProgress progress;
    };

    // Reads wanted (to show or ahead) at once, held ones not counted.
    static constexpr int MaxReads = 4;
    // How long a call may wait in the kernel, nothing coming back, before
    // its read counts as held.
    static constexpr int HeldAfterMs = 2000;
    // Threads the reads of one mount may hold, held, withdrawn or not.
    static constexpr int MaxPerMount = 64;
    // Threads in all: four mounts that stopped answering fill it but for
    // the MaxReads kept for the others.
    static constexpr int MaxThreads = 4 * MaxPerMount + MaxReads;
    // How often reads in the kernel are looked at.
    static constexpr int WatchEveryMs = 250;

    // How the read that request id waits for is getting on: its file's
    // system calls that have come back, and whether one is in the kernel
    // now; or that it has no thread, every one its mount may have being
    // held by reads that do not come back. The mount it is on, and how many
    // of its reads are held. Nothing when no read is going on for it.
    struct ReadState
    {
        quint64 answered = 0;
        bool waiting = false;
        bool noThread = false;
        QString mount;
        int heldOnMount = 0;
    };
    [[nodiscard]] std::optional<ReadState> readState(quint64 id) const;

    // Where the mount of a file is found (tests give their own); the
    // system's mount table unless set.
    using MountOf = std::function<QString(const QString &path)>;
    void setMountOf(MountOf mountOf);
    // The time in milliseconds, from any fixed moment, by which reads are
    // found held (tests move a clock by hand); the monotonic clock unless
    // set.
    using Clock = std::function<qint64()>;
    void setClock(Clock clock);
    // Looks at the reads under way, as it does every WatchEveryMs: marks
    // those held, and starts what that lets start (tests that move the
    // clock by hand call it themselves).
    void lookAtReads() { schedule(); }
    // Threads held by reads of that mount (for tests and the benchmark).
    [[nodiscard]] int threadsOn(const QString &mount) const;
    // Those of them held in the kernel.
    [[nodiscard]] int heldOn(const QString &mount) const;

    // The reading a worker does: the cache first, else the decoder, and a
    // good result kept in the cache. A read cut short by its flags comes back
    // marked stopped. Runs on any thread.
    [[nodiscard]] static DecodedPicture readThrough(const PictureRequest &request,
                                                    const Decoder &decoder, PictureCache &cache,
                                                    const ReadFlags &flags,
                                                    const EarlyPicture &early = {});

Q_SIGNALS:
    void ready(quint64 id, const DecodedPicture &picture);
    // A first pass of the picture for request id, while it is still read.
    void early(quint64 id, const DecodedPicture &picture);

private:
    // What a worker hands back: the picture of a read (none: the one already
    // sent still stands), or one of its early passes.
    struct Delivery
    {
        quint64 jobId = 0;
        bool early = false;
        std::optional<DecodedPicture> picture;
    };

    // The hand-back's queued calls come to this object, so that sending its
    // posted calls delivers the results.
    Q_INVOKABLE void deliver();
    void earlyPass(quint64 jobId, const DecodedPicture &pass);

    struct Job
    {
        quint64 id = 0;
        PictureRequest request;
        std::shared_ptr<ReadFlags> flags = std::make_shared<ReadFlags>();
        QList<quint64> waiting; // show requests waiting for it
        bool ahead = false; // on the read-ahead list
        bool running = false;
        // Not to be joined: Reload asked for the file afresh since it began.
        bool stale = false;
        // Set for a check of a picture already sent from the cache: the
        // version it was read from.
        FileStamp sentFrom;
        // The latest early pass, for requests that join the read.
        std::optional<DecodedPicture> early;
        QString mount;
        // Its calls answered when last seen changing, and since when none
        // has come back while one waited in the kernel.
        quint64 answeredSeen = 0;
        qint64 quietSince = 0;
        bool held = false;
    };

    Job *jobFor(const PictureRequest &request);
    Job *newJob(const PictureRequest &request);
    void start(Job &job);
    // No picture: the one already sent still stands.
    void finished(quint64 jobId, const std::optional<DecodedPicture> &picture);
    void dropIfUnwanted(Job &job);
    void eraseUnwanted();
    void schedule();
    // Marks the reads held in the kernel now; run before each schedule.
    void lookAtHeld();
    [[nodiscard]] int running() const;
    [[nodiscard]] int runningWanted() const;
    [[nodiscard]] int runningAnswering() const;
    // Its reads not held; those of them withdrawn and waiting in the kernel.
    [[nodiscard]] int freshOn(const QString &mount) const;
    [[nodiscard]] int stallingOn(const QString &mount) const;
    // Whether a read of that mount may have a thread now, the bound of
    // reads wanted aside.
    [[nodiscard]] bool threadFor(const QString &mount) const;

    Decoder m_decoder;
    std::shared_ptr<PictureCache> m_cache;
    std::shared_ptr<Handback<Delivery>> m_handback;
    WorkerPool m_pool {MaxThreads};
    std::vector<Job> m_jobs;
    quint64 m_nextId = 1;
    MountTable m_mountTable;
    MountOf m_mountOf;
    Clock m_clock;
    QTimer *m_watchTimer;
};
