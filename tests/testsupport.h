#pragma once

// Small helpers the tests share: pictures made on the spot.

#include "fixtures/gifimagedata.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QString>

namespace testsupport {

// A GIF of one colour (Qt reads GIF but does not write it). The pixels are
// coded as plain 3-bit codes, a clear code after every two, which every GIF
// reader decodes.
inline QByteArray gifOfColour(QSize size, QColor colour)
{
    QByteArray out("GIF89a");
    auto put16 = [&out](int v) {
        out.append(char(v & 0xff));
        out.append(char((v >> 8) & 0xff));
    };
    put16(size.width());
    put16(size.height());
    out.append(char(0x80)); // global colour table of 2 entries
    out.append('\0');
    out.append('\0');
    out.append(char(colour.red())).append(char(colour.green())).append(char(colour.blue()));
    out.append(QByteArray(3, '\0'));
    out.append(',');
    put16(0);
    put16(0);
    put16(size.width());
    put16(size.height());
    out.append('\0');
    out.append(gifdata::imageData(2, qint64(size.width()) * size.height(), 2,
                                  [](qint64) { return 0; }));
    out.append(';');
    return out;
}

// Writes a picture of one colour in the format its suffix names (bmp, jpg,
// png, gif...). Returns the path.
inline QString writePicture(const QString &folder, const QString &name, QSize size,
                            QColor colour = Qt::red)
{
    if (name.endsWith(QLatin1String(".gif"), Qt::CaseInsensitive)) {
        const QString path = QDir(folder).filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(gifOfColour(size, colour)) < 0)
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = QDir(folder).filePath(name);
    QImageWriter writer(path);
    const QString suffix = name.section(QLatin1Char('.'), -1).toLower();
    writer.setFormat(suffix == QLatin1String("jpeg") ? "jpg" : suffix.toLatin1());
    writer.setQuality(95);
    if (!writer.write(image))
        qFatal("cannot write %s: %s", qPrintable(path), qPrintable(writer.errorString()));
    return path;
}

inline QString writeBytes(const QString &folder, const QString &name, const QByteArray &bytes)
{
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Near enough for colours that went through JPEG or smooth scaling.
inline bool similar(QColor a, QColor b, int tolerance = 40)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

// Built with AddressSanitizer or ThreadSanitizer, which reserve address
// space and count shadow memory as resident: memory limits do not apply.
inline bool underSanitizer()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return true;
#endif
#endif
    return false;
}

} // namespace testsupport
