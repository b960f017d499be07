#pragma once

#include "display/decodedpicture.h"
#include "display/pictureservice.h"

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QSemaphore>
#include <QStringList>

#include <memory>

// A decoder whose every read waits at a gate per file until the test opens
// it: a slide is late until the test says its picture is in.
class GatedDecoder
{
public:
    PictureService::Decoder decoder()
    {
        return [this](const PictureRequest &request, const std::atomic<bool> &) {
            {
                const QMutexLocker lock(&m_mutex);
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
        const QMutexLocker lock(&m_mutex);
        return m_started;
    }

private:
    QSemaphore &gate(const QString &path)
    {
        const QMutexLocker lock(&m_mutex);
        auto &slot = m_gates[path];
        if (!slot)
            slot = std::make_shared<QSemaphore>(0);
        return *slot;
    }

    QMutex m_mutex;
    QHash<QString, std::shared_ptr<QSemaphore>> m_gates;
    QStringList m_started;
};
