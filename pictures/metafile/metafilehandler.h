#pragma once

#include "pictures/metafile/metafileheader.h"

#include <QImageIOHandler>
#include <QSize>

// Reads WMF and EMF pictures: reports their natural size and renders them,
// at the scaled size when one is set.
class MetafileHandler : public QImageIOHandler
{
public:
    bool canRead() const override;
    bool read(QImage *image) override;
    QVariant option(ImageOption option) const override;
    void setOption(ImageOption option, const QVariant &value) override;
    bool supportsOption(ImageOption option) const override;

    static bool canRead(QIODevice *device);
    // Why the last read() or header look failed, for logs and tests.
    QString errorString() const { return m_error; }

private:
    bool ensureHeader() const;

    mutable bool m_headerRead = false;
    mutable bool m_headerOk = false;
    mutable QByteArray m_data;
    mutable metafile::MetafileInfo m_info;
    mutable QString m_error;
    QSize m_scaledSize;
};
