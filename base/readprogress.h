#pragma once

#include <QtGlobal>

#include <atomic>

// How a read on a worker thread is getting on, for the thread that waits for
// it: a file on a dead network share blocks in the kernel, in open, stat or
// read, for minutes or for ever, and only the calls themselves can tell that
// from a decoder that is busy working.
struct ReadProgress
{
    // System calls on the file that have come back.
    std::atomic<quint64> answered {0};
    // System calls on the file in the kernel now.
    std::atomic<int> waiting {0};
};

// The progress of the read going on on this thread, kept while a scope
// lives: the file's opening and its device report their calls there without
// being handed it (the image readers in between know nothing of it).
class ReadProgressScope
{
public:
    explicit ReadProgressScope(ReadProgress *progress);
    ~ReadProgressScope();
    ReadProgressScope(const ReadProgressScope &) = delete;
    ReadProgressScope &operator=(const ReadProgressScope &) = delete;

    // The progress of this thread's read, or null.
    [[nodiscard]] static ReadProgress *current();

private:
    ReadProgress *m_previous;
};

// One system call on a file that may block, counted in the progress of the
// read it serves (none: nothing is counted).
class KernelCall
{
public:
    explicit KernelCall(ReadProgress *progress = ReadProgressScope::current());
    ~KernelCall();
    KernelCall(const KernelCall &) = delete;
    KernelCall &operator=(const KernelCall &) = delete;

private:
    ReadProgress *m_progress;
};
