#pragma once

#include "pictures/metafile/bytereader.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <QVector>

#include <optional>
#include <utility>

namespace metafile {

// Why an object's bytes could not be read.
struct ReadFailure
{
    QString reason;
};

inline ReadFailure readFailure(const char *reason)
{
    return {QString::fromLatin1(reason)};
}

// The value an object reader found in its bytes, or the reason it found none.
template<typename T> class Parsed
{
public:
    Parsed(T value)
        : m_value(std::move(value))
    { }
    Parsed(ReadFailure failure)
        : m_reason(std::move(failure.reason))
    { }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    const T &operator*() const { return *m_value; }
    T &operator*() { return *m_value; }
    const T *operator->() const { return &*m_value; }
    T *operator->() { return &*m_value; }
    // Empty while a value was read.
    const QString &reason() const { return m_reason; }

private:
    std::optional<T> m_value;
    QString m_reason;
};

// Fields several EMF+ objects and records share.
QRectF readEmfPlusRect(const ByteReader &r, qint64 at, bool compressed);
QTransform readEmfPlusMatrix(const ByteReader &r, qint64 at);
// Every entry finite and within reach of a picture.
bool finiteTransform(const QTransform &t);
// count relative points from at (7- or 15-bit signed steps from the point
// before), and where the bytes after them start.
bool decodeRelativePoints(const ByteReader &r, qint64 at, qint64 count, QVector<QPointF> *points,
                          qint64 *end);

} // namespace metafile
