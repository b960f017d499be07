#include "pictures/cancellabledevice.h"

#include "base/readprogress.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

CancellableDevice::CancellableDevice(std::unique_ptr<QFile> file, const std::atomic<bool> *cancel,
                                     QObject *parent)
    : QIODevice(parent)
    , m_file(std::move(file))
    , m_cancel(cancel)
    , m_size(m_file ? m_file->size() : 0)
{
    // Unbuffered as Qt sees it: every read comes here and looks at the flag;
    // the blocks are kept here, where a seek does not throw them away.
    if (m_file && m_file->isOpen())
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

CancellableDevice::~CancellableDevice() = default;

qint64 CancellableDevice::size() const
{
    return m_size;
}

bool CancellableDevice::cancelled()
{
    if (m_stopped || (m_cancel && m_cancel->load())) {
        m_stopped = true;
        setErrorString(QStringLiteral("the read was stopped"));
        return true;
    }
    return false;
}

bool CancellableDevice::readHead()
{
    if (m_headRead)
        return true;
    if (!isOpen() || cancelled() || !fill(m_head, 0))
        return false;
    m_headRead = true;
    return true;
}

bool CancellableDevice::fill(QByteArray &block, qint64 at)
{
    block.resize(BlockBytes);
    qint64 got = 0;
    // A short read is not yet the end of the file: a pipe-like file system
    // may hand a block over in pieces.
    while (got < BlockBytes) {
        const qint64 part = readAt(block.data() + got, BlockBytes - got, at + got);
        if (part < 0) {
            block.clear();
            setErrorString(QStringLiteral("the file cannot be read"));
            return false;
        }
        if (part == 0)
            break;
        got += part;
    }
    block.resize(got);
    return true;
}

qint64 CancellableDevice::readAt(char *data, qint64 size, qint64 at)
{
    const KernelCall call;
    ssize_t got = -1;
    do {
        got = ::pread(m_file->handle(), data, size_t(size), off_t(at));
    } while (got < 0 && errno == EINTR);
    return qint64(got);
}

qint64 CancellableDevice::readData(char *data, qint64 maxSize)
{
    if (cancelled())
        return -1;
    // Read at the device's own position: the readers seek back and forth.
    qint64 at = pos();
    qint64 done = 0;
    while (done < maxSize) {
        const QByteArray *block = nullptr;
        qint64 blockAt = 0;
        if (at < BlockBytes) {
            if (!readHead())
                return done > 0 ? done : -1;
            block = &m_head;
        } else {
            if (m_blockAt < 0 || at < m_blockAt || at >= m_blockAt + m_block.size()) {
                // A long read looks at the flag before each new block.
                if (done > 0 && cancelled())
                    return done;
                m_blockAt = at - at % BlockBytes;
                if (!fill(m_block, m_blockAt)) {
                    m_blockAt = -1;
                    return done > 0 ? done : -1;
                }
            }
            block = &m_block;
            blockAt = m_blockAt;
        }
        const qint64 offset = at - blockAt;
        const qint64 count = std::min(maxSize - done, qint64(block->size()) - offset);
        if (count <= 0)
            break; // the end of the file
        std::memcpy(data + done, block->constData() + offset, size_t(count));
        done += count;
        at += count;
    }
    return done;
}

qint64 CancellableDevice::writeData(const char *, qint64)
{
    return -1;
}
