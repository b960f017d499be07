#pragma once

#include <QByteArray>
#include <QIODevice>

#include <atomic>
#include <memory>

class QFile;

// A picture file as Qt's image readers see it, that can be told to stop:
// once the flag is set every read fails, so a decoder that nobody waits for
// any more gives up at its next read instead of running to its end. A reader
// that meets a failed read may still hand back a picture (the JPEG reader
// ends the data there and fills the rest); stopped() tells such a cut-off
// picture from a whole one.
//
// The file is read from the kernel in blocks, and the readers are served
// from memory: a parser that walks the file a byte at a time costs one system
// call per block, not per byte. A flag set while a long read goes on stops
// it within one block. The file's first block, its head, is kept for as long
// as the device lives: every format's signature and main header are there,
// and the readers come back to it.
class CancellableDevice : public QIODevice
{
public:
    // Bytes read from the kernel at once.
    static constexpr qint64 BlockBytes = 64 * 1024;

    // Takes the file, open for reading; cancel may be null (never stops).
    CancellableDevice(std::unique_ptr<QFile> file, const std::atomic<bool> *cancel,
                      QObject *parent = nullptr);
    ~CancellableDevice() override;

    [[nodiscard]] bool isSequential() const override { return false; }
    [[nodiscard]] qint64 size() const override;
    // A read was refused because the flag was set.
    [[nodiscard]] bool stopped() const { return m_stopped; }
    // The head of the file (its first block, or the whole of a smaller
    // file), read now if it was not yet; false if it cannot be read, with
    // the reason in errorString().
    [[nodiscard]] bool readHead();
    [[nodiscard]] const QByteArray &head() const { return m_head; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;
    // One read from the kernel at a place in the file: the bytes read, 0 at
    // its end, -1 on failure.
    virtual qint64 readAt(char *data, qint64 size, qint64 at);

private:
    // Reads a block from the kernel into block; false on failure.
    bool fill(QByteArray &block, qint64 at);
    [[nodiscard]] bool cancelled();

    std::unique_ptr<QFile> m_file;
    const std::atomic<bool> *m_cancel;
    qint64 m_size = 0;
    bool m_stopped = false;
    bool m_headRead = false;
    QByteArray m_head;
    // The last block read beyond the head, and where it starts.
    QByteArray m_block;
    qint64 m_blockAt = -1;
};
