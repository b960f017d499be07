#pragma once

// Small helpers the tests share: pictures made on the spot.

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QString>

namespace testsupport {

// Writes a picture of one colour in the format its suffix names (bmp, jpg,
// png...). Returns the path.
inline QString writePicture(const QString &folder, const QString &name, QSize size,
                            QColor colour = Qt::red)
{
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

} // namespace testsupport
