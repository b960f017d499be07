#pragma once

#include "base/readprogress.h"
#include "display/pictureservice.h"
#include "pictures/decodedpicture.h"
#include "testgate.h"

#include <QColor>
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
        return [this](const PictureRequest &request, const std::atomic<bool> &,
                      const EarlyPicture &early) {
            bool sendsEarly = false;
            {
                const std::lock_guard lock(m_mutex);
                m_started.append(request.path);
                sendsEarly = m_early.contains(request.path);
            }
            if (sendsEarly) {
                // A red first pass, before the picture is held.
                DecodedPicture pass = picture(Qt::red);
                pass.early = true;
                early(pass);
                m_earlySent.release();
            }
            const int calls = heldCalls(request.path);
            if (calls == 0)
                gate(request.path).acquire();
            for (int i = 0; i < calls; ++i) {
                const KernelCall call;
                m_held.release();
                gate(request.path).acquire();
            }
            return picture(Qt::green);
        };
    }

    // The file's read sends a first pass before it waits at its gate.
    void sendEarly(const QString &path)
    {
        const std::lock_guard lock(m_mutex);
        m_early.append(path);
    }
    // Waits until a first pass has been sent.
    [[nodiscard]] bool earlySent() { return m_earlySent.tryAcquire(20000); }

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
    static DecodedPicture picture(QColor colour)
    {
        DecodedPicture picture;
        picture.image = QImage(QSize(8, 6), QImage::Format_RGB32);
        picture.image.fill(colour);
        picture.himetric = QSize(212, 159);
        picture.pixelSize = QSize(8, 6);
        picture.format = "fake";
        return picture;
    }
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
    QStringList m_early;
    TestGate m_held;
    TestGate m_earlySent;
};
