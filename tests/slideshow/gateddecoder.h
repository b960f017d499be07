#pragma once

#include "display/decodedpicture.h"
#include "display/pictureservice.h"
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
            gate(request.path).acquire();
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
    // The files whose reads have begun, in order.
    QStringList started()
    {
        const std::lock_guard lock(m_mutex);
        return m_started;
    }

private:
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
};
