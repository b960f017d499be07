/*
 * Serves QImageReader for WMF and EMF pictures. canRead only looks at the first bytes. Size,
 * description and reading all go through ensureHeader, which loads the whole file once and parses
 * its header into m_info. The mutable cache fields let const queries such as option() start that
 * load. read() then passes the cached bytes and header to the renderer at the requested size or
 * the natural size, and each refusal leaves its reason in m_error for the debug log.
 */
#include "pictures/metafile/metafilehandler.h"

#include "pictures/metafile/limits.h"
#include "pictures/metafile/metafilerenderer.h"

#include <QImage>
#include <QIODevice>
#include <QLoggingCategory>
#include <QVariant>

// Why a metafile was refused; QImageReader itself only says "invalid
// data". Enable with QT_LOGGING_RULES="fotrina.metafile.debug=true".
Q_LOGGING_CATEGORY(lcMetafile, "fotrina.metafile", QtWarningMsg)

using metafile::Format;

bool MetafileHandler::canRead(QIODevice *device)
{
    if (!device)
        return false;
    return metafile::sniffFormat(device->peek(64)) != Format::Unknown;
}

bool MetafileHandler::canRead() const
{
    // Once a header has parsed, the device has been read to its end, so the answer comes from the
    // cache instead of peeking again.
    if (m_headerRead && m_headerOk)
        return true;
    if (!canRead(device()))
        return false;
    const Format f = metafile::sniffFormat(device()->peek(64));
    // Unknown cannot get here, since canRead(device()) has passed, so anything not EMF is WMF.
    const_cast<MetafileHandler *>(this)->setFormat(f == Format::Emf ? "emf" : "wmf");
    return true;
}

bool MetafileHandler::ensureHeader() const
{
    if (m_headerRead)
        return m_headerOk;
    // Set before any check so that a failed load is remembered and not repeated; later calls
    // return the same m_headerOk.
    m_headerRead = true;
    QIODevice *dev = device();
    if (!dev) {
        m_error = QStringLiteral("No device to read from");
        return false;
    }
    if (dev->size() > metafile::limits::MaxFileBytes) {
        m_error = QStringLiteral("The metafile is too large");
        return false;
    }
    // Read what is there; a read of the maximum size would allocate it all.
    m_data.clear();
    // Reads 1 MiB at a time until the device is drained. Reaching MaxFileBytes also counts as too
    // large, so the limit holds even when size() understates the data.
    while (m_data.size() < metafile::limits::MaxFileBytes) {
        const QByteArray chunk = dev->read(1 << 20);
        if (chunk.isEmpty())
            break;
        m_data += chunk;
    }
    if (m_data.size() >= metafile::limits::MaxFileBytes) {
        m_error = QStringLiteral("The metafile is too large");
        return false;
    }
    m_headerOk = metafile::readMetafileInfo(m_data, &m_info, &m_error);
    return m_headerOk;
}

bool MetafileHandler::read(QImage *image)
{
    if (!ensureHeader()) {
        qCDebug(lcMetafile, "%s", qPrintable(m_error));
        return false;
    }
    // A scaled size that is invalid or has a zero side falls back to the natural size at 96 dpi.
    QSize size
            = m_scaledSize.isValid() && !m_scaledSize.isEmpty() ? m_scaledSize : m_info.pixelSize;
    if (!metafile::renderMetafile(m_data, m_info, size, image, &m_error)) {
        qCDebug(lcMetafile, "%s", qPrintable(m_error));
        return false;
    }
    return true;
}

QVariant MetafileHandler::option(ImageOption option) const
{
    switch (option) {
    case Size:
        return ensureHeader() ? QVariant(m_info.pixelSize) : QVariant();
    case Description:
        if (!ensureHeader())
            return {};
        return QStringLiteral("HimetricSize: %1x%2")
                .arg(m_info.himetric.width())
                .arg(m_info.himetric.height());
    case ImageFormat:
        // Matches the RGB32 page that renderMetafile makes for a picture with no outer canvas.
        return QVariant(int(QImage::Format_RGB32));
    case ScaledSize:
        return m_scaledSize;
    default:
        return {};
    }
}

void MetafileHandler::setOption(ImageOption option, const QVariant &value)
{
    if (option == ScaledSize)
        m_scaledSize = value.toSize();
}

bool MetafileHandler::supportsOption(ImageOption option) const
{
    return option == Size || option == ScaledSize || option == Description || option == ImageFormat;
}
