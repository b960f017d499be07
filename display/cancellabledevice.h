#pragma once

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
class CancellableDevice : public QIODevice
{
public:
    // Takes the file, open for reading; cancel may be null (never stops).
    CancellableDevice(std::unique_ptr<QFile> file, const std::atomic<bool> *cancel,
                      QObject *parent = nullptr);
    ~CancellableDevice() override;

    [[nodiscard]] bool isSequential() const override { return false; }
    [[nodiscard]] qint64 size() const override;
    // A read was refused because the flag was set.
    [[nodiscard]] bool stopped() const { return m_stopped; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    std::unique_ptr<QFile> m_file;
    const std::atomic<bool> *m_cancel;
    qint64 m_size = 0;
    bool m_stopped = false;
};
