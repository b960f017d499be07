#pragma once

#include "base/readprogress.h"
#include "display/pictureservice.h"
#include "pictures/decodedpicture.h"
#include "testgate.h"

#include <QHash>
#include <QImage>
#include <QStringList>

#include <memory>
#include <mutex>

// A decoder whose every read waits at a gate per file until the test opens
// it: a slide is late until the test says its picture is in.
class GatedDecoder
{
public:
    PictureService::Decoder decoder()
    {
        return [this](const PictureRequest &request, const std::atomic<bool> &) {
            {
                const std::lock_guard lock(m_mutex);
                m_started.append(request.path);
            }
            const int calls = heldCalls(request.path);
            if (calls == 0)
                gate(request.path).acquire();
            for (int i = 0; i < calls; ++i) {
                const KernelCall call;
                m_held.release();
                gate(request.path).acquire();
            }
            DecodedPicture picture;
            picture.image = QImage(QSize(8, 6), QImage::Format_RGB32);
            picture.image.fill(Qt::green);
            picture.himetric = QSize(212, 159);
            picture.pixelSize = QSize(8, 6);
            picture.format = "fake";
            return picture;
        };
    }

    void open(const QString &path) { gate(path).release(100000); }
    // The file's reads are held in the kernel, as on a dead or slow share:
    // it is read once calls system calls on it have come back, each let
    // through by step().
    void holdInKernel(const QString &path, int calls)
    {
        const std::lock_guard lock(m_mutex);
        m_heldCalls[path] = calls;
    }
    void step(const QString &path) { gate(path).release(); }
    // Waits until a call is held in the kernel.
    [[nodiscard]] bool held() { return m_held.tryAcquire(20000); }
    // The files whose reads have begun, in order.
    QStringList started()
    {
        const std::lock_guard lock(m_mutex);
        return m_started;
    }

private:
    int heldCalls(const QString &path)
    {
        const std::lock_guard lock(m_mutex);
        return m_heldCalls.value(path);
    }
    TestGate &gate(const QString &path)
    {
        const std::lock_guard lock(m_mutex);
        auto &slot = m_gates[path];
        if (!slot)
            slot = std::make_shared<TestGate>();
        return *slot;
    }

    std::mutex m_mutex;
    QHash<QString, std::shared_ptr<TestGate>> m_gates;
    QStringList m_started;
    QHash<QString, int> m_heldCalls;
    TestGate m_held;
};
