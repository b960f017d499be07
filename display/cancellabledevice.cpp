#include "display/cancellabledevice.h"

#include <QFile>

#include <cerrno>
#include <unistd.h>

CancellableDevice::CancellableDevice(std::unique_ptr<QFile> file, const std::atomic<bool> *cancel,
                                     QObject *parent)
    : QIODevice(parent)
    , m_file(std::move(file))
    , m_cancel(cancel)
    , m_size(m_file ? m_file->size() : 0)
{
    // Unbuffered: every read the decoder makes comes here and looks at the
    // flag; the decoders read in blocks of their own.
    if (m_file && m_file->isOpen())
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

CancellableDevice::~CancellableDevice() = default;

qint64 CancellableDevice::size() const
{
    return m_size;
}

qint64 CancellableDevice::readData(char *data, qint64 maxSize)
{
    if (m_stopped || (m_cancel && m_cancel->load())) {
        m_stopped = true;
        setErrorString(QStringLiteral("the read was stopped"));
        return -1;
    }
    // Read at the device's own position: the readers seek back and forth.
    ssize_t got = -1;
    do {
        got = ::pread(m_file->handle(), data, size_t(maxSize), off_t(pos()));
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        setErrorString(QStringLiteral("the file cannot be read"));
        return -1;
    }
    return qint64(got);
}

qint64 CancellableDevice::writeData(const char *, qint64)
{
    return -1;
}
