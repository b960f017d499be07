#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <cstring>

namespace metafile {

// Little-endian reads at absolute offsets in a slice of memory. A read that
// would leave the slice returns 0 and marks the reader failed, so a record
// can be parsed in one go and checked once with ok().
class ByteReader
{
public:
    ByteReader() = default;
    ByteReader(const char *data, qsizetype size)
        : m_data(data)
        , m_size(size < 0 ? 0 : size)
    { }
    explicit ByteReader(const QByteArray &bytes)
        : ByteReader(bytes.constData(), bytes.size())
    { }

    qsizetype size() const { return m_size; }
    bool ok() const { return !m_failed; }
    void fail() const { m_failed = true; }

    bool has(qint64 offset, qint64 length) const
    {
        return offset >= 0 && length >= 0 && offset <= m_size && length <= m_size - offset;
    }
    // Checks and records the failure, for "is this array really there".
    bool require(qint64 offset, qint64 length) const
    {
        if (has(offset, length))
            return true;
        m_failed = true;
        return false;
    }

    quint8 u8(qint64 off) const { return require(off, 1) ? quint8(m_data[off]) : 0; }
    quint16 u16(qint64 off) const
    {
        if (!require(off, 2))
            return 0;
        return quint16(quint8(m_data[off]) | (quint8(m_data[off + 1]) << 8));
    }
    qint16 s16(qint64 off) const { return qint16(u16(off)); }
    quint32 u32(qint64 off) const
    {
        if (!require(off, 4))
            return 0;
        return quint32(quint8(m_data[off])) | (quint32(quint8(m_data[off + 1])) << 8)
               | (quint32(quint8(m_data[off + 2])) << 16)
               | (quint32(quint8(m_data[off + 3])) << 24);
    }
    qint32 s32(qint64 off) const { return qint32(u32(off)); }
    float f32(qint64 off) const
    {
        const quint32 bits = u32(off);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    // A slice of this one; empty and failed when out of range.
    ByteReader sub(qint64 off, qint64 length) const
    {
        if (!require(off, length))
            return {};
        return ByteReader(m_data + off, qsizetype(length));
    }
    const char *data() const { return m_data; }

private:
    const char *m_data = nullptr;
    qsizetype m_size = 0;
    mutable bool m_failed = false;
};

} // namespace metafile
