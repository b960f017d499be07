#pragma once

#include "base/readprogress.h"
#include "pictures/cancellabledevice.h"
#include "testgate.h"

#include <QFile>

#include <atomic>
#include <memory>

// A picture file as a dead network share serves it: from its nth read from
// the kernel on, each read is held there (counted as waiting in the kernel)
// until the test opens the gate. Every read held says so at entered. Reads
// that start before the gates' holdFrom offset are never held: set past the
// head, the file's first bytes are in and the rest is still to come.
class GatedDevice : public CancellableDevice
{
public:
    struct Gates
    {
        TestGate open;
        TestGate entered;
        std::atomic<qint64> holdFrom {0}; // may move while the file is read
        // Lets every read through, now and from now on.
        void openForGood() { open.release(1 << 20); }
    };

    GatedDevice(const QString &path, std::shared_ptr<Gates> gates, int freeReads,
                const std::atomic<bool> *cancel)
        : CancellableDevice(openedFile(path), cancel)
        , m_gates(std::move(gates))
        , m_freeReads(freeReads)
    { }

    // Reads from the kernel so far.
    [[nodiscard]] int reads() const { return m_reads; }

protected:
    qint64 readAt(char *data, qint64 size, qint64 at) override
    {
        if (m_reads++ >= m_freeReads && at >= m_gates->holdFrom.load()) {
            const KernelCall call;
            m_gates->entered.release();
            m_gates->open.acquire();
        }
        return CancellableDevice::readAt(data, size, at);
    }

private:
    static std::unique_ptr<QFile> openedFile(const QString &path)
    {
        auto file = std::make_unique<QFile>(path);
        if (!file->open(QIODevice::ReadOnly))
            return nullptr;
        return file;
    }

    std::shared_ptr<Gates> m_gates;
    int m_freeReads;
    int m_reads = 0;
};
